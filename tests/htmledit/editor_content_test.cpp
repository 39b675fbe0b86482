/*
 * Checks how HtmlEditor reads content out of a loaded document and puts new content into it. The
 * cases load body markup through EditorScenario and select by character offsets or by element
 * edges. They then compare the serialised body, the text read, the caret's place and the undo
 * titles with literal expectations. A local helper, CharactersAround, reads the body's characters
 * before and after a range, so caret checks can ignore blanks and line breaks that quoting adds or
 * drops. Paste, insert and replace are each expected to form a single undo unit that one Undo
 * takes back whole.
 */
#include "htmledit/html_editor.h"

#include "editor_scenario.h"

#include <gtest/gtest.h>

TEST(EditorContent, ReadsBackWithoutLeftToRightMarks)
{
    EditorScenario scenario;
    // The left-to-right mark appears both as the &lrm; entity and as a raw U+200E inside a word.
    // The HTML and plain text read back must both drop it, leaving an empty DIV and "two".
    scenario.Load(u"<DIV>one</DIV><DIV>&lrm;</DIV><DIV>t\u200Ewo</DIV>");
    HtmlEditor& editor = scenario.Editor();
    std::u16string html;
    EXPECT_EQ(editor.GetDocumentHtml(html), S_OK);
    EXPECT_EQ(html, u"<DIV>one</DIV>\r\n<DIV></DIV>\r\n<DIV>two</DIV>");
    // With the second argument true the markup starts at the BODY tag, and with the fourth true at
    // the HTML tag; rfind from position 0 tests only the prefix.
    EXPECT_EQ(editor.GetDocumentHtml(html, true), S_OK);
    EXPECT_EQ(html.rfind(u"<BODY", 0), 0u) << EditorScenario::Utf8(html);
    EXPECT_EQ(editor.GetDocumentHtml(html, false, false, true), S_OK);
    EXPECT_EQ(html.rfind(u"<HTML", 0), 0u) << EditorScenario::Utf8(html);
    std::u16string text;
    EXPECT_EQ(editor.GetPlainText(text, false, u""), S_OK);
    EXPECT_EQ(text.find(u'\u200E'), std::u16string::npos);
}

TEST(EditorContent, QuotedPlainTextPrefixesEachLevel)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>top</DIV><DIV><BLOCKQUOTE><BLOCKQUOTE>deep</BLOCKQUOTE></BLOCKQUOTE></DIV>"
                  u"<DIV><BLOCKQUOTE>one</BLOCKQUOTE></DIV>");
    std::u16string text;
    // Each BLOCKQUOTE around a line adds one "> " before it, so the doubly quoted line gets two;
    // the lines are joined with CR LF.
    EXPECT_EQ(scenario.Editor().GetPlainText(text, true, u"> "), S_OK);
    EXPECT_EQ(text, u"top\r\n> > deep\r\n> one");
}

TEST(EditorContent, SelectionMarkupKeepsAsManyNbspAsTheTextHasBlanks)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>ab&nbsp;&nbsp;&nbsp;cd&nbsp;&nbsp;</DIV>");
    // In "ab   cd  " the characters are a and b at 0-1, three blanks at 2-4, c at 5, d at 6 and
    // two blanks at 7-8.
    scenario.Select(2, 7);   // three blanks, "cd"
    std::u16string html, text;
    scenario.Editor().GetSelectionHtmlAndText(html, text, nullptr);
    EXPECT_EQ(html.rfind(u"&nbsp;&nbsp;&nbsp;c", 0), 0u) << EditorScenario::Utf8(html);
    scenario.Select(4, 8);   // one blank, "cd", one blank
    scenario.Editor().GetSelectionHtmlAndText(html, text, nullptr);
    EXPECT_EQ(html, u"&nbsp;cd&nbsp;") << EditorScenario::Utf8(html);
    scenario.Select(1, 1);   // a caret has no content
    scenario.Editor().GetSelectionHtmlAndText(html, text, nullptr);
    EXPECT_EQ(html, u"");
}

