// Scenarios of the editor's line operations and key handler: deleting across lines,
// re-quoting, splitting a line, search, Enter and Backspace by quote depth and block, and the
// block selection with Shift.
#include "htmledit/html_editor.h"

#include "editor_scenario.h"
#include "htmledit/editor_line_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int kEnter = 0x0D;
constexpr int kBack = 0x08;
constexpr int kDelete = 0x2E;
constexpr int kAlt = 0x12;
constexpr int kDown = 0x28;
constexpr int kShift = 0x10;

const std::u16string kKeyDown = u"Key Down";

// The undo log holds exactly one new unit, "Key Down", and undoing it gives the body back.
void ExpectOneKeyDownStep(EditorScenario& scenario, const std::u16string& bodyBefore, size_t unitsBefore)
{
    const std::vector<std::u16string> titles = scenario.UndoTitles();
    ASSERT_EQ(titles.size(), unitsBefore + 1) << scenario.Dump();
    EXPECT_EQ(titles.front(), kKeyDown);
    scenario.Editor().Undo();
    EXPECT_EQ(scenario.Body(), bodyBefore) << scenario.Dump();
}

} // namespace

TEST(EditorLines, DeletingAcrossThreeLinesIsOneDeleteStep)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV><DIV>two</DIV><DIV>three</DIV><DIV>four</DIV>");
    const std::u16string before = scenario.Body();
    scenario.Select(1, 10);   // "ne" to "th"
    scenario.Editor().DeleteSelection();
    EXPECT_EQ(scenario.Lines(), u"<DIV>oree</DIV><DIV>four</DIV>") << scenario.Dump();
    EXPECT_EQ(scenario.SelectionOffsets(), "1-1");
    EXPECT_EQ(scenario.UndoTitles(), std::vector<std::u16string>{u"Delete"});
    EXPECT_TRUE(scenario.Editor().IsModified());
    scenario.Editor().Undo();
    EXPECT_EQ(scenario.Body(), before);
}

TEST(EditorLines, DeletingAtACaretInAnEmptyLineRemovesTheLine)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV><DIV>&nbsp;</DIV><DIV>three</DIV>");
    scenario.Select(4, 4);
    scenario.Editor().DeleteSelection();
    EXPECT_EQ(scenario.Lines(), u"<DIV>one</DIV><DIV>three</DIV>") << scenario.Dump();
}

TEST(EditorLines, RequotingKeepsTheCaretAndCanBeUndone)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>plain</DIV><DIV><BLOCKQUOTE>a\u0192b cd</BLOCKQUOTE></DIV>");
    HtmlEditor& editor = scenario.Editor();
    const std::u16string before = scenario.Body();
    scenario.Select(10, 10);   // after "a\u0192b "
    editor.RefreshSelectionRange();
    std::vector<STR_HTML_BLOCK> lines;
    editor.CollectDivElements(lines, 0);
    ASSERT_EQ(lines.size(), 1u);
    lines[0].innerHtml.clear();
    lines[0].quotedBlocks.clear();   // unquoted now
    editor.RequoteLines(lines);
    EXPECT_EQ(scenario.Lines(), u"<DIV>plain</DIV><DIV>a\u0192b cd</DIV>") << scenario.Dump();
    EXPECT_EQ(scenario.SelectionOffsets(), "10-10");
    EXPECT_TRUE(editor.m_undoManager->IsEnabled());
    editor.Undo();
    EXPECT_EQ(scenario.Body(), before);
}

TEST(EditorLines, SplittingALineCarriesItsCharacterStyles)
{
    struct Case {
        const char* name;
        long caret;
        bool ctrl;
        const char16_t* body;
        bool boldContinues;
    } cases[] = {
        // At the end of a bold line the next text stays bold.
        {"end", 6, false, u"<DIV><STRONG>abcdef</STRONG></DIV><DIV><STRONG>&nbsp;</STRONG></DIV>", true},
        // In the middle the rest moves with its markup, and typing at its start goes on in it.
        {"middle", 3, false, u"<DIV><STRONG>abc</STRONG></DIV><DIV><STRONG>def</STRONG></DIV>", true},
        // With Ctrl the format is re-applied, and it is on already where the caret stands.
        {"middle, Ctrl", 3, true, u"<DIV><STRONG>abc</STRONG></DIV><DIV><STRONG>def</STRONG></DIV>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorScenario scenario;
        scenario.Load(u"<DIV><STRONG>abcdef</STRONG></DIV>");
        scenario.Select(c.caret, c.caret);
        scenario.Editor().m_ctrlKey = c.ctrl ? -1 : 0;
        scenario.Editor().SplitLineAtCaret();
        EXPECT_EQ(scenario.Lines().substr(0, 31), std::u16string(c.body).substr(0, 31)) << scenario.Dump();
        EXPECT_EQ(scenario.SelectionOffsets(), c.caret == 6 ? "7-7" : "4-4");
        scenario.Type(u"X");
        EXPECT_NE(scenario.Body().find(c.boldContinues ? u"<STRONG>X" : u">X"), std::u16string::npos)
            << scenario.Dump();
    }
}

TEST(EditorLines, CtrlEnterInBoldTextTypesBoldInTheNewLine)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>plain <B>bold words</B> end</DIV>");
    const std::u16string before = scenario.Body();
    scenario.Select(12, 12);   // "bold w|ords"
    EXPECT_FALSE(scenario.KeyDown(kEnter, false, true));
    scenario.Type(u"Q");
    EXPECT_EQ(scenario.Lines(), u"<DIV>plain <B>bold w</B></DIV><DIV><B>Qords</B> end</DIV>") << scenario.Dump();
    scenario.Editor().UndoAll();
    EXPECT_EQ(scenario.Body(), before);
}

TEST(EditorLines, SearchWrapsOnceAroundTheDocument)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>find me</DIV><DIV>and find me too</DIV>");
    HtmlEditor& editor = scenario.Editor();
    scenario.Select(9, 9);
    ASSERT_TRUE(editor.FindTextForward(u"find", false, false, true));
    EXPECT_EQ(scenario.SelectionOffsets(), "12-16");
    ASSERT_TRUE(editor.FindTextForward(u"find", false, false, false));
    EXPECT_EQ(scenario.SelectionOffsets(), "0-4");   // one wrap to the start
    ASSERT_TRUE(editor.FindTextForward(u"find", false, false, false));
    EXPECT_FALSE(editor.FindTextForward(u"find", false, false, false));   // no second wrap
    EXPECT_FALSE(editor.FindTextForward(u"", false, false, true));
    scenario.Select(0, 0);
    EXPECT_FALSE(editor.FindTextForward(u"absent", false, false, true));
}

TEST(EditorLines, EnterInAQuotedLine)
{
    struct Case {
        const char* name;
        long caret;
        bool shift;
        const char16_t* body;
        const char* selection;
    } cases[] = {
        // Text after the caret: the quote is split, an empty unquoted line between.
        {"split", 2, false,
         u"<DIV><BLOCKQUOTE>ab</BLOCKQUOTE></DIV><DIV>&nbsp;</DIV><DIV><BLOCKQUOTE>cd</BLOCKQUOTE></DIV>", "3-3"},
        // Shift: the empty line between is quoted too.
        {"split shift", 2, true,
         u"<DIV><BLOCKQUOTE>ab</BLOCKQUOTE></DIV><DIV><BLOCKQUOTE>&nbsp;</BLOCKQUOTE></DIV>"
         u"<DIV><BLOCKQUOTE>cd</BLOCKQUOTE></DIV>",
         "3-3"},
        // At the end: one empty unquoted line; with Shift one empty quoted line.
        {"end", 4, false, u"<DIV><BLOCKQUOTE>abcd</BLOCKQUOTE></DIV><DIV>&nbsp;</DIV>", "5-5"},
        {"end shift", 4, true,
         u"<DIV><BLOCKQUOTE>abcd</BLOCKQUOTE></DIV><DIV><BLOCKQUOTE>&nbsp;</BLOCKQUOTE></DIV>", "5-5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorScenario scenario;
        scenario.Load(u"<DIV><BLOCKQUOTE>abcd</BLOCKQUOTE></DIV>");
        const std::u16string before = scenario.Body();
        scenario.Select(c.caret, c.caret);
        EXPECT_FALSE(scenario.KeyDown(kEnter, c.shift));   // the view's own Enter does not run
        EXPECT_EQ(scenario.Lines(), c.body) << scenario.Dump();
        EXPECT_EQ(scenario.SelectionOffsets(), c.selection);
        ExpectOneKeyDownStep(scenario, before, 0);
    }
}

// The caret goes to the start of the empty line between the split quote's parts however many
// characters beyond the BMP come before it in the document (each two units of the text, one
// character): what is typed next starts that line.
TEST(EditorLines, EnterInAQuotedLineAfterCharactersBeyondTheBmp)
{
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "shift" : "no shift");
        EditorScenario scenario;
        scenario.Load(u"<DIV>\U0001F600\U0001F600</DIV><DIV><BLOCKQUOTE>abcd</BLOCKQUOTE></DIV>");
        scenario.Select(5, 5);   // two characters, the line's end, "ab"
        EXPECT_FALSE(scenario.KeyDown(kEnter, shift));
        scenario.Type(u"X");
        const std::u16string between = shift ? u"<DIV><BLOCKQUOTE>X&nbsp;</BLOCKQUOTE></DIV>" : u"<DIV>X&nbsp;</DIV>";
        EXPECT_EQ(scenario.Lines(), u"<DIV>\U0001F600\U0001F600</DIV><DIV><BLOCKQUOTE>ab</BLOCKQUOTE></DIV>" + between +
                                             u"<DIV><BLOCKQUOTE>cd</BLOCKQUOTE></DIV>")
            << scenario.Dump();
    }
}

TEST(EditorLines, BackspaceAndEnterByBlock)
{
    // Ctrl+Backspace in a plain line removes the word before the caret.
    {
        EditorScenario scenario;
        scenario.Load(u"<DIV>one two</DIV>");
        const std::u16string before = scenario.Body();
        scenario.Select(7, 7);
        EXPECT_FALSE(scenario.KeyDown(kBack, false, true));
        EXPECT_EQ(scenario.Lines(), u"<DIV>one </DIV>") << scenario.Dump();
        ExpectOneKeyDownStep(scenario, before, 0);
    }
    // Enter in a table cell puts a line break.
    {
        EditorScenario scenario;
        scenario.Load(u"<DIV><TABLE><TBODY><TR><TD>ab</TD></TR></TBODY></TABLE></DIV>");
        const std::u16string before = scenario.Body();
        scenario.Select(1, 1);
        EXPECT_FALSE(scenario.KeyDown(kEnter));
        EXPECT_NE(scenario.Body().find(u"<TD>a<BR>b</TD>"), std::u16string::npos) << scenario.Dump();
        ExpectOneKeyDownStep(scenario, before, 0);
    }
    // Enter in a list item moves the rest of the item to a new item.
    {
        EditorScenario scenario;
        scenario.Load(u"<DIV><UL><LI>abcd</LI></UL></DIV>");
        const std::u16string before = scenario.Body();
        scenario.Select(2, 2);
        EXPECT_FALSE(scenario.KeyDown(kEnter));
        EXPECT_NE(scenario.Body().find(u"<LI>ab</LI>"), std::u16string::npos) << scenario.Dump();
        EXPECT_NE(scenario.Body().find(u"<LI>cd</LI>"), std::u16string::npos) << scenario.Dump();
        ExpectOneKeyDownStep(scenario, before, 0);
    }
    // Shift+Enter in a plain line splits it.
    {
        EditorScenario scenario;
        scenario.Load(u"<DIV>abcd</DIV>");
        const std::u16string before = scenario.Body();
        scenario.Select(2, 2);
        EXPECT_FALSE(scenario.KeyDown(kEnter, true));
        EXPECT_EQ(scenario.Lines(), u"<DIV>ab</DIV><DIV>cd</DIV>") << scenario.Dump();
        ExpectOneKeyDownStep(scenario, before, 0);
    }
    // Plain Enter in a plain line is the view's own: it splits the line, one step.
    {
        EditorScenario scenario;
        scenario.Load(u"<DIV>abcd</DIV>");
        scenario.Select(2, 2);
        EXPECT_TRUE(scenario.KeyDown(kEnter));
        EXPECT_EQ(scenario.Lines(), u"<DIV>ab</DIV><DIV>cd</DIV>") << scenario.Dump();
        EXPECT_EQ(scenario.UndoTitles().size(), 1u);   // the view's own step
        scenario.Editor().Undo();
        EXPECT_EQ(scenario.Lines(), u"<DIV>abcd</DIV>");
    }
    // Plain Backspace in a plain line is the view's own.
    {
        EditorScenario scenario;
        scenario.Load(u"<DIV>abcd</DIV>");
        scenario.Select(2, 2);
        EXPECT_TRUE(scenario.KeyDown(kBack));
        EXPECT_EQ(scenario.Lines(), u"<DIV>acd</DIV>") << scenario.Dump();
    }
    // Enter over a selection in a plain line: the editor takes the selection away, the view then
    // splits the line; the key is one step, and one Undo gives the selected text back too.
    for (const long end : {7L, 18L}) {
        SCOPED_TRACE(end);
        EditorScenario scenario;
        scenario.Load(u"<DIV>one two three</DIV><DIV>four five</DIV><DIV>end</DIV>");
        const std::u16string before = scenario.Body();
        scenario.Select(4, end);   // "two", or from "two" to the next line's "four"
        EXPECT_TRUE(scenario.KeyDown(kEnter));
        EXPECT_EQ(scenario.Lines(), end == 7 ? u"<DIV>one </DIV><DIV> three</DIV><DIV>four five</DIV><DIV>end</DIV>"
                                             : u"<DIV>one </DIV><DIV> five</DIV><DIV>end</DIV>")
            << scenario.Dump();
        ExpectOneKeyDownStep(scenario, before, 0);
    }
    // Ctrl+Backspace after a word glued to an emoji sequence takes the whole sequence with the
    // word: no joiner is left dangling, in a plain line or a quoted one.
    for (const bool quoted : {false, true}) {
        SCOPED_TRACE(quoted);
        EditorScenario scenario;
        const std::u16string line = u"ab \U0001F469\u200D\U0001F52Ccd ef";
        scenario.Load(quoted ? u"<DIV><BLOCKQUOTE>" + line + u"</BLOCKQUOTE></DIV>" : u"<DIV>" + line + u"</DIV>");
        scenario.Select(8, 8);   // after "cd" (the emoji sequence is three characters)
        EXPECT_FALSE(scenario.KeyDown(kBack, false, true));
        EXPECT_EQ(scenario.Lines(), quoted ? u"<DIV><BLOCKQUOTE>ab  ef</BLOCKQUOTE></DIV>" : u"<DIV>ab  ef</DIV>")
            << scenario.Dump();
    }
}

TEST(EditorLines, BackspaceInAQuotedLine)
{
    // Ctrl+Shift+Backspace removes the empty unquoted line above the quote; the caret stays.
    EditorScenario scenario;
    scenario.Load(u"<DIV>top</DIV><DIV>&nbsp;</DIV><DIV><BLOCKQUOTE>quoted</BLOCKQUOTE></DIV>");
    const std::u16string before = scenario.Body();
    scenario.Select(9, 9);   // "qu|oted"
    EXPECT_FALSE(scenario.KeyDown(kBack, true, true));
    EXPECT_EQ(scenario.Lines(), u"<DIV>top</DIV><DIV><BLOCKQUOTE>quoted</BLOCKQUOTE></DIV>") << scenario.Dump();
    EXPECT_EQ(scenario.SelectionOffsets(), "7-7");
    ExpectOneKeyDownStep(scenario, before, 0);
}

TEST(EditorLines, LinksGoToTheHostOnlyWithAnOpenableScheme)
{
    for (const char16_t* href : {u"https://example.org/", u"javascript:alert(1)", u"file:///etc/passwd"}) {
        EditorScenario scenario;
        scenario.Load(std::u16string(u"<DIV>see <A href=\"") + href + u"\">link</A> here</DIV>");
        HtmlEditor& editor = scenario.Editor();
        std::vector<std::u16string> navigated;
        editor.m_navigationNotice = [&](const std::u16string& url, const std::u16string&) { navigated.push_back(url); };
        scenario.Select(6, 6);
        scenario.Host().keysDown[kAlt] = true;
        EXPECT_FALSE(scenario.KeyDown(kEnter));   // Alt+Enter in the link
        const bool openable = std::u16string(href).starts_with(u"https:");
        EXPECT_EQ(navigated.size(), openable ? 1u : 0u) << scenario.Dump();
        EXPECT_EQ(HtmlEditor::IsNavigableLinkAddress(href), openable);
    }
    EXPECT_TRUE(HtmlEditor::IsNavigableLinkAddress(u" MAILTO:a@b.c"));
    EXPECT_FALSE(HtmlEditor::IsNavigableLinkAddress(u"httpx://a"));
}

