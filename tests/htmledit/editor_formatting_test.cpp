/*
 * Exercises HtmlEditor's line and character formatting: alignment, indent, wrap width, spacing,
 * borders, lists, font sizes, character formats, class marks and the rewriting of inline tags.
 * Lines are the document's DIV elements, and the Line and LineStyle helpers fetch the nth DIV in
 * document order, nested DIVs included, and its style text. Most cases load a body and select
 * either by character offsets, where each line break counts as one character, or by element edges.
 * Each then applies one editor call and compares the serialised body, a line's style, the
 * selection's offsets and the undo titles. The larger tables also check that one Undo restores the
 * loaded body and that Redo brings back the formatted one. Two cases sweep every selection of
 * several bodies against a reference built another way.
 */
#include "htmledit/html_editor.h"

#include "editor_scenario.h"
#include "htmledit/inline_style.h"
#include "htmledit/list_styles.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_tags.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <tuple>

namespace {

// The index counts every DIV in document order, so a DIV inside another comes right after its
// parent.
HtmlElementPtr Line(EditorScenario& scenario, size_t index)
{
    return scenario.Document()->GetElementsByTagName(u"DIV").Item(index);
}

// Returns the line's inline style text, empty for an unstyled line, which the checks search for
// declarations.
std::u16string LineStyle(EditorScenario& scenario, size_t index)
{
    return GetElementStyleText(Line(scenario, index));
}

} // namespace

TEST(EditorFormatting, AlignmentTogglesOffOnTheSecondUse)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV><DIV>two</DIV><DIV>three</DIV>");
    HtmlEditor& editor = scenario.Editor();
    // Offsets 1-6 run from inside "one" into "two", so both of those lines change and the third
    // does not.
    scenario.Select(1, 6);   // lines one and two
    // With false the alignment is written as an align attribute; the same call again removes it,
    // so a second use toggles it off.
    editor.SetAlignment(2, false);
    EXPECT_EQ(scenario.Body(), u"<DIV align=center>one</DIV>\r\n<DIV align=center>two</DIV>\r\n<DIV>three</DIV>");
    editor.SetAlignment(2, false);
    EXPECT_EQ(scenario.Body(), u"<DIV>one</DIV>\r\n<DIV>two</DIV>\r\n<DIV>three</DIV>");
    // With true it goes into the style as TEXT-ALIGN instead; each of the three calls is one
    // "Align" unit.
    editor.SetAlignment(3, true);
    EXPECT_NE(LineStyle(scenario, 0).find(u"TEXT-ALIGN: right"), std::u16string::npos);
    EXPECT_EQ(scenario.UndoTitles(), (std::vector<std::u16string>{u"Align", u"Align", u"Align"})) << scenario.Dump();
    EXPECT_TRUE(editor.IsModified());
}

TEST(EditorFormatting, IndentStaysWithinItsLimits)
{
    struct Case {
        const char16_t* margin;
        bool increase;
        bool absolute;
        const char16_t* expected;   // the margin-left declaration, or empty for none
    };
    // The step is 20px and the margin stays within 0-300px. 290+20 is held at 300; 10-20 drops the
    // declaration; no margin plus one step gives 20px; absolute moves go straight to 300 or remove
    // the margin; an overflowing value is held at 300.
    const Case cases[] = {
        {u"290px", true, false, u"MARGIN-LEFT: 300px"},
        {u"300px", true, false, u"MARGIN-LEFT: 300px"},
        {u"10px", false, false, u""},
        {u"", false, false, u""},
        {u"", true, false, u"MARGIN-LEFT: 20px"},
        {u"40px", true, true, u"MARGIN-LEFT: 300px"},
        {u"40px", false, true, u""},
        {u"99999999999px", true, false, u"MARGIN-LEFT: 300px"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(EditorScenario::Utf8(test.margin) + (test.increase ? " +" : " -") + (test.absolute ? " abs" : ""));
        EditorScenario scenario;
        const std::u16string style = *test.margin ? u" style=\"margin-left: " + std::u16string(test.margin) + u"\"" : u"";
        scenario.Load(u"<DIV" + style + u">one</DIV>");
        scenario.Select(1, 1);
        scenario.Editor().SetIndent(test.increase, test.absolute);
        EXPECT_EQ(LineStyle(scenario, 0), test.expected) << scenario.Dump();
        // An undo unit is expected only when a margin was there before or after; decreasing an
        // absent margin changes nothing and adds no unit.
        EXPECT_EQ(scenario.Editor().CountUndoUnits(), *test.margin || *test.expected ? 1 : 0);
    }
}

TEST(EditorFormatting, NoSelectedLineStillSetsModified)
{
    EditorScenario scenario;
    // A P and no DIV, so no line is selected; the call must still mark the document modified and
    // must not leave an undo unit open.
    scenario.Load(u"<P>no lines</P>");
    scenario.Select(1, 1);
    scenario.Editor().SetWrapWidth(75);
    EXPECT_TRUE(scenario.Editor().IsModified());
    EXPECT_FALSE(scenario.Editor().m_undoManager->IsUnitOpen());
}

TEST(EditorFormatting, WrapWidthSpacingAndBorders)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV><DIV>two</DIV><DIV>three</DIV>");
    HtmlEditor& editor = scenario.Editor();
    // Offsets 1-10 reach from "one" into "three", covering all three lines.
    scenario.Select(1, 10);   // all three lines
    // A 75 percent width is written as a 25% right margin; 100 removes it, as spacing 0 removes
    // the line height below.
    editor.SetWrapWidth(75);
    EXPECT_NE(LineStyle(scenario, 0).find(u"MARGIN-RIGHT: 25%"), std::u16string::npos) << scenario.Dump();
    editor.SetWrapWidth(100);
    EXPECT_EQ(LineStyle(scenario, 0).find(u"MARGIN-RIGHT"), std::u16string::npos);
    editor.SetLineSpacing(2);
    // Size 3 is 12 points, 16 pixels at 96 dots per inch: double spacing is 32 pixels.
    EXPECT_NE(LineStyle(scenario, 1).find(u"LINE-HEIGHT: 32px"), std::u16string::npos) << scenario.Dump();
    editor.SetLineSpacing(0);
    EXPECT_EQ(LineStyle(scenario, 1).find(u"LINE-HEIGHT"), std::u16string::npos);

    STR_HTML_BORDER box;
    box.side = BorderBox;
    box.width = 2;
    // A box border is split over the lines: the top only on the first line, the bottom only on the
    // last, the sides on each.
    editor.SetBorder(box, false);
    EXPECT_NE(LineStyle(scenario, 0).find(u"BORDER-TOP"), std::u16string::npos);
    EXPECT_EQ(LineStyle(scenario, 1).find(u"BORDER-TOP"), std::u16string::npos);
    EXPECT_EQ(LineStyle(scenario, 1).find(u"BORDER-BOTTOM"), std::u16string::npos);
    EXPECT_NE(LineStyle(scenario, 1).find(u"BORDER-LEFT"), std::u16string::npos);
    EXPECT_NE(LineStyle(scenario, 2).find(u"BORDER-BOTTOM"), std::u16string::npos);
    STR_HTML_BORDER left;
    left.side = BorderLeft;
    left.width = 3;
    editor.SetBorder(left, true);   // the left border is there: it comes off
    EXPECT_EQ(LineStyle(scenario, 1).find(u"BORDER-LEFT"), std::u16string::npos) << scenario.Dump();
    STR_HTML_BORDER none;
    // A default record with no side clears every border from the selected lines.
    editor.SetBorder(none, false);
    EXPECT_EQ(LineStyle(scenario, 0).find(u"BORDER"), std::u16string::npos) << scenario.Dump();
}

