/*
 * Hands a mail to the desktop's mail program by starting xdg-email with the subject, the body and
 * one recipient written as a quoted name and an address in angle brackets; deleting a mail is not
 * offered.
 */
#include "system/mailsend.h"

#include "platform/launcher.h"
#include "text/codepage.h"

bool SendMailByMapi(const std::u16string& recipientName, const std::u16string& recipientAddress,
                    const std::u16string& subject, const std::u16string& noteText)
{
    std::u16string name = recipientName.empty() ? std::u16string(u"[]") : recipientName;
    // The display name is quoted, so that commas or angle brackets in it cannot add recipients.
    std::string quotedName;
    for (char c : WideToNarrow(name, 65001, 65001)) {
        // Backslashes and double quotes are escaped and line breaks become blanks, so the whole
        // name stays inside one quoted string on one line.
        if (c == '"' || c == '\\') quotedName += '\\';
        if (c == '\r' || c == '\n') c = ' ';
        quotedName += c;
    }
    std::string address = WideToNarrow(recipientAddress, 65001, 65001);
    std::string recipient = "\"" + quotedName + "\" <" + address + ">";
    std::vector<std::string> argv = {"xdg-email", "--utf8", "--subject", WideToNarrow(subject, 65001, 65001),
                                     "--body", WideToNarrow(noteText, 65001, 65001), recipient};
    return GetProcessLauncher().Launch(argv, true);
}

bool DeleteMailByMapi(const std::u16string&) { return false; }
