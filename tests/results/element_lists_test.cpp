// The element lists and the link test on our document layer.
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_layout.h"
#include "results/element_lists.h"

#include <gtest/gtest.h>

namespace {

// A failed write counts as a test failure, but the document is still returned, so the test goes on
// with whatever was parsed.
HtmlDocumentPtr Parse(const std::u16string& html)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    EXPECT_TRUE(document->Write(html));
    return document;
}

} // namespace

TEST(ElementLists, DivBlocksAreNumberedInDocumentOrderWithTheirQuotedBlocks)
{
    const HtmlDocumentPtr document =
        Parse(u"<body><div>one</div><div>two</div><div>three<blockquote>a<blockquote>b</blockquote></"
              u"blockquote></div>"
              u"<div></div><div>five</div></body>");
    std::vector<STR_HTML_BLOCK> blocks;
    // The empty fourth DIV is still collected, so five blocks come back; the count returned is the
    // size of the list.
    EXPECT_EQ(CollectDivElements(document, blocks, 1), 5);
    ASSERT_EQ(blocks.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(blocks[static_cast<size_t>(i)].index, i);
    // The two nested blockquotes in the third DIV each add one level, so its count is 2.
    EXPECT_EQ(blocks[2].quotedBlockCount, 2);
    EXPECT_EQ(blocks[0].quotedBlockCount, 0);
    EXPECT_TRUE(blocks[3].noText);
    EXPECT_FALSE(blocks[4].noText);
    // Heights from one layout of the document, as each block's own layout gives them.
    EXPECT_EQ(blocks[2].offsetHeight, 3 * kLineHeight);
    for (const STR_HTML_BLOCK& block : blocks) {
        HtmlLayoutBox box;
        // Each block keeps its element, so the layout can be asked again here and compared with
        // the height that was stored.
        ASSERT_TRUE(LayoutBoxOf(block.element, box));
        EXPECT_EQ(block.offsetHeight, box.bottom - box.top) << block.index;
    }

    // Without the all flag nothing is taken (nothing overlaps without a range), and the
    // collector appends to what the list held.
    EXPECT_EQ(CollectDivElements(document, blocks, 0), 5);
    // A null document adds nothing, and the answer is still the list's size, 5.
    EXPECT_EQ(CollectDivElements(nullptr, blocks, 1), 5);
}

TEST(ElementLists, ImageInsideALinkIsListedWithTheHrefAndTheLinkToo)
{
    const HtmlDocumentPtr document = Parse(
        u"<body><a href=\"http://example.com/Page\"><img src=\"CID:Pic@Host\"></a>"
        u"<a href=\"mailto:a@example.com\">mail</a><a name=anchor>no href</a><img src=plain.png></body>");
    std::vector<STR_HTML_IMAGE> images;
    CollectImageElements(document, images);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].linkHref, u"http://example.com/Page");
    // The cid: prefix is dropped and the rest is lowercased, so "CID:Pic@Host" becomes "pic@host".
    EXPECT_EQ(images[0].contentId, u"pic@host");
    // An image outside any link gets an empty linkHref.
    EXPECT_TRUE(images[1].linkHref.empty());

    std::vector<STR_HTML_NODE> links;
    CollectElementsOfKind(document, links, ElementKindLink);
    // All three A elements are listed: the one around the image, the mail link and the named
    // anchor without an href.
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].href, u"http://example.com/Page");
    EXPECT_EQ(links[0].kind, ElementKindLink);
    EXPECT_EQ(links[1].innerText, u"mail");
}

TEST(ElementLists, KindsMatchTheirTagAndNothingElse)
{
    const HtmlDocumentPtr document =
        Parse(u"<body><a href=x>l</a><br><hr><img src=y><span>s</span><SPAN>t</SPAN><p>p</p></body>");
    const struct
    {
        // Kinds 6 and -1 match no tag, so their lists stay empty; <span> and <SPAN> match the same
        // tag, which gives a count of 2.
        int kind;
        size_t count;
    } cases[] = {{ElementKindLink, 1},
                 {ElementKindBreak, 1},
                 {ElementKindRule, 1},
                 {ElementKindImage, 1},
                 {ElementKindSpan, 2},
                 {6, 0},
                 {-1, 0}};
    for (const auto& c : cases) {
        std::vector<STR_HTML_NODE> list;
        CollectElementsOfKind(document, list, c.kind);
        EXPECT_EQ(list.size(), c.count) << "kind " << c.kind;
    }
    std::vector<STR_HTML_NODE> all;
    CollectElementsOfKind(document, all, ElementKindAll);
    // ElementKindAll takes every element of the document's All collection.
    EXPECT_EQ(all.size(), document->All().Length());
}