TEST(EditorFormatting, ListsToggleAndReplaceEachOther)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV><DIV>two</DIV>");
    HtmlEditor& editor = scenario.Editor();
    // A caret in the first line, so only that line gets the list style.
    scenario.Select(1, 1);
    STR_LIST_BULLET bullet;
    editor.SetListStyle(&bullet, nullptr, nullptr);
    EXPECT_NE(LineStyle(scenario, 0).find(u"DISPLAY: list-item"), std::u16string::npos) << scenario.Dump();
    EXPECT_EQ(LineStyle(scenario, 1), u"");
    STR_LIST_NUMBERING numbering;
    // Numbering replaces the bullet rather than adding to it; the same numbering a second time
    // removes the list.
    editor.SetListStyle(nullptr, &numbering, nullptr);
    EXPECT_NE(LineStyle(scenario, 0).find(u"decimal"), std::u16string::npos) << scenario.Dump();
    editor.SetListStyle(nullptr, &numbering, nullptr);
    EXPECT_EQ(LineStyle(scenario, 0).find(u"list-item"), std::u16string::npos) << scenario.Dump();
    EXPECT_EQ(scenario.UndoTitles(), (std::vector<std::u16string>{u"List", u"List", u"List"}));
}

TEST(EditorFormatting, UnquotedListsReachLinesInsideLines)
{
    // Unquoting the outer line rewrites the inner one: both get the bullet, and undo brings
    // the quote and both lines back.
    EditorScenario scenario;
    scenario.Load(u"<DIV><BLOCKQUOTE>q<DIV>inner</DIV></BLOCKQUOTE></DIV>");
    const std::u16string before = scenario.Body();
    scenario.SelectAllText();
    STR_LIST_BULLET bullet;
    bullet.further = 1;   // unquote first
    scenario.Editor().SetListStyle(&bullet, nullptr, nullptr);
    EXPECT_EQ(scenario.Document()->GetElementsByTagName(u"BLOCKQUOTE").Length(), 0u) << scenario.Dump();
    for (size_t line = 0; line < 2; ++line)
        EXPECT_NE(LineStyle(scenario, line).find(u"DISPLAY: list-item"), std::u16string::npos) << scenario.Dump();
    scenario.Editor().UndoAll();
    EXPECT_EQ(scenario.Body(), before) << scenario.Dump();
}

TEST(EditorFormatting, CustomMarkerMakesItsRule)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV>");
    HtmlEditor& editor = scenario.Editor();
    scenario.Select(1, 1);
    STR_LIST_CUSTOM custom;
    // Here the marker text becomes the class "next-step" and a ':before' rule in the editor's
    // style sheet.
    custom.marker = u"Next Step";
    // first, second and third give the colour rgb(255,0,0) and fourth the bold weight; the rule
    // must not say italic.
    custom.first = 255;
    custom.second = 0;
    custom.third = 0;
    custom.fourth = 1;   // bold
    editor.SetListStyle(nullptr, nullptr, &custom);
    EXPECT_EQ(Line(scenario, 0)->ClassName(), u"next-step");
    const std::vector<HtmlStyleRule> rules = editor.m_editorStyleSheet->Rules();
    ASSERT_FALSE(rules.empty());
    EXPECT_EQ(rules[0].selectorText, u".next-step:before");
    const std::u16string css = rules[0].CssText();
    for (const char16_t* part : {u"'Next Step'", u"bold", u"rgb(255,0,0)", u"4px"}) {
        SCOPED_TRACE(EditorScenario::Utf8(part));
        EXPECT_NE(css.find(part), std::u16string::npos) << EditorScenario::Utf8(css);
    }
    EXPECT_EQ(css.find(u"italic"), std::u16string::npos);
}

TEST(EditorFormatting, FontSizeAtACaretLeavesTheCaretInAnEmptyFont)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>onetwo</DIV>");
    HtmlEditor& editor = scenario.Editor();
    // A caret between "one" and "two" has no text to wrap, so an empty FONT holding a U+200E
    // filler is inserted for the caret to sit in.
    scenario.Select(3, 3);
    EXPECT_EQ(editor.SetFontSize(3), S_OK);
    EXPECT_EQ(scenario.Body(), u"<DIV>one<FONT style=\"font-size:12pt;\">\u200E</FONT>two</DIV>") << scenario.Dump();
    EXPECT_EQ(editor.m_fmtFontSize, 3);
    // The typed X lands after the filler, inside the FONT, so it takes the 12pt size.
    scenario.Type(u"X");
    EXPECT_EQ(scenario.Body(), u"<DIV>one<FONT style=\"font-size:12pt;\">\u200EX</FONT>two</DIV>") << scenario.Dump();
    EXPECT_EQ(scenario.UndoTitles().back(), u"Set Font Size");
    int size = 0;
    editor.GetFontSizeAt(nullptr, size, nullptr);
    EXPECT_EQ(size, 3);
}

