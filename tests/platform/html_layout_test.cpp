// The pseudo-layout: boxes of blocks, inline elements, line breaks, indents and hidden elements.
#include "platform/mshtml/html_layout.h"

#include <gtest/gtest.h>

namespace {

HtmlElementPtr ById(const HtmlDocumentPtr& document, const std::u16string& id)
{
    for (const HtmlElementPtr& element : document->All()) {
        if (element->Id() == id)
            return element;
    }
    return nullptr;
}

} // namespace

TEST(HtmlLayout, BoxesTable)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    ASSERT_TRUE(document->Write(
        u"<head><style>.gone{display:none}</style></head><body>"
        u"<div id=d1>ab<b id=b>cd</b><br id=br>e</div>"
        u"<div id=empty></div>"
        u"<blockquote id=q><div id=inq>x</div></blockquote>"
        u"<p id=p>one <span id=s style=\"display:block\">two</span> three</p>"
        u"<div id=hidden class=gone>h</div><img id=img width=40><span id=after>z</span>"
        u"<script id=sc>s()</script></body>"));
    struct Row {
        const char16_t* id;
        bool laidOut;
        HtmlLayoutBox box;
    };
    const Row rows[] = {
        {u"d1", true, {0, 0, 800, 32}},       // two lines: "abcd" and "e"
        {u"b", true, {16, 0, 32, 16}},
        {u"br", true, {32, 0, 32, 16}},
        {u"empty", true, {0, 32, 800, 48}},   // an empty block still takes a line
        {u"q", true, {0, 48, 800, 64}},
        {u"inq", true, {40, 48, 800, 64}},
        {u"p", true, {0, 64, 800, 112}},      // "one", the block "two", "three"
        {u"s", true, {0, 80, 800, 96}},
        {u"hidden", false, {}},
        {u"img", true, {0, 112, 40, 128}},
        {u"after", true, {40, 112, 48, 128}},
        {u"sc", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(row.id)));
        HtmlLayoutBox box{1, 1, 1, 1};
        EXPECT_EQ(LayoutBoxOf(ById(document, row.id), box), row.laidOut);
        EXPECT_EQ(box, row.box);
    }
    HtmlLayoutBox box;
    EXPECT_TRUE(LayoutBoxOf(document->Body(), box));
    EXPECT_EQ(box, (HtmlLayoutBox{0, 0, 800, 128}));
    EXPECT_FALSE(LayoutBoxOf(nullptr, box));
    EXPECT_FALSE(LayoutBoxOf(HtmlElement::Create(u"div"), box));
    EXPECT_FALSE(LayoutBoxOf(document->Head(), box));
}
