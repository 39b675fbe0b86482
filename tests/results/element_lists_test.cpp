// The element lists and the link test on our document layer.
#include "platform/mshtml/element_helpers.h"
#include "results/element_lists.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(CollectDivElements(document, blocks, 1), 5);
    ASSERT_EQ(blocks.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(blocks[static_cast<size_t>(i)].index, i);
    EXPECT_EQ(blocks[2].quotedBlockCount, 2);
    EXPECT_EQ(blocks[0].quotedBlockCount, 0);
    EXPECT_TRUE(blocks[3].noText);
    EXPECT_FALSE(blocks[4].noText);

    // Without the all flag nothing is taken (nothing overlaps without a range), and the
    // collector appends to what the list held.
    EXPECT_EQ(CollectDivElements(document, blocks, 0), 5);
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
    EXPECT_EQ(images[0].contentId, u"pic@host");
    EXPECT_TRUE(images[1].linkHref.empty());

    std::vector<STR_HTML_NODE> links;
    CollectElementsOfKind(document, links, ElementKindLink);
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
    EXPECT_EQ(all.size(), document->All().Length());
}

TEST(ElementLists, DocumentWithoutLinksOrImagesLeavesTheirListsEmpty)
{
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
    const auto hovered = [](std::u16string url) {
        return [url](const std::u16string& h) { return h == url; };
    };

    ASSERT_TRUE(HitTestLink(links, hovered(u"http://x.example/"), href, text));
    EXPECT_EQ(href, u"http://x.example/");
    EXPECT_EQ(text, u"web");
    ASSERT_TRUE(HitTestLink(links, hovered(u"file:///tmp/a.eml"), href, text));
    EXPECT_EQ(text, u"first file");

    href.clear();
    EXPECT_FALSE(HitTestLink(links, hovered(u"http://other.example/"), href, text));
    EXPECT_FALSE(HitTestLink(links, nullptr, href, text));
    EXPECT_TRUE(href.empty());
}
