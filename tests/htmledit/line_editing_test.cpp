/*
 * Tests line-level editing on bodies that hold one DIV per line, some with nested BLOCKQUOTE quote
 * levels. EditedPage switches on the document's undo log, turns character offsets into text
 * ranges, and collects line records: either every line or only those a range overlaps. Each test
 * edits through the line functions, then compares the body's inner markup, the range position and
 * sometimes the undo log. The cases are building a line's markup, inserting, removing and joining
 * lines, adding markup next to the last selected line, requoting, marking empty selected lines,
 * and a search that wraps around once.
 */
#include "htmledit/line_editing.h"

#include "htmledit/editor_line_tools.h"
#include "htmledit_fixture.h"
#include "platform/mshtml/element_helpers.h"

namespace {

// A document whose changes are recorded for undo.
class EditedPage : public HtmlFixture {
public:
    // Undo recording is on before any edit, so tests can read descriptions and undo steps from the
    // log.
    explicit EditedPage(const std::u16string& html) : HtmlFixture(html)
    {
        Document()->Watch().UndoLog().Enable(true);
    }
    // An end below zero gives an empty range, a caret at start.
    HtmlTextRangePtr Range(int start, int end = -1) const
    {
        HtmlTextRangePtr range = HtmlTextRange::Create(Document());
        MoveRangeToTextOffsets(*range, {start, end < 0 ? start : end});
        return range;
    }
    std::vector<STR_HTML_BLOCK> Lines(const HtmlTextRange* range = nullptr) const
    {
        std::vector<STR_HTML_BLOCK> lines;
        // With a range only the lines it overlaps are collected; without one, every line.
        CollectLineBlocks(Document(), lines, range != nullptr ? LinesOverlapping : LinesAll, range, false);
        return lines;
    }
    std::u16string Html() const { return GetElementInnerHtml(Body(), 1); }
};

} // namespace

TEST(LineEditing, NewLineMarkupCarriesTheFormat)
{
    STR_HTML_FORMAT format;
    // Alignment 4 writes an empty align attribute and 2 writes align=center; the style text is
    // read back as "COLOR: red", and the class stays unquoted.
    format.alignment = 4;
    format.className = u"note";
    format.styleText = u"color: red";
    EXPECT_EQ(BuildLineMarkup(u"", &format), u"<DIV align=\"\" class=note style=\"COLOR: red\">&nbsp;</DIV>");
    format.alignment = 2;
    format.className.clear();
    format.styleText.clear();
    EXPECT_EQ(BuildLineMarkup(u"<B>x</B>", &format), u"<DIV align=center><B>x</B></DIV>");
    // Empty content becomes one &nbsp;, and each space of "  " becomes its own &nbsp;.
    EXPECT_EQ(BuildLineMarkup(u"  ", nullptr), u"<DIV>&nbsp;&nbsp;</DIV>");
}

TEST(LineEditing, InsertingAfterCopiesTheQuoteLevels)
{
    EditedPage page(u"<BODY><DIV>first</DIV><DIV><BLOCKQUOTE class=q><BLOCKQUOTE>two</BLOCKQUOTE></BLOCKQUOTE></DIV>"
                    u"<DIV>last</DIV></BODY>");
    HtmlTextRangePtr caret = page.Range(8);
    std::vector<STR_HTML_BLOCK> lines = page.Lines(caret.get());
    ASSERT_EQ(lines.size(), 1u);
    // The new line copies both BLOCKQUOTE levels of the caret's line, class included, and comes
    // after it; the caret moves to the new line's start.
    ASSERT_TRUE(InsertLineBlock(*caret, LineAfter, u"new", lines.back(), nullptr, true, 0));
    EXPECT_EQ(page.Html(), u"<DIV>first</DIV><DIV><BLOCKQUOTE class=q><BLOCKQUOTE>two</BLOCKQUOTE></BLOCKQUOTE></DIV>"
                           u"<DIV><BLOCKQUOTE class=q><BLOCKQUOTE>new</BLOCKQUOTE></BLOCKQUOTE></DIV><DIV>last</DIV>");
    EXPECT_EQ(caret->StartOffset(), 10);   // the start of the new line
    EXPECT_TRUE(caret->IsEmpty());

    // Before the line, without quotes, the caret two characters in.
    lines = page.Lines(caret.get());
    // The "abc" line goes in before the "new" line, so it starts where the caret was, at 10; the
    // caret ends two characters in, at 12.
    ASSERT_TRUE(InsertLineBlock(*caret, LineBefore, u"abc", lines.back(), nullptr, false, 2));
    EXPECT_EQ(page.Lines()[2].innerHtml, u"abc");
    EXPECT_EQ(caret->StartOffset(), 12);
}

