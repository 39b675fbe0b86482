// Editing commands over text ranges: character formats written as elements and read back as
// states, toggling off, font values, a pending format at a caret, and the block commands.
#include "platform/mshtml/html_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Wraps the fragment in a BODY and writes it into a new document; a failed write fails the calling
// test, but the document is still returned.
HtmlDocumentPtr Load(const std::u16string& body)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    EXPECT_TRUE(document->Write(u"<body>" + body + u"</body>"));
    return document;
}

HtmlTextRangePtr Span(const HtmlDocumentPtr& document, long from, long to)
{
    // The range starts over the whole document; collapsing it to the start puts both ends at
    // offset 0 before they are moved.
    HtmlTextRangePtr range = HtmlTextRange::Create(document);
    range->Collapse(true);
    // The end is moved first; the start then moves one past from and back one, so the range ends
    // up covering the characters from from to to.
    range->MoveEnd(HtmlTextUnit::Character, to);
    range->MoveStart(HtmlTextUnit::Character, from + 1);
    range->MoveStart(HtmlTextUnit::Character, -1);
    return range;
}

std::u16string Body(const HtmlDocumentPtr& document)
{
    // The body's children as markup in the engine's serialised form, with upper-case names and CR
    // LF between blocks.
    return document->Body()->InnerHtml();
}

} // namespace

TEST(HtmlCommands, CharacterFormatsWriteTheirElements)
{
    struct Case {
        const char16_t* command;
        const char16_t* html;
    };
    // Bold and Italic are written as STRONG and EM; the other formats use U, STRIKE, SUB and SUP.
    const std::vector<Case> cases = {
        {u"Bold", u"<P>a<STRONG>bc</STRONG>d</P>"},     {u"Italic", u"<P>a<EM>bc</EM>d</P>"},
        {u"Underline", u"<P>a<U>bc</U>d</P>"},          {u"StrikeThrough", u"<P>a<STRIKE>bc</STRIKE>d</P>"},
        {u"Subscript", u"<P>a<SUB>bc</SUB>d</P>"},       {u"Superscript", u"<P>a<SUP>bc</SUP>d</P>"},
    };
    for (const auto& test : cases) {
        HtmlDocumentPtr document = Load(u"<p>abcd</p>");
        HtmlCommands commands(document);
        HtmlTextRangePtr range = Span(document, 1, 3);
        // The state is false before the command and true after it on the same range, which still
        // covers exactly "bc" once the element wraps it.
        EXPECT_FALSE(commands.QueryState(*range, test.command));
        ASSERT_TRUE(commands.Exec(*range, test.command)) << std::u16string(test.command).size();
        EXPECT_EQ(Body(document), test.html);
        EXPECT_EQ(range->Text(), u"bc");
        EXPECT_TRUE(commands.QueryState(*range, test.command));
    }
}

TEST(HtmlCommands, BoldAcrossBlocksAndToggledOffKeepsTheRest)
{
    HtmlDocumentPtr document = Load(u"<p>one two</p><p>three <i>four</i></p>");
    HtmlCommands commands(document);
    HtmlTextRangePtr range = Span(document, 4, 19);   // "two\r\nthree four"
    ASSERT_TRUE(commands.Exec(*range, u"Bold"));
    EXPECT_EQ(Body(document),
              u"<P>one <STRONG>two</STRONG></P>\r\n<P><STRONG>three </STRONG><I><STRONG>four</STRONG></I></P>");
    EXPECT_TRUE(commands.QueryState(*range, u"Bold"));
    // The range 2-6 covers "e tw", whose "e " is not bold, so the state is false: every covered
    // character has to be bold.
    EXPECT_FALSE(commands.QueryState(*Span(document, 2, 6), u"Bold"));   // partly bold

    // Off for the middle of a bold run: the outside keeps its bold.
    HtmlDocumentPtr bold = Load(u"<p><b>abcde</b></p>");
    HtmlCommands boldCommands(bold);
    HtmlTextRangePtr middle = Span(bold, 1, 4);
    ASSERT_TRUE(boldCommands.QueryState(*middle, u"Bold"));
    ASSERT_TRUE(boldCommands.Exec(*middle, u"Bold"));
    // Turning bold off in the middle splits the B into two around the plain "bcd", and the range
    // still covers that text.
    EXPECT_EQ(Body(bold), u"<P><B>a</B>bcd<B>e</B></P>");
    EXPECT_FALSE(boldCommands.QueryState(*middle, u"Bold"));
    EXPECT_EQ(middle->Text(), u"bcd");
}