TEST(EditorFormatting, FontSizeOverLinesWrapsEachLinesPart)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV><DIV><BLOCKQUOTE>two</BLOCKQUOTE></DIV><DIV>three</DIV>");
    HtmlEditor& editor = scenario.Editor();
    // Offsets: "one" 0-2, break 3, "two" 4-6, break 7, "three" 8-12.
    scenario.Select(1, 11);   // "ne", "two", "thr" (a line break is one character)
    EXPECT_EQ(editor.SetFontSize(5), S_OK);
    // Each line gets its own FONT inside it (inside the quote for the quoted line), and the
    // selection keeps its offsets.
    EXPECT_EQ(scenario.Body(), u"<DIV>o<FONT style=\"font-size:18pt;\">ne</FONT></DIV>\r\n"
                               u"<DIV>\r\n<BLOCKQUOTE><FONT style=\"font-size:18pt;\">two</FONT></BLOCKQUOTE></DIV>\r\n"
                               u"<DIV><FONT style=\"font-size:18pt;\">thr</FONT>ee</DIV>")
        << scenario.Dump();
    EXPECT_EQ(scenario.SelectionOffsets(), "1-11");
    EXPECT_EQ(scenario.UndoTitles(), std::vector<std::u16string>{u"Set Font Size"});
    editor.Undo();
    EXPECT_EQ(scenario.Body(), u"<DIV>one</DIV>\r\n<DIV>\r\n<BLOCKQUOTE>two</BLOCKQUOTE></DIV>\r\n<DIV>three</DIV>");
}

TEST(EditorFormatting, TypingAfterAFormatTakenOffKeepsTheTypedOrder)
{
    // The caret after an italic word, in its text or after it inside the element: italic off,
    // each typed character follows the one before it outside the element.
    for (const bool inText : {true, false}) {
        SCOPED_TRACE(inText ? "in the text" : "after the text, inside the element");
        EditorScenario scenario;
        scenario.Load(u"<DIV>x</DIV><DIV><BLOCKQUOTE><I>p</I></BLOCKQUOTE></DIV>");
        const HtmlElementPtr italic = scenario.Document()->GetElementsByTagName(u"I").Item(0);
        const HtmlTextRangePtr caret = HtmlTextRange::Create(scenario.Document());
        if (inText)
            caret->Start().MoveTo(italic->ChildNodes()[0], 1);
        else
            caret->Start().MoveToContent(italic, false);
        caret->Collapse(true);
        scenario.Editor().View().Selection().SelectText(*caret);
        // Taking italic off at the caret moves typing out of the I. The typed text ends in two
        // characters beyond the BMP, each a surrogate pair, and all of it must stay in the order
        // typed.
        scenario.Editor().ToggleCharacterFormat(EditCommandItalic);
        scenario.Type(u"ab\U0001F1E9\U0001F1EA");
        EXPECT_EQ(scenario.Lines(), u"<DIV>x</DIV><DIV><BLOCKQUOTE><I>p</I>ab\U0001F1E9\U0001F1EA</BLOCKQUOTE></DIV>")
            << scenario.Dump();
    }
}

