#include "htmledit/selected_lines.h"

#include "htmledit/editor_line_tools.h"
#include "htmledit/htmledit_fixture.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Every place in the body: each offset of each text and each child index of each element,
// so that places with one markup position (the start of a text and the place before it) come
// in each of their forms.
std::vector<std::pair<HtmlNodePtr, size_t>> PlacesIn(const HtmlNodePtr& root)
{
    std::vector<std::pair<HtmlNodePtr, size_t>> places;
    const size_t count = root->IsElement() ? root->ChildNodes().size() : root->Data().size();
    if (root->IsElement() && static_cast<const HtmlElement&>(*root).IsVoid())
        return places;
    for (size_t offset = 0; offset <= count; ++offset)
        places.emplace_back(root, offset);
    for (const HtmlNodePtr& child : root->ChildNodes()) {
        if (child->IsElement() || child->Kind() == HtmlNodeKind::Text) {
            auto inner = PlacesIn(child);
            places.insert(places.end(), inner.begin(), inner.end());
        }
    }
    return places;
}

// A line, its number and its quotes.
struct Line {
    HtmlElementPtr element;
    int number;
    std::vector<HtmlElementPtr> quotes;
    bool operator==(const Line&) const = default;
};

std::vector<Line> LinesOf(std::vector<STR_HTML_BLOCK>& records)
{
    std::vector<Line> lines;
    for (const STR_HTML_BLOCK& record : records) {
        Line line{record.element, record.index, {}};
        for (const STR_HTML_ELEMENT& quote : record.quotedBlocks)
            line.quotes.push_back(quote.element);
        lines.push_back(line);
    }
    ReleaseBlockList(records);
    return lines;
}

// The lines found by testing every DIV of the document.
std::vector<Line> LinesByEveryDiv(const HtmlTextRange& range)
{
    std::vector<STR_HTML_BLOCK> records;
    CollectLineBlocks(range.Document(), records, LinesOverlapping, &range, false);
    return LinesOf(records);
}

} // namespace

// Lines found by walking from a range's start to its end are those found by testing every DIV,
// with the same numbers and quotes, for every pair of places (every form of each) in bodies of
// nested lines, quotes, empty lines, text between lines, tables and lists.
TEST(SelectedLines, WalkFindsTheLinesEveryDivTestFinds)
{
    const std::u16string bodies[] = {
        u"<DIV>one</DIV><DIV><BLOCKQUOTE>two <B>bold</B></BLOCKQUOTE></DIV><DIV>three</DIV>",
        u"<DIV>one<DIV>two three</DIV>four five</DIV><DIV>six</DIV>",
        u"<DIV><BLOCKQUOTE><BLOCKQUOTE>deep</BLOCKQUOTE></BLOCKQUOTE></DIV><DIV></DIV><DIV>&nbsp;</DIV>",
        u"loose<DIV>a</DIV>between<DIV>b<BR>c</DIV><IMG src=x>tail",
        u"<DIV>x<TABLE><TR><TD><DIV>cell</DIV></TD></TR></TABLE>y</DIV><UL><LI><DIV>item</DIV></LI></UL>",
        u"<DIV><DIV><DIV>inner</DIV></DIV></DIV><DIV>last</DIV>",
    };
    for (const std::u16string& body : bodies) {
        SCOPED_TRACE(std::string(body.begin(), body.end()));
        HtmlFixture html(u"<HTML><HEAD></HEAD><BODY>" + body + u"</BODY></HTML>");
        // Empty texts give more places one markup position: one before and after each line.
        for (const HtmlElementPtr& line : html.Document()->GetElementsByTagName(u"DIV")) {
            const HtmlNodePtr parent = line->Parent();
            const size_t at = line->IndexInParent();
            ASSERT_TRUE(parent->InsertChild(at + 1, HtmlNode::CreateText(u"")));
            ASSERT_TRUE(parent->InsertChild(at, HtmlNode::CreateText(u"")));
        }
        const auto places = PlacesIn(html.Body());
        const auto start = HtmlMarkupPointer::Create();
        const auto end = HtmlMarkupPointer::Create();
        const HtmlTextRangePtr range = HtmlTextRange::Create(html.Document());
        ASSERT_TRUE(range);
        for (const auto& [startNode, startOffset] : places) {
            for (const auto& [endNode, endOffset] : places) {
                ASSERT_TRUE(start->MoveTo(startNode, startOffset));
                ASSERT_TRUE(end->MoveTo(endNode, endOffset));
                if (end->IsLeftOf(*start) || !range->MoveToPointers(*start, *end))
                    continue;
                const auto expected = LinesByEveryDiv(*range);
                // The walk tells every ordered range (no fallback to testing every DIV).
                std::vector<HtmlElementPtr> walked;
                ASSERT_TRUE(FindOverlappingLines(*range, walked))
                    << "range from markup position " << start->MarkupPosition() << " to " << end->MarkupPosition();
                std::vector<STR_HTML_BLOCK> records;
                CollectSelectedLineElements(*range, records, true, true);
                ASSERT_TRUE(LinesOf(records) == expected)
                    << "range from markup position " << start->MarkupPosition() << " to " << end->MarkupPosition();
                EXPECT_EQ(FirstOverlappingLine(*range), expected.empty() ? nullptr : expected.front().element)
                    << "range from markup position " << start->MarkupPosition() << " to " << end->MarkupPosition();
            }
        }
    }
}