TEST(ElementLists, DocumentWithoutLinksOrImagesLeavesTheirListsEmpty)
{
    // A document without links or images gives empty lists for both.
    const HtmlDocumentPtr document = Parse(u"<body><div>text only</div></body>");
    std::vector<STR_HTML_NODE> links;
    std::vector<STR_HTML_IMAGE> images;
    CollectElementsOfKind(document, links, ElementKindLink);
    CollectImageElements(document, images);
    EXPECT_TRUE(links.empty());
    EXPECT_TRUE(images.empty());
}

TEST(ElementLists, HitTestGivesTheHoveredLinksHrefAndText)
{
    const HtmlDocumentPtr document = Parse(u"<body><a href=\"file:///tmp/a.eml\">first <b>file</b></a><a "
                                           u"href=\"http://x.example/\">web</a></body>");
    std::vector<STR_HTML_NODE> links;
    CollectElementsOfKind(document, links, ElementKindLink);
    std::u16string href, text;
    // Builds a predicate that is true only for one URL; HitTestLink tries it on each link's href
    // in turn.
    const auto hovered = [](std::u16string url) {
        return [url](const std::u16string& h) { return h == url; };
    };

    ASSERT_TRUE(HitTestLink(links, hovered(u"http://x.example/"), href, text));
    EXPECT_EQ(href, u"http://x.example/");
    EXPECT_EQ(text, u"web");
    ASSERT_TRUE(HitTestLink(links, hovered(u"file:///tmp/a.eml"), href, text));
    // The text is the link's whole inner text, including the text of the nested <b>.
    EXPECT_EQ(text, u"first file");

    // href is cleared first, so the check at the end shows that a miss, or a null predicate,
    // writes nothing into it.
    href.clear();
    EXPECT_FALSE(HitTestLink(links, hovered(u"http://other.example/"), href, text));
    EXPECT_FALSE(HitTestLink(links, nullptr, href, text));
    EXPECT_TRUE(href.empty());
}

namespace {

// Returns the first element with this id, or null when no element has it.
HtmlElementPtr ById(const HtmlDocumentPtr& document, const std::u16string& id)
{
    for (const HtmlElementPtr& element : document->All())
        if (element->Id() == id)
            return element;
    return nullptr;
}

// A range from inside the text of one element to inside the text of another (offsets within
// their first texts).
HtmlTextRangePtr Range(const HtmlDocumentPtr& document, const std::u16string& from, size_t fromOffset,
                       const std::u16string& to, size_t toOffset)
{
    // Both ends are placed in each element's first child, its text node, at the given character
    // offsets.
    HtmlTextRangePtr range = HtmlTextRange::Create(document);
    range->Start().MoveTo(ById(document, from)->ChildNodes()[0], fromOffset);
    range->End().MoveTo(ById(document, to)->ChildNodes()[0], toOffset);
    return range;
}

// A pointer in the first text of the element.
HtmlMarkupPointerPtr PointerAt(const HtmlDocumentPtr& document, const std::u16string& id, size_t offset)
{
    HtmlMarkupPointerPtr place = HtmlMarkupPointer::Create();
    place->MoveTo(ById(document, id)->ChildNodes()[0], offset);
    return place;
}

} // namespace