TEST(EditorFormatting, FormatsAndMarksOverLinesStayInsideTheLines)
{
    // Selections that end where the next line starts, or reach across lines: every element
    // the operation adds sits inside a line, around that line's part of the selection.
    struct Case {
        const char* name;
        std::u16string body;
        long start, end;   // the range as offsets give it, its ends beside the lines' tags
        std::function<void(HtmlEditor&)> apply;
        std::u16string lines;
        // Ends at elements' edges instead: the tag and index of each, its adjacency (0..3).
        std::function<void(EditorScenario&)> place = nullptr;
    };
    // Builds a placement: pointers go beside the fromAt-th fromTag and the toAt-th toTag at the
    // given adjacencies, and the range between them becomes the selection.
    const auto edges = [](const char16_t* fromTag, int fromAt, int from, const char16_t* toTag, int toAt, int to) {
        return [=](EditorScenario& scenario) {
            const HtmlElementPtr first = scenario.Document()->Body()->GetElementsByTagName(fromTag).Items()[fromAt];
            const HtmlElementPtr last = scenario.Document()->Body()->GetElementsByTagName(toTag).Items()[toAt];
            auto p = HtmlMarkupPointer::Create();
            auto q = HtmlMarkupPointer::Create();
            const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
            // ASSERT_TRUE inside this void lambda returns from the lambda on failure, leaving the
            // selection as it was for that case.
            ASSERT_TRUE(p->MoveAdjacentToElement(first, static_cast<HtmlAdjacency>(from)) &&
                        q->MoveAdjacentToElement(last, static_cast<HtmlAdjacency>(to)) && range->MoveToPointers(*p, *q));
            scenario.Editor().View().Selection().SelectText(*range);
        };
    };
    // Offsets in this body: "one two" 0-6, break 7, "three four" 8-17, break 18, "five" 19-22.
    const std::u16string three = u"<DIV>one two</DIV><DIV>three four</DIV><DIV>five</DIV>";
    // A token with bold and size 6, which is written as 24pt; its colour is written too, as
    // #000000.
    const auto token = [](HtmlEditor& e) {
        STR_HTML_FORMAT format;
        format.bold = kFormatOn;
        format.htmlSize = 6;
        e.ApplyFormattingToken(format);
    };
    // The first case selects 4-8, "two" and the break after it, ending where line two starts: only
    // "two" is sized and line two is untouched. The bold case has CR LF between the DIVs, yet 4-21
    // still ends after "fi" (19-20), so blanks between tags add no characters. In the nested-line
    // cases 8-15 is "exampe/", after "bq", a break and "bqab ".
    std::vector<Case> cases = {
        {"SetFontSize over a word and the line's end", three, 4, 8, [](HtmlEditor& e) { e.SetFontSize(5); },
         u"<DIV>one <FONT style=\"font-size:18pt;\">two</FONT></DIV><DIV>three four</DIV><DIV>five</DIV>"},
        {"a formatting token over the same", three, 4, 8, token,
         u"<DIV>one <FONT style=\"font-size:24pt;\" color=#000000><STRONG>two</STRONG></FONT></DIV>"
         u"<DIV>three four</DIV><DIV>five</DIV>"},
        {"bold over three lines with blanks between them",
         u"<DIV>one two</DIV>\r\n<DIV>three four</DIV>\r\n<DIV>five</DIV>", 4, 21, [](HtmlEditor& e) { e.ToggleCharacterFormat(EditCommandBold); },
         u"<DIV>one <STRONG>two</STRONG></DIV><DIV><STRONG>three four</STRONG></DIV><DIV><STRONG>fi</STRONG>ve</DIV>"},
        // Within a line inside another: only the selected text, and the lines stay whole.
        {"SetFontSize within a line inside a line", u"<DIV>bq<DIV>bqab exampe/</DIV>tail</DIV>", 8, 15,
         [](HtmlEditor& e) { e.SetFontSize(5); },
         u"<DIV>bq<DIV>bqab <FONT style=\"font-size:18pt;\">exampe/</FONT></DIV>tail</DIV>"},
        {"a formatting token within a line inside a line", u"<DIV>bq<DIV>bqab exampe/</DIV>tail</DIV>", 8, 15, token,
         u"<DIV>bq<DIV>bqab <FONT style=\"font-size:24pt;\" color=#000000><STRONG>exampe/</STRONG></FONT></DIV>tail</DIV>"},
        {"a class mark over two lines", three, 2, 16,
         [](HtmlEditor& e) { e.ApplyClassMark(HtmlTagSpan, u"mark", false, 11); },
         u"<DIV>on<SPAN class=mark>e two</SPAN></DIV><DIV><SPAN class=mark>three fo</SPAN>ur</DIV><DIV>five</DIV>"},
        {"a class mark over a quoted line", u"<DIV>Hello</DIV><DIV><BLOCKQUOTE>World</BLOCKQUOTE></DIV>", 2, 8,
         [](HtmlEditor& e) { e.ApplyClassMark(HtmlTagSpan, u"mark", false, 11); },
         u"<DIV>He<SPAN class=mark>llo</SPAN></DIV><DIV><BLOCKQUOTE><SPAN class=mark>Wo</SPAN>rld</BLOCKQUOTE></DIV>"},
        // From before a line's quote into it: the mark goes inside the quote, which stays whole.
        {"a class mark (FONT) from before a quote to after an I",
         u"<DIV>aa</DIV><DIV><BLOCKQUOTE>bb <I>cc</I> dd<DIV>in</DIV></BLOCKQUOTE></DIV>", 3, 8,
         [](HtmlEditor& e) { e.ApplyClassMark(HtmlTagFont, u"mark", false, 11); },
         u"<DIV>aa</DIV><DIV><BLOCKQUOTE><FONT class=mark>bb <I>cc</I></FONT> dd<DIV>in</DIV></BLOCKQUOTE></DIV>",
         edges(u"BLOCKQUOTE", 0, 0, u"I", 0, 3)},
        // To after a table whose cells hold lines: each cell's text is sized in its cell, the
        // table stays one.
        {"SetFontSize from before a line to after a table whose cells hold lines",
         u"<DIV>top</DIV><DIV><TABLE><TBODY><TR><TD><DIV>c1 line</DIV><DIV>c2 more</DIV></TD><TD>plain cell</TD></TR>"
         u"</TBODY></TABLE></DIV><DIV>end</DIV>", 0, 31, [](HtmlEditor& e) { e.SetFontSize(5); },
         u"<DIV><FONT style=\"font-size:18pt;\">top</FONT></DIV><DIV><TABLE><TBODY><TR><TD><DIV><FONT "
         u"style=\"font-size:18pt;\">c1 line</FONT></DIV><DIV><FONT style=\"font-size:18pt;\">c2 more</FONT></DIV></TD>"
         u"<TD><FONT style=\"font-size:18pt;\">plain cell</FONT></TD></TR></TBODY></TABLE></DIV><DIV>end</DIV>",
         edges(u"DIV", 0, 0, u"DIV", 1, 3)},
    };
    // From a line's own text into a line inside it, from the inner line into the outer line's
    // rest, and over the inner line whole: each line's selected part gets its own element.
    const std::u16string nested = u"<DIV>one<DIV>two three</DIV>four five</DIV><DIV>six</DIV>";
    const auto size = [](HtmlEditor& e) { e.SetFontSize(5); };
    const auto bold = [](HtmlEditor& e) { e.ToggleCharacterFormat(EditCommandBold); };
    const auto mark = [](HtmlEditor& e) { e.ApplyClassMark(HtmlTagSpan, u"mark", false, 11); };
    // Colour 0x0000FF is written as #FF0000, its low byte being red; italic gives EM and
    // strike-through gives STRIKE, and with no size the FONT gets no font-size.
    const auto faceToken = [](HtmlEditor& e) {
        STR_HTML_FORMAT format;
        format.font = u"Courier";
        format.colour = 0x0000FF;
        format.italic = kFormatOn;
        format.strikeThrough = kFormatOn;
        e.ApplyFormattingToken(format);
    };
    // Pairs an operation with the opening and closing tags expected around each line's selected
    // part.
    struct Wrap {
        const char* name;
        std::function<void(HtmlEditor&)> apply;
        std::u16string open, close;
    };
    const Wrap wraps[] = {
        {"SetFontSize", size, u"<FONT style=\"font-size:18pt;\">", u"</FONT>"},
        {"a formatting token", token, u"<FONT style=\"font-size:24pt;\" color=#000000><STRONG>", u"</STRONG></FONT>"},
        {"bold", bold, u"<STRONG>", u"</STRONG>"},
        {"a class mark", mark, u"<SPAN class=mark>", u"</SPAN>"},
        {"a formatting token with a face and no size", faceToken, u"<FONT face=Courier color=#FF0000><EM><STRIKE>",
         u"</STRIKE></EM></FONT>"},
    };
    // A quote inside the inner line is that line's own: the outer line's text is sized where it is.
    const std::u16string quotedInside = u"<DIV>one<DIV><BLOCKQUOTE>two</BLOCKQUOTE></DIV>four five</DIV><DIV>six</DIV>";
    // In quotedInside, "one" is 0-2, a break 3, "two" 4-6, a break 7 and "four five" 8-16, so 8-12
    // is just "four" and the blank after it stays outside the FONT.
    cases.push_back({"SetFontSize in the outer line's rest after a quoted inner line", quotedInside, 8, 12, size,
                     u"<DIV>one<DIV><BLOCKQUOTE>two</BLOCKQUOTE></DIV><FONT style=\"font-size:18pt;\">four</FONT> five</DIV>"
                     u"<DIV>six</DIV>"});
    // 1-10 reaches from "ne" through the quoted "two" into "fo"; the inner line's FONT goes inside
    // its quote.
    cases.push_back({"SetFontSize over a quoted inner line", quotedInside, 1, 10, size,
                     u"<DIV>o<FONT style=\"font-size:18pt;\">ne</FONT><DIV><BLOCKQUOTE><FONT style=\"font-size:18pt;\">"
                     u"two</FONT></BLOCKQUOTE></DIV><FONT style=\"font-size:18pt;\">fo</FONT>ur five</DIV><DIV>six</DIV>"});
    // Offsets: a 0, b 1, break 2, c 3, break 4, d 5, e 6. The SPAN stays and gets one FONT inside
    // it per line part, rather than one FONT across the inner DIV.
    cases.push_back({"SetFontSize over a line inside an inline element", u"<DIV>a<SPAN>b<DIV>c</DIV>d</SPAN>e</DIV>", 1, 6,
                     size,
                     u"<DIV>a<SPAN><FONT style=\"font-size:18pt;\">b</FONT><DIV><FONT style=\"font-size:18pt;\">c</FONT></DIV>"
                     u"<FONT style=\"font-size:18pt;\">d</FONT></SPAN>e</DIV>"});
    // Images, comments and breaks inside the lines: each line's part is one element whatever
    // it passes, and the lines' blanks get none.
    const std::u16string passed = u"<DIV>a<IMG src=\"x.png\">b</DIV>\r\n<DIV>c<!--n--> d<BR>e <B>f</B></DIV>";
    // The IMG and BR each take one character's place and the comment none: a 0, IMG 1, b 2, break
    // 3, c 4, blank 5, d 6, BR 7, e 8, blank 9, f 10. So 1-9 runs from the image to "e" and leaves
    // the blank after "e" outside.
    cases.push_back({"SetFontSize over an image, a comment and a break", passed, 1, 9, size,
                     u"<DIV>a<FONT style=\"font-size:18pt;\"><IMG src=x.png>b</FONT></DIV><DIV><FONT "
                     u"style=\"font-size:18pt;\">c<!--n--> d<BR>e</FONT> <B>f</B></DIV>"});
    // Bold over 0-10, unlike the size and the mark, is split at the comment and the break, giving
    // three STRONGs in the second line.
    cases.push_back({"bold over an image, a comment and a break", passed, 0, 10, bold,
                     u"<DIV><STRONG>a<IMG src=x.png>b</STRONG></DIV><DIV><STRONG>c</STRONG><!--n--><STRONG> d</STRONG>"
                     u"<BR><STRONG>e </STRONG><B>f</B></DIV>"});
    // 1-7 ends before the BR, so the mark stops after "d".
    cases.push_back({"a class mark from an image to a break", passed, 1, 7, mark,
                     u"<DIV>a<SPAN class=mark><IMG src=x.png>b</SPAN></DIV><DIV><SPAN class=mark>c<!--n--> d</SPAN><BR>e "
                     u"<B>f</B></DIV>"});
    // The same with blanks between the lines' tags, as the serialiser writes them.
    const std::u16string blanks = u"<DIV>one\r\n<DIV>two three</DIV>\r\nfour five</DIV>\r\n<DIV>six</DIV>";
    // Each operation runs on the nested body and on the same body with CR LF between tags, over
    // three selections: 1-7 from "ne" into "two", 8-16 from "three" into "fo" (break 13, "four
    // five" from 14), and 0-18 over "one", "two three" and "four".
    for (const Wrap& w : wraps) {
        const auto in = [&](const char16_t* text) { return w.open + text + w.close; };
        for (const std::u16string& body : {nested, blanks}) {
            cases.push_back({w.name, body, 1, 7, w.apply,
                             u"<DIV>o" + in(u"ne") + u"<DIV>" + in(u"two") + u" three</DIV>four five</DIV><DIV>six</DIV>"});
            cases.push_back({w.name, body, 8, 16, w.apply,
                             u"<DIV>one<DIV>two " + in(u"three") + u"</DIV>" + in(u"fo") + u"ur five</DIV><DIV>six</DIV>"});
            cases.push_back({w.name, body, 0, 18, w.apply,
                             u"<DIV>" + in(u"one") + u"<DIV>" + in(u"two three") + u"</DIV>" + in(u"four") +
                                 u" five</DIV><DIV>six</DIV>"});
        }
    }
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EditorScenario scenario;
        scenario.Load(each.body);
        const std::u16string before = scenario.Body();
        if (each.place) {
            each.place(scenario);
        } else {
            // The range starts collapsed at the body's start; moving the end first lets the start
            // then move up to it without passing it.
            const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
            range->Collapse(true);
            range->MoveEnd(HtmlTextUnit::Character, each.end);
            range->MoveStart(HtmlTextUnit::Character, each.start);
            scenario.Editor().View().Selection().SelectText(*range);
        }
        each.apply(scenario.Editor());
        SCOPED_TRACE(std::to_string(each.start) + "-" + std::to_string(each.end));
        // The operation must leave the selection on the same offsets it had.
        EXPECT_EQ(scenario.SelectionOffsets(), std::to_string(each.start) + "-" + std::to_string(each.end));
        // One undo step gives the body back, and redo the formatted one again.
        EXPECT_EQ(scenario.Lines(), each.lines) << scenario.Dump();
        EXPECT_EQ(scenario.UndoTitles().size(), 1u) << scenario.Dump();
        scenario.Editor().Undo();
        EXPECT_EQ(scenario.Body(), before) << scenario.Dump();
        // Redo must bring back the formatted lines; ExpectLinesThenUndoAll checks them and then
        // undoes back to the loaded body.
        scenario.Editor().Redo();
        scenario.ExpectLinesThenUndoAll(each.lines, before);
    }
}