TEST(HtmlCommands, FontCommandsWriteFontAndReportValues)
{
    HtmlDocumentPtr document = Load(u"<p>abcd</p>");
    HtmlCommands commands(document);
    HtmlTextRangePtr range = Span(document, 1, 3);
    EXPECT_FALSE(commands.Exec(*range, u"FontSize"));   // needs a value
    ASSERT_TRUE(commands.Exec(*range, u"FontSize", u"5"));
    // A size is written as a FONT element with an unquoted size attribute.
    EXPECT_EQ(Body(document), u"<P>a<FONT size=5>bc</FONT>d</P>");
    EXPECT_EQ(commands.QueryValue(*range, u"FontSize"), u"5");
    ASSERT_TRUE(commands.Exec(*range, u"ForeColor", u"#ff0000"));
    ASSERT_TRUE(commands.Exec(*range, u"FontName", u"Courier New"));
    // Further font commands on the same range add their attributes to the same FONT in the order
    // they ran; the face keeps quotes because of its space.
    EXPECT_EQ(Body(document), u"<P>a<FONT size=5 color=#ff0000 face=\"Courier New\">bc</FONT>d</P>");
    EXPECT_EQ(commands.QueryValue(*range, u"FontName"), u"Courier New");
    // The range 0-3 also covers "a", outside the FONT, so there is no size shared by all of it.
    EXPECT_EQ(commands.QueryValue(*Span(document, 0, 3), u"FontSize"), u"");   // mixed
    ASSERT_TRUE(commands.Exec(*range, u"RemoveFormat"));
    EXPECT_EQ(document->Body()->InnerText(), u"abcd");
    // RemoveFormat takes the FONT away and leaves the text as it was.
    EXPECT_EQ(Body(document).find(u"FONT"), std::u16string::npos);
}

TEST(HtmlCommands, PendingFormatAtACaretAppliesToTypedText)
{
    HtmlDocumentPtr document = Load(u"<p>ab</p>");
    HtmlCommands commands(document);
    // A range over 1-2 collapsed to its start gives a caret between "a" and "b".
    HtmlTextRangePtr caret = Span(document, 1, 2);
    caret->Collapse(true);
    caret->Collapse(true);
    ASSERT_TRUE(commands.Exec(*caret, u"Bold"));
    // At a caret Bold writes nothing yet, but QueryState already reports it as pending.
    EXPECT_EQ(Body(document), u"<P>ab</P>");   // nothing yet
    EXPECT_TRUE(commands.QueryState(*caret, u"Bold"));
    ASSERT_TRUE(commands.Exec(*caret, u"FontSize", u"2"));
    // A value format set at the caret is pending too and can be read back before any text exists.
    EXPECT_EQ(commands.QueryValue(*caret, u"FontSize"), u"2");
    ASSERT_TRUE(commands.InsertText(*caret, u"XY"));
    EXPECT_EQ(document->Body()->InnerText(), u"aXYb");
    EXPECT_NE(Body(document).find(u"<STRONG>"), std::u16string::npos);
    // The typed text carries both pending formats, as a STRONG and as a FONT with size 2.
    EXPECT_NE(Body(document).find(u"<FONT size=2>"), std::u16string::npos);
    EXPECT_TRUE(commands.QueryState(*Span(document, 1, 3), u"Bold"));
    // Only the inserted "XY" at 1-3 is bold; the "b" after it is not.
    EXPECT_FALSE(commands.QueryState(*Span(document, 3, 4), u"Bold"));

    // Moving away drops the pending format.
    HtmlTextRangePtr elsewhere = Span(document, 0, 0);
    elsewhere->Collapse(true);
    ASSERT_TRUE(commands.Exec(*elsewhere, u"Italic"));
    HtmlTextRangePtr other = Span(document, 4, 4);
    other->Collapse(true);
    ASSERT_TRUE(commands.InsertText(*other, u"z"));
    // Italic was pending at offset 0, but the text went in at offset 4, so no EM is written.
    EXPECT_EQ(Body(document).find(u"<EM>"), std::u16string::npos);
}

