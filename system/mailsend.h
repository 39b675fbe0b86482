// Handing a prepared mail to the user's mail program, which shows it for sending.
#pragma once

#include <string>

// Opens the mail program's compose window with the recipient, subject and text filled in.
// An empty recipient name is shown as "[]". True when the mail program took the mail.
bool SendMailByMapi(const std::u16string& recipientName, const std::u16string& recipientAddress,
                    const std::u16string& subject, const std::u16string& noteText);

// Deleting a stored mail by its id is not offered by the desktop's mail hand-over: always false.
[[nodiscard]] bool DeleteMailByMapi(const std::u16string& messageId);
