// Main texts of the program's message box that no box of the usual size has room for: words
// without a break opportunity, and a warning that lists a message's many recipients.
#pragma once

#include <string>
#include <vector>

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

// A file name of one 155-character word, as the question about replacing a file holds it.
inline const std::u16string kOneWordFileName =
    u"QuarterlyReportFiltersForTheAccountingDepartmentMailboxArchive_2010_2011_KeptByEveONeillAndHelpdeskTeam_"
    u"FinalVersionApprovedCopyB_ImportantDoNotDelete.xml";
inline const char kOneWordFileNameCase[] = "a file name of one word";
inline const char kManyRecipientsCase[] = "300 recipients";

struct LongBoxText {
    const char* name;
    std::u16string text;
};

// The table of such texts the box's tests show.
inline std::vector<LongBoxText> LongBoxTexts()
{
    return {
        {kOneWordFileNameCase, kOneWordFileName + u" already exists.\r\nDo you want to replace it?"},
        {"a 200-character word", std::u16string(200, u'W')},
        {"a path of such words", u"/home/user/" + std::u16string(150, u'a') + u"/" + std::u16string(170, u'b') +
                                     u".xml already exists.\r\nDo you want to replace it?"},
        {"CJK without blanks", std::u16string(400, u'\u6587')},
        {"a word before CR LF", std::u16string(300, u'x') + u"\r\nnext"},
        {kManyRecipientsCase, ManyRecipientsText(u"Deletion of originals is disabled.", 300)},
    };
}