TEST(HtmlCommands, DeletePasteRuleAndBlockFormat)
{
    HtmlDocumentPtr document = Load(u"<p>abcd</p><div>ef</div>");
    HtmlCommands commands(document);
    HtmlTextRangePtr range = Span(document, 1, 2);
    // Deleting "b" leaves the range as a caret at offset 1.
    ASSERT_TRUE(commands.Exec(*range, u"Delete"));
    EXPECT_EQ(document->Body()->InnerText(), u"acd\r\nef");
    ASSERT_TRUE(commands.Exec(*range, u"Delete"));   // at a caret: the next character
    EXPECT_EQ(document->Body()->InnerText(), u"ad\r\nef");
    // At a caret at the end of a table cell nothing is left to take: not the next cell's text.
    HtmlDocumentPtr cells = Load(u"<table><tr><td>ab</td><td>cd</td></tr></table><div>ef</div>");
    HtmlCommands cellCommands(cells);
    // Offsets 2 and 5 are the ends of "ab" and "cd", each at the end of its own cell.
    for (long at : {2L, 5L}) {
        HtmlTextRangePtr cellEnd = Span(cells, at, at);
        cellEnd->Collapse(true);
        const std::u16string before = Body(cells);
        EXPECT_FALSE(cellCommands.Exec(*cellEnd, u"Delete")) << at;
        EXPECT_EQ(Body(cells), before) << at;
    }
    // Paste inserts the given markup at the caret, between "a" and "d", replacing nothing.
    ASSERT_TRUE(commands.Exec(*range, u"Paste", u"<i>P</i>"));
    EXPECT_EQ(Body(document), u"<P>a<I>P</I>d</P>\r\n<DIV>ef</DIV>");
    ASSERT_TRUE(commands.Exec(*range, u"InsertHorizontalRule"));
    // The rule goes in at the same caret.
    EXPECT_NE(Body(document).find(u"<HR>"), std::u16string::npos);

    HtmlTextRangePtr all = HtmlTextRange::Create(document);
    // FormatBlock with a SCRIPT tag is refused, and the text stays as it was.
    EXPECT_FALSE(commands.Exec(*all, u"FormatBlock", u"<script>"));
    // The rule split the paragraph, so "aP" and "d" read as separate lines.
    EXPECT_EQ(document->Body()->InnerText(), u"aP\r\nd\r\nef");
    HtmlTextRangePtr found = HtmlTextRange::Create(document);
    ASSERT_TRUE(found->FindText(u"ef"));
    ASSERT_TRUE(commands.Exec(*found, u"FormatBlock", u"<H2>"));
    // The block value is the tag name in upper case, without angle brackets.
    EXPECT_EQ(commands.QueryValue(*found, u"FormatBlock"), u"H2");
    EXPECT_NE(Body(document).find(u"<H2>ef</H2>"), std::u16string::npos);

    EXPECT_FALSE(commands.Exec(*all, u"NoSuchCommand"));
    EXPECT_FALSE(commands.QuerySupported(u"NoSuchCommand"));
    // Command names are matched without regard to case.
    EXPECT_TRUE(commands.QuerySupported(u"bold"));
    EXPECT_FALSE(commands.QueryEnabled(*HtmlTextRange::Create(Load(u"x")), u"Bold"));
}

TEST(HtmlCommands, OneUndoUnitPerCommand)
{
    HtmlDocumentPtr document = Load(u"<p>abcd</p>");
    document->Watch().UndoLog().Enable(true);
    HtmlCommands commands(document);
    ASSERT_TRUE(commands.Exec(*Span(document, 0, 4), u"Bold"));
    // A single UndoTo restores the markup from before Bold, so the whole command was one undo
    // unit; the log has to be enabled before the command runs.
    ASSERT_TRUE(document->Watch().UndoLog().UndoTo());
    EXPECT_EQ(Body(document), u"<P>abcd</P>");
}