TEST(ElementLists, BlocksOverlappingARangeAreCollectedWithTheirFlag)
{
    const HtmlDocumentPtr document = Parse(u"<body><div id=a>one</div><div id=b>two</div><div id=c>three</div>"
                                           u"<div id=d>four</div></body>");
    const HtmlRangeServices services;
    struct Case {
        const char* name;
        std::u16string from;
        size_t fromOffset;
        std::u16string to;
        size_t toOffset;
        std::vector<int32_t> indexes;
    } cases[] = {
        {"inside one block", u"b", 1, u"b", 2, {1}},
        {"from one block into the next", u"b", 1, u"c", 2, {1, 2}},
        {"covering two blocks", u"a", 1, u"d", 2, {0, 1, 2, 3}},
        {"a caret at a block's end", u"c", 5, u"c", 5, {2}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const HtmlTextRangePtr range = Range(document, test.from, test.fromOffset, test.to, test.toOffset);
        std::vector<STR_HTML_BLOCK> blocks;
        // With the all flag at 0, only the blocks the range overlaps are collected, and each of
        // them has overlaps set.
        EXPECT_EQ(CollectDivElements(document, blocks, 0, range.get(), &services),
                  static_cast<int>(test.indexes.size()));
        std::vector<int32_t> indexes;
        for (const STR_HTML_BLOCK& block : blocks) {
            indexes.push_back(block.index);
            EXPECT_TRUE(block.overlaps);
        }
        EXPECT_EQ(indexes, test.indexes);
        // With the all flag every block comes, overlapping or not.
        blocks.clear();
        EXPECT_EQ(CollectDivElements(document, blocks, 1, range.get(), &services), 4);
        // Block 0 overlaps only in the case that starts inside a, which is the only case whose
        // first index is 0.
        EXPECT_EQ(blocks[0].overlaps, test.indexes.front() == 0);
    }
    // Without the services or a range nothing overlaps.
    const HtmlTextRangePtr range = Range(document, u"a", 0, u"d", 1);
    // Overlap is false whenever the services, the element or the range is null.
    EXPECT_FALSE(ElementOverlaps(nullptr, ById(document, u"a"), range.get()));
    EXPECT_FALSE(ElementOverlaps(&services, ById(document, u"a"), nullptr));
    EXPECT_FALSE(ElementOverlaps(&services, nullptr, range.get()));
}

TEST(ElementLists, EnclosingDivCountsTheQuoteLevelsOnTheWay)
{
    const HtmlDocumentPtr document =
        Parse(u"<body><div id=outer>top<blockquote><blockquote><p id=p>quoted text</p></blockquote></blockquote>"
              u"</div><blockquote>before</blockquote><p id=free>no div</p></body>");
    const HtmlRangeServices services;
    HtmlMarkupPointer start, end;
    const HtmlTextRangePtr range = Range(document, u"p", 3, u"p", 6);
    // The range inside p passes two blockquote levels before it reaches the DIV outer, so the
    // answer is 2, and start and end are set to the edges of outer's content.
    EXPECT_EQ(FindEnclosingDiv(services, *range, start, end), 2);
    HtmlMarkupPointer inside;
    inside.MoveToContent(ById(document, u"outer"), true);
    EXPECT_TRUE(start.IsEqualTo(inside));
    inside.MoveToContent(ById(document, u"outer"), false);
    EXPECT_TRUE(end.IsEqualTo(inside));
    // A DIV before the start does not enclose it: without an enclosing DIV the end stays at the
    // range's end, and quotes before the start are not counted.
    const HtmlTextRangePtr outside = Range(document, u"free", 2, u"free", 4);
    // p free has no enclosing DIV, so the answer is 0 even though a blockquote comes earlier in
    // the document.
    EXPECT_EQ(FindEnclosingDiv(services, *outside, start, end), 0);
    EXPECT_TRUE(end.IsEqualTo(outside->End()));
}

TEST(ElementLists, HighlightSegmentsInsideTheStretchAreRemoved)
{
    const HtmlDocumentPtr document = Parse(u"<body><div id=a>one two three</div><div id=b>four</div></body>");
    HtmlHighlightRenderingServices rendering;
    const auto segment = [&](const std::u16string& fromId, size_t from, const std::u16string& toId, size_t to) {
        return rendering.AddSegment(*PointerAt(document, fromId, from), *PointerAt(document, toId, to));
    };
    std::vector<HtmlHighlightSegmentPtr> segments = {
        segment(u"a", 0, u"a", 3), // "one"
        nullptr,                   // dropped on the way
        segment(u"a", 4, u"a", 7), // "two"
        segment(u"b", 0, u"b", 4), // "four", outside
        segment(u"a", 6, u"b", 2), // reaches out
    };
    HtmlMarkupPointer start, end;
    start.MoveToContent(ById(document, u"a"), true);
    end.MoveToContent(ById(document, u"a"), false);
    // Of the five entries, "one" and "two" lie inside a and are removed, which gives the count of
    // 2; the null entry leaves the list without being counted; "four" and the segment that reaches
    // into b stay.
    EXPECT_EQ(RemoveHighlightSegments(&rendering, segments, start, end), 2);
    ASSERT_EQ(segments.size(), 2u);
    // The rendering's own segments equal the list that is kept, in the same order.
    EXPECT_EQ(rendering.Segments(), segments);
    // A second pass finds nothing left inside a and removes nothing.
    EXPECT_EQ(RemoveHighlightSegments(&rendering, segments, start, end), 0);
}