TEST(EditorLines, ShiftDownMarksTheEmptySelectedLines)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV id=a>one</DIV><DIV id=b>&nbsp;</DIV><DIV id=c>&nbsp;</DIV><DIV id=d>four</DIV>");
    HtmlEditor& editor = scenario.Editor();
    editor.SetViewRect({0, 0, 800, 600});
    scenario.Select(1, 1);
    scenario.Host().keysDown[kShift] = true;
    scenario.KeyDown(kDown, true);   // starts the block selection
    EXPECT_EQ(editor.m_blockSelectActive, 1);
    scenario.KeyDown(kDown, true);   // the selection has reached line b: marked
    const HtmlDocumentPtr document = scenario.Document();
    auto line = [&](int index) { return document->GetElementsByTagName(u"DIV").Item(static_cast<size_t>(index)); };
    EXPECT_EQ(line(1)->RuntimeCssText(), u"BACKGROUND-COLOR: black") << scenario.Dump();
    EXPECT_EQ(line(2)->RuntimeCssText(), u"");
    scenario.KeyDown(kDown, true);
    EXPECT_EQ(line(2)->RuntimeCssText(), u"BACKGROUND-COLOR: black") << scenario.Dump();
    EXPECT_EQ(editor.m_blockMarksShown, 1);
    EXPECT_EQ(editor.m_blockSelection.first, 0);
    EXPECT_EQ(editor.m_blockSelection.last, 2);

    // Releasing Shift ends the block selection; the next plain key clears the marks.
    HtmlEvent up;
    up.type = u"keyup";
    up.keyCode = kShift;
    editor.OnEditorKeyUp(0, up);
    EXPECT_EQ(editor.m_blockSelectActive, 0);
    scenario.Host().keysDown.clear();
    scenario.KeyDown(0x41);
    EXPECT_EQ(editor.m_blockMarksShown, 0);
    EXPECT_EQ(line(1)->RuntimeCssText(), u"");
}

namespace {

// The block selection as every line's record tells it for the current selection: the first
// and last overlapped line and how many are.
HtmlEditor::BlockSelection SpanOverEveryLine(EditorScenario& scenario)
{
    const HtmlTextRangePtr selection = scenario.Editor().View().Selection().CreateRange();
    std::vector<STR_HTML_BLOCK> lines;
    CollectLineBlocks(scenario.Document(), lines, LinesAll, selection.get(), false);
    HtmlEditor::BlockSelection span;
    for (const STR_HTML_BLOCK& line : lines) {
        if (!line.overlaps)
            continue;
        span.first = span.first < 0 ? line.index : span.first;
        span.last = line.index;
        ++span.count;
    }
    ReleaseBlockList(lines);
    return span;
}

void ExpectSpan(const HtmlEditor::BlockSelection& span, const HtmlEditor::BlockSelection& expected,
                const std::string& where)
{
    EXPECT_EQ(span.first, expected.first) << where;
    EXPECT_EQ(span.last, expected.last) << where;
    EXPECT_EQ(span.count, expected.count) << where;
}

// Every empty line is marked exactly when the selection overlaps it.
void ExpectMarksOnSelectedEmptyLines(EditorScenario& scenario, const std::string& where)
{
    const HtmlTextRangePtr selection = scenario.Editor().View().Selection().CreateRange();
    for (const HtmlElementPtr& div : scenario.Document()->GetElementsByTagName(u"DIV")) {
        std::u16string text = div->InnerText();
        std::erase_if(text, [](char16_t c) { return c == u' ' || c == u'\u00A0' || c == u'\u200E'; });
        if (!text.empty())
            continue;
        const bool marked = div->RuntimeCssText() == u"BACKGROUND-COLOR: black";
        EXPECT_EQ(marked, RangeOverlapsElement(*selection, div)) << where << " line " << LineNumberOf(*div);
    }
}

void ShiftArrowUp(HtmlEditor& editor, int key)
{
    HtmlEvent up;
    up.type = u"keyup";
    up.keyCode = key;
    up.shiftKey = true;
    editor.OnEditorKeyUp(0, up);
}

} // namespace

TEST(EditorLines, BlockSelectionReadsTheLinesItReachesAsEveryLineWouldTell)
{
    constexpr int kUp = 0x26;
    // Lines with quotes, empty lines, a line inside a line and one left empty at the end; the
    // selection grows by Shift+Down or Shift+Up from carets along the body, and each press
    // (and its key-up) must give the span and the marks a read of every line gives.
    const std::u16string body =
        u"<DIV>one</DIV><DIV><BLOCKQUOTE>two</BLOCKQUOTE></DIV><DIV>&nbsp;</DIV>"
        u"<DIV>four<DIV>inner</DIV>rest</DIV><DIV><BLOCKQUOTE><BLOCKQUOTE>five</BLOCKQUOTE></BLOCKQUOTE></DIV>"
        u"<DIV>&nbsp;</DIV><DIV>&nbsp;</DIV><DIV>eight <B>bold</B></DIV><DIV>nine</DIV><DIV>&nbsp;</DIV>";
    for (const int key : {kDown, kUp}) {
        for (long caret : {0L, 2L, 5L, 9L, 12L, 20L, 27L, 33L, 40L}) {
            EditorScenario scenario;
            scenario.Load(body);
            HtmlEditor& editor = scenario.Editor();
            editor.SetViewRect({0, 0, 800, 40});   // a short view: the growing selection scrolls it
            scenario.Select(caret, caret);
            scenario.Host().keysDown[kShift] = true;
            for (int press = 0; press < 8; ++press) {
                const std::string where = "key " + std::to_string(key) + " caret " + std::to_string(caret) +
                                          " press " + std::to_string(press);
                const HtmlEditor::BlockSelection before = SpanOverEveryLine(scenario);
                scenario.KeyDown(key, true);
                ExpectSpan(editor.m_blockSelection, before, where);
                ShiftArrowUp(editor, key);
                ExpectSpan(editor.m_blockSelection, SpanOverEveryLine(scenario), where + " key-up");
                ExpectMarksOnSelectedEmptyLines(scenario, where);
            }
        }
    }
}

TEST(EditorLines, ANewBlockSelectionClearsTheMarksOfTheLastAndFollowsChanges)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV><DIV>&nbsp;</DIV><DIV>three</DIV><DIV>four</DIV><DIV>&nbsp;</DIV>"
                  u"<DIV>six</DIV><DIV>seven</DIV>");
    HtmlEditor& editor = scenario.Editor();
    editor.SetViewRect({0, 0, 800, 600});
    scenario.Select(0, 0);
    scenario.Host().keysDown[kShift] = true;
    for (int press = 0; press < 2; ++press) {
        scenario.KeyDown(kDown, true);
        ShiftArrowUp(editor, kDown);
    }
    const auto line = [&](size_t index) { return scenario.Document()->GetElementsByTagName(u"DIV").Item(index); };
    ASSERT_EQ(line(1)->RuntimeCssText(), u"BACKGROUND-COLOR: black") << scenario.Dump();

    // Shift goes up, the marks stay; a block selection started further down clears them.
    HtmlEvent up;
    up.type = u"keyup";
    up.keyCode = kShift;
    editor.OnEditorKeyUp(0, up);
    scenario.Select(17, 17);   // in "four"
    scenario.KeyDown(kDown, true);
    ShiftArrowUp(editor, kDown);
    EXPECT_EQ(line(1)->RuntimeCssText(), u"") << scenario.Dump();
    EXPECT_EQ(line(4)->RuntimeCssText(), u"BACKGROUND-COLOR: black") << scenario.Dump();
    ExpectSpan(editor.m_blockSelection, SpanOverEveryLine(scenario), "after the new start");

    // A line put in above while a new selection grows: the lines are numbered anew.
    editor.ClearBlockMarks();
    editor.OnEditorKeyUp(0, up);
    scenario.Select(25, 25);   // in "six"
    scenario.KeyDown(kDown, true);
    const HtmlElementPtr zero = HtmlElement::Create(u"DIV");
    zero->AppendChild(HtmlNode::CreateText(u"zero"));
    ASSERT_TRUE(scenario.Document()->Body()->InsertChild(0, zero));
    scenario.KeyDown(kDown, true);
    ShiftArrowUp(editor, kDown);
    ExpectSpan(editor.m_blockSelection, SpanOverEveryLine(scenario), "after the change");
    ExpectMarksOnSelectedEmptyLines(scenario, "after the change");
}

TEST(EditorLines, EnterInALinkKeepsTheLinkAndShowsItsAddress)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>see <A href=\"http://example.org/\">link</A> rest</DIV><DIV>next</DIV>");
    HtmlEditor& editor = scenario.Editor();
    std::vector<std::u16string> status;
    editor.m_statusTextNotice = [&](const std::u16string& text) { status.push_back(text); };
    const std::u16string before = scenario.Body();
    // The caret at the end of the link's text, inside the link.
    const HtmlTextRangePtr caret = HtmlTextRange::Create(scenario.Document());
    ASSERT_TRUE(caret->MoveToElementText(scenario.Document()->GetElementsByTagName(u"A").Item(0)));
    caret->Collapse(false);
    editor.View().Selection().SelectText(*caret);
    EXPECT_FALSE(scenario.KeyDown(kEnter));
    EXPECT_EQ(scenario.Lines(),
              u"<DIV>see <A href=\"http://example.org/\">link</A></DIV><DIV>&nbsp;rest</DIV><DIV>next</DIV>")
        << scenario.Dump();
    EXPECT_EQ(scenario.SelectionOffsets(), "8-8");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0], u"http://example.org/. Press Alt+Enter to open, or Ctrl+L to edit this URL.");
    ExpectOneKeyDownStep(scenario, before, 0);
}

TEST(EditorLines, EnterInsideALinksTextNeverSplitsTheLink)
{
    // Offsets in "see the link rest": the link's text is 4 to 12.
    const std::u16string link = u"<A href=\"http://example.org/\">the link</A>";
    struct Case {
        long start, end;
        std::u16string lines;
        const char* selection;
    };
    const Case cases[] = {
        // In the link's text the line splits after the link; the blank that starts the new
        // line stays visible.
        {10, 10, u"<DIV>see " + link + u"</DIV><DIV>&nbsp;rest</DIV>", "12-12"},   // "the li|nk"
        {5, 5, u"<DIV>see " + link + u"</DIV><DIV>&nbsp;rest</DIV>", "12-12"},     // "t|he link"
        // At the link's start it splits before the link.
        {4, 4, u"<DIV>see </DIV><DIV>" + link + u" rest</DIV>", "3-3"},            // "|the link"
        // The selection "e th" goes first; the caret is then before what is left of the link.
        {2, 6, u"<DIV>se</DIV><DIV><A href=\"http://example.org/\">e link</A> rest</DIV>", "2-2"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::to_string(each.start) + "-" + std::to_string(each.end));
        EditorScenario scenario;
        scenario.Load(u"<DIV>see " + link + u" rest</DIV>");
        const std::u16string before = scenario.Body();
        scenario.Select(each.start, each.end);
        EXPECT_FALSE(scenario.KeyDown(kEnter));
        EXPECT_EQ(scenario.Lines(), each.lines) << scenario.Dump();
        EXPECT_EQ(scenario.Document()->GetElementsByTagName(u"A").Length(), 1u);
        EXPECT_EQ(scenario.SelectionOffsets(), each.selection);
        ExpectOneKeyDownStep(scenario, before, 0);
    }
}

TEST(EditorLines, CtrlArrowsAndPageKeysScroll)
{
    EditorScenario scenario;
    std::u16string body;
    for (int i = 0; i < 100; ++i)
        body += u"<DIV>line</DIV>";
    scenario.Load(body);
    HtmlEditor& editor = scenario.Editor();
    editor.SetViewRect({0, 0, 800, 160});
    scenario.Select(0, 0);
    EXPECT_FALSE(scenario.KeyDown(kDown, false, true));
    EXPECT_EQ(editor.View().ScrollTop(), 22);
    EXPECT_EQ(scenario.SelectionOffsets(), "0-0");   // the caret stays
    EXPECT_FALSE(scenario.KeyDown(0x22));             // Page Down: a page less 22 pixels
    EXPECT_EQ(editor.View().ScrollTop(), 22 + 160 - 22);
    EXPECT_EQ(scenario.SelectionOffsets(), "50-50");  // line 10, the first whose top is in view
    EXPECT_FALSE(scenario.KeyDown(0x26, false, true));   // Ctrl+Up
    EXPECT_EQ(editor.View().ScrollTop(), 160 - 22);
}

TEST(EditorLines, SelectionPositionsAndLineEnds)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>abc</DIV><DIV>def</DIV><DIV>ghi</DIV>");
    HtmlEditor& editor = scenario.Editor();
    int start = 0, end = 0;
    scenario.Select(1, 1);
    editor.GetSelectionPositionsAndWrap(start, end, u"*");
    EXPECT_EQ(start, end);
    EXPECT_EQ(scenario.Lines(), u"<DIV>abc</DIV><DIV>def</DIV><DIV>ghi</DIV>");   // a caret: nothing
    scenario.Select(1, 2);
    editor.GetSelectionPositionsAndWrap(start, end, u"*");
    EXPECT_EQ(scenario.Lines(), u"<DIV>a*b*c</DIV><DIV>def</DIV><DIV>ghi</DIV>");

    // A selection that ends at the end of a line takes the next line as well.
    scenario.Select(6, 9);   // "def" (the line break after "a*b*c" is offset 5)
    EXPECT_TRUE(editor.ExtendSelectionToLineEnd());
    EXPECT_EQ(scenario.SelectionOffsets(), "6-13");
}

TEST(EditorLines, WrappingTheSelectedLinesThroughTheEditor)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV><DIV>two</DIV>");
    HtmlEditor& editor = scenario.Editor();
    scenario.Select(1, 5);
    editor.m_modified = 0;
    editor.CleanUpBlocks(u"<BLOCKQUOTE>", 1, u"", u"", u"");
    EXPECT_EQ(scenario.Lines(), u"<DIV><BLOCKQUOTE>one</BLOCKQUOTE></DIV><DIV><BLOCKQUOTE>two</BLOCKQUOTE></DIV>");
    EXPECT_EQ(scenario.SelectionOffsets(), "1-5");
    EXPECT_EQ(editor.m_modified, 1);
    // Both lines in one step.
    EXPECT_EQ(scenario.UndoTitles(), std::vector<std::u16string>{u"Quote"});
    editor.CleanUpBlocks(u"<UL>", 1, u"<LI>", u"", u"");
    EXPECT_EQ(scenario.UndoTitles(), (std::vector<std::u16string>{u"List", u"Quote"}));
    editor.Undo();
    editor.CleanUpBlocks(u"<BLOCKQUOTE>", 0, u"", u"", u"");
    EXPECT_EQ(scenario.Lines(), u"<DIV>one</DIV><DIV>two</DIV>");
}

TEST(EditorLines, GoingToLines)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one</DIV><DIV>two</DIV><DIV>three</DIV>");
    HtmlEditor& editor = scenario.Editor();
    editor.GoToDiv(2, HtmlEditor::kCaretToLineStart, 0, nullptr);
    EXPECT_EQ(scenario.SelectionOffsets(), "8-8");
    editor.GoToDiv(1, HtmlEditor::kCaretToLineEnd, -1, nullptr);
    EXPECT_EQ(scenario.SelectionOffsets(), "6-6");
    editor.GoToDiv(7, HtmlEditor::kCaretToLineStart, 0, nullptr);   // no such line
    EXPECT_EQ(scenario.SelectionOffsets(), "6-6");
    editor.SelectDivByIndex(1);
    EXPECT_EQ(scenario.SelectionOffsets(), "4-4");
    editor.RestoreEditorPosition(1, 0, 0);
    EXPECT_EQ(scenario.SelectionOffsets(), "0-0");
    EXPECT_TRUE(scenario.Host().caretShown);
    EXPECT_EQ(editor.FindNextUnquotedDiv(0), 2);
    EXPECT_EQ(editor.GetDivIndexBeforeSelection(false), -1);
    editor.ClearBlockMarks();   // none shown: nothing to do
    EXPECT_EQ(editor.m_blockMarksShown, 0);
}

TEST(EditorLines, TypingSetsTheModifiedFlagButShortcutsDoNot)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>abc</DIV>");
    HtmlEditor& editor = scenario.Editor();
    scenario.Select(1, 1);
    editor.m_modified = 0;
    scenario.KeyDown('C', false, true);   // Ctrl+C
    EXPECT_EQ(editor.m_modified, 0);
    scenario.KeyDown('C');
    EXPECT_EQ(editor.m_modified, 1);
}