TEST(EditorFormatting, FontSizeOverAWholeFontTakesItsPlaceAndUndoes)
{
    // The new FONT holds all the old one did, so it replaces it; undo gives the old one back
    // with its content in order.
    EditorScenario scenario;
    // Offsets 0-2 cover "a" and "b", all that the FONT holds, so one FONT with the new size takes
    // its place instead of a FONT nested inside it.
    scenario.Load(u"<DIV><FONT style=\"font-size:9pt;\">a<STRONG>b</STRONG></FONT></DIV>");
    const std::u16string before = scenario.Body();
    scenario.Select(0, 2);
    EXPECT_EQ(scenario.Editor().SetFontSize(3), S_OK);
    EXPECT_EQ(scenario.Body(), u"<DIV><FONT style=\"font-size:12pt;\">a<STRONG>b</STRONG></FONT></DIV>")
        << scenario.Dump();
    scenario.Editor().Undo();
    EXPECT_EQ(scenario.Body(), before) << scenario.Dump();
}

// Over several lines the selection is put back on the characters it covered, found where
// they stand after the sizes went on: the same places as moving a range to the offsets read
// before gives, over every selection from one top-level line into another (texts split at the
// ends, characters beyond the BMP, images, breaks, collapsed blanks, quotes, links, tables and
// lines inside lines), and over the whole body selected as the body's range.
TEST(EditorFormatting, FontSizeOverLinesPutsTheSelectionWhereTheOffsetsPutIt)
{
    const std::u16string bodies[] = {
        u"<DIV>one two</DIV><DIV><BLOCKQUOTE>three <B>four</B></BLOCKQUOTE></DIV><DIV>five six</DIV>",
        u"<DIV>one</DIV>\r\n<DIV>two <A href=\"http://x.example/\">link</A> tail</DIV>\r\n<DIV>end</DIV>",
        u"<DIV>\U0001F600a\U0001F600</DIV><DIV>b\U0001F600c</DIV>",
        u"<DIV>a<IMG src=\"x.png\">b</DIV><DIV>c<BR>d</DIV><DIV>e</DIV>",
        u"<DIV>ab</DIV><DIV>&nbsp;</DIV><DIV>cd</DIV>",
        u"<DIV>a  b   </DIV><DIV>  c \r\n d</DIV>",
        u"<DIV>top</DIV><DIV><TABLE><TBODY><TR><TD>c1</TD><TD>c2</TD></TR></TBODY></TABLE></DIV><DIV>end</DIV>",
        u"<DIV>one<DIV>two three</DIV>four five</DIV><DIV>six</DIV>",
        u"<DIV><FONT style=\"font-size:9pt;\">ab</FONT>c</DIV><DIV>d<FONT size=2>ef</FONT></DIV>",
    };
    // Whether the new sizes went into more than one line at the body's level: only the sizes over
    // several lines put the selection back by its offsets (within a line the range stays).
    const auto sizedSeveralLines = [](EditorScenario& scenario) {
        // Collects the distinct children of BODY that hold a FONT whose style has 18pt, the size
        // SetFontSize(5) writes; the loop climbs from each FONT until its parent is BODY or not an
        // element.
        std::set<const HtmlNode*> lines;
        for (const HtmlElementPtr& font : scenario.Document()->Body()->GetElementsByTagName(u"FONT")) {
            std::u16string style;
            if (!font->GetAttribute(u"style", style) || style.find(u"18pt") == std::u16string::npos)
                continue;
            const HtmlNode* line = font.get();
            while (line->ParentNode() != nullptr && line->ParentNode()->IsElement() &&
                   static_cast<const HtmlElement*>(line->ParentNode())->TagName() != u"BODY")
                line = line->ParentNode();
            lines.insert(line);
        }
        return lines.size() > 1;
    };
    const auto places = [](const HtmlTextRange& range) {
        // Compares ranges by the exact node and offset of each end, not by their text.
        return std::make_tuple(range.Start().Node(), range.Start().Offset(), range.End().Node(), range.End().Offset());
    };
    int compared = 0;
    for (const std::u16string& body : bodies) {
        SCOPED_TRACE(EditorScenario::Utf8(body));
        long size = 0;
        {
            EditorScenario scenario;
            scenario.Load(body);
            // The character count comes from a separate load, so every scenario in the sweep
            // starts fresh.
            size = static_cast<long>(RenderedTextOf(scenario.Document()->Body())->units.size());
        }
        // start -1 stands for selecting the whole body; otherwise every pair with 0 <= start <=
        // end <= size is tried.
        for (long start = -1; start <= size; ++start) {
            for (long end = std::max(start, 0L); end <= size; ++end) {
                EditorScenario scenario;
                scenario.Load(body);
                HtmlEditor& editor = scenario.Editor();
                if (start < 0) {
                    scenario.SelectAllText();
                } else {
                    // Moved by characters (a character beyond the BMP is one), the ends beside tags.
                    const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
                    range->Collapse(true);
                    range->MoveEnd(HtmlTextUnit::Character, end);
                    range->MoveStart(HtmlTextUnit::Character, start);
                    editor.View().Selection().SelectText(*range);
                }
                int first = 0;
                int last = 0;
                // Read before the sizes go on, then used afterwards to place a reference range.
                editor.GetRangeOffsets(first, last, nullptr);
                SCOPED_TRACE(std::to_string(first) + "-" + std::to_string(last));
                EXPECT_EQ(editor.SetFontSize(5), S_OK);
                // Within a single line the range is kept as it was, so only changes over several
                // lines are compared.
                if (!sizedSeveralLines(scenario))
                    continue;
                const HtmlTextRangePtr kept = editor.View().Selection().CreateRange();
                ASSERT_TRUE(kept);
                // Moving the selection to the offsets read earlier gives the reference; the kept
                // selection must match it node for node and offset for offset.
                editor.SelectCharacterRange(first, last, nullptr, false);
                const HtmlTextRangePtr moved = editor.View().Selection().CreateRange();
                ASSERT_TRUE(moved);
                EXPECT_EQ(places(*kept), places(*moved)) << scenario.Dump();
                ++compared;
                // The whole-body selection has no end to vary, so for it the inner loop runs once.
                if (start < 0)
                    break;
            }
        }
    }

    // At least one selection must have reached the comparison, or the sweep checked nothing.
    EXPECT_GT(compared, 0);
}