TEST(LineEditing, RemovingLines)
{
    EditedPage page(u"<BODY><DIV>one</DIV><DIV>&nbsp;</DIV><DIV>three</DIV></BODY>");
    HtmlTextRangePtr caret = page.Range(4);
    std::vector<STR_HTML_BLOCK> lines = page.Lines(caret.get());
    // The caret at offset 4 is in the &nbsp; line, so LineRemoved drops that line.
    ASSERT_TRUE(InsertLineBlock(*caret, LineRemoved, u"", lines.back(), nullptr, false, 0));
    EXPECT_EQ(page.Html(), u"<DIV>one</DIV><DIV>three</DIV>");
    EXPECT_TRUE(RemoveLineNumbered(page.Document(), 0));
    EXPECT_FALSE(RemoveLineNumbered(page.Document(), 1));
    EXPECT_EQ(page.Html(), u"<DIV>three</DIV>");
}

TEST(LineEditing, JoiningLinesTakesTheSecondLinesTextBesideItsQuotes)
{
    // The second line's content joins the first in reading order: what its quotes hold and what
    // stands before and after them, none of it left behind in the removed line.
    EditedPage page(u"<BODY><DIV><BLOCKQUOTE>one</BLOCKQUOTE></DIV>"
                    u"<DIV>a<BLOCKQUOTE>b<BLOCKQUOTE><LI>item</LI></BLOCKQUOTE>c</BLOCKQUOTE>d</DIV></BODY>");
    const std::vector<HtmlElementPtr> lines = page.Document()->GetElementsByTagName(u"DIV").Items();
    JoinLines(lines[0], lines[1]);
    EXPECT_EQ(page.Html(), u"<DIV><BLOCKQUOTE>oneab<LI>item</LI>cd</BLOCKQUOTE></DIV>");
    // Undoing with a null target restores both lines exactly as loaded, so the join was recorded
    // as undoable changes.
    page.Document()->Watch().UndoLog().UndoTo(nullptr);
    EXPECT_EQ(page.Html(), u"<DIV><BLOCKQUOTE>one</BLOCKQUOTE></DIV>"
                           u"<DIV>a<BLOCKQUOTE>b<BLOCKQUOTE><LI>item</LI></BLOCKQUOTE>c</BLOCKQUOTE>d</DIV>");
}

TEST(LineEditing, AppendingToTheLastLineKeepsTheSelection)
{
    EditedPage page(u"<BODY><DIV>one</DIV><DIV>two</DIV></BODY>");
    // Offsets 1 to 2 select the "n" of "one".
    HtmlTextRangePtr range = page.Range(1, 2);
    // Append puts the new DIV after the last selected line, here "one", and the range still
    // selects "n"; Prepend keeps the selection as well.
    ASSERT_TRUE(ModifyLastLineMarkup(MarkupAppend, u"<DIV>&nbsp;</DIV>", page.Lines(range.get()), *range, 0));
    EXPECT_EQ(page.Html(), u"<DIV>one</DIV><DIV>&nbsp;</DIV><DIV>two</DIV>");
    EXPECT_EQ(range->Text(), u"n");
    ASSERT_TRUE(ModifyLastLineMarkup(MarkupPrepend, u"<DIV>zero</DIV>", page.Lines(range.get()), *range, 5));
    EXPECT_EQ(range->Text(), u"n");
    // An empty line list returns false.
    EXPECT_FALSE(ModifyLastLineMarkup(MarkupAppend, u"x", {}, *range, 0));
}

TEST(LineEditing, RequotingKeepsTheCaretAndTheUsersOwnMarkerCharacter)
{
    // The user typed U+0192 before the caret; the caret sits after "qu\u0192o".
    EditedPage page(u"<BODY><DIV>plain</DIV><DIV><BLOCKQUOTE>qu\u0192ote</BLOCKQUOTE></DIV><DIV>end</DIV></BODY>");
    HtmlTextRangePtr caret = page.Range(11);
    std::vector<STR_HTML_BLOCK> records = page.Lines(caret.get());
    ASSERT_EQ(records.size(), 1u);
    records[0].innerHtml.clear();   // a caret: nothing of the line is inside the selection
    // One quote level more.
    records[0].quotedBlocks.push_back(records[0].quotedBlocks.front());
    ASSERT_TRUE(RequoteSelectedLines(*caret, records));
    EXPECT_EQ(page.Html(), u"<DIV>plain</DIV><DIV><BLOCKQUOTE><BLOCKQUOTE>qu\u0192ote</BLOCKQUOTE></BLOCKQUOTE></DIV>"
                           u"<DIV>end</DIV>");
    EXPECT_EQ(caret->StartOffset(), 11);
    EXPECT_TRUE(caret->IsEmpty());

    // One step of undo gives the old lines back.
    std::u16string title;
    // The requote is one undo step described as "Quote", so a single UndoTo restores the one-level
    // markup.
    ASSERT_TRUE(page.Document()->Watch().UndoLog().LastUndoDescription(title));
    EXPECT_EQ(title, u"Quote");
    ASSERT_TRUE(page.Document()->Watch().UndoLog().UndoTo());
    EXPECT_EQ(page.Html(), u"<DIV>plain</DIV><DIV><BLOCKQUOTE>qu\u0192ote</BLOCKQUOTE></DIV><DIV>end</DIV>");
}