TEST(EditorLines, DefinitionListKeys)
{
    // Enter in a definition moves the rest of it into a new definition.
    {
        EditorScenario scenario;
        scenario.Load(u"<DIV><DL><DT>term</DT><DD>meaning</DD></DL></DIV>");
        const std::u16string before = scenario.Body();
        scenario.Select(9, 9);   // "mean|ing"
        EXPECT_FALSE(scenario.KeyDown(kEnter));
        EXPECT_NE(scenario.Lines().find(u"<DD>mean</DD><DD>ing</DD>"), std::u16string::npos) << scenario.Dump();
        ExpectOneKeyDownStep(scenario, before, 0);
    }
    // Backspace at the start of a definition joins it to the item before it, the caret at the
    // join: what is typed next lands there.
    struct Join {
        const char16_t* body;
        long caret;
        const char16_t* joined;
    };
    const Join joins[] = {
        {u"<DIV><DL><DT>term</DT><DD>meaning</DD></DL></DIV>", 5, u"<DL><DT>term#meaning</DT></DL>"},
        {u"<DIV><DL><DT>term</DT><DD>x</DD><DD>meaning</DD></DL></DIV>", 7,
         u"<DL><DT>term</DT><DD>x#meaning</DD></DL>"},
        {u"<DIV><DL><DT>term</DT><DD><B>bold</B> rest</DD></DL></DIV>", 5, u"<DL><DT>term#<B>bold</B> rest</DT></DL>"},
        // The first item after a plain line joins that line, before the items after it.
        {u"<DIV>x</DIV><DIV><DL><DD>meaning</DD><DD>y</DD></DL></DIV>", 2,
         u"<DIV>x#meaning</DIV><DIV><DL><DD>y</DD></DL></DIV>"},
    };
    for (const Join& join : joins) {
        SCOPED_TRACE(EditorScenario::Utf8(join.body));
        EditorScenario scenario;
        scenario.Load(join.body);
        const std::u16string before = scenario.Body();
        scenario.Select(join.caret, join.caret);
        EXPECT_FALSE(scenario.KeyDown(kBack));
        EXPECT_EQ(scenario.SelectionOffsets(), std::to_string(join.caret - 1) + "-" + std::to_string(join.caret - 1));
        scenario.Type(u"#");
        EXPECT_NE(scenario.Lines().find(join.joined), std::u16string::npos) << scenario.Dump();
        scenario.Editor().Undo();
        ExpectOneKeyDownStep(scenario, before, 0);
    }
    // Enter after a term adds an empty definition.
    {
        EditorScenario scenario;
        scenario.Load(u"<DIV><DL><DT>term</DT></DL></DIV>");
        scenario.Select(4, 4);
        EXPECT_FALSE(scenario.KeyDown(kEnter));
        EXPECT_NE(scenario.Lines().find(u"<DT>term</DT><DD>&nbsp;</DD>"), std::u16string::npos)
            << scenario.Dump();
    }
}

TEST(EditorLines, MovingTheCaretToTheDocumentEdges)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>abc</DIV><DIV>def</DIV>");
    HtmlEditor& editor = scenario.Editor();
    scenario.Select(5, 5);
    editor.MoveRangeBy(HtmlEditor::kMoveToDocumentStart, 0, nullptr);
    EXPECT_EQ(scenario.SelectionOffsets(), "0-0");
    editor.MoveRangeBy(HtmlEditor::kMoveToDocumentStart, 2, nullptr);
    EXPECT_EQ(scenario.SelectionOffsets(), "2-2");
    editor.MoveRangeBy(HtmlEditor::kMoveToDocumentEnd, 0, nullptr);
    EXPECT_EQ(scenario.SelectionOffsets(), "7-7");
    int start = -1, end = -1;
    editor.GetRangeOffsets(start, end, nullptr);
    EXPECT_EQ(start, 7);
    editor.SelectCharacterRange(1, 6, nullptr, false);
    EXPECT_EQ(scenario.SelectionOffsets(), "1-6");
}

