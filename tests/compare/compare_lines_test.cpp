#include "compare/compare_lines.h"

#include "support/scratch_folder.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::u16string> Texts(const std::vector<STR_LINE>& lines)
{
    std::vector<std::u16string> texts;
    for (const STR_LINE& line : lines)
        texts.push_back(line.strText);
    return texts;
}

// Lines "l0", "l1", ... of the given count.
std::u16string Numbered(int count)
{
    std::u16string text;
    for (int i = 0; i < count; ++i)
        text += (i > 0 ? u"\r\n" : u"") + std::u16string(u"l") + std::u16string(1, static_cast<char16_t>(u'a' + i));
    return text;
}

std::string Narrow(const std::u16string& text) { return WideToNarrow(text, kCodePageUtf8, kCodePageUtf8); }

} // namespace

TEST(SplitIntoLines, CutsOnlyAtCrLfAndWritesTabsAsBlanks)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<std::u16string> lines;
    };
    const std::vector<Case> cases = {
        {"empty text", u"", {}},
        {"tab", u"A\tB", {u"A    B"}},
        {"trailing CR LF", u"one\r\ntwo\r\n", {u"one", u"two", u""}},
        {"empty pieces kept", u"\r\n\r\nbody", {u"", u"", u"body"}},
        {"lone CR and LF stay", u"a\rb\nc\r\nd", {u"a\rb\nc", u"d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<STR_LINE> lines(3); // replaced, not appended to
        SplitIntoLines(c.text, lines);
        EXPECT_EQ(Texts(lines), c.lines);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].nNumber, static_cast<int32_t>(i + 1));
            EXPECT_EQ(lines[i].nDifferent, 0);
            EXPECT_EQ(lines[i].nCurrent, 0);
        }
    }
}

TEST(SplitIntoLines, CutsLongPiecesWithoutPartingASurrogatePair)
{
    std::vector<STR_LINE> lines;
    SplitIntoLines(std::u16string(600, u'x') + u"\r\n" + std::u16string(250, u'y'), lines);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0].strText.size(), 250U);
    EXPECT_EQ(lines[1].strText.size(), 250U);
    EXPECT_EQ(lines[2].strText.size(), 100U);
    EXPECT_EQ(lines[3].strText, std::u16string(250, u'y'));
    EXPECT_EQ(lines[3].nNumber, 4);

    // A pair at units 250 and 251 moves whole to the second line.
    const std::u16string pair = u"\U0001F600";
    SplitIntoLines(std::u16string(249, u'a') + pair + u"b", lines);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].strText, std::u16string(249, u'a'));
    EXPECT_EQ(lines[1].strText, pair + u"b");

    // Tabs count after they became blanks.
    SplitIntoLines(std::u16string(63, u'\t') + u"zz", lines);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[1].strText, u"  zz");
}

TEST(PanelText, HeadersTwoBreaksThenTheChosenBody)
{
    EXPECT_EQ(BuildPanelText("Subject: Gr\xC3\xBC\xC3\x9F" "e\r\n", u"plain", u"<p>html</p>", false),
              u"Subject: Grüße\r\n\r\n\r\nplain");
    EXPECT_EQ(BuildPanelText("", u"plain", u"<p>html</p>", true), u"\r\n\r\n<p>html</p>");
    STR_LINE line;
    line.nNumber = 7;
    line.strText = u"text";
    EXPECT_EQ(LineDisplayText(line, true), u"7: text");
    EXPECT_EQ(LineDisplayText(line, false), u"text");
    // Characters that would turn the text around, or hide a difference, are shown by their code;
    // the line keeps them for the marking and for copying.
    const struct {
        std::u16string text, shown;
    } rows[] = {
        {u"From: \u202Etxt.exe\u202C <x@example.com>", u"From: <U+202E>txt.exe<U+202C> <x@example.com>"},
        {u"\u2066a\u2069 \u2067b\u2069 \u2068c\u2069", u"<U+2066>a<U+2069> <U+2067>b<U+2069> <U+2068>c<U+2069>"},
        {u"\u202A\u202B\u202D", u"<U+202A><U+202B><U+202D>"},
        {u"\u200F\u05E9\u05DC\u05D5\u05DD\u200E", u"\u200F\u05E9\u05DC\u05D5\u05DD\u200E"}, // marks are kept
    };
    for (const auto& row : rows) {
        line.strText = row.text;
        EXPECT_EQ(LineDisplayText(line, false), row.shown);
        EXPECT_EQ(LineDisplayText(line, true), u"7: " + row.shown);
        EXPECT_EQ(line.strText, row.text);
    }
}

