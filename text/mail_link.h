// What of a mailto link a mail program is given.
#pragma once

#include <string>

// A mailto link as it is handed to the mail program: its addresses, and of its fields only the
// ones every mail program reads alike (to, cc, bcc, subject, body, in-reply-to), as written.
// Any other field ("attach" and the like, which some mail programs take as a local file to put
// on the new mail) and a "#" part are dropped; a ";" in a kept field is escaped, as some mail
// programs take it for a field separator.
std::u16string KeptMailLink(const std::u16string& url);
