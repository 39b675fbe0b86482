// Readers of elements into records: texts, image records, blocks, ancestry and releasers.
#include "platform/mshtml/element_ancestry.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_layout.h"
#include "platform/mshtml/html_markup.h"
#include "platform/mshtml/html_node.h"
#include "platform/mshtml/html_text_range.h"
#include "tests/platform/html_test_documents.h"

#include <gtest/gtest.h>

namespace {

using html_test::ById;
using html_test::Load;

// Loads the body into a document and reads its first IMG into a record. The record is used after
// this function's document pointer goes out of scope.
STR_HTML_IMAGE ReadFirstImage(const std::u16string& body)
{
    HtmlDocumentPtr document = Load(body);
    STR_HTML_IMAGE record;
    ReadImageElement(document->GetElementsByTagName(u"IMG").Item(0), record);
    return record;
}

} // namespace

TEST(ElementHelpers, ImageRecordSourcesContentIdsAndPaths)
{
    struct Case {
        const char16_t* body;
        const char16_t* source;
        const char16_t* contentId;
        const char16_t* filePath;
    };
    // The source is lower-cased and stripped of surrounding quotes or &quot;. A cid: source gives
    // contentId without its prefix, and other sources give filePath. For file: URLs the prefix is
    // removed, %20 is decoded and doubled backslashes become single. An img without src leaves
    // every field empty.
    const Case cases[] = {
        {u"<img src=\"CID:Part1.ABC@Host\">", u"cid:part1.abc@host", u"part1.abc@host", u""},
        {u"<img src='\"cid:quoted@x\"'>", u"cid:quoted@x", u"quoted@x", u""},
        {u"<img src=\"&quot;Cid:Q2&quot;\">", u"cid:q2", u"q2", u""},
        {u"<img src=\"http://Example.org/A.png\">", u"http://example.org/a.png", u"", u"http://example.org/a.png"},
        {u"<img src=\"file:///C:/Mail%20Files/Pic.JPG\">", u"file:///c:/mail%20files/pic.jpg", u"",
         u"c:/mail files/pic.jpg"},
        {u"<img src=\"file://c:\\\\dir\\\\a.gif\">", u"file://c:\\\\dir\\\\a.gif", u"", u"c:\\dir\\a.gif"},
        {u"<img>", u"", u"", u""},
    };
    for (const Case& c : cases) {
        const STR_HTML_IMAGE image = ReadFirstImage(c.body);
        EXPECT_TRUE(image.element);
        // PrintToString shows the UTF-16 body readably in a failure message.
        EXPECT_EQ(image.source, c.source) << ::testing::PrintToString(std::u16string(c.body));
        EXPECT_EQ(image.contentId, c.contentId) << ::testing::PrintToString(std::u16string(c.body));
        EXPECT_EQ(image.filePath, c.filePath) << ::testing::PrintToString(std::u16string(c.body));
    }
}

TEST(ElementHelpers, ImageRecordAttributesAndEnclosingLink)
{
    STR_HTML_IMAGE image =
        ReadFirstImage(u"<a href=\"http://l/\"><img src=a alt=\"Alt T\" name=n1 border=\"2px\" hspace=3 vspace=-4 "
                       u"align=ABSMIDDLE></a>");
    // linkHref comes from the a element directly around the image.
    EXPECT_EQ(image.linkHref, u"http://l/");
    EXPECT_EQ(image.altText, u"Alt T");
    EXPECT_EQ(image.name, u"n1");
    // "2px" reads as 2 and vspace keeps its minus sign. The alignment codes are ReadImageElement's
    // own: ABSMIDDLE gives 4, top gives 9 and an unknown word gives 0.
    EXPECT_EQ(image.border, 2);
    EXPECT_EQ(image.horizontalSpace, 3);
    EXPECT_EQ(image.verticalSpace, -4);
    EXPECT_EQ(image.alignment, 4);
    EXPECT_EQ(ReadFirstImage(u"<img align=top>").alignment, 9);
    EXPECT_EQ(ReadFirstImage(u"<img align=sideways>").alignment, 0);
    // only the direct parent counts
    EXPECT_EQ(ReadFirstImage(u"<a href=x><span><img src=a></span></a>").linkHref, u"");

    std::vector<STR_HTML_IMAGE> list(1, image);
    // Releasing empties the vector as well as dropping each record's element.
    ReleaseImageList(list);
    EXPECT_TRUE(list.empty());
}

