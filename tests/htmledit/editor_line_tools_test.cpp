#include "htmledit/editor_line_tools.h"

#include "htmledit_fixture.h"

#include "platform/mshtml/element_helpers.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A caret (or a selection) at rendered character offsets of the fixture's document.
HtmlTextRangePtr At(const HtmlFixture& page, int start, int end = -1)
{
    HtmlTextRangePtr range = HtmlTextRange::Create(page.Document());
    MoveRangeToTextOffsets(*range, {start, end < 0 ? start : end});
    return range;
}

const char16_t* const kThreeLines =
    u"<BODY><DIV id=a>abc def</DIV><DIV id=b><BLOCKQUOTE id=q1><BLOCKQUOTE id=q2>quoted <B id=bold>bold</B>"
    u"</BLOCKQUOTE></BLOCKQUOTE></DIV><DIV id=c><UL><LI id=li>item</LI></UL></DIV></BODY>";

// The range's offsets and text, for a failure message.
std::string EditorLineToolsTrace(const HtmlTextRange& range)
{
    std::string text;
    for (const char16_t c : range.Text())
        text += c < 0x80 ? static_cast<char>(c) : '?';
    return std::to_string(range.StartOffset()) + "-" + std::to_string(range.EndOffset()) + " \"" + text + "\"";
}

} // namespace

TEST(EditorLineTools, TextOffsetsRoundTrip)
{
    HtmlFixture page(u"<BODY><DIV>0123456789abc</DIV><DIV>next</DIV></BODY>");
    HtmlTextRangePtr range = At(page, 10);
    EXPECT_EQ(NoteTextOffsets(range.get()), (TextOffsets{10, 10}));
    MoveRangeToTextOffsets(*range, {2, 5});
    EXPECT_EQ(range->Text(), u"234");
    EXPECT_EQ(NoteTextOffsets(nullptr), (TextOffsets{0, 0}));
}

