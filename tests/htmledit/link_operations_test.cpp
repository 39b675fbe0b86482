// Link, list-item, image and decoding pieces of the editor.
#include "htmledit/link_operations.h"

#include "htmledit_fixture.h"
#include "platform/mshtml/element_helpers.h"

#include <gtest/gtest.h>

using namespace htmledit;

TEST(LinkOperations, ListItemMarkupAndAlignKeywords)
{
    // Markup already in the item's tag is returned unchanged, and plain text is wrapped. An empty,
    // blank-only or lone U+200E content gives &nbsp; so the item is never empty, and the trace
    // prints each input's length to tell the cases apart.
    EXPECT_EQ(MakeListItemHtml(u"<DD>x</DD>", u"DD"), u"<DD>x</DD>");
    EXPECT_EQ(MakeListItemHtml(u"x", u"DD"), u"<DD>x</DD>");
    for (const char16_t* blank : {u"", u" ", u"   ", u"\t \r\n", u"\u200E"})
        EXPECT_EQ(MakeListItemHtml(blank, u"DD"), u"<DD>&nbsp;</DD>") << std::u16string(blank).size();
    EXPECT_EQ(MakeListItemHtml(u"y", u"LI"), u"<LI>y</LI>");
    // The keywords run from 1 to 9. Both 0 and 10 fall outside that range and give an empty
    // string.
    EXPECT_EQ(ImageAlignKeyword(1), u"left");
    EXPECT_EQ(ImageAlignKeyword(4), u"absMiddle");
    EXPECT_EQ(ImageAlignKeyword(9), u"top");
    EXPECT_EQ(ImageAlignKeyword(0), u"");
    EXPECT_EQ(ImageAlignKeyword(10), u"");
}

TEST(LinkOperations, ImagePropertiesNamesAndSizes)
{
    HtmlFixture html(u"<body><div><img id=i></div></body>");
    // With name and alt empty, both are taken from the file name without its folder or extension:
    // "b.png" gives "b". The unset vertical space is still written, as "0", and alignment 2
    // becomes "right".
    STR_HTML_IMAGE record;
    record.filePath = u"/home/u/pictures/b.png";
    record.border = 2;
    record.horizontalSpace = 3;
    record.alignment = 2;
    WriteImageProperties(html[u"i"], record);
    EXPECT_EQ(record.name, u"b");
    EXPECT_EQ(record.altText, u"b");
    EXPECT_EQ(GetElementAttribute(html[u"i"], u"src"), u"/home/u/pictures/b.png");
    EXPECT_EQ(GetElementAttribute(html[u"i"], u"border"), u"2");
    EXPECT_EQ(GetElementAttribute(html[u"i"], u"hspace"), u"3");
    EXPECT_EQ(GetElementAttribute(html[u"i"], u"vspace"), u"0");
    EXPECT_EQ(GetElementAttribute(html[u"i"], u"align"), u"right");

    // Once a name is set, an empty alt text falls back to it.
    record.name = u"n";
    record.altText = u"";
    WriteImageProperties(html[u"i"], record);
    EXPECT_EQ(GetElementAttribute(html[u"i"], u"alt"), u"n");

    // With these values the width, 40, comes from shortValues[1] and the height, 30, from
    // longValues[1]. The style pins MIN-WIDTH, MAX-WIDTH and WIDTH to the same 40px.
    const HtmlElementPtr image = HtmlElement::Create(u"IMG");
    record.shortValues[0] = 1;
    record.shortValues[1] = 40;
    record.shortValues[3] = 0;
    record.longValues[1] = 30;
    WriteNewImageSize(image, record, true, false);
    EXPECT_EQ(GetElementAttribute(image, u"width"), u"40");
    EXPECT_EQ(GetElementAttribute(image, u"height"), u"30");
    EXPECT_EQ(image->OuterHtml(), u"<IMG style=\"MIN-WIDTH: 40px; MAX-WIDTH: 40px; WIDTH: 40px\" width=40 height=30>");

    // A default record removes both size attributes instead of writing zeros.
    record = STR_HTML_IMAGE();
    WriteNewImageSize(image, record, false, false);
    EXPECT_FALSE(image->HasAttribute(u"width"));
    EXPECT_FALSE(image->HasAttribute(u"height"));
}

TEST(LinkOperations, ImagesAreLinkedOnceAndHrefsEscaped)
{
    HtmlFixture html(u"<body><div id=d><img id=i src=a.png></div><div id=e><a href=old><img id=j></a></div></body>");
    // No href: no empty link, however often asked.
    EXPECT_FALSE(LinkImageElement(html[u"i"], u""));
    EXPECT_FALSE(LinkImageElement(html[u"i"], u""));
    EXPECT_EQ(html[u"d"]->InnerHtml(), u"<IMG id=i src=a.png>");

    // An href holding "&" and quotes reads back unchanged, and the image gets a new A element as
    // its parent.
    ASSERT_TRUE(LinkImageElement(html[u"i"], u"http://x/?a=1&b=\"2\""));
    const HtmlElementPtr link = html[u"i"]->ParentElement();
    ASSERT_EQ(link->TagName(), u"A");
    EXPECT_EQ(GetElementHref(link), u"http://x/?a=1&b=\"2\"");
    // Once linked, a second call changes that link instead of adding one.
    ASSERT_TRUE(LinkImageElement(html[u"i"], u"http://y"));
    EXPECT_EQ(html[u"d"]->GetElementsByTagName(u"A").Length(), 1u);
    EXPECT_EQ(GetElementHref(html[u"i"]->ParentElement()), u"http://y");

    // An image that starts inside an existing link has that link's href replaced.
    ASSERT_TRUE(LinkImageElement(html[u"j"], u"new"));
    EXPECT_EQ(GetElementHref(html[u"j"]->ParentElement()), u"new");

    const HtmlElementPtr image = HtmlElement::Create(u"IMG");
    image->SetAttribute(u"src", u"c.png");
    // An alt text holding a quote and a script tag must not break out of the attribute. An empty
    // alt adds no alt attribute at all.
    const std::u16string markup = NewImageMarkup(image, u"a\"><script>x</script>");
    EXPECT_EQ(markup.find(u"<script>"), std::u16string::npos);
    EXPECT_EQ(NewImageMarkup(image, u""), u"<IMG src=c.png>");
}

TEST(LinkOperations, Base64TextDecodesAsUtf8OrNotAtAll)
{
    std::u16string decoded = u"kept";
    EXPECT_TRUE(DecodeBase64Text(u"SGVs\r\nbG8gw6Q=", decoded));
    EXPECT_EQ(decoded, u"Hello \u00E4");
    // Empty, non-base64 and non-ASCII inputs return false and leave the output string as it was.
    decoded = u"kept";
    EXPECT_FALSE(DecodeBase64Text(u"", decoded));
    EXPECT_FALSE(DecodeBase64Text(u"not base64!", decoded));
    EXPECT_FALSE(DecodeBase64Text(u"\u00E4\u00E4\u00E4\u00E4", decoded));
    EXPECT_EQ(decoded, u"kept");
}