TEST(ElementHelpers, ReleasersReleaseLongListsWhole)
{
    // More records than a 16-bit index reaches.
    HtmlElementPtr element = HtmlElement::Create(u"IMG");
    std::vector<STR_HTML_IMAGE> images(40000);
    for (auto& image : images)
        image.element = element;
    ReleaseImageList(images);
    EXPECT_TRUE(images.empty());
    // A use count of 1 means every record's copy was dropped and only the local pointer is left.
    EXPECT_EQ(element.use_count(), 1);

    std::vector<STR_HTML_NODE> nodes(40000);
    for (auto& node : nodes) {
        node.element = element;
        // Each node's ancestry holds the element too, so releasing the nodes must clear the
        // ancestry as well to bring the count back to 1.
        node.ancestry.push_back({HtmlTagDiv, element, u"", 0, 0});
    }
    ReleaseNodeList(nodes);
    EXPECT_EQ(element.use_count(), 1);
}

TEST(ElementHelpers, ElementTexts)
{
    HtmlDocumentPtr document = Load(u"<div id=d>\r\n <b>x</b>\r\n</div>");
    HtmlElementPtr div = document->GetElementsByTagName(u"DIV").Item(0);
    EXPECT_EQ(GetElementTagName(div), u"DIV");
    // The document stores the CRLFs as LFs and writes tag names in upper case. With 1 as the
    // second argument, the surrounding line feeds are cut but the leading blank stays.
    EXPECT_EQ(GetElementInnerHtml(div, 0), u"\n <B>x</B>\n");
    EXPECT_EQ(GetElementInnerHtml(div, 1), u" <B>x</B>");
    EXPECT_EQ(GetElementOuterHtml(div), u"<DIV id=d>\n <B>x</B>\n</DIV>");
    EXPECT_EQ(GetElementInnerText(div), u"x");
    // The attribute name matches regardless of case, and an empty name gives an empty value.
    EXPECT_EQ(GetElementAttribute(div, u"ID"), u"d");
    EXPECT_EQ(GetElementAttribute(div, u""), u"");
    EXPECT_EQ(GetElementHref(div), u"");
    // A null element yields empty strings instead of failing.
    EXPECT_EQ(GetElementTagName(nullptr), u"");
    EXPECT_EQ(GetElementOuterHtml(nullptr), u"");

    // Surrounding blanks are ignored and the tag name matches in either case.
    EXPECT_TRUE(IsWrappedInTag(u"  <div class=x>t</DIV> ", u"DIV"));
    // A start tag that only begins with the name still counts, while the end tag must match the
    // name.
    EXPECT_TRUE(IsWrappedInTag(u"<divx>t</div>", u"div"));
    EXPECT_FALSE(IsWrappedInTag(u"<div>t</span>", u"div"));
    EXPECT_FALSE(IsWrappedInTag(u"</div>", u"div"));
}

TEST(ElementHelpers, NodesBlocksAndCollectedElements)
{
    HtmlDocumentPtr document = Load(
        u"<div id=a><blockquote>q<blockquote type=cite class=\"a b\">r</blockquote></blockquote></div><div id=b></div>"
        u"<a href=h>l</a>");
    HtmlElementPtr first = document->GetElementsByTagName(u"DIV").Item(0);
    STR_HTML_BLOCK block;
    // The third argument becomes block.index. Nested blockquotes are listed outer first, each with
    // its start tag as written but with the name upper-cased.
    ReadBlockElement(first, block, 0);
    EXPECT_EQ(block.quotedBlockCount, 2);
    ASSERT_EQ(block.quotedBlocks.size(), 2u);
    EXPECT_EQ(block.quotedBlocks[0].startTag, u"<BLOCKQUOTE>");
    EXPECT_EQ(block.quotedBlocks[1].startTag, u"<BLOCKQUOTE type=cite class=\"a b\">");
    EXPECT_EQ(block.quotedBlocks[0].code, HtmlTagBlockquote);
    EXPECT_FALSE(block.noText);
    STR_HTML_BLOCK empty;
    ReadBlockElement(document->GetElementsByTagName(u"DIV").Item(1), empty, 1);
    // noText is set only when the block holds no text.
    EXPECT_TRUE(empty.noText);
    EXPECT_EQ(empty.index, 1);
    // Heights from the document layer's pseudo-layout: two quoted lines, and one empty line.
    EXPECT_EQ(block.offsetHeight, 2 * kLineHeight);
    EXPECT_EQ(empty.offsetHeight, kLineHeight);

    STR_HTML_NODE link;
    link.kind = 1;
    ReadElementSummary(document->GetElementsByTagName(u"A").Item(0), link);
    EXPECT_EQ(link.href, u"h");
    EXPECT_EQ(link.outerHtml, u"<A href=h>l</A>");
    EXPECT_EQ(link.innerText, u"l");

    // The copies of block and empty share their elements with the originals, and releasing the
    // list empties it.
    std::vector<STR_HTML_BLOCK> blocks{block, empty};
    ReleaseBlockList(blocks);
    EXPECT_TRUE(blocks.empty());
}