TEST(EditorFormatting, CharacterFormatOnTextAndAtACaret)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one two</DIV>");
    HtmlEditor& editor = scenario.Editor();
    // Toggling bold on text wraps it in STRONG, and toggling it again over bold text takes it off;
    // each toggle is a "Format" unit, and the first sends one format notice.
    scenario.Select(0, 3);
    editor.ToggleCharacterFormat(EditCommandBold);
    EXPECT_EQ(scenario.Body(), u"<DIV><STRONG>one</STRONG> two</DIV>");
    EXPECT_EQ(editor.m_fmtBold, 1);
    EXPECT_EQ(scenario.FormatNotices(), 1);
    editor.ToggleCharacterFormat(EditCommandBold);   // bold already: it comes off
    EXPECT_EQ(scenario.Body(), u"<DIV>one two</DIV>");
    EXPECT_EQ(scenario.UndoTitles(), (std::vector<std::u16string>{u"Format", u"Format"}));

    // At the end of "one two" the italic is held for the next typed character rather than written
    // at once.
    scenario.Select(7, 7);
    editor.ToggleCharacterFormat(EditCommandItalic);
    EXPECT_EQ(scenario.Body(), u"<DIV>one two</DIV>");   // waits for typing
    EXPECT_EQ(editor.m_fmtItalic, 1);
    scenario.Type(u"s");
    EXPECT_EQ(scenario.Body(), u"<DIV>one two<EM>s</EM></DIV>") << scenario.Dump();

    editor.SetEditMode(0);
    scenario.Select(0, 3);
    editor.ToggleCharacterFormat(EditCommandBold);   // not editing: nothing
    EXPECT_EQ(scenario.Body(), u"<DIV>one two<EM>s</EM></DIV>");
}