TEST(EditorLines, CtrlEnterInAQuotedLine)
{
    struct Case {
        const char* name;
        bool shift;
        const char16_t* body;
    } cases[] = {
        // Ctrl: an empty unquoted line in front of the quoted one.
        {"ctrl", false,
         u"<DIV>top</DIV><DIV>&nbsp;</DIV><DIV><BLOCKQUOTE>quoted</BLOCKQUOTE></DIV>"},
        // Ctrl+Shift: the same through a new line before it.
        {"ctrl shift", true,
         u"<DIV>top</DIV><DIV>&nbsp;</DIV><DIV><BLOCKQUOTE>quoted</BLOCKQUOTE></DIV>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorScenario scenario;
        scenario.Load(u"<DIV>top</DIV><DIV><BLOCKQUOTE>quoted</BLOCKQUOTE></DIV>");
        const std::u16string before = scenario.Body();
        scenario.Select(6, 6);   // "qu|oted"
        EXPECT_FALSE(scenario.KeyDown(kEnter, c.shift, true));
        EXPECT_EQ(scenario.Lines(), c.body) << scenario.Dump();
        EXPECT_EQ(scenario.SelectionOffsets(), "8-8");   // still "qu|oted"
        ExpectOneKeyDownStep(scenario, before, 0);
    }
}

TEST(EditorLines, BackspaceAndDeleteBesideTheFillersOfAQuote)
{
    struct Case {
        const char16_t* body;
        long at;            // after the filler (before it for Delete)
        bool viewKey;       // whether the view's key runs after the editor's part
        const char16_t* lines;
        int key = kBack;
        int presses = 1;
        const char16_t* typed = u"";   // typed after the presses: where the caret was left
    };
    const Case cases[] = {
        // The view's Backspace then removes the "b".
        {u"<DIV><BLOCKQUOTE>ab\u200E</BLOCKQUOTE></DIV>", 3, true, u"<DIV><BLOCKQUOTE>a</BLOCKQUOTE></DIV>"},
        // A blank before the filler (a font size set at a caret after a word) is what goes; the
        // word keeps its last letter.
        {u"<DIV><BLOCKQUOTE><B>plain <FONT style=\"font-size:13pt;\">\u200E</FONT></B></BLOCKQUOTE></DIV>", 7, false,
         u"<DIV><BLOCKQUOTE><B>plain<FONT style=\"font-size:13pt;\"></FONT></B></BLOCKQUOTE></DIV>"},
        // A quoted line holding only its filler (what Enter at a quote's start leaves): the filler
        // goes, then the emptied line itself; the line before keeps its last letter, the line
        // after stays a line of its own, and the caret ends the line before.
        {u"<DIV>plain word</DIV><DIV><BLOCKQUOTE>\u200E</BLOCKQUOTE></DIV>", 12, false, u"<DIV>plain wordz</DIV>", kBack,
         1, u"z"},
        {u"<DIV>plain word</DIV><DIV><BLOCKQUOTE>\u200E</BLOCKQUOTE></DIV><DIV>next</DIV>", 12, false,
         u"<DIV>plain wordz</DIV><DIV>next</DIV>", kBack, 1, u"z"},
        {u"<DIV><BLOCKQUOTE>plain word</BLOCKQUOTE></DIV><DIV><BLOCKQUOTE>\u200E</BLOCKQUOTE></DIV><DIV>next</DIV>", 12,
         false, u"<DIV><BLOCKQUOTE>plain wordz</BLOCKQUOTE></DIV><DIV>next</DIV>", kBack, 1, u"z"},
        {u"<DIV>plain word </DIV><DIV><BLOCKQUOTE>\u200E</BLOCKQUOTE></DIV><DIV>next</DIV>", 12, false,
         u"<DIV>plain word z</DIV><DIV>next</DIV>", kBack, 1, u"z"},
        {u"<DIV>plain word</DIV><DIV><BLOCKQUOTE>\u200E</BLOCKQUOTE></DIV><DIV>&nbsp;</DIV><DIV><BLOCKQUOTE>alpha"
         u"</BLOCKQUOTE></DIV>",
         12, false, u"<DIV>plain word</DIV><DIV>&nbsp;</DIV><DIV><BLOCKQUOTE>alpha</BLOCKQUOTE></DIV>"},
        // The only line of the document stays, emptied: typing goes into it.
        {u"<DIV><BLOCKQUOTE><FONT style=\"font-size:13pt;\">\u200E</FONT></BLOCKQUOTE></DIV>", 1, false,
         u"<DIV><BLOCKQUOTE><FONT style=\"font-size:13pt;\">z</FONT></BLOCKQUOTE></DIV>", kBack, 1, u"z"},
        // A filler after a list in the quote starts no line of its own: it goes with the break
        // before it (what followed the list joins its last item), and the list's text stays whole.
        {u"<DIV><BLOCKQUOTE><UL><LI>text\u200D</LI></UL><FONT style=\"font-size:13pt;\">\u200E</FONT></BLOCKQUOTE></DIV>",
         7, false, u"<DIV><BLOCKQUOTE><UL><LI>text\u200D<FONT style=\"font-size:13pt;\"></FONT></LI></UL></BLOCKQUOTE></DIV>"},
        // In a table cell the quote around the table makes no quoted line: the cell's filler goes
        // alone, inside a format as without one, and nothing outside the cell goes with it.
        {u"<DIV>ab</DIV><DIV><BLOCKQUOTE><TABLE><TBODY><TR><TD><B><I><FONT style=\"font-size:12pt;\">\u200E</FONT></I>"
         u"</B></TD></TR></TBODY></TABLE></BLOCKQUOTE></DIV>",
         4, true,
         u"<DIV>ab</DIV><DIV><BLOCKQUOTE><TABLE><TBODY><TR><TD><B><I><FONT style=\"font-size:12pt;\"></FONT></I></B>"
         u"</TD></TR></TBODY></TABLE></BLOCKQUOTE></DIV>"},
        // Delete before such a filler takes the filler alone, not the next line's or cell's text.
        {u"<DIV><BLOCKQUOTE><TABLE><TBODY><TR><TD><FONT style=\"font-size:12pt;\">\u200E</FONT></TD></TR></TBODY>"
         u"</TABLE></BLOCKQUOTE></DIV><DIV>cd</DIV>",
         0, true,
         u"<DIV><BLOCKQUOTE><TABLE><TBODY><TR><TD><FONT style=\"font-size:12pt;\"></FONT></TD></TR></TBODY>"
         u"</TABLE></BLOCKQUOTE></DIV><DIV>cd</DIV>",
         kDelete},
        {u"<DIV><BLOCKQUOTE><TABLE><TBODY><TR><TD><FONT style=\"font-size:12pt;\">\u200E</FONT></TD><TD>cd</TD></TR>"
         u"</TBODY></TABLE></BLOCKQUOTE></DIV>",
         0, true,
         u"<DIV><BLOCKQUOTE><TABLE><TBODY><TR><TD><FONT style=\"font-size:12pt;\"></FONT></TD><TD>cd</TD></TR>"
         u"</TBODY></TABLE></BLOCKQUOTE></DIV>",
         kDelete},
        // A cell emptied by the key shows nothing; the keys there never reach out of the cell (to
        // the line before the table, the cell before or the line or cell after), and the caret
        // stays in it: typing goes into the cell.
        {u"<DIV>ab</DIV><DIV><BLOCKQUOTE><TABLE><TBODY><TR><TD>\u200E</TD><TD>cd</TD></TR></TBODY></TABLE>"
         u"</BLOCKQUOTE></DIV>",
         4, true,
         u"<DIV>ab</DIV><DIV><BLOCKQUOTE><TABLE><TBODY><TR><TD>z</TD><TD>cd</TD></TR></TBODY></TABLE>"
         u"</BLOCKQUOTE></DIV>",
         kBack, 2, u"z"},
        {u"<DIV>ab</DIV><DIV><TABLE><TBODY><TR><TD>cd</TD><TD>\u200E</TD></TR></TBODY></TABLE></DIV><DIV>ef</DIV>", 7,
         true,
         u"<DIV>ab</DIV><DIV><TABLE><TBODY><TR><TD>cd</TD><TD>z</TD></TR></TBODY></TABLE></DIV><DIV>ef</DIV>", kBack,
         3, u"z"},
        {u"<DIV>ab</DIV><DIV><BLOCKQUOTE><TABLE><TBODY><TR><TD><B><I><FONT style=\"font-size:12pt;\">\u200E</FONT>"
         u"</I></B></TD></TR></TBODY></TABLE></BLOCKQUOTE></DIV>",
         4, true,
         u"<DIV>ab</DIV><DIV><BLOCKQUOTE><TABLE><TBODY><TR><TD><B><I><FONT style=\"font-size:12pt;\"></FONT></I></B>"
         u"</TD></TR></TBODY></TABLE></BLOCKQUOTE></DIV>",
         kBack, 3},
        {u"<DIV><BLOCKQUOTE><TABLE><TBODY><TR><TD>\u200E</TD><TD>cd</TD></TR></TBODY></TABLE></BLOCKQUOTE></DIV>", 0,
         true,
         u"<DIV><BLOCKQUOTE><TABLE><TBODY><TR><TD>z</TD><TD>cd</TD></TR></TBODY></TABLE></BLOCKQUOTE></DIV>", kDelete,
         2, u"z"},
        {u"<DIV><TABLE><TBODY><TR><TD>ab</TD><TD>\u200E</TD></TR></TBODY></TABLE></DIV><DIV>ef</DIV>", 3, true,
         u"<DIV><TABLE><TBODY><TR><TD>ab</TD><TD>z</TD></TR></TBODY></TABLE></DIV><DIV>ef</DIV>", kDelete, 2, u"z"},
        // At the start of a cell that holds text Backspace takes nothing, and again nothing: the
        // caret stays at the cell's start. So does Delete at a cell's end.
        {u"<DIV>ab</DIV><DIV><TABLE><TBODY><TR><TD>cd</TD></TR></TBODY></TABLE></DIV>", 3, true,
         u"<DIV>ab</DIV><DIV><TABLE><TBODY><TR><TD>zcd</TD></TR></TBODY></TABLE></DIV>", kBack, 2, u"z"},
        {u"<DIV><BLOCKQUOTE><TABLE><TBODY><TR><TD>ab</TD></TR><TR><TD>cd</TD></TR></TBODY></TABLE></BLOCKQUOTE></DIV>", 3,
         true,
         u"<DIV><BLOCKQUOTE><TABLE><TBODY><TR><TD>ab</TD></TR><TR><TD>zcd</TD></TR></TBODY></TABLE></BLOCKQUOTE></DIV>",
         kBack, 2, u"z"},
        {u"<DIV><BLOCKQUOTE><TABLE><TBODY><TR><TD>ab</TD><TD>cd</TD></TR></TBODY></TABLE></BLOCKQUOTE></DIV>", 2, true,
         u"<DIV><BLOCKQUOTE><TABLE><TBODY><TR><TD>abz</TD><TD>cd</TD></TR></TBODY></TABLE></BLOCKQUOTE></DIV>", kDelete,
         2, u"z"},
        {u"<DIV><TABLE><TBODY><TR><TD>ab</TD></TR></TBODY></TABLE></DIV><DIV>ef</DIV>", 2, true,
         u"<DIV><TABLE><TBODY><TR><TD>abz</TD></TR></TBODY></TABLE></DIV><DIV>ef</DIV>", kDelete, 2, u"z"},
        {u"<DIV><TABLE><TBODY><TR><TD><DIV>ab</DIV></TD><TD>cd</TD></TR></TBODY></TABLE></DIV>", 2, true,
         u"<DIV><TABLE><TBODY><TR><TD><DIV>abz</DIV></TD><TD>cd</TD></TR></TBODY></TABLE></DIV>", kDelete, 2, u"z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(&c - cases));
        EditorScenario scenario;
        scenario.Load(c.body);
        scenario.Select(c.at, c.at);
        for (int press = 0; press < c.presses; ++press)
            EXPECT_EQ(scenario.KeyDown(c.key), c.viewKey) << scenario.Dump();
        scenario.Type(c.typed);
        EXPECT_EQ(scenario.Lines(), c.lines) << scenario.Dump();
    }
}

TEST(EditorLines, EveryKeyOnMarkupWithoutLinesChangesSafely)
{
    // Markup the editor did not write: no DIV lines, lists and quotes outside any line, an
    // empty body part. Every key with every modifier at several places must leave a document.
    const char16_t* const bodies[] = {
        u"<P>para</P><UL><LI>x</LI></UL><BLOCKQUOTE>q</BLOCKQUOTE>",
        u"<DL><DD></DD></DL><TABLE><TBODY><TR><TD></TD></TR></TBODY></TABLE>",
        u"",
    };
    for (const char16_t* body : bodies) {
        for (int key : {kEnter, kBack, kDown, 0x26, 0x21, 0x22, 0x25, 0x27}) {
            for (int modifiers = 0; modifiers < 4; ++modifiers) {
                for (long at : {0L, 2L, 5L}) {
                    EditorScenario scenario;
                    scenario.Load(body);
                    scenario.Editor().SetViewRect({0, 0, 800, 100});
                    const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
                    ASSERT_TRUE(range);
                    range->Collapse(true);
                    range->Move(HtmlTextUnit::Character, at);
                    scenario.Editor().View().Selection().SelectText(*range);
                    scenario.KeyDown(key, (modifiers & 1) != 0, (modifiers & 2) != 0);
                    scenario.KeyDown(key, (modifiers & 1) != 0, (modifiers & 2) != 0);
                    EXPECT_TRUE(scenario.Document()->Body());
                    scenario.Editor().UndoAll();
                }
            }
        }
    }
}

TEST(EditorLines, EveryKeyOnEditorLinesUndoesToTheStart)
{
    const std::u16string body =
        u"<DIV>plain <A href=\"http://a.example/\">link</A></DIV><DIV>&nbsp;</DIV>"
        u"<DIV><BLOCKQUOTE>one <B>bold</B></BLOCKQUOTE></DIV><DIV><BLOCKQUOTE><BLOCKQUOTE>two\u200E</BLOCKQUOTE>"
        u"</BLOCKQUOTE></DIV><DIV><DL><DT>t</DT><DD>d</DD></DL></DIV><DIV><UL><LI>i</LI></UL></DIV>";
    for (int key : {kEnter, kBack}) {
        for (int modifiers = 0; modifiers < 4; ++modifiers) {
            for (long at = 0; at < 40; at += 3) {
                SCOPED_TRACE(std::to_string(key) + " " + std::to_string(modifiers) + " " + std::to_string(at));
                EditorScenario scenario;
                scenario.Load(body);
                const std::u16string before = scenario.Body();
                const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
                range->Collapse(true);
                range->Move(HtmlTextUnit::Character, at);
                range->MoveEnd(HtmlTextUnit::Character, at % 2);   // a caret or one character
                scenario.Editor().View().Selection().SelectText(*range);
                scenario.KeyDown(key, (modifiers & 1) != 0, (modifiers & 2) != 0);
                scenario.Editor().UndoAll();
                EXPECT_EQ(scenario.Body(), before) << scenario.Dump();
            }
        }
    }
}

TEST(EditorLines, ASelectionEndingAtALinesStartTakesThatLine)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>abc</DIV><DIV>def</DIV><DIV>ghi</DIV>");
    HtmlEditor& editor = scenario.Editor();
    // "bc" and the line's end: the selection ends just inside the second line.
    const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
    const HtmlElementPtr second = scenario.Document()->GetElementsByTagName(u"DIV").Item(1);
    auto end = HtmlMarkupPointer::Create();
    ASSERT_TRUE(end->MoveToContent(second, true));
    range->MoveToPointers(range->Start(), *end);
    range->MoveStart(HtmlTextUnit::Character, 1);
    editor.View().Selection().SelectText(*range);
    EXPECT_TRUE(editor.ExtendSelectionToLineEnd());
    EXPECT_EQ(scenario.SelectionOffsets(), "1-6");   // through "de", the last character held back
    EXPECT_FALSE(editor.ExtendSelectionToLineEnd()) << scenario.Dump();
}

TEST(EditorLines, UnwrappingANestedQuoteCanBeUndone)
{
    // The inner quote leaves the document with the outer one's content; the undo log keeps the
    // outer quote as it was, and undoing must bring both levels back.
    const char16_t* const bodies[] = {
        u"<DIV><BLOCKQUOTE><BLOCKQUOTE>deep text</BLOCKQUOTE></BLOCKQUOTE></DIV>",
        u"<DIV><BLOCKQUOTE>x</BLOCKQUOTE></DIV><DIV><BLOCKQUOTE><BLOCKQUOTE>deep</BLOCKQUOTE></BLOCKQUOTE></DIV>",
        u"<DIV><BLOCKQUOTE><BLOCKQUOTE><BLOCKQUOTE>three</BLOCKQUOTE></BLOCKQUOTE></BLOCKQUOTE></DIV>",
    };
    for (const char16_t* body : bodies) {
        SCOPED_TRACE(EditorScenario::Utf8(body));
        EditorScenario scenario;
        scenario.Load(body);
        const std::u16string before = scenario.Body();
        scenario.SelectAllText();
        scenario.Editor().CleanUpBlocks(u"<BLOCKQUOTE>", 2, u"", u"", u"");
        const std::u16string unwrapped = scenario.Body();
        EXPECT_NE(unwrapped, before);
        EXPECT_NE(scenario.Lines().find(u"<DIV>"), std::u16string::npos);
        scenario.Editor().UndoAll();
        EXPECT_EQ(scenario.Body(), before) << scenario.Dump();
        while (scenario.Editor().CanRedo())
            scenario.Editor().Redo();
        EXPECT_EQ(scenario.Body(), unwrapped) << scenario.Dump();
    }
}

TEST(EditorLines, BackspaceAndDeleteJoinLines)
{
    // The view's own Backspace and Delete (no rule of the editor's takes these) across a line's
    // edge: the two lines become one, in one undo step.
    struct Case {
        const char16_t* body;
        long start, end;
        int key;
        const char16_t* joined;
        const char* selection;
    };
    const Case cases[] = {
        {u"<DIV>Hello</DIV><DIV>World</DIV>", 6, 6, kBack, u"<DIV>HelloWorld</DIV>", "5-5"},
        {u"<DIV>Hello</DIV><DIV>World</DIV>", 5, 5, kDelete, u"<DIV>HelloWorld</DIV>", "5-5"},
        {u"<DIV>Hello</DIV><DIV>World</DIV>", 3, 8, kBack, u"<DIV>Helrld</DIV>", "3-3"},
        {u"<DIV>Hello</DIV><DIV>Mid</DIV><DIV>World</DIV>", 3, 12, kDelete, u"<DIV>Helrld</DIV>", "3-3"},
        {u"<DIV><B>Hello</B></DIV><DIV>World <I>x</I></DIV><DIV>z</DIV>", 6, 6, kBack,
         u"<DIV><B>Hello</B>World <I>x</I></DIV><DIV>z</DIV>", "5-5"},
        {u"<DIV><BLOCKQUOTE>ab</BLOCKQUOTE></DIV><DIV><BLOCKQUOTE>cd</BLOCKQUOTE></DIV>", 3, 3, kBack,
         u"<DIV><BLOCKQUOTE>abcd</BLOCKQUOTE></DIV>", "2-2"},
        {u"<DIV>ab</DIV><DIV><BLOCKQUOTE>cd</BLOCKQUOTE></DIV>", 2, 2, kDelete, u"<DIV>abcd</DIV>", "2-2"},
        {u"<DIV><BLOCKQUOTE>ab</BLOCKQUOTE>cd</DIV>", 3, 3, kBack, u"<DIV><BLOCKQUOTE>abcd</BLOCKQUOTE></DIV>", "2-2"},
        {u"<DIV>ab<DIV>cd</DIV>ef</DIV>", 3, 3, kBack, u"<DIV>abcd<BR>ef</DIV>", "2-2"},
        // Delete at the end of a quoted line.
        {u"<DIV><BLOCKQUOTE>Hello</BLOCKQUOTE></DIV><DIV>World</DIV>", 5, 5, kDelete,
         u"<DIV><BLOCKQUOTE>HelloWorld</BLOCKQUOTE></DIV>", "5-5"},
        {u"<DIV><BLOCKQUOTE><BLOCKQUOTE>Hello</BLOCKQUOTE></BLOCKQUOTE></DIV><DIV><BLOCKQUOTE>World</BLOCKQUOTE></DIV>",
         5, 5, kDelete, u"<DIV><BLOCKQUOTE><BLOCKQUOTE>HelloWorld</BLOCKQUOTE></BLOCKQUOTE></DIV>", "5-5"},
        // An empty line goes with its filler; the line after keeps its own quotes.
        {u"<DIV>Hello</DIV><DIV>&nbsp;</DIV><DIV>World</DIV>", 8, 8, kBack, u"<DIV>Hello</DIV><DIV>World</DIV>",
         "6-6"},
        {u"<DIV>Hello</DIV><DIV>&nbsp;</DIV><DIV>World</DIV>", 5, 5, kDelete, u"<DIV>Hello</DIV><DIV>World</DIV>",
         "5-5"},
        {u"<DIV>Hello</DIV><DIV>&nbsp;</DIV><DIV>World</DIV>", 6, 6, kBack, u"<DIV>Hello</DIV><DIV>World</DIV>",
         "5-5"},
        {u"<DIV><BLOCKQUOTE>&nbsp;</BLOCKQUOTE></DIV><DIV>World</DIV>", 2, 2, kBack, u"<DIV>World</DIV>", "0-0"},
        // Backspace after a rule's line takes that line only.
        {u"<DIV>a</DIV><DIV><HR></DIV><DIV>World</DIV>", 2, 2, kBack, u"<DIV>a</DIV><DIV>World</DIV>", "2-2"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(EditorScenario::Utf8(each.body) + " " + std::to_string(each.start) + "-" +
                     std::to_string(each.end) + " key " + std::to_string(each.key));
        EditorScenario scenario;
        scenario.Load(each.body);
        const std::u16string before = scenario.Body();
        scenario.Select(each.start, each.end);
        EXPECT_TRUE(scenario.KeyDown(each.key));
        EXPECT_EQ(scenario.Lines(), each.joined) << scenario.Dump();
        EXPECT_EQ(scenario.SelectionOffsets(), each.selection);
        EXPECT_EQ(scenario.UndoTitles().size(), 1u) << scenario.Dump();
        scenario.Type(u"#");
        scenario.Editor().UndoAll();
        EXPECT_EQ(scenario.Body(), before) << scenario.Dump();
    }
}

TEST(EditorLines, BackspaceOverEverythingLeavesOneEmptyLine)
{
    for (const char16_t* body : {u"<DIV>one</DIV><DIV>two</DIV>",
                                 u"<DIV>one</DIV><DIV><BLOCKQUOTE>two</BLOCKQUOTE></DIV><DIV>three</DIV>",
                                 // the source's line breaks beside the lines, at the body's level
                                 u"\r\n<DIV><HR></DIV>\r\n<DIV>two</DIV>\n"}) {
        SCOPED_TRACE(EditorScenario::Utf8(body));
        EditorScenario scenario;
        scenario.Load(body);
        scenario.SelectAllText();
        scenario.KeyDown(kBack);
        scenario.Type(u"x");
        EXPECT_EQ(scenario.Lines(), u"<DIV>x</DIV>") << scenario.Dump();
    }
}

TEST(EditorLines, RequotingKeepsTheBlanksBesideTheCaret)
{
    // The markup read around the caret keeps the blanks at its edges.
    struct Case {
        const char16_t* line;
        long caret;   // in the second line, after "intro" and its line's end
    };
    const Case cases[] = {
        {u"line x one", 6},         // "line x| one"
        {u"line x one", 7},         // "line x |one"
        {u"line <B>x</B> one", 6},  // after the bold "x"
        {u"a b c d", 3},            // "a b| c d"
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(EditorScenario::Utf8(each.line) + " " + std::to_string(each.caret));
        EditorScenario scenario;
        scenario.Load(u"<DIV>intro</DIV><DIV>" + std::u16string(each.line) + u"</DIV>");
        HtmlEditor& editor = scenario.Editor();
        const std::u16string text = HtmlTextRange::Create(scenario.Document())->Text();
        scenario.Select(6 + each.caret, 6 + each.caret);
        editor.RefreshSelectionRange();
        std::vector<STR_HTML_BLOCK> lines;
        editor.CollectDivElements(lines, 0);
        ASSERT_EQ(lines.size(), 1u);
        STR_HTML_ELEMENT quote;
        quote.code = HtmlTagBlockquote;
        quote.startTag = u"<BLOCKQUOTE>";
        lines[0].quotedBlocks.push_back(quote);
        lines[0].innerHtml.clear();
        editor.RequoteLines(lines);
        EXPECT_NE(scenario.Lines().find(u"<BLOCKQUOTE>"), std::u16string::npos) << scenario.Dump();
        // A blank at the cut comes back as a no-break space.
        std::u16string requoted = HtmlTextRange::Create(scenario.Document())->Text();
        std::replace(requoted.begin(), requoted.end(), u'\u00A0', u' ');
        EXPECT_EQ(requoted, text) << scenario.Dump();
        EXPECT_EQ(scenario.SelectionOffsets(), std::to_string(6 + each.caret) + "-" + std::to_string(6 + each.caret));
    }

    EditorScenario scenario;
    scenario.Load(u"<DIV>line x one</DIV>");
    scenario.Select(6, 6);
    int beforeLength = 0, afterLength = 0;
    std::u16string beforeHtml, afterHtml;
    scenario.Editor().GetTextAroundDivs(beforeLength, beforeHtml, afterLength, afterHtml, true);
    EXPECT_EQ(beforeHtml, u"line x");
    EXPECT_EQ(afterHtml, u"&nbsp;one");
    EXPECT_EQ(afterLength, 4);
}

namespace {

// Re-quotes the lines at the selection one quote deeper, their records' inner markup (the
// selected part) cleared; gives how many records there were.
size_t RequoteOneLevelDeeper(EditorScenario& scenario)
{
    HtmlEditor& editor = scenario.Editor();
    editor.RefreshSelectionRange();
    std::vector<STR_HTML_BLOCK> lines;
    editor.CollectDivElements(lines, 0);
    for (STR_HTML_BLOCK& line : lines) {
        STR_HTML_ELEMENT quote;
        quote.code = HtmlTagBlockquote;
        quote.startTag = u"<BLOCKQUOTE>";
        line.quotedBlocks.push_back(quote);
        line.innerHtml.clear();
    }
    const size_t count = lines.size();
    editor.RequoteLines(lines);
    return count;
}

} // namespace

TEST(EditorLines, RequotingAtACaretInALineInsideALineKeepsTheLineWhole)
{
    // The records are those of the outer line and the inner one; only the inner line holds the
    // caret, and it is quoted whole, not cut at the caret.
    EditorScenario scenario;
    scenario.Load(u"<DIV>one<DIV>two three</DIV>four five</DIV><DIV>six</DIV>");
    scenario.Select(7, 7);   // "two| three"
    EXPECT_EQ(RequoteOneLevelDeeper(scenario), 2u);
    EXPECT_EQ(scenario.Lines(),
              u"<DIV>one<DIV><BLOCKQUOTE>two&nbsp;three</BLOCKQUOTE></DIV>four five</DIV><DIV>six</DIV>")
        << scenario.Dump();
    EXPECT_EQ(scenario.SelectionOffsets(), "7-7");
}

TEST(EditorLines, RequotingTheRestOfALineAfterALineInsideItKeepsBothInTheirLines)
{
    // The caret is in the outer line's rest, after the line inside it: the outer line is
    // rebuilt with the inner one whole inside it, and the rest stays in the outer line.
    struct Case {
        const char* name;
        std::u16string body;
        long caret;
        const char16_t* lines;
    };
    const std::vector<Case> cases = {
        {"at the rest's start", u"<DIV>one two</DIV><DIV><DIV>d1</DIV>six seven</DIV>", 11,
         u"<DIV>one two</DIV><DIV><BLOCKQUOTE><DIV>d1</DIV>six seven</BLOCKQUOTE></DIV>"},
        {"in the rest", u"<DIV>one two</DIV><DIV><DIV>d1</DIV>six seven</DIV>", 14,
         u"<DIV>one two</DIV><DIV><BLOCKQUOTE><DIV>d1</DIV>six&nbsp;seven</BLOCKQUOTE></DIV>"},
        {"at the rest's end, a source line break before the inner line",
         u"<DIV>one two</DIV><DIV>\r\n<DIV>d1</DIV>six seven</DIV>", 19,
         u"<DIV>one two</DIV><DIV><BLOCKQUOTE><DIV>d1</DIV>six seven</BLOCKQUOTE></DIV>"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EditorScenario scenario;
        scenario.Load(each.body);
        const std::u16string before = scenario.Body();
        scenario.Select(each.caret, each.caret);
        RequoteOneLevelDeeper(scenario);
        EXPECT_EQ(scenario.SelectionOffsets(), std::to_string(each.caret) + "-" + std::to_string(each.caret));
        scenario.ExpectLinesThenUndoAll(each.lines, before);
    }
}

TEST(EditorLines, WrappingAtACaretKeepsTheCaretInsideTheNewQuote)
{
    struct Case {
        long caret;
        const char16_t* typed;
    };
    const Case cases[] = {
        {0, u"<DIV><BLOCKQUOTE>#one two</BLOCKQUOTE></DIV><DIV>three four</DIV>"},
        {3, u"<DIV><BLOCKQUOTE>one# two</BLOCKQUOTE></DIV><DIV>three four</DIV>"},
        {7, u"<DIV><BLOCKQUOTE>one two#</BLOCKQUOTE></DIV><DIV>three four</DIV>"},
        {8, u"<DIV>one two</DIV><DIV><BLOCKQUOTE>#three four</BLOCKQUOTE></DIV>"},
        {12, u"<DIV>one two</DIV><DIV><BLOCKQUOTE>thre#e four</BLOCKQUOTE></DIV>"},
        {18, u"<DIV>one two</DIV><DIV><BLOCKQUOTE>three four#</BLOCKQUOTE></DIV>"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.caret);
        EditorScenario scenario;
        scenario.Load(u"<DIV>one two</DIV><DIV>three four</DIV>");
        scenario.Select(each.caret, each.caret);
        scenario.Editor().CleanUpBlocks(u"<BLOCKQUOTE>", 1, u"", u"", u"");
        const std::string offsets = std::to_string(each.caret) + "-" + std::to_string(each.caret);
        EXPECT_EQ(scenario.SelectionOffsets(), offsets);
        scenario.Type(u"#");
        EXPECT_EQ(scenario.Lines(), each.typed) << scenario.Dump();
    }
}

TEST(EditorLines, ASelectionAcrossLinesGivesWayToOneLine)
{
    // Whatever replaces or removes a selection across a line's edge leaves the two lines' rests
    // as one line, and every character outside the selection exactly once.
    const std::u16string quoted = u"<DIV><BLOCKQUOTE>ab</BLOCKQUOTE></DIV><DIV><BLOCKQUOTE>cd</BLOCKQUOTE></DIV>";
    const std::u16string plain = u"<DIV>Hello</DIV><DIV>World</DIV>";
    const std::u16string mixed = u"<DIV><BLOCKQUOTE>Hello</BLOCKQUOTE></DIV><DIV>World</DIV>";
    const std::u16string words = u"<DIV>first plain</DIV><DIV>second plain</DIV><DIV>third</DIV>";
    struct Case {
        const char* name;
        std::u16string body;
        long start, end;
        std::function<void(EditorScenario&)> edit;
        const char16_t* lines;
    };
    const auto key = [](int code, bool shift = false) {
        return [code, shift](EditorScenario& scenario) { scenario.KeyDown(code, shift); };
    };
    const auto split = [](EditorScenario& scenario) { scenario.Editor().SplitLineAtCaret(); };
    const std::vector<Case> cases = {
        {"Enter over quoted lines", quoted, 1, 4, key(kEnter),
         u"<DIV><BLOCKQUOTE>a</BLOCKQUOTE></DIV><DIV>&nbsp;</DIV><DIV><BLOCKQUOTE>d</BLOCKQUOTE></DIV>"},
        {"Shift+Enter over quoted lines", quoted, 1, 4, key(kEnter, true),
         u"<DIV><BLOCKQUOTE>a</BLOCKQUOTE></DIV><DIV><BLOCKQUOTE>&nbsp;</BLOCKQUOTE></DIV>"
         u"<DIV><BLOCKQUOTE>d</BLOCKQUOTE></DIV>"},
        {"Backspace over quoted lines", quoted, 1, 4, key(kBack), u"<DIV><BLOCKQUOTE>ad</BLOCKQUOTE></DIV>"},
        {"Delete over quoted lines", quoted, 1, 4, key(kDelete), u"<DIV><BLOCKQUOTE>ad</BLOCKQUOTE></DIV>"},
        {"typing over quoted lines", quoted, 1, 4, [](EditorScenario& s) { s.Type(u"Z"); },
         u"<DIV><BLOCKQUOTE>aZd</BLOCKQUOTE></DIV>"},
        {"typing over plain lines", plain, 3, 8, [](EditorScenario& s) { s.Type(u"Z"); }, u"<DIV>HelZrld</DIV>"},
        {"typing from a quote into a plain line", mixed, 3, 8, [](EditorScenario& s) { s.Type(u"Z"); },
         u"<DIV><BLOCKQUOTE>HelZrld</BLOCKQUOTE></DIV>"},
        {"Shift+Enter over plain lines", plain, 3, 8, key(kEnter, true), u"<DIV>Hel</DIV><DIV>rld</DIV>"},
        {"Ctrl+Enter over plain lines", plain, 3, 8,
         [](EditorScenario& s) { s.KeyDown(kEnter, false, true); }, u"<DIV>Hel</DIV><DIV>rld</DIV>"},
        // The blank after the selection starts the new line (the one before it hid it).
        {"Shift+Enter before a blank", words, 6, 18, key(kEnter, true),
         u"<DIV>first </DIV><DIV>&nbsp;plain</DIV><DIV>third</DIV>"},
        {"Ctrl+Enter before a blank", words, 6, 18, [](EditorScenario& s) { s.KeyDown(kEnter, false, true); },
         u"<DIV>first </DIV><DIV>&nbsp;plain</DIV><DIV>third</DIV>"},
        {"pasting markup", plain, 3, 8,
         [](EditorScenario& s) { s.Editor().PasteHtml(u"<B>Z</B>", 1, u"", false); }, u"<DIV>Hel<B>Z</B>rld</DIV>"},
        {"replacing by text", plain, 3, 8, [](EditorScenario& s) { s.Editor().ReplaceSelection(u"Z", false, 6); },
         u"<DIV>HelZrld</DIV>"},
        // A split over a selection takes it as a deletion would, then splits at the caret left.
        {"splitting from an inner line into the outer line's rest",
         u"<DIV>one<DIV>two three</DIV>four five</DIV><DIV>six</DIV>", 8, 18, split,
         u"<DIV>one<DIV>two </DIV><DIV>&nbsp;five</DIV></DIV><DIV>six</DIV>"},
        {"splitting from a list item's text into a line inside it",
         u"<DIV><UL><LI>outer <B>b</B><DIV>inner one</DIV>tail</LI></UL></DIV><DIV>after</DIV>", 3, 11, split,
         u"<DIV><UL><LI>out</LI></UL></DIV><DIV><UL><LI>er one<BR>tail</LI></UL></DIV><DIV>after</DIV>"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EditorScenario scenario;
        scenario.Load(each.body);
        const std::u16string before = scenario.Body();
        scenario.Select(each.start, each.end);
        each.edit(scenario);
        scenario.ExpectLinesThenUndoAll(each.lines, before);
    }
}

TEST(EditorLines, WrappingLinesInsideLinesCanBeUndone)
{
    // Rewriting the outer line takes the inner one with it: the inner line is quoted or listed
    // with the outer, and undo brings both back as they were.
    const char16_t* const bodies[] = {
        u"<DIV>a<DIV>b</DIV></DIV>",
        u"<DIV>x<DIV>y</DIV>z</DIV><DIV>w</DIV>",
        u"<DIV><BLOCKQUOTE>q<DIV>inner</DIV></BLOCKQUOTE></DIV>",
    };
    struct Wrap {
        const char16_t* wrapper;
        const char16_t* inner;
    };
    for (const char16_t* body : bodies) {
        for (const Wrap wrap : {Wrap{u"<BLOCKQUOTE>", u""}, Wrap{u"<CODE>", u""}, Wrap{u"<UL>", u"<LI>"}}) {
            SCOPED_TRACE(EditorScenario::Utf8(body) + " " + EditorScenario::Utf8(wrap.wrapper));
            EditorScenario scenario;
            scenario.Load(body);
            const std::u16string before = scenario.Body();
            scenario.SelectAllText();
            scenario.Editor().CleanUpBlocks(wrap.wrapper, 1, wrap.inner, u"", u"");
            const std::u16string wrapped = scenario.Body();
            EXPECT_NE(wrapped, before);
            scenario.Editor().UndoAll();
            EXPECT_EQ(scenario.Body(), before) << scenario.Dump();
            while (scenario.Editor().CanRedo())
                scenario.Editor().Redo();
            EXPECT_EQ(scenario.Body(), wrapped) << scenario.Dump();
        }
    }
}

TEST(EditorLines, TextTypedAtTheDocumentsEndStaysInTheLastLine)
{
    struct Case {
        const char* name;
        std::function<void(EditorScenario&)> place;
        const char16_t* lines;
    };
    const std::vector<Case> cases = {
        {"Left then Right at the end",
         [](EditorScenario& s) {
             s.Select(7, 7);
             s.KeyDown(VkLeft);
             s.KeyDown(VkRight);
         },
         u"<DIV>abc</DIV><DIV>defX</DIV>"},
        {"Right at the end", [](EditorScenario& s) {
             s.Select(7, 7);
             s.KeyDown(VkRight);
         },
         u"<DIV>abc</DIV><DIV>defX</DIV>"},
        {"a caret by offset", [](EditorScenario& s) { s.Editor().SelectCharacterRange(7, 7, nullptr, false); },
         u"<DIV>abc</DIV><DIV>defX</DIV>"},
        {"the document's end",
         [](EditorScenario& s) { s.Editor().MoveRangeBy(HtmlEditor::kMoveToDocumentEnd, 0, nullptr); },
         u"<DIV>abc</DIV><DIV>defX</DIV>"},
        {"everything selected", [](EditorScenario& s) { s.SelectAllText(); }, u"<DIV>X</DIV>"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EditorScenario scenario;
        scenario.Load(u"<DIV>abc</DIV><DIV>def</DIV>");
        each.place(scenario);
        scenario.Type(u"X");
        EXPECT_EQ(scenario.Lines(), each.lines) << scenario.Dump();
    }
}

TEST(EditorLines, WhatIsPutAtTheDocumentsStartOrOverLinesLandsInALine)
{
    // A caret at offset 0 stands in the first line, not before it; markup put over a selection
    // across lines joins them first. No text or inline element is left at the body's level.
    const std::u16string body = u"<DIV>Hello</DIV><DIV><BLOCKQUOTE>World</BLOCKQUOTE></DIV>";
    const auto atStart = [](EditorScenario& s) { s.Editor().SelectCharacterRange(0, 0, nullptr, false); };
    const auto acrossLines = [](EditorScenario& s) { s.Editor().SelectCharacterRange(2, 8, nullptr, false); };
    // A deletion over the whole body can leave no line at all.
    const auto emptied = [](EditorScenario& s) {
        s.Document()->Body()->RemoveAllChildren();
        s.Editor().SelectCharacterRange(0, 0, nullptr, false);
    };
    // A caret inside Mark All's highlight of "ell": a mark never holds pasted lines, it gives
    // way to its content.
    const auto inHighlight = [](EditorScenario& s) {
        std::vector<htmledit::STR_WORD_ITEM> found;
        s.Editor().MarkAllOccurrences(u"ell", found, false, false, false, true);
        s.Editor().SelectCharacterRange(2, 2, nullptr, false);
    };
    STR_HTML_NODE link;
    link.href = u"http://n.example/";
    link.innerText = u"lnk";
    struct Case {
        const char* name;
        std::function<void(EditorScenario&)> place;
        std::function<void(HtmlEditor&)> put;
        const char16_t* lines;
        const char16_t* body = nullptr;   // another body than the common one
    };
    // A selection from the first of two empty lines into the second: it holds no character.
    const auto overEmptyLines = [](EditorScenario& s) {
        const auto lines = s.Document()->GetElementsByTagName(u"DIV").Items();
        const HtmlTextRangePtr range = HtmlTextRange::Create(s.Document());
        const HtmlTextRangePtr second = HtmlTextRange::Create(s.Document());
        range->MoveToElementText(lines[0]);
        second->MoveToElementText(lines[1]);
        range->SetEndPoint(u"EndToEnd", *second);
        s.Editor().View().Selection().SelectText(*range);
    };
    // From the first line's start into the B of the next.
    const auto fromFirstLineToB = [](EditorScenario& s) {
        const HtmlElementPtr first = s.Document()->GetElementsByTagName(u"DIV").Items()[0];
        const HtmlElementPtr bold = s.Document()->GetElementsByTagName(u"B").Items()[0];
        const HtmlTextRangePtr range = HtmlTextRange::Create(s.Document());
        range->Start().MoveToContent(first, true);
        range->End().MoveTo(bold->ChildNodes()[0], 1);
        s.Editor().View().Selection().SelectText(*range);
    };
    const auto overSecondLine = [](EditorScenario& s) {
        const HtmlElementPtr second = s.Document()->GetElementsByTagName(u"DIV").Items()[1];
        const HtmlTextRangePtr range = HtmlTextRange::Create(s.Document());
        range->Start().MoveAdjacentToElement(second, HtmlAdjacency::BeforeBegin);
        range->End().MoveAdjacentToElement(second, HtmlAdjacency::AfterEnd);
        s.Editor().View().Selection().SelectText(*range);
    };
    const std::vector<Case> cases = {
        {"PasteHtml at 0", atStart, [](HtmlEditor& e) { e.PasteHtml(u"<I>p</I>", 0, u"", false); },
         u"<DIV><I>p</I>Hello</DIV><DIV><BLOCKQUOTE>World</BLOCKQUOTE></DIV>"},
        {"PasteHtml as text at 0", atStart, [](HtmlEditor& e) { e.PasteHtml(u"<I>p</I>", 0, u"", true); },
         u"<DIV>&lt;I&gt;p&lt;/I&gt;Hello</DIV><DIV><BLOCKQUOTE>World</BLOCKQUOTE></DIV>"},
        {"ReplaceSelection at 0", atStart, [](HtmlEditor& e) { e.ReplaceSelection(u"rep", false, 6); },
         u"<DIV>repHello</DIV><DIV><BLOCKQUOTE>World</BLOCKQUOTE></DIV>"},
        {"ApplyLink at 0", atStart, [&link](HtmlEditor& e) { e.ApplyLink(link); },
         u"<DIV><A href=\"http://n.example/\">http://n.example/</A>Hello</DIV>"
         u"<DIV><BLOCKQUOTE>World</BLOCKQUOTE></DIV>"},
        {"InsertHorizontalLine at 0", atStart, [](HtmlEditor& e) { e.InsertHorizontalLine(u"", false); },
         u"<DIV><HR>Hello</DIV><DIV><BLOCKQUOTE>World</BLOCKQUOTE></DIV>"},
        {"the caret of a document never clicked", [](EditorScenario&) {},
         [](HtmlEditor& e) { e.ReplaceSelection(u"rep", false, 6); },
         u"<DIV>repHello</DIV><DIV><BLOCKQUOTE>World</BLOCKQUOTE></DIV>"},
        {"InsertHtmlAtSelection across lines", acrossLines, [](HtmlEditor& e) { e.InsertHtmlAtSelection(u"<I>p</I>"); },
         u"<DIV>He<I>p</I>rld</DIV>"},
        {"typing into a body whose every line was deleted", emptied, [](HtmlEditor& e) { e.View().KeyPress(u'Z'); },
         u"<DIV>Z</DIV>"},
        {"PasteHtml of a line inside a SPAN into a highlight", inHighlight,
         [](HtmlEditor& e) { e.PasteHtml(u"<SPAN>s<DIV>d</DIV></SPAN>", 0, u"", false); },
         u"<DIV>H<SPAN class=highlight>e</SPAN><SPAN>s</SPAN><DIV><SPAN>d</SPAN></DIV><SPAN class=highlight>ll</SPAN>o</DIV>"
         u"<DIV><BLOCKQUOTE>World</BLOCKQUOTE></DIV>"},
        {"InsertHtmlAtSelection of a line inside an A into a highlight", inHighlight,
         [](HtmlEditor& e) { e.InsertHtmlAtSelection(u"<A href=\"http://p.example/\">a<DIV>d</DIV></A>"); },
         u"<DIV>He<A href=\"http://p.example/\">a</A><DIV><A href=\"http://p.example/\">d</A></DIV>llo</DIV>"
         u"<DIV><BLOCKQUOTE>World</BLOCKQUOTE></DIV>"},
        {"InsertHtmlAtSelection over empty lines", overEmptyLines,
         [](HtmlEditor& e) { e.InsertHtmlAtSelection(u"<A href=\"http://p.example/\">link</A>"); },
         u"<DIV><A href=\"http://p.example/\">link</A></DIV><DIV></DIV><DIV>World</DIV>",
         u"<DIV></DIV><DIV></DIV><DIV>World</DIV>"},
        {"ReplaceSelection at 0 after an empty FONT at the body's level", atStart,
         [](HtmlEditor& e) { e.ReplaceSelection(u"rep", false, 6); },
         u"<FONT style=\"font-size:12pt;\"></FONT><DIV><BLOCKQUOTE>rep</BLOCKQUOTE></DIV>",
         u"<FONT style=\"font-size:12pt;\"></FONT><DIV><BLOCKQUOTE></BLOCKQUOTE></DIV>"},
        {"PasteHtml at 0 after an empty B at the body's level", atStart,
         [](HtmlEditor& e) { e.PasteHtml(u"<I>p</I>", 0, u"", false); },
         u"<B></B><DIV><I>p</I></DIV><DIV></DIV>", u"<B></B><DIV></DIV><DIV></DIV>"},
        // A line of a rule shows no line break before the next line's text.
        {"InsertHtmlAtSelection from a rule's line into the next", fromFirstLineToB,
         [](HtmlEditor& e) { e.InsertHtmlAtSelection(u"<I>p</I>"); }, u"<DIV><I>p</I><B>bc</B></DIV>",
         u"<DIV><HR></DIV><DIV><BLOCKQUOTE>xy <B>abc</B></BLOCKQUOTE></DIV>"},
        {"InsertHtmlAtSelection from an empty line into the next", fromFirstLineToB,
         [](HtmlEditor& e) { e.InsertHtmlAtSelection(u"<UL><LI>l1</LI></UL>"); },
         u"<DIV><UL><LI>l1</LI></UL><B>bc</B></DIV>", u"<DIV></DIV><DIV><B>abc</B></DIV>"},
        {"a line break at the body's start, no text", [](EditorScenario&) {},
         [](HtmlEditor& e) {
             const HtmlTextRangePtr range = HtmlTextRange::Create(e.GetHtmlDocument());
             range->Collapse(true);
             e.InsertLineBreak(0, *range);
         },
         u"<DIV><BR><OL><LI><B></B></LI></OL></DIV>", u"<DIV><OL><LI><B></B></LI></OL></DIV>"},
        // Undo and redo of Enter leave the new empty line selected from the body's level.
        {"SetFontSize over an empty line selected from the body's level", overSecondLine,
         [](HtmlEditor& e) { e.SetFontSize(2); },
         u"<DIV>a</DIV><DIV><FONT style=\"font-size:9pt;\">\u200E</FONT></DIV><DIV>b</DIV>",
         u"<DIV>a</DIV><DIV></DIV><DIV>b</DIV>"},
        // The break goes after the last character, as at a caret at the end, not between the lines.
        {"a line break over an empty last line selected from the body's level", overSecondLine,
         [](HtmlEditor& e) { e.InsertLineBreak(0, *e.View().Selection().CreateRange()); },
         u"<DIV>a<BR></DIV><DIV></DIV>", u"<DIV>a</DIV><DIV></DIV>"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EditorScenario scenario;
        scenario.Load(each.body != nullptr ? each.body : body);
        const std::u16string before = scenario.Body();
        each.place(scenario);
        each.put(scenario.Editor());
        scenario.ExpectLinesThenUndoAll(each.lines, before);
    }
}

TEST(EditorLines, ListItemsAndRemovedLinesLeaveWhatTheParserKeeps)
{
    // A list item in a table cell stays in the cell (after a cell it would move out of the
    // table on the next parse); removing the only line leaves it empty, so typing lands in it.
    struct Case {
        const char* name;
        std::u16string body;
        long caret;
        std::function<void(HtmlEditor&)> change;
        std::u16string lines;
    };
    std::vector<Case> cases = {
        {"a list item in a table cell", u"<DIV><TABLE><TBODY><TR><TD>Z</TD></TR></TBODY></TABLE></DIV>", 1,
         [](HtmlEditor& e) { e.InsertListItem(u"item"); },
         u"<DIV><TABLE><TBODY><TR><TD>Z<LI>item</LI></TD></TR></TBODY></TABLE></DIV>"},
        {"a list item in a line inside an item", u"<DIV><UL><LI>a<DIV><FONT color=red>bc</FONT></DIV></LI></UL></DIV>", 3,
         [](HtmlEditor& e) { e.InsertListItem(u"item"); },
         u"<DIV><UL><LI>a<DIV><FONT color=red>bc</FONT><UL><LI>item</LI></UL></DIV></LI></UL></DIV>"},
        {"a list item after an item", u"<DIV><UL><LI>a</LI><LI>c</LI></UL></DIV>", 1,
         [](HtmlEditor& e) { e.InsertListItem(u"b"); }, u"<DIV><UL><LI>a</LI><LI>b</LI><LI>c</LI></UL></DIV>"},
        {"the only line removed", u"<DIV>only <B>line</B></DIV>", 2, [](HtmlEditor& e) { e.RemoveDivAt(0); },
         u"<DIV>&nbsp;</DIV>"},
        {"the last of two lines removed", u"<DIV>one</DIV><DIV>two</DIV>", 5, [](HtmlEditor& e) { e.RemoveDivAt(1); },
         u"<DIV>one</DIV>"},
        {"deleting at a caret in the only line, empty but for the lines inside it",
         u"<DIV><UL><UL><DIV><B></B></DIV><DIV>&nbsp;</DIV></UL></UL></DIV>", -1,
         [](HtmlEditor& e) {
             const HtmlElementPtr list = e.GetHtmlDocument()->GetElementsByTagName(u"UL").Items()[0];
             const HtmlTextRangePtr caret = HtmlTextRange::Create(e.GetHtmlDocument());
             caret->Start().MoveToContent(list, true);
             caret->Collapse(true);
             e.View().Selection().SelectText(*caret);
             e.DeleteSelection();
         },
         u"<DIV>&nbsp;</DIV>"},
    };
    // Content put beside a table's rows goes into the nearest cell (or after the table), so a
    // rewrite of the line through its markup keeps the text's order; a table whose cells a
    // deletion took goes with them.
    const std::u16string table =
        u"<DIV><BLOCKQUOTE>head <TABLE><TBODY><TR><TD>cell</TD></TR></TBODY></TABLE>tail</BLOCKQUOTE></DIV><DIV>end</DIV>";
    const auto at = [](HtmlEditor& e, const char16_t* tag, HtmlAdjacency where) {
        auto place = HtmlMarkupPointer::Create();
        const HtmlTextRangePtr caret = HtmlTextRange::Create(e.GetHtmlDocument());
        ASSERT_TRUE(place->MoveAdjacentToElement(e.GetHtmlDocument()->GetElementsByTagName(tag).Items()[0], where) &&
                    caret->MoveToPointers(*place, *place));
        e.View().Selection().SelectText(*caret);
    };
    const auto unquoteHead = [](HtmlEditor& e) {
        e.SelectCharacterRange(2, 2, nullptr, false);
        e.CleanUpBlocks(u"<BLOCKQUOTE>", 2, u"", u"", u"");
    };
    const std::u16string unquoted = u"<DIV>head <TABLE><TBODY><TR><TD>cell</TD></TR></TBODY></TABLE>";
    cases.push_back({"a paste at a row group's end, then the line unquoted", table, -1,
                     [&](HtmlEditor& e) {
                         at(e, u"TBODY", HtmlAdjacency::BeforeEnd);
                         e.PasteHtml(u"<B>BB</B>", 0, u"", false);
                         unquoteHead(e);
                     },
                     unquoted + u"<B>BB</B>tail</DIV><DIV>end</DIV>"});
    cases.push_back({"a list pasted after a row group, then the line unquoted", table, -1,
                     [&](HtmlEditor& e) {
                         at(e, u"TBODY", HtmlAdjacency::AfterEnd);
                         e.PasteHtml(u"<UL><LI>LI</LI></UL>", 0, u"", false);
                         unquoteHead(e);
                     },
                     unquoted + u"<UL><LI>LI</LI></UL>tail</DIV><DIV>end</DIV>"});
    cases.push_back({"a link after a row, then the line unquoted", table, -1,
                     [&](HtmlEditor& e) {
                         at(e, u"TR", HtmlAdjacency::AfterEnd);
                         STR_HTML_NODE link;
                         link.href = u"http://l.example/";
                         link.outerText = u"LK";
                         e.ApplyLink(link);
                         unquoteHead(e);
                     },
                     unquoted + u"<A href=\"http://l.example/\">LK</A>tail</DIV><DIV>end</DIV>"});
    cases.push_back({"markup put at a row's end, then the line unquoted", table, -1,
                     [&](HtmlEditor& e) {
                         at(e, u"TR", HtmlAdjacency::BeforeEnd);
                         e.InsertHtmlAtSelection(u"<I>II</I>");
                         unquoteHead(e);
                     },
                     unquoted + u"<I>II</I>tail</DIV><DIV>end</DIV>"});
    cases.push_back({"typing after a cell", table, -1,
                     [&](HtmlEditor& e) {
                         at(e, u"TD", HtmlAdjacency::AfterEnd);
                         e.View().KeyPress(u'x');
                     },
                     u"<DIV><BLOCKQUOTE>head <TABLE><TBODY><TR><TD>cellx</TD></TR></TBODY></TABLE>tail</BLOCKQUOTE></DIV>"
                     u"<DIV>end</DIV>"});
    cases.push_back({"a paste over lines and a whole table", u"<DIV>one two</DIV>" + table, -1,
                     [&](HtmlEditor& e) {
                         const HtmlDocumentPtr document = e.GetHtmlDocument();
                         auto from = HtmlMarkupPointer::Create();
                         auto to = HtmlMarkupPointer::Create();
                         const HtmlTextRangePtr range = HtmlTextRange::Create(document);
                         ASSERT_TRUE(from->MoveTo(document->GetElementsByTagName(u"DIV").Items()[0]->ChildNodes()[0], 4) &&
                                     to->MoveAdjacentToElement(document->GetElementsByTagName(u"TBODY").Items()[0],
                                                               HtmlAdjacency::BeforeEnd) &&
                                     range->MoveToPointers(*from, *to));
                         e.View().Selection().SelectText(*range);
                         e.PasteHtml(u"<B>P</B>", 0, u"", false);
                     },
                     u"<DIV>one <B>P</B></DIV><DIV><BLOCKQUOTE>tail</BLOCKQUOTE></DIV><DIV>end</DIV>"});
    // A selection of tags alone (its ends at element edges with no character between) holds
    // nothing to replace: the markup goes where the selection shows its caret, the lines and
    // quotes it crosses stay.
    const auto tags = [](HtmlEditor& e, const char16_t* fromTag, HtmlAdjacency from, const char16_t* toTag,
                         HtmlAdjacency to) {
        auto p = HtmlMarkupPointer::Create();
        auto q = HtmlMarkupPointer::Create();
        const HtmlTextRangePtr range = HtmlTextRange::Create(e.GetHtmlDocument());
        ASSERT_TRUE(p->MoveAdjacentToElement(e.GetHtmlDocument()->GetElementsByTagName(fromTag).Items()[0], from) &&
                    q->MoveAdjacentToElement(e.GetHtmlDocument()->GetElementsByTagName(toTag).Items()[0], to) &&
                    range->MoveToPointers(*p, *q));
        e.View().Selection().SelectText(*range);
    };
    // Markup holding a line and a link, put inside a link: the format keeps inside the line and
    // the link goes beside the other, so unquoting the line keeps the text's order.
    for (const bool paste : {false, true}) {
        cases.push_back({paste ? "a paste of a line inside a format into a link, then the line unquoted"
                               : "a replacement by a line inside a format in a link, then the line unquoted",
                         u"<DIV><BLOCKQUOTE>one <A href=\"http://x.example/\"><FONT color=red>link ab</FONT></A> end</BLOCKQUOTE></DIV>",
                         6,
                         [paste, &unquoteHead](HtmlEditor& e) {
                             const std::u16string markup = u"<B>bb<DIV>dd <A href=\"http://y.example/\">yy</A></DIV></B>";
                             if (paste)
                                 e.PasteHtml(markup, 0, u"", false);
                             else
                                 e.ReplaceSelection(markup, true, 5);
                             unquoteHead(e);
                         },
                         u"<DIV>one <A href=\"http://x.example/\"><FONT color=red>li</FONT></A><B>bb</B>"
                         u"<DIV><B>dd <A href=\"http://y.example/\">yy</A></B></DIV>"
                         u"<A href=\"http://x.example/\"><FONT color=red>nk ab</FONT></A> end</DIV>"});
    }
    // A row whose cells the deletion took goes with them, as a table does.
    cases.push_back({"typing over a selection from before a table into its second row",
                     u"<DIV>ab<TABLE><TBODY><TR><TD>cd</TD></TR><TR><TD>ef</TD></TR></TBODY></TABLE>xy</DIV><DIV>gh</DIV>", -1,
                     [&](HtmlEditor& e) {
                         const HtmlDocumentPtr document = e.GetHtmlDocument();
                         auto from = HtmlMarkupPointer::Create();
                         auto to = HtmlMarkupPointer::Create();
                         const HtmlTextRangePtr range = HtmlTextRange::Create(document);
                         ASSERT_TRUE(from->MoveTo(document->GetElementsByTagName(u"DIV").Items()[0]->ChildNodes()[0], 1) &&
                                     to->MoveAdjacentToElement(document->GetElementsByTagName(u"TD").Items()[0],
                                                               HtmlAdjacency::AfterEnd) &&
                                     range->MoveToPointers(*from, *to));
                         e.View().Selection().SelectText(*range);
                         e.View().KeyPress(u'X');
                     },
                     u"<DIV>aX<TABLE><TBODY><TR><TD>ef</TD></TR></TBODY></TABLE>xy</DIV><DIV>gh</DIV>"});
    // A link put inside a link goes beside it (a reparse would end the outer link there).
    for (const long caret : {6L, 4L}) {
        cases.push_back({caret == 6 ? "markup holding a link put inside a link" : "markup holding a link put at a link's start",
                         u"<DIV>one <A href=\"http://x.example/\">link ab</A> end</DIV>", caret,
                         [](HtmlEditor& e) { e.InsertHtmlAtSelection(u"<A href=\"http://y.example/\">yy</A>"); },
                         caret == 6 ? u"<DIV>one <A href=\"http://x.example/\">li</A><A href=\"http://y.example/\">yy</A>"
                                      u"<A href=\"http://x.example/\">nk ab</A> end</DIV>"
                                    : u"<DIV>one <A href=\"http://y.example/\">yy</A><A href=\"http://x.example/\">link ab</A> end</DIV>"});
    }
    // Joined lines: the rest of the last line reads after the rest of the first, which here is
    // text after a quote, not the quote's end.
    cases.push_back({"a deletion from after a quote's line into a cell of a later line",
                     u"<DIV><BLOCKQUOTE>x wo</BLOCKQUOTE>rd tail</DIV><DIV><TABLE><TBODY><TR><TD>abcd ef</TD></TR></TBODY></TABLE></DIV>",
                     -1,
                     [&](HtmlEditor& e) {
                         const HtmlDocumentPtr document = e.GetHtmlDocument();
                         auto from = HtmlMarkupPointer::Create();
                         auto to = HtmlMarkupPointer::Create();
                         const HtmlTextRangePtr range = HtmlTextRange::Create(document);
                         ASSERT_TRUE(from->MoveTo(document->GetElementsByTagName(u"DIV").Items()[0]->ChildNodes()[1], 2) &&
                                     to->MoveTo(document->GetElementsByTagName(u"TD").Items()[0]->ChildNodes()[0], 4) &&
                                     range->MoveToPointers(*from, *to));
                         e.View().Selection().SelectText(*range);
                         e.DeleteSelection();
                     },
                     u"<DIV><BLOCKQUOTE>x wo</BLOCKQUOTE>rd<TABLE><TBODY><TR><TD> ef</TD></TR></TBODY></TABLE></DIV>"});
    const std::u16string quoted = u"<DIV><BLOCKQUOTE>mark</BLOCKQUOTE></DIV><DIV>end</DIV>";
    cases.push_back({"markup replacing the end tag of a quoted line", quoted, -1,
                     [&](HtmlEditor& e) {
                         tags(e, u"DIV", HtmlAdjacency::BeforeEnd, u"DIV", HtmlAdjacency::AfterEnd);
                         e.ReplaceSelection(u"<B>BB</B>", true, 5);
                     },
                     u"<DIV><BLOCKQUOTE>mark</BLOCKQUOTE><B>BB</B></DIV><DIV>end</DIV>"});
    cases.push_back({"markup replacing the start tags of a quoted line", quoted, -1,
                     [&](HtmlEditor& e) {
                         tags(e, u"DIV", HtmlAdjacency::BeforeBegin, u"BLOCKQUOTE", HtmlAdjacency::AfterBegin);
                         e.ReplaceSelection(u"<B>BB</B>", true, 5);
                     },
                     u"<DIV><BLOCKQUOTE><B>BB</B>mark</BLOCKQUOTE></DIV><DIV>end</DIV>"});
    // Typing over the end tags of a line inside a line and of the outer line: the ends meet no
    // character on their way into the lines, and the typed text follows the inner line.
    cases.push_back({"typing over the end tags of a line inside a line", u"<DIV><DIV><I>pd</I></DIV></DIV>", -1,
                     [](HtmlEditor& e) {
                         const std::vector<HtmlElementPtr> lines =
                             e.GetHtmlDocument()->GetElementsByTagName(u"DIV").Items();
                         auto p = HtmlMarkupPointer::Create();
                         auto q = HtmlMarkupPointer::Create();
                         const HtmlTextRangePtr range = HtmlTextRange::Create(e.GetHtmlDocument());
                         ASSERT_TRUE(p->MoveAdjacentToElement(lines[1], HtmlAdjacency::AfterEnd) &&
                                     q->MoveAdjacentToElement(lines[0], HtmlAdjacency::AfterEnd) &&
                                     range->MoveToPointers(*p, *q));
                         e.View().Selection().SelectText(*range);
                         e.View().KeyPress(u'e');
                     },
                     u"<DIV><DIV><I>pd</I></DIV>e</DIV>"});
    // Text a change left directly in a row group (where a parser keeps none) stays when the
    // table goes with the cells a typed character replaced: before the table, where a parser puts it.
    cases.push_back({"typing over the only cell of a table with text in its row group",
                     u"<DIV>a<TABLE><TBODY><TR><TD>c</TD></TR></TBODY></TABLE></DIV><DIV>x</DIV>", -1,
                     [](HtmlEditor& e) {
                         const HtmlElementPtr font = HtmlElement::Create(u"FONT");
                         ASSERT_TRUE(HtmlMutation::Insert(font, 0, HtmlNode::CreateText(u"ab ")) &&
                                     HtmlMutation::Insert(e.GetHtmlDocument()->GetElementsByTagName(u"TBODY").Items()[0],
                                                          0, font));
                         e.SelectCharacterRange(4, 7, nullptr, false);
                         e.View().KeyPress(u'q');
                     },
                     u"<DIV>a<FONT>ab </FONT>q</DIV><DIV>x</DIV>"});
    cases.push_back({"a paste over the end tag of a quoted line", quoted, -1,
                     [&](HtmlEditor& e) {
                         tags(e, u"DIV", HtmlAdjacency::BeforeEnd, u"DIV", HtmlAdjacency::AfterEnd);
                         e.PasteHtml(u"<B>BB</B>", 0, u"", false);
                     },
                     u"<DIV><BLOCKQUOTE>mark</BLOCKQUOTE><B>BB</B></DIV><DIV>end</DIV>"});
    // Delete at a caret in a line that shows nothing before a format holding a line: the flag
    // after the caret goes whole, and the text after the format stays on a line of its own
    // rather than joining the flag's line.
    cases.push_back({"deleting before a format that holds a line",
                     u"<DIV><B></B><B><DIV>\U0001F1EF\U0001F1F5\U0001F1FA\U0001F1F8</DIV></B>rd</DIV>", -1,
                     [&](HtmlEditor& e) {
                         at(e, u"B", HtmlAdjacency::BeforeBegin);
                         e.DeleteSelection();
                     },
                     u"<DIV><B></B>\U0001F1FA\U0001F1F8<B><BR></B>rd</DIV>"});
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EditorScenario scenario;
        scenario.Load(each.body);
        const std::u16string before = scenario.Body();
        if (each.caret >= 0)
            scenario.Select(each.caret, each.caret);
        each.change(scenario.Editor());
        // Read again, the markup keeps its order.
        EditorScenario reread;
        reread.Load(scenario.Body());
        EXPECT_EQ(reread.Lines(), each.lines);
        scenario.ExpectLinesThenUndoAll(each.lines, before);
    }
    EditorScenario scenario;
    scenario.Load(u"<DIV>only</DIV>");
    scenario.Editor().RemoveDivAt(0);
    scenario.Editor().SelectCharacterRange(0, 0, nullptr, false);
    scenario.Type(u"X");
    EXPECT_EQ(scenario.Lines().substr(0, 6), u"<DIV>X") << scenario.Dump();
}

TEST(EditorLines, EnterInALinkInAQuotedLineKeepsTheLinkWhole)
{
    const std::u16string link = u"<A href=\"http://example.org/\">the link</A>";
    for (const long caret : {6L, 4L}) {
        SCOPED_TRACE(caret);
        EditorScenario scenario;
        scenario.Load(u"<DIV><BLOCKQUOTE>see " + link + u" rest</BLOCKQUOTE></DIV>");
        const std::u16string before = scenario.Body();
        scenario.Select(caret, caret);
        scenario.KeyDown(kEnter);
        EXPECT_EQ(scenario.Document()->GetElementsByTagName(u"A").Length(), 1u) << scenario.Dump();
        EXPECT_NE(scenario.Lines().find(link), std::u16string::npos) << scenario.Dump();
        EXPECT_EQ(scenario.Document()->GetElementsByTagName(u"DIV").Length(), 3u) << scenario.Dump();
        scenario.Editor().UndoAll();
        EXPECT_EQ(scenario.Body(), before);
    }
}

TEST(EditorLines, EnterInLinesInsideLinesAndBesideQuotesKeepsEveryCharacterOnce)
{
    // Lines that hold a line break, another line, or a quote beside other content: the split
    // moves the rest of the line exactly once, and the lines after it stay as they were.
    const std::u16string link = u"<A href=\"http://n.example/\">";
    struct Case {
        const char* name;
        std::u16string body;
        long start, end;
        bool shift;
        std::u16string lines;
        bool alt = false;
    };
    const std::vector<Case> cases = {
        {"Shift+Enter before a BR", u"<DIV>ab<BR>cd</DIV><DIV>next</DIV>", 1, 1, true,
         u"<DIV>a</DIV><DIV>b<BR>cd</DIV><DIV>next</DIV>"},
        {"Shift+Enter before a character beyond the BMP", u"<DIV>ab</DIV><DIV>c\U0001F600d</DIV><DIV>ef</DIV>", 1, 4,
         true, u"<DIV>a</DIV><DIV>\U0001F600d</DIV><DIV>ef</DIV>"},
        {"Shift+Enter at a BR", u"<DIV>outer<BR>tail</DIV><DIV>x</DIV>", 5, 5, true,
         u"<DIV>outer</DIV><DIV><BR>tail</DIV><DIV>x</DIV>"},
        // The line the rest leaves empty keeps a filler, after the formats it held: it shows.
        {"Shift+Enter at the start of a line", u"<DIV>alpha beta</DIV><DIV>x</DIV>", 0, 0, true,
         u"<DIV>&nbsp;</DIV><DIV>alpha beta</DIV><DIV>x</DIV>"},
        {"Shift+Enter at the start of a line in formats", u"<DIV><B><I>bold</I> b</B> c</DIV><DIV>x</DIV>", 0, 0,
         true, u"<DIV><B><I></I></B>&nbsp;</DIV><DIV><B><I>bold</I> b</B> c</DIV><DIV>x</DIV>"},
        {"Shift+Enter in a line holding a line", u"<DIV>outer <B>b</B><DIV>inner one</DIV>tail</DIV><DIV>after</DIV>",
         1, 2, true, u"<DIV>o</DIV><DIV>ter <B>b</B><DIV>inner one</DIV>tail</DIV><DIV>after</DIV>"},
        {"Shift+Enter just before a line inside the line",
         u"<DIV>q<I>i</I><DIV>" + link + u"qh</A>q</DIV></DIV><DIV>x</DIV>", 1, 2, true,
         u"<DIV>q<I></I></DIV><DIV><I></I><DIV>" + link + u"qh</A>q</DIV></DIV><DIV>x</DIV>"},
        {"Enter in a quote with text after it in the line", u"<DIV><BLOCKQUOTE>ab</BLOCKQUOTE>tail</DIV>", 1, 1,
         false, u"<DIV><BLOCKQUOTE>a</BLOCKQUOTE><BLOCKQUOTE>b</BLOCKQUOTE>tail</DIV>"},
        {"Enter in a quote inside a quote with text",
         u"<DIV><BLOCKQUOTE>a<BLOCKQUOTE>bq</BLOCKQUOTE>r</BLOCKQUOTE></DIV>", 3, 3, false,
         u"<DIV><BLOCKQUOTE>a<BLOCKQUOTE>b</BLOCKQUOTE><BLOCKQUOTE>q</BLOCKQUOTE>r</BLOCKQUOTE></DIV>"},
        {"Enter over a link in a quoted line inside a line",
         u"<DIV>x<DIV><BLOCKQUOTE>qu" + link + u"link</A>ed</BLOCKQUOTE></DIV></DIV>", 4, 6, false,
         u"<DIV>x<DIV><BLOCKQUOTE>qu</BLOCKQUOTE></DIV><DIV>&nbsp;</DIV><DIV><BLOCKQUOTE>" + link +
             u"nk</A>ed</BLOCKQUOTE></DIV></DIV>"},
        {"Enter over a link in a definition term", u"<DIV><DL><DT>ab" + link + u"link</A></DT></DL></DIV>", 1, 4,
         false, u"<DIV><DL><DT>a" + link + u"nk</A></DT><DD>&nbsp;</DD></DL></DIV>"},
        {"Shift+Enter from an inner line into the outer line's rest",
         u"<DIV>one<DIV>two three</DIV>four five</DIV><DIV>six</DIV>", 8, 18, true,
         u"<DIV>one<DIV>two </DIV><DIV>&nbsp;five</DIV></DIV><DIV>six</DIV>"},
        // The lines between go; the emptied line inside the outer one keeps a filler, so it shows.
        // The joined line the selection emptied keeps a filler, and so does the line the break
        // leaves empty before it: both show.
        {"Enter over a selection from a line into the end of a line two quotes deep",
         u"<DIV><BLOCKQUOTE>ab</BLOCKQUOTE></DIV><DIV>cd</DIV><DIV><BLOCKQUOTE><BLOCKQUOTE>ef</BLOCKQUOTE></BLOCKQUOTE></DIV>",
         3, 8, false, u"<DIV><BLOCKQUOTE>ab</BLOCKQUOTE></DIV><DIV>&nbsp;</DIV><DIV>&nbsp;</DIV>"},
        {"Enter over a selection from a line to one two levels deeper",
         u"<DIV>a<DIV>b<DIV>c<DIV>dd ee</DIV>ff</DIV>gg</DIV>hh</DIV><DIV>z</DIV>", 2, 7, false,
         u"<DIV>a<DIV>&nbsp;</DIV><DIV>d ee<DIV>ff</DIV>gg</DIV>hh</DIV><DIV>z</DIV>"},
        // Alt+Enter in a list item is Enter: the selection goes (here into a definition list after
        // the list), and the new item takes what follows the caret, nothing the selection crossed.
        {"Alt+Enter over a selection from a list item into a definition list after it",
         u"<DIV><UL><LI>one</LI></UL></DIV><DIV><DL><DD>d</DD><DD>rest</DD></DL></DIV>", 3, 6, false,
         u"<DIV><UL><LI>one</LI><LI>rest</LI></UL></DIV>", true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EditorScenario scenario;
        scenario.Load(each.body);
        const std::u16string before = scenario.Body();
        scenario.Select(each.start, each.end);
        if (each.alt)
            scenario.Host().keysDown[kAlt] = true;
        scenario.KeyDown(kEnter, each.shift);
        scenario.ExpectLinesThenUndoAll(each.lines, before);
    }
}

TEST(EditorLines, DeletingInLinesInsideLinesTakesWhatIsSelectedAndUndoes)
{
    struct Case {
        const char* name;
        std::u16string body;
        long start, end;   // -1: from the first line's start to after its end
        const char16_t* lines;
    };
    const std::vector<Case> cases = {
        {"a caret in an empty line inside a line", u"<DIV>b<DIV>d1</DIV><DIV>&nbsp;</DIV><DIV>d2</DIV>e</DIV>", 5, 5,
         u"<DIV>b<DIV>d1</DIV><DIV>d2</DIV>e</DIV>"},
        {"from an inner line into the outer's rest", u"<DIV>aa<DIV>bc</DIV>de</DIV>", 4, 6,
         u"<DIV>aa<DIV>bde</DIV></DIV>"},
        {"a whole line whose quote holds a line", u"<DIV><BLOCKQUOTE>a<DIV>i</DIV></BLOCKQUOTE></DIV><DIV>b</DIV>", -1,
         -1, u"<DIV>b</DIV>"},
        // A line of a filler and an image is no empty line: only the image after the caret goes.
        {"a caret before an image in a line of no text", u"<DIV>a</DIV><DIV>&nbsp;<IMG src=\"a.png\"></DIV>", 3, 3,
         u"<DIV>a</DIV><DIV>&nbsp;</DIV>"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EditorScenario scenario;
        scenario.Load(each.body);
        const std::u16string before = scenario.Body();
        if (each.start >= 0) {
            scenario.Select(each.start, each.end);
        } else {
            const HtmlElementPtr line = scenario.Document()->GetElementsByTagName(u"DIV").Item(0);
            auto start = HtmlMarkupPointer::Create();
            auto end = HtmlMarkupPointer::Create();
            ASSERT_TRUE(start->MoveAdjacentToElement(line, HtmlAdjacency::AfterBegin));
            ASSERT_TRUE(end->MoveAdjacentToElement(line, HtmlAdjacency::AfterEnd));
            const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
            ASSERT_TRUE(range->MoveToPointers(*start, *end));
            scenario.Editor().View().Selection().SelectText(*range);
        }
        scenario.Editor().DeleteSelection();
        scenario.ExpectLinesThenUndoAll(each.lines, before);
    }
}

TEST(EditorLines, ListingALineThatHoldsAQuotedLineKeepsItsMarkupWhole)
{
    // The quote of the inner line is none of the outer line's: the list goes around all of the
    // outer line's content, not into the highlight's start tag.
    EditorScenario scenario;
    scenario.Load(u"<DIV>r <SPAN class=highlight>one</SPAN><DIV><BLOCKQUOTE>inner</BLOCKQUOTE></DIV>tail</DIV>");
    const std::u16string before = scenario.Body();
    scenario.Select(3, 3);
    scenario.Editor().CleanUpBlocks(u"<UL>", 1, u"<LI>", u"", u"");
    scenario.ExpectLinesThenUndoAll(
        u"<DIV><UL><LI>r <SPAN class=highlight>one</SPAN><DIV><BLOCKQUOTE>inner</BLOCKQUOTE></DIV>tail</LI></UL></DIV>",
        before);
}

TEST(EditorLines, ShiftEnterMovingTheRestsNodesGivesWhatMovingItsMarkupGives)
{
    // Shift+Enter moves the rest of a plain line as its nodes where that is safe, and as markup
    // read and parsed back elsewhere: both give the same lines, caret, typing after it, undo and
    // redo. `moves` tells the rows where the nodes move. Enter and Shift+Enter in a quoted line
    // read both sides of the caret as markup and rebuild the line, the rest in a quoted line of
    // its own and an empty line between (quoted too with Shift), or move the nodes after the caret.
    enum class Key {
        ShiftEnter,
        CtrlEnter,   // the new line takes the line's format
        QuotedEnter,
        QuotedShiftEnter,
    };
    struct Case {
        const char* name;
        std::u16string body;
        long caret;
        bool moves;
        Key key = Key::ShiftEnter;
        int documentMode = 0;   // 0: the browser's
    };
    const std::u16string next = u"<DIV>next</DIV>";
    // Long rests, read in blocks: a character of each kind deep inside.
    std::u16string words;
    for (int i = 0; i < 40; ++i)
        words += u"word ";
    const auto longLine = [&words](const std::u16string& inside) {
        return u"<DIV>ab" + words + inside + words + u"cd</DIV>";
    };
    std::vector<Case> cases = {
        {"plain text", u"<DIV>alpha beta gamma</DIV>" + next, 8, true},
        {"plain text, one letter each side", u"<DIV>ab</DIV>" + next, 1, true},
        {"text then formats", u"<DIV>alpha beta<B>bold</B><I>it<U>under</U></I>end</DIV>" + next, 3, true},
        {"formats at the line's end", u"<DIV>alpha beta<B>bold</B><I>it<U>under</U></I></DIV>" + next, 3, true},
        {"text then a link", u"<DIV>see here<A href=\"http://a.example/x?y=1&amp;z=2\">link</A>.</DIV>" + next, 5,
         true},
        {"text then a font and a span",
         u"<DIV>one<FONT color=#ff0000 face=Arial>red</FONT><SPAN style=\"COLOR: blue\">blue</SPAN>x</DIV>" + next, 2,
         true},
        {"signs and escapes", u"<DIV>a&lt;b&gt;c&amp;d\"e'f</DIV>" + next, 3, true},
        {"letters beyond Latin in the rest", u"<DIV>ab\u0430\u0431\u0432\u0433 \u4E2D\u6587</DIV>" + next, 1, true},
        {"letters beyond Latin at the cut", u"<DIV>\u0430\u0431\u0432\u0433 \u4E2D\u6587</DIV>" + next, 2, false},
        {"in the middle of the only line", u"<DIV>alpha beta</DIV>", 4, true},
        {"inside a line that is not the last", u"<DIV>first</DIV><DIV>alpha beta</DIV>" + next, 9, true},
        // Shapes that take the markup's way; both must still agree.
        {"blank before the cut", u"<DIV>alpha beta</DIV>" + next, 6, true},
        {"blank after the cut", u"<DIV>alpha beta</DIV>" + next, 5, true},
        {"blank after the cut before a format", u"<DIV>alpha b<B>bold</B>x</DIV>" + next, 5, true},
        {"blank after the cut, then the text's end", u"<DIV>alpha <B>bold</B>x</DIV>" + next, 5, false},
        {"two blanks after the cut", u"<DIV>alpha  beta</DIV>" + next, 5, false},
        {"two blanks in the rest", u"<DIV>alpha beta  gamma</DIV>" + next, 2, true},
        {"blank at the rest's end", u"<DIV>alpha beta </DIV>" + next, 2, false},
        {"blank before a format", u"<DIV>alpha <B>bold</B></DIV>" + next, 2, true},
        {"no-break space after the cut", u"<DIV>alpha&nbsp;beta</DIV>" + next, 5, true},
        {"no-break space in the rest", u"<DIV>alpha&nbsp;beta</DIV>" + next, 3, true},
        {"mark after the cut", u"<DIV>cafe\u0301 noir</DIV>" + next, 4, false},
        {"mark in the rest", u"<DIV>cafe\u0301 noir</DIV>" + next, 2, true},
        {"emoji in the rest", u"<DIV>ab\U0001F600cd</DIV>" + next, 1, false},
        {"a long rest", longLine(u"x") + next, 1, true},
        {"a long rest with letters beyond Latin", longLine(u"\u0430\u4E2D\u00E9") + next, 1, true},
        {"a long rest with two blanks", longLine(u"  ") + next, 1, true},
        {"a long rest with a left-to-right mark", longLine(u"\u200E") + next, 1, false},
        {"a long rest with an emoji", longLine(u"\U0001F600") + next, 1, false},
        {"a long rest with a no-break space", longLine(u"&nbsp;") + next, 1, true},
        {"a long rest with a tab", longLine(u"\t") + next, 1, true},
        {"left-to-right mark in the rest", u"<DIV>ab\u200Ecd</DIV>" + next, 1, false},
        {"caret at the text's start", u"<DIV>alpha</DIV>" + next, 0, false},
        {"caret at the text's end", u"<DIV>alpha</DIV>" + next, 5, false},
        {"caret at a text's end before a format", u"<DIV>alpha<B>bold</B></DIV>" + next, 5, false},
        {"caret inside a format", u"<DIV>alpha<B>bold</B>end</DIV>" + next, 7, true},
        {"a line break in the rest", u"<DIV>alpha<BR>beta</DIV>" + next, 2, true},
        {"an image in the rest", u"<DIV>alpha<IMG src=x.png>beta</DIV>" + next, 2, false},
        {"an empty format in the rest", u"<DIV>alpha<B></B>beta</DIV>" + next, 2, false},
        {"filler line", u"<DIV>&nbsp;</DIV>" + next, 0, false},
        {"quoted line", u"<DIV><BLOCKQUOTE>alpha beta</BLOCKQUOTE></DIV>" + next, 3, false},
        {"line inside a line", u"<DIV>outer<DIV>alpha beta</DIV>tail</DIV>" + next, 8, false},
        {"line in a table cell", u"<TABLE><TBODY><TR><TD><DIV>alpha beta</DIV></TD></TR></TBODY></TABLE>" + next, 2,
         true},
        {"line in a table cell with a format",
         u"<TABLE><TBODY><TR><TD><DIV>alpha<B>bold</B>x</DIV></TD></TR></TBODY></TABLE>" + next, 2, true},
        {"line with a format of its own", u"<DIV align=center style=\"COLOR: red\">alpha beta</DIV>" + next, 2, true},
        // Carets inside formats: each goes on in the new line as a copy with its attributes.
        {"caret inside a format that ends the line", u"<DIV>alpha<B>bold</B></DIV>" + next, 7, true},
        {"caret inside nested formats",
         u"<DIV>alpha<B style=\"COLOR: red\">bo<I>ld</I>x</B>end</DIV>" + next, 8, true},
        {"caret inside a link", u"<DIV>see <A href=\"http://a.example/\">the link</A> here</DIV>" + next, 6, true},
        {"caret inside a font in a span",
         u"<DIV>a<SPAN class=q><FONT face=Arial size=4>big text</FONT> tail</SPAN>z</DIV>" + next, 5, true},
        {"caret inside a format, blank after the cut", u"<DIV>a<B>bo ld</B>x</DIV>" + next, 3, false},
        {"caret inside a format in a table cell",
         u"<TABLE><TBODY><TR><TD><DIV>a<I>italic</I>b</DIV></TD></TR></TBODY></TABLE>" + next, 3, true},
        {"caret inside a format that is not simple", u"<DIV>alpha<S>struck</S>end</DIV>" + next, 7, false},
        {"caret inside a format inside one that is not simple",
         u"<DIV>alpha<SUB>x<B>bold</B>y</SUB>end</DIV>" + next, 8, false},
        // Formats that end the line stay behind empty, as the deletion leaves them.
        {"nested formats end the line", u"<DIV>alpha<B>bo<I>ld</I></B></DIV>" + next, 3, true},
        {"a format after formats ends the line", u"<DIV>ab<B>x</B><I>y<U>z</U></I></DIV>" + next, 1, true},
        {"caret in a format whose inner format ends the line", u"<DIV>alpha<B>bo<I>ld</I></B></DIV>" + next, 6,
         true},
        {"caret in a format, another ends the line", u"<DIV>a<B>bold</B>c<I>it</I></DIV>" + next, 3, true},
        {"an image ends the line", u"<DIV>alpha<B>x</B><IMG src=x.png></DIV>" + next, 2, false},
        {"a line break ends the line", u"<DIV>alpha<BR></DIV>" + next, 2, false},
        {"a blank ends the line's last format", u"<DIV>alpha<B>bold </B></DIV>" + next, 2, false},
        // Blanks, tabs and no-break spaces.
        {"blanks around formats", u"<DIV>alpha <B>bold</B> end <I>it</I> z</DIV>" + next, 2, true},
        {"only a blank between formats", u"<DIV>ab<B>x</B> <I>y</I>z</DIV>" + next, 1, true},
        {"two blanks before the cut", u"<DIV>alpha  beta</DIV>" + next, 7, true},
        {"between two blanks", u"<DIV>alpha  beta</DIV>" + next, 6, true},
        {"tab before the cut", u"<DIV>alpha\tbeta</DIV>" + next, 6, true},
        {"tab after the cut", u"<DIV>alpha\tbeta</DIV>" + next, 5, false},
        {"tab in the rest", u"<DIV>alpha\tbeta</DIV>" + next, 2, true},
        {"no-break space before the cut", u"<DIV>alpha&nbsp;beta</DIV>" + next, 6, true},
        {"no-break space ends the rest", u"<DIV>alpha beta&nbsp;</DIV>" + next, 2, true},
        {"no-break space starts a format in the rest", u"<DIV>ab<B>&nbsp;x</B>y</DIV>" + next, 1, true},
        {"a line break in a format in the rest", u"<DIV>alpha<B>x<BR>y</B>z</DIV>" + next, 2, true},
        {"a line break after the caret's format", u"<DIV>a<B>bold</B><BR>z</DIV>" + next, 3, true},
        // Ctrl+Enter: the new line takes the line's alignment, class and style; the formats at
        // the caret go on.
        {"Ctrl+Enter in plain text", u"<DIV>alpha beta</DIV>" + next, 3, true, Key::CtrlEnter},
        {"Ctrl+Enter in a line with a format of its own",
         u"<DIV class=x align=center style=\"COLOR: red; FONT-SIZE: 12pt\">alpha <B>beta</B> z</DIV>" + next, 3,
         true, Key::CtrlEnter},
        {"Ctrl+Enter in a right-aligned line", u"<DIV align=right>alpha beta</DIV>" + next, 3, true, Key::CtrlEnter},
        {"Ctrl+Enter in a bold word", u"<DIV>plain <B>bold words</B> end</DIV>" + next, 9, true, Key::CtrlEnter},
        {"Ctrl+Enter in an italic word in a bold one", u"<DIV>p <B>bo<I>ld wo</I>rds</B></DIV>" + next, 5, true,
         Key::CtrlEnter},
        {"Ctrl+Enter in a bold span", u"<DIV>p <SPAN style=\"FONT-WEIGHT: bold\">bold</SPAN> e</DIV>" + next, 4,
         true, Key::CtrlEnter},
        {"Ctrl+Enter in a line made bold by its style", u"<DIV style=\"FONT-WEIGHT: bold\">alpha beta</DIV>" + next,
         3, true, Key::CtrlEnter},
        {"Ctrl+Enter in a struck word", u"<DIV>a <S>struck</S> b</DIV>" + next, 4, false, Key::CtrlEnter},
        {"Ctrl+Enter after a blank", u"<DIV>alpha beta</DIV>" + next, 6, true, Key::CtrlEnter},
        {"Ctrl+Enter before a blank", u"<DIV>alpha beta</DIV>" + next, 5, true, Key::CtrlEnter},
        {"Ctrl+Enter at the line's start", u"<DIV>alpha beta</DIV>" + next, 0, false, Key::CtrlEnter},
        {"Ctrl+Enter in a quoted line", u"<DIV><BLOCKQUOTE>alpha beta</BLOCKQUOTE></DIV>" + next, 3, false,
         Key::CtrlEnter},
    };
    // Enter and Shift+Enter in quoted lines, each shape with both keys.
    const auto quoted = [](const std::u16string& inside) {
        return u"<DIV><BLOCKQUOTE>" + inside + u"</BLOCKQUOTE></DIV>";
    };
    const std::vector<Case> quotedShapes = {
        {"quoted: plain text", quoted(u"alpha beta gamma") + next, 8, true},
        {"quoted: one letter each side", quoted(u"ab") + next, 1, true},
        {"quoted: the only line", quoted(u"alpha beta"), 3, true},
        {"quoted: after an unquoted line", u"<DIV>first</DIV>" + quoted(u"alpha beta") + next, 9, true},
        {"quoted: between quoted lines", quoted(u"one") + quoted(u"alpha beta") + quoted(u"three"), 6, true},
        {"quoted: two levels with attributes",
         u"<DIV><BLOCKQUOTE type=cite style=\"MARGIN: 0px\"><BLOCKQUOTE class=q>alpha beta</BLOCKQUOTE></BLOCKQUOTE>"
         u"</DIV>" + next,
         3, true},
        {"quoted: three levels",
         u"<DIV><BLOCKQUOTE><BLOCKQUOTE><BLOCKQUOTE>alpha <B>beta</B></BLOCKQUOTE></BLOCKQUOTE></BLOCKQUOTE></DIV>" +
             next,
         2, true},
        {"quoted: line with a format of its own",
         u"<DIV class=x align=center style=\"COLOR: red\"><BLOCKQUOTE>alpha beta</BLOCKQUOTE></DIV>" + next, 3, true},
        {"quoted: caret in a bold word", quoted(u"alpha <B>beta</B> gamma") + next, 8, true},
        {"quoted: caret in nested formats", quoted(u"a<B style=\"COLOR: red\">bo<I>ld</I>x</B>end") + next, 4,
         true},
        {"quoted: caret in a font in a span",
         quoted(u"a<SPAN class=q><FONT face=Arial size=4>big text</FONT> tail</SPAN>z") + next, 5, true},
        {"quoted: formats end the line", quoted(u"alpha <B>beta</B> gamma<I>it<U>x</U></I>") + next, 2, true},
        {"quoted: a format starts the line", quoted(u"<B>bold</B> plain") + next, 7, true},
        {"quoted: text then a link", quoted(u"see here<A href=\"http://a.example/\">link</A>.") + next, 5, true},
        {"quoted: blank before the cut", quoted(u"alpha beta") + next, 6, true},
        {"quoted: blank after the cut", quoted(u"alpha beta") + next, 5, true},
        {"quoted: between two blanks", quoted(u"alpha  beta") + next, 6, true},
        {"quoted: blank after the cut in a format", quoted(u"a<B>bo ld</B>x") + next, 3, true},
        {"quoted: blank before the cut in a format", quoted(u"a<B>bo ld</B>x") + next, 4, true},
        {"quoted: tab before the cut", quoted(u"alpha\tbeta") + next, 6, true},
        {"quoted: tab after the cut", quoted(u"alpha\tbeta") + next, 5, true},
        {"quoted: no-break spaces beside the cut", quoted(u"alpha&nbsp;&nbsp;beta") + next, 6, true},
        {"quoted: no-break space in the rest", quoted(u"alpha beta&nbsp;gamma") + next, 2, true},
        {"quoted: no-break space starts the quote", quoted(u"&nbsp;alpha beta") + next, 3, true},
        {"quoted: no-break space ends the quote", quoted(u"alpha beta&nbsp;") + next, 3, true},
        {"quoted: blank starts the quote", quoted(u" alpha beta") + next, 3, false},
        {"quoted: blank ends the quote", quoted(u"alpha beta ") + next, 3, false},
        {"quoted: line breaks in both sides", quoted(u"al<BR>pha be<B>x<BR>y</B>ta") + next, 4, true},
        {"quoted: a line break ends the quote", quoted(u"alpha beta<BR>") + next, 3, false},
        {"quoted: an image in the rest", quoted(u"alpha <IMG src=x.png> beta") + next, 3, false},
        {"quoted: an empty format before the cut", quoted(u"<B></B>alpha beta") + next, 3, false},
        {"quoted: a format that is not simple", quoted(u"alpha <S>beta</S>") + next, 2, false},
        {"quoted: letters beyond Latin in both sides", quoted(u"\u0430\u0431ab cd\u4E2D\u6587") + next, 3, true},
        {"quoted: letters beyond Latin at the cut", quoted(u"\u0430\u0431\u0432\u0433") + next, 2, false},
        {"quoted: mark after the cut", quoted(u"cafe\u0301 noir") + next, 4, false},
        {"quoted: emoji in the rest", quoted(u"ab\U0001F600cd") + next, 1, false},
        {"quoted: long sides", quoted(words + u"x" + words + u"end") + next, 203, true},
        // The left-to-right marks fill emptied quotes; the markup drops them.
        {"quoted: left-to-right mark starts the quote", quoted(u"\u200Ealpha beta") + next, 3, false},
        {"quoted: left-to-right mark in the rest", quoted(u"alpha be\u200Eta") + next, 2, false},
        {"quoted: left-to-right mark alone before the caret", quoted(u"\u200Ealpha") + next, 1, false},
        // At the quote's start the emptied quote keeps a left-to-right mark below standards mode.
        {"quoted: caret at the quote's start", quoted(u"alpha beta") + next, 0, true, Key::ShiftEnter, 7},
        {"quoted: caret at the quote's start, standards mode", quoted(u"alpha beta") + next, 0, true,
         Key::ShiftEnter, 8},
        {"quoted: caret at the start of a quote of two levels in a line with a format",
         u"<DIV align=right><BLOCKQUOTE type=cite><BLOCKQUOTE>alpha <I>beta</I></BLOCKQUOTE></BLOCKQUOTE></DIV>" + next,
         0, true, Key::ShiftEnter, 7},
        {"quoted: caret at the start of the second quoted line", quoted(u"one") + quoted(u"alpha beta") + next, 4,
         true, Key::ShiftEnter, 7},
        {"quoted: caret at the start of a format that starts the quote", quoted(u"<B>bold</B> x") + next, 0, false},
        {"quoted: caret at the quote's end", quoted(u"alpha beta") + next, 10, true, Key::ShiftEnter, 7},
        {"quoted: caret at the quote's end, standards mode", quoted(u"alpha beta") + next, 10, true,
         Key::ShiftEnter, 8},
        {"quoted: caret at the end of a quote of three levels",
         u"<DIV><BLOCKQUOTE><BLOCKQUOTE class=a><BLOCKQUOTE>a <B>b</B> c</BLOCKQUOTE></BLOCKQUOTE></BLOCKQUOTE></DIV>",
         5, true},
        {"quoted: caret at the end of a format that ends the quote", quoted(u"alpha <B>bold</B>") + next, 10, false},
        {"quoted: caret at the end after a left-to-right mark", quoted(u"alpha\u200E") + next, 6, false},
        {"quoted: caret at a text's end before a format", quoted(u"alpha<B>bold</B>") + next, 5, false},
        {"quoted: caret at a format's start", quoted(u"alpha <B>bold</B> x") + next, 6, false},
        // Shapes that stay the markup's (or the view's).
        {"quoted: blanks beside the quote", u"<DIV> <BLOCKQUOTE>alpha beta</BLOCKQUOTE> </DIV>" + next, 3, false},
        {"quoted: text beside the quote", u"<DIV>x<BLOCKQUOTE>alpha beta</BLOCKQUOTE></DIV>" + next, 5, false},
        {"quoted: two quotes in a line",
         u"<DIV><BLOCKQUOTE>alpha beta</BLOCKQUOTE><BLOCKQUOTE>gamma</BLOCKQUOTE></DIV>" + next, 3, false},
        {"quoted: a quote holding a line", quoted(u"alpha beta<DIV>inner</DIV>") + next, 3, false},
        {"quoted: a comment in the quote", quoted(u"alpha <!-- c --> beta") + next, 2, false},
        {"quoted: a line inside a line", u"<DIV>outer" + quoted(u"alpha beta") + u"tail</DIV>" + next, 9, false},
        {"quoted: a line in a table cell",
         u"<TABLE><TBODY><TR><TD>" + quoted(u"alpha beta") + u"</TD></TR></TBODY></TABLE>" + next, 3, true},
        {"quoted: a line in a quote", u"<BLOCKQUOTE>" + quoted(u"alpha beta") + u"</BLOCKQUOTE>" + next, 3, false},
    };
    for (const Case& shape : quotedShapes) {
        for (const Key key : {Key::QuotedEnter, Key::QuotedShiftEnter}) {
            Case each = shape;
            each.key = key;
            cases.push_back(each);
        }
    }
    using QuoteSplit = HtmlEditor::QuoteSplit;
    struct Outcome {
        std::u16string loaded, split, typed, undone, redone;
        std::string splitCaret, undoneCaret;
        bool moved = false;
        QuoteSplit way = QuoteSplit::None;
    };
    const auto run = [](const Case& each, bool byMarkupOnly) {
        Outcome out;
        EditorScenario scenario;
        scenario.Load(each.body);
        if (each.documentMode != 0)
            scenario.Editor().m_documentMode = each.documentMode;
        out.loaded = scenario.Body();
        scenario.Select(each.caret, each.caret);
        const bool inQuote = each.key == Key::QuotedEnter || each.key == Key::QuotedShiftEnter;
        scenario.Editor().m_shiftKey = each.key == Key::ShiftEnter || each.key == Key::QuotedShiftEnter ? -1 : 0;
        scenario.Editor().m_ctrlKey = each.key == Key::CtrlEnter ? -1 : 0;
        {
            HtmlChangeBatch batch(scenario.Document()->Body().get());
            if (inQuote) {
                scenario.Editor().RefreshSelectionRange();
                out.way = scenario.Editor().SplitQuotedLineAtCaret(each.key == Key::QuotedShiftEnter, byMarkupOnly);
                out.moved = out.way == QuoteSplit::ByNodes;
            } else {
                out.moved = scenario.Editor().SplitLineAtCaret(byMarkupOnly);
            }
        }
        scenario.Editor().m_shiftKey = 0;
        scenario.Editor().m_ctrlKey = 0;
        out.split = scenario.Body();
        out.splitCaret = scenario.SelectionOffsets();
        scenario.Type(u"X");
        out.typed = scenario.Body();
        scenario.Editor().Undo();
        scenario.Editor().Undo();
        out.undone = scenario.Body();
        out.undoneCaret = scenario.SelectionOffsets();
        scenario.Editor().Redo();
        out.redone = scenario.Body();
        return out;
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.name) + (each.key == Key::QuotedEnter        ? ", Enter"
                                               : each.key == Key::QuotedShiftEnter ? ", Shift+Enter"
                                                                                   : ""));
        const Outcome markup = run(each, true);
        const Outcome nodes = run(each, false);
        EXPECT_FALSE(markup.moved);
        EXPECT_EQ(nodes.moved, each.moves);
        if (!each.moves) {
            EXPECT_EQ(nodes.way, markup.way);
        }
        EXPECT_EQ(nodes.split, markup.split);
        EXPECT_EQ(nodes.splitCaret, markup.splitCaret);
        EXPECT_EQ(nodes.typed, markup.typed);
        EXPECT_EQ(nodes.undone, markup.undone);
        EXPECT_EQ(nodes.undoneCaret, markup.undoneCaret);
        EXPECT_EQ(nodes.redone, markup.redone);
        EXPECT_EQ(markup.undone, markup.loaded);
    }
}