TEST(HtmlCommands, ListStatesAndClipboardCommandsAreNeverRun)
{
    // The bullet list is nested inside the second numbered item, and a paragraph follows the
    // lists.
    HtmlDocumentPtr document = Load(u"<ol><li>one</li><li>two<ul><li>three</li></ul></li></ol><p>four</p>");
    HtmlCommands commands(document);
    struct Case {
        long from;
        long to;
        bool ordered;
        bool unordered;
    };
    // one, two, three and four at the offsets 0-3, 4-7, 8-13 and 14-18.
    const Case cases[] = {
        {1, 1, true, false},     // a caret in a numbered item
        {0, 7, true, false},     // two items of one list
        {9, 12, false, true},    // the bullet list inside an item: the nearest list counts
        {5, 10, false, false},   // from the numbered list into the bullet list
        {10, 16, false, false},  // out of the lists
        {15, 15, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.from) + "-" + std::to_string(test.to));
        HtmlTextRangePtr range = Span(document, test.from, test.to);
        // Equal offsets are collapsed so the query sees a caret rather than a range.
        if (test.from == test.to)
            range->Collapse(true);
        EXPECT_EQ(commands.QueryState(*range, u"InsertOrderedList"), test.ordered);
        EXPECT_EQ(commands.QueryState(*range, u"insertunorderedlist"), test.unordered);
    }
    const std::u16string before = Body(document);
    HtmlTextRangePtr text = Span(document, 0, 3);
    HtmlTextRangePtr caret = Span(document, 1, 2);
    caret->Collapse(true);
    // The list commands answer QueryState, but running one fails.
    EXPECT_FALSE(commands.Exec(*text, u"InsertOrderedList"));
    EXPECT_TRUE(commands.QueryEnabled(*text, u"Cut"));
    EXPECT_TRUE(commands.QueryEnabled(*text, u"Copy"));
    EXPECT_FALSE(commands.QueryEnabled(*caret, u"Cut"));
    EXPECT_FALSE(commands.QueryEnabled(*caret, u"Copy"));
    // Cut and Copy are enabled only when text is selected; Paste is enabled at a caret as well.
    EXPECT_TRUE(commands.QueryEnabled(*caret, u"Paste"));
    EXPECT_FALSE(commands.Exec(*text, u"Cut"));
    EXPECT_FALSE(commands.Exec(*text, u"Copy"));
    // Neither Cut nor Copy ran, so the markup is exactly as before.
    EXPECT_EQ(Body(document), before);
}

TEST(HtmlCommands, BlockFormatIsSharedByEveryBlockOfTheRange)
{
    HtmlDocumentPtr document = Load(u"<p>one</p><p>two</p><div>six</div><p>ten</p>");
    HtmlCommands commands(document);
    // Offsets 0-7 cover "one" and "two", two P blocks, so the value they share is P.
    EXPECT_EQ(commands.QueryValue(*Span(document, 0, 7), u"FormatBlock"), u"P");
    EXPECT_EQ(commands.QueryValue(*Span(document, 1, 13), u"FormatBlock"), u"");   // a DIV between
    EXPECT_EQ(commands.QueryValue(*Span(document, 9, 10), u"FormatBlock"), u"DIV");
}

// The state of a range is read from exactly the texts it covers, wherever it starts: inside a
// text, at its edges, deep in inline elements or between lines.
TEST(HtmlCommands, StateReadsExactlyTheCoveredTexts)
{
    HtmlDocumentPtr document = Load(u"<div>a<b>bc<i>de</i></b>f</div><div><i><b>gh</b>i</i></div><div>j<b>k</b></div>");
    HtmlCommands commands(document);
    // Per rendered character of "abcdef", "ghi" and "jk" (a line break is one): bold or not.
    const std::u16string bold = u"011110-110-01";
    // The marks need one entry per offset, or the ranges would not line up with the characters
    // they stand for.
    ASSERT_EQ(HtmlTextRange::Create(document)->EndOffset(), static_cast<long>(bold.size()));
    for (size_t from = 0; from < bold.size(); ++from) {
        for (size_t to = from + 1; to <= bold.size(); ++to) {
            const std::u16string covered = bold.substr(from, to - from);
            // A range covering only line breaks has no text to judge, so it is skipped.
            if (covered.find_first_not_of(u'-') == std::u16string::npos)
                continue;
            // Bold is expected only when no covered mark is '0', breaks not counting: 1-5 covers
            // "1111" and is bold, 0-2 covers "01" and is not, and 6-8 covers "-1" and is bold.
            const bool expected = covered.find(u'0') == std::u16string::npos;
            EXPECT_EQ(commands.QueryState(*Span(document, static_cast<long>(from), static_cast<long>(to)), u"Bold"),
                      expected)
                << from << "-" << to;
        }
    }
}