TEST(LineEditing, RequotingASelectionOverTwoLines)
{
    EditedPage page(u"<BODY><DIV>aaa</DIV><DIV>bbb</DIV><DIV>ccc</DIV></BODY>");
    HtmlTextRangePtr selection = page.Range(1, 6);   // "aa" .. "bb"
    std::vector<STR_HTML_BLOCK> records = page.Lines(selection.get());
    ASSERT_EQ(records.size(), 2u);
    // The records hold only the selected part of each line, yet the whole lines "aaa" and "bbb"
    // end up quoted, as the expected markup shows.
    records[0].innerHtml = u"aa";
    records[1].innerHtml = u"bb";
    STR_HTML_ELEMENT quote;
    quote.startTag = u"<BLOCKQUOTE>";
    for (STR_HTML_BLOCK& record : records)
        record.quotedBlocks.assign(1, quote);
    ASSERT_TRUE(RequoteSelectedLines(*selection, records));
    EXPECT_EQ(page.Html(), u"<DIV><BLOCKQUOTE>aaa</BLOCKQUOTE></DIV><DIV><BLOCKQUOTE>bbb</BLOCKQUOTE></DIV>"
                           u"<DIV>ccc</DIV>");
    // The selection starts at offset 6 afterwards.
    EXPECT_EQ(selection->StartOffset(), 6);
    // An empty record list returns false.
    EXPECT_FALSE(RequoteSelectedLines(*selection, {}));
}

TEST(LineEditing, EmptySelectedLinesAreMarked)
{
    EditedPage page(u"<BODY><DIV id=a>one</DIV><DIV id=b>&nbsp;</DIV><DIV id=c></DIV><DIV id=d>&nbsp;</DIV></BODY>");
    std::vector<STR_HTML_BLOCK> lines = page.Lines(page.Range(0, 5).get());
    lines = page.Lines();
    // Only overlapping lines whose content is empty or &nbsp; get a black runtime background: b
    // and c. a has text, and d does not overlap.
    lines[0].overlaps = lines[1].overlaps = lines[2].overlaps = true;
    EXPECT_TRUE(MarkEmptySelectedLines(lines));
    EXPECT_EQ(page[u"b"]->RuntimeCssText(), u"BACKGROUND-COLOR: black");
    EXPECT_EQ(page[u"c"]->RuntimeCssText(), u"BACKGROUND-COLOR: black");
    EXPECT_EQ(page[u"a"]->RuntimeCssText(), u"");
    EXPECT_EQ(page[u"d"]->RuntimeCssText(), u"");
    // Clearing removes the runtime background of the marked lines again.
    ClearEmptyLineMarks(lines);
    EXPECT_EQ(page[u"b"]->RuntimeCssText(), u"");
    lines[1].overlaps = lines[2].overlaps = false;
    // With no empty line left overlapping, marking returns false.
    EXPECT_FALSE(MarkEmptySelectedLines(lines));
}

TEST(LineEditing, SearchWrapsOnce)
{
    EditedPage page(u"<BODY><DIV>alpha beta</DIV><DIV>gamma alpha</DIV></BODY>");
    // Forward from the start: no wrap; "delta" is not there.
    HtmlTextRangePtr range = page.Range(0);
    int origin = 0;
    // From offset 0, a term that is not in the text fails without moving anything.
    EXPECT_FALSE(FindTextWrappingOnce(*range, u"delta", 0, true, origin));
    // Forward from "gamma": finds the second "alpha", then wraps once to the first.
    range = page.Range(11);
    origin = 11;
    // From 11, the search finds the second "alpha" at 17. The next call wraps to 0 and sets origin
    // to 0. The call after that finds 17 with no wrap, and the last fails because it would need a
    // second wrap.
    ASSERT_TRUE(FindTextWrappingOnce(*range, u"alpha", 0, true, origin));
    EXPECT_EQ(range->StartOffset(), 17);
    ASSERT_TRUE(FindTextWrappingOnce(*range, u"alpha", 0, true, origin));
    EXPECT_EQ(range->StartOffset(), 0);
    EXPECT_EQ(origin, 0);
    ASSERT_TRUE(FindTextWrappingOnce(*range, u"alpha", 0, true, origin));   // the second again, no wrap needed
    EXPECT_FALSE(FindTextWrappingOnce(*range, u"alpha", 0, true, origin));   // no second wrap
    // Backward from "beta": the first "alpha", then one wrap from the end.
    range = page.Range(6);
    origin = 6;
    // Matching ignores case unless FindMatchCase is set. Going backward from 6, the search finds
    // 0, wraps to 17, succeeds once more, then fails.
    ASSERT_TRUE(FindTextWrappingOnce(*range, u"ALPHA", 0, false, origin));
    EXPECT_EQ(range->StartOffset(), 0);
    ASSERT_TRUE(FindTextWrappingOnce(*range, u"alpha", 0, false, origin));
    EXPECT_EQ(range->StartOffset(), 17);
    ASSERT_TRUE(FindTextWrappingOnce(*range, u"alpha", 0, false, origin));
    EXPECT_FALSE(FindTextWrappingOnce(*range, u"alpha", 0, false, origin));
    EXPECT_FALSE(FindTextWrappingOnce(*range, u"ALPHA", FindMatchCase, false, origin));
}