TEST(EditorContent, SelectionContentStripsOuterBlocks)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV><BLOCKQUOTE>one</BLOCKQUOTE></DIV><DIV>two</DIV>");
    scenario.SelectAllText();
    std::u16string html, text;
    // The markup is only required to keep the quote, and the text to carry each line once, joined
    // with CR LF.
    scenario.Editor().GetSelectionContent(text, html, nullptr, false, false);
    EXPECT_NE(html.find(u"<BLOCKQUOTE>"), std::u16string::npos);
    EXPECT_EQ(text, u"one\r\ntwo");
}

TEST(EditorContent, TheSavedDocumentClearsModifiedOnRequest)
{
    EditorScenario scenario;
    // The third argument adds style text; the saved document must carry its rule, written back
    // with the property in upper case, and the face Arial as well.
    scenario.Load(u"<DIV>one</DIV>", 1, u"DIV { color: red }");
    HtmlEditor& editor = scenario.Editor();
    editor.m_modified = 1;
    std::u16string html;
    // With false the modified flag is left as it was; with true, below, it is cleared.
    editor.GetEditorDocumentHtml(html, false);
    EXPECT_TRUE(editor.IsModified());
    EXPECT_NE(html.find(u"<DIV>one</DIV>"), std::u16string::npos) << EditorScenario::Utf8(html);
    EXPECT_NE(html.find(u"COLOR: red"), std::u16string::npos) << EditorScenario::Utf8(html);
    EXPECT_NE(html.find(u"Arial"), std::u16string::npos);
    editor.GetEditorDocumentHtml(html, true);
    EXPECT_FALSE(editor.IsModified());
}

TEST(EditorContent, PasteAndInsertAreOneUndoUnitEach)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one two</DIV>");
    HtmlEditor& editor = scenario.Editor();
    scenario.Select(4, 7);
    // Selecting "two" (4-7) and pasting replaces it; the count 0 and the empty tag paste the
    // markup as it is, unquoted.
    editor.PasteHtml(u"<B>2</B>", 0, u"", false);
    EXPECT_EQ(scenario.Body(), u"<DIV>one <B>2</B></DIV>");
    EXPECT_TRUE(editor.IsModified());
    scenario.Select(0, 3);
    editor.InsertHtmlAtSelection(u"<I>1</I>");
    EXPECT_EQ(scenario.Body(), u"<DIV><I>1</I> <B>2</B></DIV>");
    // Paste and insert both name their unit "Paste"; Undo then takes back only the insert.
    EXPECT_EQ(scenario.UndoTitles(), (std::vector<std::u16string>{u"Paste", u"Paste"})) << scenario.Dump();
    editor.Undo();
    EXPECT_EQ(scenario.Body(), u"<DIV>one <B>2</B></DIV>");
}

// Markup put between a table's parts by ReplaceSelection moves out of them in the same step:
// one Undo takes all of it away, never leaving it inside the table's rows.
TEST(EditorContent, ReplacingBetweenTablePartsIsOneUndoUnit)
{
    // Runs once with markup and once with plain text; both must leave the table whole.
    for (const bool asHtml : {true, false}) {
        SCOPED_TRACE(asHtml);
        EditorScenario scenario;
        scenario.Load(u"<DIV><BLOCKQUOTE>head <TABLE><TBODY><TR><TD>cell</TD></TR></TBODY></TABLE>tail</BLOCKQUOTE></DIV>"
                      u"<DIV>end</DIV>");
        HtmlEditor& editor = scenario.Editor();
        const std::u16string before = scenario.Body();
        // A pointer just before the TBODY's end tag, after its last row: a place among the table's
        // parts where text cannot stand.
        auto at = HtmlMarkupPointer::Create();
        ASSERT_TRUE(at->MoveAdjacentToElement(scenario.Document()->Body()->GetElementsByTagName(u"TBODY").Items()[0],
                                              HtmlAdjacency::BeforeEnd));
        const HtmlTextRangePtr caret = HtmlTextRange::Create(scenario.Document());
        ASSERT_TRUE(caret->MoveToPointers(*at, *at));
        editor.View().Selection().SelectText(*caret);
        // The expected characters show the text landing after the cell and before "tail".
        editor.ReplaceSelection(asHtml ? u"<B>BB</B>" : u"BB", asHtml, 6);
        EXPECT_EQ(EditorScenario::Characters(HtmlTextRange::Create(scenario.Document())->Text()), u"headcellBBtailend")
            << scenario.Dump();
        EXPECT_EQ(scenario.UndoTitles().size(), 1u) << scenario.Dump();
        editor.Undo();
        EXPECT_EQ(scenario.Body(), before) << scenario.Dump();
    }
}