TEST(HtmlCommands, StatesAndValuesReadExactlyTheCoveredTexts)
{
    // Per rendered character (a line break is one, '-'): whether the format holds ('1', '0'), or
    // the value the font command finds there ('.' for none, else a letter of the values below).
    // Each range is asked twice: the second answer comes from what the first walk kept, when it
    // walked to the range's end.
    struct Case {
        const char16_t* body;
        const char16_t* command;
        std::u16string marks;
    };
    // Maps a value mark to what QueryValue should return; '.' and any other mark map to an empty
    // string.
    const auto valueOf = [](char16_t mark) -> std::u16string {
        switch (mark) {
        case u'a':
            return u"Arial";
        case u'c':
            return u"Courier";
        case u'r':
            return u"red";
        default:
            return u"";
        }
    };
    const std::u16string plain = u"<div>ab<b>c</b></div><div>d</div>";
    const std::u16string faces = u"<div>a<font face=Arial>bc<b>d</b></font>e</div>"
                                 u"<div><font face=Courier>f</font><font face=Arial>g<i>h</i></font></div>";
    const std::u16string nested = u"<div><font face=Arial>a<font color=red>b</font></font>c</div><div><i>d</i></div>";
    const Case cases[] = {
        // A body without any element of the format or without any FONT.
        {plain.c_str(), u"Italic", u"000-0"},
        {plain.c_str(), u"Underline", u"000-0"},
        {plain.c_str(), u"FontName", u"...-."},
        {plain.c_str(), u"ForeColor", u"...-."},
        {plain.c_str(), u"Bold", u"001-0"},
        // FONT elements with faces, some texts outside them.
        {faces.c_str(), u"FontName", u".aaa.-caa"},
        {faces.c_str(), u"Bold", u"00010-000"},
        {faces.c_str(), u"Italic", u"00000-001"},
        {faces.c_str(), u"ForeColor", u".....-..."},
        // The nearest FONT with the value gives it: a colour inside a face.
        {nested.c_str(), u"FontName", u"aa.-."},
        {nested.c_str(), u"ForeColor", u".r.-."},
        {nested.c_str(), u"Italic", u"000-1"},
    };
    for (const Case& each : cases) {
        // Each UTF-16 unit of the command is copied into a char, which keeps these ASCII names
        // readable in failure messages.
        SCOPED_TRACE(std::string(each.command, each.command + std::char_traits<char16_t>::length(each.command)));
        HtmlDocumentPtr document = Load(each.body);
        HtmlCommands commands(document);
        const std::u16string& marks = each.marks;
        ASSERT_EQ(HtmlTextRange::Create(document)->EndOffset(), static_cast<long>(marks.size()));
        // Marks made only of '0', '1' and '-' are asked with QueryState; any letter or '.' makes
        // the case a QueryValue one.
        const bool state = marks.find_first_not_of(u"01-") == std::u16string::npos;
        for (size_t from = 0; from < marks.size(); ++from) {
            for (size_t to = from + 1; to <= marks.size(); ++to) {
                std::u16string covered = marks.substr(from, to - from);
                // Breaks carry no format, so they are removed before the covered marks are judged.
                std::erase(covered, u'-');
                if (covered.empty())
                    continue;
                const HtmlTextRangePtr range = Span(document, static_cast<long>(from), static_cast<long>(to));
                for (int ask = 0; ask < 2; ++ask) {
                    if (state) {
                        EXPECT_EQ(commands.QueryState(*range, each.command), covered.find(u'0') == std::u16string::npos)
                            << from << "-" << to << " " << ask;
                    } else {
                        // A value is expected only when every covered mark is the same: in the
                        // faces FontName case 1-4 covers "aaa" and gives Arial, while 0-2 covers
                        // ".a" and gives empty, as does any range of '.' alone.
                        const bool shared = covered.find_first_not_of(covered[0]) == std::u16string::npos;
                        EXPECT_EQ(commands.QueryValue(*range, each.command), shared ? valueOf(covered[0]) : u"")
                            << from << "-" << to << " " << ask;
                    }
                }
            }
        }
    }
}
