// The pseudo-layout: boxes of blocks, inline elements, line breaks, indents and hidden elements,
// asked one element at a time or for a whole document at once.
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
        u"<div id=hidden class=gone>h<b id=inhidden>i</b></div><img id=img width=40><span id=after>z</span>"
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
        {u"inhidden", false, {}},
        {u"img", true, {0, 112, 40, 128}},
        {u"after", true, {40, 112, 48, 128}},
        {u"sc", false, {}},
    };
    // The boxes of the whole document, from one layout, answer as each element's own layout.
    const HtmlLayoutBoxes boxes(document);
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(row.id)));
        HtmlLayoutBox box{1, 1, 1, 1};
        EXPECT_EQ(LayoutBoxOf(ById(document, row.id), box), row.laidOut);
        EXPECT_EQ(box, row.box);
        HtmlLayoutBox fromAll{1, 1, 1, 1};
        EXPECT_EQ(boxes.BoxOf(ById(document, row.id), fromAll), row.laidOut);
        EXPECT_EQ(fromAll, row.box);
    }
    for (const HtmlLayoutBoxes* layout : {static_cast<const HtmlLayoutBoxes*>(nullptr), &boxes}) {
        const auto boxOf = [layout](const HtmlElementPtr& element, HtmlLayoutBox& box) {
            return layout ? layout->BoxOf(element, box) : LayoutBoxOf(element, box);
        };
        HtmlLayoutBox box;
        EXPECT_TRUE(boxOf(document->Body(), box));
        EXPECT_EQ(box, (HtmlLayoutBox{0, 0, 800, 128}));
        EXPECT_FALSE(boxOf(nullptr, box));
        EXPECT_FALSE(boxOf(HtmlElement::Create(u"div"), box));
        EXPECT_FALSE(boxOf(document->Head(), box));
    }
    // An element of another document has no box among these.
    HtmlDocumentPtr other = HtmlDocument::Create();
    ASSERT_TRUE(other->Write(u"<body><div id=d1>ab</div></body>"));
    HtmlLayoutBox box;
    EXPECT_FALSE(boxes.BoxOf(ById(other, u"d1"), box));
    EXPECT_FALSE(HtmlLayoutBoxes(nullptr).BoxOf(document->Body(), box));
}