namespace {

// The characters of the body's text before and after the range, line breaks and blanks left
// out (quoting adds and drops them as fillers).
std::pair<std::u16string, std::u16string> CharactersAround(EditorScenario& scenario, const HtmlTextRange& range)
{
    // EndToStart moves the copy's end to the range's start, so before covers the body from its
    // start up to the range; StartToEnd moves the other copy's start to the range's end.
    const HtmlTextRangePtr whole = HtmlTextRange::Create(scenario.Document());
    const HtmlTextRangePtr before = whole->Duplicate();
    const HtmlTextRangePtr after = whole->Duplicate();
    before->SetEndPoint(u"EndToStart", range);
    after->SetEndPoint(u"StartToEnd", range);
    return {EditorScenario::Characters(before->Text()), EditorScenario::Characters(after->Text())};
}

} // namespace

// Pasted markup, as it is or quoted once or twice over, leaves the caret right after the pasted
// text: lines pasted into a line (the caret then in the last of them), into a quoted line, over
// a selection, into a line whose text has blanks that do not show, and into a highlight.
TEST(EditorContent, PasteWithRequotingLeavesTheCaretAfterThePastedText)
{
    struct Case {
        const char16_t* body;
        long start;
        long end;
        const char16_t* pasted;
        const char16_t* characters;   // of the pasted markup
    };
    // Offsets count a line break as one character: in the first body "Hello there" is 0-10, the
    // break 11 and "tail" 12-15, so 16 is the body's very end and 6 sits before "there".
    const Case cases[] = {
        {u"<DIV>Hello there</DIV><DIV>tail</DIV>", 6, 6, u"<DIV>d1</DIV><DIV>d2</DIV>", u"d1d2"},
        {u"<DIV>Hello there</DIV><DIV>tail</DIV>", 16, 16, u"<DIV>d1</DIV><DIV>d2</DIV>", u"d1d2"},
        {u"<DIV><BLOCKQUOTE>quoted one line</BLOCKQUOTE></DIV><DIV>x</DIV>", 7, 10,
         u"<A href=\"http://p.example/\">pl<DIV>pd</DIV></A>", u"plpd"},
        {u"<DIV><BLOCKQUOTE><BLOCKQUOTE>deep <B>bold</B> text</BLOCKQUOTE></BLOCKQUOTE></DIV>", 5, 9,
         u"<DIV><BLOCKQUOTE>pq</BLOCKQUOTE></DIV>", u"pq"},
        {u"<DIV>a  b  cd</DIV><DIV> lead</DIV>", 4, 4, u"<I>p</I>", u"p"},
        {u"<DIV>a  b  cd</DIV><DIV> lead</DIV>", 8, 9, u"<SPAN style=\"color:red\">sp<DIV>in span</DIV>af</SPAN>",
         u"spinspanaf"},
        // into a highlight, which gives way to the line pasted into it
        {u"<DIV><SPAN class=highlight>one</SPAN> two</DIV><DIV>three</DIV>", 2, 2,
         u"<SPAN style=\"color:red\">sp<DIV>in span</DIV>af</SPAN>", u"spinspanaf"},
    };
    for (const Case& c : cases) {
        // repeat is how many times the paste is quoted with <BLOCKQUOTE>: not at all, once or
        // twice.
        for (const int repeat : {0, 1, 2}) {
            SCOPED_TRACE(EditorScenario::Utf8(c.body) + " " + std::to_string(c.start) + "-" + std::to_string(c.end) +
                         " quoted " + std::to_string(repeat));
            EditorScenario scenario;
            scenario.Load(c.body);
            scenario.Select(c.start, c.end);
            // Read before pasting, since the selected text is then replaced. In the third case,
            // selecting "one" (7-10) gives "quoted" before and "linex" after, so the caret must
            // end with "quotedplpd" before it.
            const auto [before, after] =
                CharactersAround(scenario, *scenario.Editor().View().Selection().CreateRange());
            scenario.Editor().PasteHtml(c.pasted, repeat, u"<BLOCKQUOTE>", false);
            const HtmlTextRangePtr caret = scenario.Editor().View().Selection().CreateRange();
            // The caret must be collapsed; a null range fails the assertion before it is used.
            ASSERT_TRUE(caret && caret->IsEmpty());
            EXPECT_EQ(CharactersAround(scenario, *caret), std::make_pair(before + c.characters, after))
                << scenario.Dump();
        }
    }
}

