// Main texts of the program's message box that no box has room for: a warning that lists a
// message's many recipients.
#pragma once

#include <string>

// The sentence, a blank line and "To: " with count mailboxes ("Member 7 <member7@lists.example.org>, ").
inline std::u16string ManyRecipientsText(const std::u16string& sentence, int count)
{
    std::u16string text = sentence + u"\r\n\r\nTo: ";
    for (int i = 0; i < count; ++i) {
        const std::string digits = std::to_string(i);
        const std::u16string number(digits.begin(), digits.end());
        text += u"Member " + number + u" <member" + number + u"@lists.example.org>, ";
    }
    return text;
}