// The nearest block of a place, and whether a range's two ends share one: the same line, a line
// inside another, the outer line's rest after it, a line of a rule only, table cells, and places
// in no block at all.
TEST(ElementHelpers, NearestBlocksAndRangesWithinOne)
{
    struct Case {
        const char16_t* body;
        const char16_t* startId;
        HtmlAdjacency start;
        const char16_t* endId;
        HtmlAdjacency end;
        bool oneBlock;
    };
    using enum HtmlAdjacency;
    // Each case puts a range from the start element's adjacency to the end element's and expects
    // EndsInOneBlock to give oneBlock. Inline elements with no block around them count as one
    // block. AfterEnd of one div and BeforeBegin of the next meet at the same spot, so they share
    // one.
    const Case cases[] = {
        {u"<div id=a>one <b id=b>two</b></div>", u"a", AfterBegin, u"b", BeforeEnd, true},
        {u"<div id=a>one</div><div id=b>two</div>", u"a", AfterBegin, u"b", BeforeEnd, false},
        {u"<div id=a>one<div id=b>two</div>four <b id=c>five</b></div>", u"a", AfterBegin, u"c", BeforeEnd, true},
        {u"<div id=a>one<div id=b>two</div>four <b id=c>five</b></div>", u"b", BeforeEnd, u"c", AfterBegin, false},
        {u"<div id=a><hr></div><div id=b>x</div>", u"a", AfterBegin, u"b", AfterBegin, false},
        {u"<table><tr><td id=a>1</td><td id=b>2</td></tr></table>", u"a", AfterBegin, u"b", AfterBegin, false},
        {u"<b id=a>x</b>y<i id=b>z</i>", u"a", AfterBegin, u"b", BeforeEnd, true},
        {u"<b id=a>x</b><div id=b>y</div>", u"a", AfterBegin, u"b", AfterBegin, false},
        {u"<div id=a>x</div><div id=b>y</div>", u"a", AfterEnd, u"b", BeforeBegin, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.body)));
        const HtmlDocumentPtr document = Load(c.body);
        auto start = HtmlMarkupPointer::Create();
        auto end = HtmlMarkupPointer::Create();
        // ById finds the element with the given id attribute.
        ASSERT_TRUE(start->MoveAdjacentToElement(ById(document, c.startId), c.start));
        ASSERT_TRUE(end->MoveAdjacentToElement(ById(document, c.endId), c.end));
        const HtmlTextRangePtr range = HtmlTextRange::Create(document);
        ASSERT_TRUE(range->MoveToPointers(*start, *end));
        EXPECT_EQ(EndsInOneBlock(*range), c.oneBlock);
    }

    const HtmlDocumentPtr document = Load(u"<ul><li id=i>a <b>b</b></li></ul><div id=d>c</div>");
    const HtmlElementPtr item = ById(document, u"i");
    const HtmlElementPtr bold = document->GetElementsByTagName(u"B").Item(0);
    EXPECT_EQ(NearestBlockOf(bold->ChildNodes().front()), item);   // a text in a format
    EXPECT_EQ(NearestBlockOf(ById(document, u"d")), ById(document, u"d"));   // the block itself
    // The body has no block above it, and null gives null.
    EXPECT_EQ(NearestBlockOf(document->Body()), nullptr);
    EXPECT_EQ(NearestBlockOf(nullptr), nullptr);
}

TEST(ElementAncestry, InnermostFirstUpToTheBody)
{
    HtmlDocumentPtr document = Load(u"<div><p><span>x</span><x-tag><i>y</i></x-tag></p></div>");
    std::vector<STR_HTML_ELEMENT> list;
    // The list starts with the element itself, innermost first, and stops below BODY, so SPAN, P
    // and DIV give three entries.
    CollectElementAncestry(document->GetElementsByTagName(u"SPAN").Item(0), list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].code, HtmlTagSpan);
    EXPECT_EQ(list[1].code, HtmlTagP);
    EXPECT_EQ(list[2].code, HtmlTagDiv);
    STR_HTML_ELEMENT found;
    // FindElementByCode copies the matching entry into found and reports whether one exists.
    EXPECT_TRUE(FindElementByCode(list, HtmlTagP, found));
    EXPECT_EQ(found.element, list[1].element);
    EXPECT_FALSE(FindElementByCode(list, HtmlTagTable, found));
    EXPECT_EQ(CountElementsByCode(list, HtmlTagDiv), 1);
    ReleaseElementList(list);
    EXPECT_TRUE(list.empty());

    // ReleaseElementList already emptied the list, so this shows that the body itself gives no
    // entries.
    CollectElementAncestry(document->Body(), list);
    EXPECT_TRUE(list.empty());
    // I, the custom tag, P and DIV make four entries.
    CollectElementAncestry(document->GetElementsByTagName(u"I").Item(0), list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1].code, HtmlTagOther);   // the custom tag, and the walk goes on above it
    EXPECT_EQ(list[3].code, HtmlTagDiv);
}