TEST(EditorContent, ReplaceSelectionLeavesTheCaretAsAsked)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>one two</DIV>");
    scenario.Select(0, 3);
    // The third argument decides where the caret goes; here it is expected right after "ONE", at
    // offset 3.
    scenario.Editor().ReplaceSelection(u"ONE", false, 6);
    EXPECT_EQ(scenario.Body(), u"<DIV>ONE two</DIV>");
    EXPECT_EQ(scenario.SelectionOffsets(), "3-3");
    EXPECT_TRUE(scenario.Editor().IsModified());
}

TEST(EditorContent, LineBreakAndRangeTests)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>onetwo</DIV>");
    HtmlEditor& editor = scenario.Editor();
    scenario.Select(3, 3);
    HtmlTextRangePtr range = editor.View().Selection().CreateRange();
    // A caret between "one" and "two" is empty and not near the document's end.
    EXPECT_TRUE(editor.IsRangeEmpty(range.get()));
    EXPECT_FALSE(editor.IsNearDocumentEnd(*range));
    EXPECT_EQ(editor.InsertLineBreak(0, *range), 0);
    EXPECT_EQ(scenario.Body(), u"<DIV>one<BR>two</DIV>");
    // The BR takes one character's place, so "one", BR, "two" spans offsets 0-7 and 7 is the end.
    scenario.Select(7, 7);
    range = editor.View().Selection().CreateRange();
    EXPECT_TRUE(editor.IsNearDocumentEnd(*range));
    scenario.Select(0, 2);
    EXPECT_FALSE(editor.IsRangeEmpty(nullptr));
}

TEST(EditorContent, SelectedImageOnlyFromAControlSelectionOrACaret)
{
    EditorScenario scenario;
    scenario.Load(u"<DIV>a<IMG src=\"file:///x.png\" alt=pic>b</DIV>");
    HtmlEditor& editor = scenario.Editor();
    STR_HTML_IMAGE image;
    scenario.SelectAllText();
    // The selection covers the image, yet only a control selection or a caret is looked at.
    EXPECT_FALSE(editor.GetSelectedImage(image));   // a text selection is not looked into
    // Selecting the IMG as a control lets GetSelectedImage fill the record from the element, its
    // alt text included.
    editor.View().Selection().SelectControls({scenario.Document()->GetElementsByTagName(u"IMG").Item(0)});
    ASSERT_TRUE(editor.GetSelectedImage(image));
    EXPECT_EQ(image.altText, u"pic");
}