TEST(EditorFormatting, ACaretFormatHoldsForEverythingTypedUntilTheCaretMoves)
{
    struct Case {
        const char* name;
        std::function<void(HtmlEditor&)> set;
        const char16_t* typed;
    };
    const Case cases[] = {
        {"bold", [](HtmlEditor& editor) { editor.ToggleCharacterFormat(EditCommandBold); },
         u"<DIV>some text<STRONG>abc</STRONG></DIV>"},
        {"italic", [](HtmlEditor& editor) { editor.ToggleCharacterFormat(EditCommandItalic); },
         u"<DIV>some text<EM>abc</EM></DIV>"},
        {"underline", [](HtmlEditor& editor) { editor.ToggleCharacterFormat(EditCommandUnderline); },
         u"<DIV>some text<U>abc</U></DIV>"},
        {"bold and italic",
         [](HtmlEditor& editor) {
             editor.ToggleCharacterFormat(EditCommandBold);
             editor.ToggleCharacterFormat(EditCommandItalic);
         },
         u"<DIV>some text<STRONG><EM>abc</EM></STRONG></DIV>"},
        {"token",
         [](HtmlEditor& editor) {
             STR_HTML_FORMAT token;
             token.bold = kFormatOn;
             token.italic = kFormatOn;
             editor.ApplyFormattingToken(token);
         },
         nullptr},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EditorScenario scenario;
        scenario.Load(u"<DIV>some text</DIV>");
        // Offset 9 is the end of "some text".
        scenario.Select(9, 9);
        each.set(scenario.Editor());
        scenario.Type(u"abc");
        // The token's markup is not checked (typed is null); the element-count check below still
        // applies to it.
        if (each.typed != nullptr) {
            EXPECT_EQ(scenario.Body(), each.typed) << scenario.Dump();
        }
        // Every typed character sits in the same formatting elements.
        const HtmlElementPtr line = scenario.Document()->GetElementsByTagName(u"DIV").Item(0);
        // Two children, the text and one formatting element, mean all three typed characters went
        // into the same element.
        EXPECT_EQ(line->ChildNodes().size(), 2u) << scenario.Dump();
        EXPECT_EQ(line->InnerText(), u"some textabc");

        // Once the caret moves, typing is plain again.
        scenario.Select(4, 4);
        scenario.Type(u"_");
        EXPECT_NE(scenario.Body().find(u"<DIV>some_ text"), std::u16string::npos) << scenario.Dump();
    }
}

TEST(EditorFormatting, InlineTagsBecomeTheirShortForms)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV><STRONG>one</STRONG> <EM>two</EM></DIV><DIV><STRONG>x</STRONG></DIV>");
    HtmlEditor& editor = scenario.Editor();
    // A selection within "one" in the first line: only that line's STRONG becomes B, and the
    // second line's STRONG stays.
    scenario.Select(1, 2);
    HtmlTextRangePtr range = editor.View().Selection().CreateRange();
    editor.NormalizeInlineTags(range.get(), EditCommandBold);
    EXPECT_EQ(scenario.Body(), u"<DIV><B>one</B> <EM>two</EM></DIV>\r\n<DIV><STRONG>x</STRONG></DIV>");
    EXPECT_EQ(scenario.SelectionOffsets(), "1-2");
    // The rewrite is one undo step and a change of the document.
    EXPECT_EQ(scenario.UndoTitles(), std::vector<std::u16string>{u"Format"}) << scenario.Dump();
    EXPECT_TRUE(editor.IsModified());
    editor.m_modified = 0;
    // With no strike-through tags in range, the call must neither mark the document modified nor
    // add an undo unit.
    editor.NormalizeInlineTags(range.get(), EditCommandStrikeThrough);   // nothing to rewrite
    EXPECT_FALSE(editor.IsModified());
    EXPECT_EQ(editor.CountUndoUnits(), 1);
}