// Whether the lines a range overlaps hold a quote: only the lines the range touches count.
TEST(SelectedLines, QuotesAreLookedForInTheOverlappedLinesOnly)
{
    HtmlFixture html(u"<HTML><BODY><DIV id=a>plain</DIV><DIV id=b>x<B><BLOCKQUOTE>quoted</BLOCKQUOTE></B></DIV>"
                     u"<DIV id=c>plain</DIV></BODY></HTML>");
    const HtmlTextRangePtr range = HtmlTextRange::Create(html.Document());
    const auto holds = [&](const HtmlElementPtr& only) {
        if (only) {
            EXPECT_TRUE(range->MoveToElementText(only));
        }
        std::vector<HtmlElementPtr> lines;
        EXPECT_TRUE(FindOverlappingLines(*range, lines));
        return LinesHoldQuotes(lines);
    };
    EXPECT_FALSE(holds(html[u"a"]));
    EXPECT_FALSE(holds(html[u"c"]));
    EXPECT_TRUE(holds(html[u"b"]));
    EXPECT_TRUE(holds(html.Body()));
}

// The lines' numbers follow the document as it changes: a line put before them (at the body's
// level, inside an earlier line, or in a table) and a line taken away renumber them as testing
// every DIV does.
TEST(SelectedLines, NumbersFollowLinesAddedAndRemovedBeforeThem)
{
    HtmlFixture html(u"<HTML><BODY><DIV id=a>one<DIV>inner</DIV></DIV><TABLE><TR><TD id=cell>x</TD></TR></TABLE>"
                     u"<DIV id=b>two</DIV><DIV id=c>three</DIV><DIV id=d>four</DIV></BODY></HTML>");
    const HtmlTextRangePtr range = HtmlTextRange::Create(html.Document());
    ASSERT_TRUE(range);
    const auto numbersMatch = [&](const char* step) {
        SCOPED_TRACE(step);
        for (const char16_t* id : {u"b", u"c", u"d"}) {
            for (const char16_t* to : {u"b", u"c", u"d"}) {
                auto start = HtmlMarkupPointer::Create();
                auto end = HtmlMarkupPointer::Create();
                ASSERT_TRUE(start->MoveToContent(html[id], true));
                ASSERT_TRUE(end->MoveToContent(html[to], false));
                if (end->IsLeftOf(*start))
                    continue;
                ASSERT_TRUE(range->MoveToPointers(*start, *end));
                std::vector<STR_HTML_BLOCK> records;
                CollectSelectedLineElements(*range, records, false, true);
                EXPECT_TRUE(LinesOf(records) == LinesByEveryDiv(*range));
            }
        }
    };
    numbersMatch("as loaded");
    ASSERT_TRUE(html[u"a"]->AppendChild(HtmlElement::Create(u"DIV")));
    numbersMatch("a line inside an earlier line");
    ASSERT_TRUE(html.Body()->InsertChild(0, HtmlElement::Create(u"DIV")));
    numbersMatch("a line at the body's start");
    ASSERT_TRUE(html[u"cell"]->AppendChild(HtmlElement::Create(u"DIV")));
    numbersMatch("a line in a table cell");
    ASSERT_TRUE(html[u"a"]->Parent()->RemoveChild(html[u"a"]));
    numbersMatch("the first lines taken away");
}