TEST(EditorLineTools, TextOffsetsCountCharactersBeyondTheBmpAsTheDocumentHoldsThem)
{
    // Each emoji is two units of the noted offsets: a place noted after them comes back there,
    // not one character further on for each.
    HtmlFixture page(u"<BODY><DIV>\U0001F600\U0001F600ab<B>c\U0001F469\u200D\U0001F467d</B></DIV><DIV>e</DIV></BODY>");
    const struct {
        long start, end;
        std::u16string text;
    } cases[] = {{4, 6, u"ab"}, {0, 2, u"\U0001F600"}, {6, 13, u"c\U0001F469\u200D\U0001F467d"},
                 {7, 9, u"\U0001F469"}, {2, 15, u"\U0001F600abc\U0001F469\u200D\U0001F467d\r\ne"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        HtmlTextRangePtr range = At(page, static_cast<int>(c.start), static_cast<int>(c.end));
        EXPECT_EQ(range->Text(), c.text);
        const TextOffsets noted = NoteTextOffsets(range.get());
        EXPECT_EQ(noted, (TextOffsets{c.start, c.end}));
        range->Collapse(true);
        MoveRangeToTextOffsets(*range, noted);
        EXPECT_EQ(range->Text(), c.text);
    }
    // An offset between the halves of a character stands after the whole character.
    EXPECT_EQ(At(page, 1, 4)->Text(), u"\U0001F600");
}

TEST(EditorLineTools, WordCharacterBeforeTheCaret)
{
    HtmlFixture page(u"<BODY><DIV>ab cd. ef</DIV></BODY>");
    struct Case {
        int start, end;
        bool expected;
    } cases[] = {{2, 2, true}, {3, 3, true}, {3, 4, false}, {6, 6, false}, {0, 0, false}, {5, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        HtmlTextRangePtr range = At(page, c.start, c.end);
        EXPECT_EQ(HasWordCharacterBefore(range.get()), c.expected);
    }
    EXPECT_FALSE(HasWordCharacterBefore(nullptr));
}

TEST(EditorLineTools, CollectsTheLinesARangeOverlaps)
{
    HtmlFixture page(kThreeLines);
    HtmlTextRangePtr range = At(page, 2, 12);
    std::vector<STR_HTML_BLOCK> lines;
    EXPECT_EQ(CollectLineBlocks(page.Document(), lines, LinesOverlapping, range.get(), true), 2);
    EXPECT_EQ(lines[0].index, 0);
    EXPECT_EQ(lines[1].index, 1);
    EXPECT_EQ(lines[1].quotedBlocks.size(), 2u);
    EXPECT_EQ(lines[1].markupPositions[2], lines[1].markupPositions[0] + 2);
    ReleaseBlockList(lines);
    EXPECT_EQ(CollectLineBlocks(page.Document(), lines, LinesAll, range.get(), false), 3);
    EXPECT_EQ(FirstSelectedLine(lines), 0);
    EXPECT_EQ(LastSelectedLine(lines), 1);
}

TEST(EditorLineTools, EnclosingContainerAndQuoteDepth)
{
    HtmlFixture page(u"<BODY><DIV>plain <A href='x'>link</A> <FONT id=f>font</FONT></DIV>"
                     u"<DIV><UL><LI id=li>item</LI></UL></DIV>"
                     u"<BLOCKQUOTE><DIV><BLOCKQUOTE>deep</BLOCKQUOTE></DIV></BLOCKQUOTE></BODY>");
    struct Case {
        int offset;
        HtmlTagCode code;
        const char16_t* id;
        int quotes;
    } cases[] = {
        {2, HtmlTagDiv, nullptr, 0},          // directly in the DIV
        {8, HtmlTagDiv, nullptr, 0},          // the A is no container
        {13, HtmlTagFont, u"f", 0},           // FONT is one
        {18, HtmlTagLi, u"li", 0},
        {22, HtmlTagBlockquote, nullptr, 1},  // the quote outside the DIV is not counted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        HtmlTextRangePtr caret = At(page, c.offset);
        STR_HTML_ELEMENT record;
        FindEnclosingContainer(caret.get(), record);
        EXPECT_EQ(record.code, c.code);
        if (c.id != nullptr) {
            EXPECT_EQ(record.element, page[c.id]);
        } else if (c.code == HtmlTagDiv) {
            EXPECT_EQ(record.element, nullptr);
        }
        EXPECT_EQ(CountEnclosingTags(caret.get(), u"BLOCKQUOTE"), c.quotes);
    }
    STR_HTML_ELEMENT item;
    FindEnclosingTag(At(page, 18).get(), item, u"LI");
    EXPECT_EQ(item.code, HtmlTagLi);
    EXPECT_EQ(item.value2 - item.value1, 4);
}

TEST(EditorLineTools, TextAroundTheLines)
{
    HtmlFixture page(kThreeLines);
    STR_LINE_CONTEXT context;
    // "quo|ted bold" in the quoted line: the quotes and the DIV are no part of either side.
    ASSERT_TRUE(ReadLineContext(*At(page, 11), context));
    EXPECT_EQ(context.beforeText, u"quo");
    EXPECT_EQ(context.beforeLength, 3);
    EXPECT_EQ(context.beforeHtml, u"quo");
    EXPECT_EQ(context.afterHtml, u"ted <B id=bold>bold</B>");
    EXPECT_EQ(context.afterLength, 8);

    // Whole lines selected: nothing on either side.
    HtmlTextRangePtr whole = HtmlTextRange::Create(page.Document());
    whole->MoveToElementText(page[u"a"]);
    ASSERT_TRUE(ReadLineContext(*whole, context));
    EXPECT_EQ(context.beforeLength + context.afterLength, 0);
    EXPECT_TRUE(context.beforeHtml.empty() && context.afterHtml.empty());

    // Within the list item.
    ASSERT_TRUE(ReadElementContext(*At(page, 22), page[u"li"], context));
    EXPECT_EQ(context.beforeText, u"it");
    EXPECT_EQ(context.afterHtml, u"em");
    // A selection that leaves the item has nothing of it on that side (not what it selected
    // outside the item).
    auto from = HtmlMarkupPointer::Create();
    auto past = HtmlMarkupPointer::Create();
    HtmlTextRangePtr out = At(page, 22);
    ASSERT_TRUE(from->MoveToPointer(out->Start()) && past->MoveAdjacentToElement(page[u"c"], HtmlAdjacency::AfterEnd) &&
                out->MoveToPointers(*from, *past));
    ASSERT_TRUE(ReadElementContext(*out, page[u"li"], context));
    EXPECT_EQ(context.beforeText, u"it");
    EXPECT_EQ(context.afterLength, 0);
    EXPECT_TRUE(context.afterHtml.empty());
    ASSERT_TRUE(ReadElementContext(*At(page, 2, 22), page[u"li"], context));
    EXPECT_EQ(context.beforeLength, 0);
    EXPECT_TRUE(context.beforeHtml.empty());
    EXPECT_EQ(context.afterHtml, u"em");
}

TEST(EditorLineTools, LineNumbersAroundQuotedLines)
{
    HtmlFixture page(u"<BODY><DIV>&nbsp;</DIV><DIV><BLOCKQUOTE>q1</BLOCKQUOTE></DIV>"
                     u"<DIV><BLOCKQUOTE>q2</BLOCKQUOTE></DIV><DIV>plain</DIV></BODY>");
    std::vector<STR_HTML_BLOCK> lines;
    CollectLineBlocks(page.Document(), lines, LinesAll, nullptr, false);
    EXPECT_EQ(FindPreviousEmptyUnquotedLine(lines, 2), 0);
    EXPECT_EQ(FindPreviousEmptyUnquotedLine(lines, 3), -1);
    EXPECT_EQ(FindNextUnquotedLine(lines, 1), 2);
    EXPECT_EQ(FindNextUnquotedLine(lines, 0), 3);   // line 0 is unquoted: the last line
    EXPECT_EQ(FindPreviousUnquotedLinePlusOne(lines, 2), 1);
    EXPECT_EQ(FindPreviousUnquotedLinePlusOne(std::vector<STR_HTML_BLOCK>(), 2), 0);
}

TEST(EditorLineTools, DivsAroundALineAreTakenAwayFromTheSecondLevel)
{
    HtmlFixture page(u"<BODY><DIV id=outer><DIV id=mid><DIV id=inner>x</DIV></DIV></DIV></BODY>");
    FlattenNestedDivs(page[u"inner"], 0);
    EXPECT_EQ(GetElementInnerHtml(page.Body(), 1), u"<DIV id=inner>x</DIV>");
}

TEST(EditorLineTools, ACaretAtTheBodysEndComesBackIntoTheText)
{
    HtmlFixture page(u"<BODY><DIV>abc</DIV><DIV>de</DIV></BODY>");
    // A caret at the body's very end comes back after the last character, into the last line.
    HtmlTextRangePtr caret = HtmlTextRange::Create(page.Document());
    caret->Collapse(false);
    KeepRangeInText(*caret);
    std::vector<STR_HTML_BLOCK> lines;
    EXPECT_EQ(CollectLineBlocks(page.Document(), lines, LinesOverlapping, caret.get(), false), 1);
    EXPECT_EQ(lines[0].index, 1);
}

// Whether a range holds text and whether its text starts with a blank are told from its first
// character when that is a plain one, without the body's rendered text: over every range
// between two places of bodies with formats, blanks, no-break spaces, left-to-right marks, a
// script, an image, breaks, an empty line, preformatted text and a comment, the answers are
// those the range's text gives.
TEST(EditorLineTools, PlainFirstCharactersAnswerAsTheRangesText)
{
    const char16_t* const bodies[] = {
        u"<BODY><DIV>ab <B>cd</B></DIV><DIV> ef&nbsp;g</DIV></BODY>",
        u"<BODY><DIV><SCRIPT>x</SCRIPT>a</DIV><DIV>&#x200E; b</DIV><DIV>&#x200E;&#x200E;c</DIV></BODY>",
        u"<BODY><DIV><IMG src=\"x.png\">a<BR>b</DIV><DIV>&nbsp;</DIV><DIV>c</DIV></BODY>",
        u"<BODY><DIV>\u00E9a</DIV><PRE> x\r\ny</PRE></BODY>",
        u"<BODY><DIV>a</DIV>\r\n<DIV>  b</DIV><!--c--><DIV><SPAN></SPAN>c</DIV></BODY>",
    };
    // The general answer: the range's text, a character at a time from its start.
    const auto startsWithBlank = [](const HtmlTextRange& range) {
        const HtmlTextRangePtr head = range.Duplicate();
        head->Collapse(true);
        for (int i = 0; i <= 16; ++i) {
            if (head->MoveEnd(HtmlTextUnit::Character, 1) == 0 || head->End().IsRightOf(range.End()))
                return false;
            for (const char16_t c : head->Text()) {
                if (c != u'\u200E')
                    return c == u' ' || c == u'\u00A0';
            }
        }
        return true;
    };
    int plain = 0;
    for (const char16_t* body : bodies) {
        HtmlFixture page(body);
        std::vector<std::pair<HtmlNodePtr, size_t>> places;
        const std::function<void(const HtmlNodePtr&)> collect = [&](const HtmlNodePtr& node) {
            if (node->Kind() == HtmlNodeKind::Text) {
                for (size_t i = 0; i <= node->Data().size(); ++i)
                    places.emplace_back(node, i);
                return;
            }
            if (!node->IsElement() || static_cast<const HtmlElement&>(*node).IsVoid())
                return;
            for (size_t i = 0; i <= node->ChildNodes().size(); ++i) {
                places.emplace_back(node, i);
                if (i < node->ChildNodes().size())
                    collect(node->ChildNodes()[i]);
            }
        };
        collect(page.Document()->Body());
        for (const auto& [startNode, startOffset] : places) {
            for (const auto& [endNode, endOffset] : places) {
                auto start = HtmlMarkupPointer::Create();
                auto end = HtmlMarkupPointer::Create();
                ASSERT_TRUE(start->MoveTo(startNode, startOffset) && end->MoveTo(endNode, endOffset));
                if (end->IsLeftOf(*start))
                    continue;
                const HtmlTextRangePtr range = HtmlTextRange::Create(page.Document());
                ASSERT_TRUE(range->MoveToPointers(*start, *end));
                SCOPED_TRACE(EditorLineToolsTrace(*range));
                EXPECT_EQ(HoldsRenderedText(*range), GetTextLength(range.get()) > 0);
                EXPECT_EQ(TextStartsWithBlank(*range), startsWithBlank(*range));
                auto after = HtmlMarkupPointer::Create();
                plain += PlainCharacterFirst(*range, *after) ? 1 : 0;
            }
        }
    }
    EXPECT_GT(plain, 0);
}