TEST(EditorFormatting, InlineTagsOfLinesInsideLinesBecomeShortOnceAndUndo)
{
    // The outer line's rewrite takes the inner line with it; the inner line's old element, out
    // of the document, stays as undo needs it.
    EditorScenario scenario;
    scenario.Load(u"<DIV><EM>a</EM><DIV><EM>b</EM></DIV></DIV><DIV>c</DIV>");
    const std::u16string before = scenario.Body();
    scenario.SelectAllText();
    HtmlTextRangePtr range = scenario.Editor().View().Selection().CreateRange();
    scenario.Editor().NormalizeInlineTags(range.get(), EditCommandItalic);
    EXPECT_EQ(scenario.Body(), u"<DIV><I>a</I>\r\n<DIV><I>b</I></DIV></DIV>\r\n<DIV>c</DIV>") << scenario.Dump();
    scenario.Editor().Undo();
    EXPECT_EQ(scenario.Body(), before) << scenario.Dump();
}

// Bullets that take the quotes away leave the lines and the selection as unquoting the selected
// lines once per quote of each line that gets the bullet, line by line, does: for every
// selection of bodies with quotes of several depths, a line that has the bullet already, a line
// inside a line, collapsed blanks and a quote holding only the filler.
TEST(EditorFormatting, UnquotedListsAsUnquotingLineByLine)
{
    const std::u16string bodies[] = {
        u"<DIV>plain <B>b</B></DIV><DIV><BLOCKQUOTE>one</BLOCKQUOTE></DIV>"
        u"<DIV><BLOCKQUOTE><BLOCKQUOTE>two <A href=x>link</A></BLOCKQUOTE></BLOCKQUOTE></DIV>"
        u"<DIV><BLOCKQUOTE><BLOCKQUOTE><BLOCKQUOTE>three</BLOCKQUOTE></BLOCKQUOTE></BLOCKQUOTE></DIV>",
        u"<DIV style=\"DISPLAY: list-item; LIST-STYLE-POSITION: outside; LIST-STYLE-TYPE: disc; MARGIN-LEFT: 0px\">"
        u"<BLOCKQUOTE><BLOCKQUOTE>listed</BLOCKQUOTE></BLOCKQUOTE></DIV><DIV><BLOCKQUOTE>q</BLOCKQUOTE></DIV>"
        u"<DIV><BLOCKQUOTE>x</BLOCKQUOTE><BLOCKQUOTE><BLOCKQUOTE>y</BLOCKQUOTE></BLOCKQUOTE></DIV>",
        u"<DIV><BLOCKQUOTE>outer<DIV><BLOCKQUOTE>inner</BLOCKQUOTE></DIV>rest</BLOCKQUOTE></DIV>"
        u"<DIV><BLOCKQUOTE><BLOCKQUOTE>after</BLOCKQUOTE></BLOCKQUOTE></DIV>",
        u"<DIV><BLOCKQUOTE>a  b\r\n c</BLOCKQUOTE></DIV><DIV><BLOCKQUOTE>\u200E</BLOCKQUOTE></DIV>"
        u"<DIV><BLOCKQUOTE><BLOCKQUOTE> d <IMG src=x.png></BLOCKQUOTE></BLOCKQUOTE></DIV>",
    };
    // further = 1 makes the bullet unquote the lines before it lists them.
    STR_LIST_BULLET bullet;
    bullet.further = 1;
    for (const std::u16string& body : bodies) {
        SCOPED_TRACE(std::string(body.begin(), body.end()));
        EditorScenario probe;
        probe.Load(body);
        // The probe load only counts the body's characters, giving the offsets to sweep.
        const long characters = HtmlTextRange::Create(probe.Document())->EndOffset();
        for (long start = 0; start <= characters; ++start) {
            for (long end = start; end <= characters; ++end) {
                SCOPED_TRACE(std::to_string(start) + "-" + std::to_string(end));
                // together applies the bullet in one call; apart, below, builds the expected
                // result step by step on a second load.
                EditorScenario together;
                together.Load(body);
                together.Select(start, end);
                together.Editor().SetListStyle(&bullet, nullptr, nullptr);

                EditorScenario apart;
                apart.Load(body);
                apart.Select(start, end);
                HtmlEditor& editor = apart.Editor();
                std::vector<STR_HTML_BLOCK> lines;
                // Collects a record for each selected line, with its index and the quote blocks
                // around it.
                editor.CollectDivElements(lines, 0);
                for (const STR_HTML_BLOCK& record : lines) {
                    HtmlElementPtr line = record.element;
                    // An earlier step can replace a line's element; a detached element is looked
                    // up again by its index.
                    if (!line->OwnerDocument())
                        line = Line(apart, static_cast<size_t>(record.index));
                    STR_LIST_BULLET readBullet;
                    STR_LIST_NUMBERING readNumbering;
                    std::uint16_t indent = 0;
                    // A line that already has the bullet has it taken off instead, and is not
                    // unquoted.
                    if (ReadListStyle(line, readBullet, readNumbering, indent) == HtmlTagUl) {
                        ClearListStyle(line);
                        continue;
                    }
                    // One CleanUpBlocks call per quote recorded around the line, then the line is
                    // looked up again in case it was replaced.
                    for (size_t level = 0; level < record.quotedBlocks.size(); ++level)
                        editor.CleanUpBlocks(u"<BLOCKQUOTE>", 2, {}, {}, {});
                    if (!line->OwnerDocument())
                        line = Line(apart, static_cast<size_t>(record.index));
                    ApplyListStyle(line, &bullet, nullptr, nullptr);
                }
                // Releases the block records before the two results are compared.
                ReleaseBlockList(lines);
                // ASSERT stops the sweep at the first mismatch, so one wrong selection does not
                // flood the log.
                ASSERT_EQ(together.Body(), apart.Body());
                ASSERT_EQ(together.SelectionOffsets(), apart.SelectionOffsets());
            }
        }
    }
}