TEST(DifferenceMarks, CountsCaseBlindlyAndMarksLinesBeyondTheShorterPanel)
{
    CCompareLines lines;
    std::u16string second = Numbered(12);
    second[second.find(u"lc")] = u'L'; // only the case of line 3 differs
    lines.SetLoaded(ComparePanel::First, Numbered(10), CTime());
    lines.SetLoaded(ComparePanel::Second, second, CTime());

    EXPECT_EQ(lines.MarkDifferentLines(true, true), u"Two different lines marked.");
    const auto& first = lines.Panel(ComparePanel::First).lines;
    const auto& other = lines.Panel(ComparePanel::Second).lines;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(first[static_cast<std::size_t>(i)].nDifferent, 0) << i;
        EXPECT_EQ(other[static_cast<std::size_t>(i)].nDifferent, 0) << i;
    }
    EXPECT_EQ(other[10].nDifferent, 1);
    EXPECT_EQ(other[11].nDifferent, 1);

    // A trailing blank is a difference; digits from ten up.
    lines.SetLoaded(ComparePanel::First, Numbered(12) + u" ", CTime());
    lines.SetLoaded(ComparePanel::Second, Numbered(12), CTime());
    EXPECT_EQ(lines.MarkDifferentLines(true, true), u"One different lines marked.");
    lines.SetLoaded(ComparePanel::First, u"", CTime());
    EXPECT_EQ(lines.MarkDifferentLines(true, true), u"12 different lines marked.");
    lines.SetLoaded(ComparePanel::First, Numbered(12), CTime());
    EXPECT_EQ(lines.MarkDifferentLines(true, true), u"Zero different lines marked.");
}

TEST(DifferenceMarks, MissingOrUnreadableFilesClearTheMarksInsteadOfCounting)
{
    CCompareLines lines;
    lines.SetLoaded(ComparePanel::First, u"a\r\nb", CTime());
    lines.SetLoaded(ComparePanel::Second, u"a\r\nc", CTime());
    ASSERT_EQ(lines.MarkDifferentLines(true, true), u"One different lines marked.");
    EXPECT_EQ(lines.MarkDifferentLines(true, false), u"Ready.");
    EXPECT_EQ(lines.Panel(ComparePanel::First).lines[1].nDifferent, 0);
    EXPECT_EQ(lines.Differences(), 0);

    lines.SetFailed(ComparePanel::Second, u"Cannot open the file.", CTime());
    EXPECT_TRUE(lines.Panel(ComparePanel::Second).lines.empty());
    EXPECT_TRUE(lines.Panel(ComparePanel::Second).bLoaded);
    EXPECT_EQ(lines.MarkDifferentLines(true, true), u"The second file could not be read: Cannot open the file.");
    EXPECT_EQ(lines.Differences(), 0);
}

TEST(DifferenceMarks, LoadingOnePanelClearsTheOthersMarks)
{
    CCompareLines lines;
    lines.SetLoaded(ComparePanel::First, u"a\r\nb", CTime());
    lines.SetLoaded(ComparePanel::Second, u"x\r\nb", CTime());
    lines.MarkDifferentLines(true, true);
    ASSERT_EQ(lines.Panel(ComparePanel::First).lines[0].nDifferent, 1);
    lines.SetLoaded(ComparePanel::Second, u"y\r\nb", CTime());
    EXPECT_EQ(lines.Panel(ComparePanel::First).lines[0].nDifferent, 0);
    lines.MarkDifferentLines(true, true);
    lines.CloseFile(ComparePanel::Second);
    EXPECT_EQ(lines.Panel(ComparePanel::First).lines[0].nDifferent, 0);
    EXPECT_FALSE(lines.Panel(ComparePanel::Second).bLoaded);
}

TEST(DifferenceMarks, NextAndPreviousWalkTheMarksWithoutWrapping)
{
    CCompareLines lines;
    std::u16string second = Numbered(10);
    for (const char16_t* line : {u"la", u"le", u"lj"})
        second.replace(second.find(line), 2, u"zz");
    lines.SetLoaded(ComparePanel::First, Numbered(10), CTime());
    lines.SetLoaded(ComparePanel::Second, second, CTime());
    lines.MarkDifferentLines(true, true);

    // Next stops at a mark on the very first line too.
    EXPECT_EQ(lines.GoToNextDifference(), 0);
    EXPECT_EQ(lines.GoToNextDifference(), 4);
    EXPECT_EQ(lines.GoToNextDifference(), 9);
    EXPECT_EQ(lines.GoToNextDifference(), -1);
    EXPECT_EQ(lines.CurrentDifference(), 9);
    EXPECT_EQ(lines.GoToPreviousDifference(), 4);
    EXPECT_EQ(lines.GoToPreviousDifference(), 0);
    EXPECT_EQ(lines.GoToPreviousDifference(), -1);
    const auto& first = lines.Panel(ComparePanel::First).lines;
    EXPECT_EQ(first[0].nCurrent, 1);
    EXPECT_EQ(first[4].nCurrent, 0);
    EXPECT_EQ(lines.Panel(ComparePanel::Second).lines[0].nCurrent, 1);

    // Marking again leaves the yellow line, and Previous before any step starts at the end.
    lines.MarkDifferentLines(true, true);
    EXPECT_EQ(first[0].nCurrent, 1);
    EXPECT_EQ(lines.GoToPreviousDifference(), 9);

    // Clearing the marks leaves nothing to go to.
    lines.ClearDifferenceMarks(ComparePanel::First);
    lines.ClearDifferenceMarks(ComparePanel::Second);
    EXPECT_EQ(lines.GoToNextDifference(), -1);
}

TEST(DifferenceMarks, AStepReachesMarksBeyondTheShorterPanel)
{
    CCompareLines lines;
    lines.SetLoaded(ComparePanel::First, u"a", CTime());
    lines.SetLoaded(ComparePanel::Second, u"a\r\nb\r\nc", CTime());
    ASSERT_EQ(lines.MarkDifferentLines(true, true), u"Two different lines marked.");
    EXPECT_EQ(lines.GoToNextDifference(), 1);
    EXPECT_EQ(lines.Panel(ComparePanel::Second).lines[1].nCurrent, 1);
    EXPECT_EQ(lines.GoToNextDifference(), 2);
}

TEST(ComparePanels, TheSameFileIsNotShownTwice)
{
    ScratchFolder scratch;
    scratch.Write("mail/a.eml", "first");
    scratch.Write("mail/A.eml", "second, another file");
    std::filesystem::create_symlink(scratch.Native("mail/a.eml"), scratch.Native("link.eml"));

    struct Case {
        std::u16string second;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {scratch.Text("mail/a.eml"), false},        // the very path
        {scratch.Text("mail/../mail/a.eml"), false}, // another way to the same file
        {scratch.Text("link.eml"), false},          // a link to it
        {scratch.Text("mail/A.eml"), true},         // only the case differs: another file
        {scratch.Text("mail/other.eml"), true},     // a file not (yet) there
    };
    for (const Case& c : cases) {
        CCompareLines lines;
        ASSERT_TRUE(lines.AcceptPath(ComparePanel::First, scratch.Text("mail/a.eml")));
        EXPECT_EQ(lines.AcceptPath(ComparePanel::Second, c.second), c.accepted) << Narrow(c.second);
        EXPECT_EQ(lines.Panel(ComparePanel::Second).strPath, c.accepted ? c.second : u"") << Narrow(c.second);
    }
    // Two empty panels count as one file.
    EXPECT_TRUE(SamePanelFile(u"", u""));
    EXPECT_FALSE(SamePanelFile(u"", scratch.Text("mail/a.eml")));
}

TEST(ComparePanels, CopiesSelectedLinesInOrderWithoutNumbers)
{
    CCompareLines lines;
    lines.SetLoaded(ComparePanel::First, u"one\r\ntwo  \r\nthree\r\n", CTime());
    EXPECT_EQ(lines.SelectedLinesText(ComparePanel::First, {2, 0}), u"one\r\nthree");
    EXPECT_EQ(lines.SelectedLinesText(ComparePanel::First, {1}), u"two");
    EXPECT_EQ(lines.SelectedLinesText(ComparePanel::First, {}), u"");
    EXPECT_EQ(lines.SelectedLinesText(ComparePanel::First, {99}), u"");
}
