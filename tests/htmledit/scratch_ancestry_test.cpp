/*
 * Exercises markup helpers that work through a scratch document (blanking image sources,
 * unwrapping tags, collecting images, loading text) and an image's data: URL prefix being stripped
 * and restored. It also covers walking an element's ancestry to find, count and inherit ancestor
 * styles, and filling an empty DIV. HtmlFixture parses markup into a document and looks elements
 * up by id.
 */
#include "htmledit/ancestry_styles.h"
#include "htmledit/inline_style.h"
#include "htmledit/scratch_html.h"
#include "platform/mshtml/element_helpers.h"
#include "htmledit_fixture.h"

TEST(ScratchHtml, NeutraliseAndUnwrap)
{
    // A picture of the message (its source "cid:", spaces around a URL being no part of it) keeps
    // its source; every other one is blanked.
    std::u16string html = u"<img src='CID:a@b'><img src=http://x/y.png><img src=\"C:\\a.png\"><img src=\"data:image/png;base64,AA\">"
                          u"<img src=' cid:c@d'>";
    NeutraliseImageSources(html, false);
    // Output is written back with upper-case tags and every attribute value in double quotes.
    EXPECT_EQ(html, u"<IMG src=\"CID:a@b\"><IMG src=\"about:blank\"><IMG src=\"about:blank\"><IMG src=\"about:blank\">"
                    u"<IMG src=\" cid:c@d\">");
    // Only the body's content comes back: the head is dropped, and both nested FONTs are unwrapped
    // with their text left in place.
    EXPECT_EQ(UnwrapTagInHtml(u"<html><head><title>t</title></head><body><p>a<font color=red>b<font>c</font></font></p></body></html>",
                              u"FONT", false),
              u"<P>abc</P>");
    EXPECT_EQ(UnwrapTagInHtml(u"<p>x</p>", u"BODY", false), u"<P>x</P>");
    std::vector<STR_HTML_IMAGE> images;
    CollectImagesFromHtml(u"<img src=a><p><img src=b></p>", images, false);
    CollectImagesFromHtml(u"<img src=a><p><img src=b></p>", images, false);
    // Collecting appends without clearing, so two calls over two images give four entries.
    EXPECT_EQ(images.size(), 4u);
    ReleaseImageList(images);
    HtmlDocumentPtr document = HtmlDocument::Create();
    EXPECT_EQ(LoadObjectFromHtmlText(u"", document), S_OK);
    // Empty text still loads, while a null document gives S_FALSE rather than an error code.
    EXPECT_EQ(LoadObjectFromHtmlText(u"x", nullptr), S_FALSE);
}

TEST(ScratchHtml, DataUrlPrefix)
{
    HtmlFixture doc(u"<img id=a src=\"data:image/png;base64,AA\"><img id=b src=\"DATA:x\"><img id=c>");
    EXPECT_TRUE(StripDataUrlPrefix(doc[u"a"]));
    // The prefix is gone after the first strip, so a second strip reports false.
    EXPECT_FALSE(StripDataUrlPrefix(doc[u"a"]));
    EXPECT_TRUE(RestoreDataUrlPrefix(doc[u"a"]));
    EXPECT_EQ(doc[u"a"]->OuterHtml(), u"<IMG id=a src=\"data:image/png;base64,AA\">");
    // Restoring fails on b, which was never stripped, and on c, which has no src.
    EXPECT_FALSE(RestoreDataUrlPrefix(doc[u"b"]));
    EXPECT_FALSE(RestoreDataUrlPrefix(doc[u"c"]));
    EXPECT_FALSE(StripDataUrlPrefix(nullptr));
}

TEST(AncestryStyles, CollectFindAndCount)
{
    HtmlFixture doc(u"<div id=d style=\"color: red\"><p><span id=s>x</span><x-tag id=u>y</x-tag></p></div>");
    std::vector<STR_HTML_ELEMENT> list;
    CollectElementAncestry(doc[u"s"], list);
    ASSERT_EQ(list.size(), 3u);
    // The list starts at the element itself and runs outward, nearest first, stopping below BODY,
    // so the DIV is list[2].
    EXPECT_EQ(std::vector<int>({list[0].code, list[1].code, list[2].code}), std::vector<int>({20, 2, 1}));
    std::u16string style;
    EXPECT_TRUE(FindElementStyleByCode(list, HtmlTagDiv, style));
    EXPECT_EQ(style, u"COLOR: red");
    list[2].element.reset();
    STR_HTML_ELEMENT found;
    EXPECT_FALSE(FindElementStyleByCode(list, HtmlTagDiv, style));
    // With the DIV's element reset the style lookup fails, but finding by code still succeeds.
    EXPECT_TRUE(FindElementByCode(list, HtmlTagDiv, found));
    ReleaseElementList(list);
    CollectElementAncestry(doc[u"u"], list);
    EXPECT_EQ(list[0].code, HtmlTagOther);
    EXPECT_EQ(CountElementsByCode(list, HtmlTagP), 1);
    ReleaseElementList(list);
    CollectElementAncestry(doc.Body(), list);
    // BODY itself is not collected, so starting there leaves the list empty.
    EXPECT_TRUE(list.empty());
}

TEST(AncestryStyles, InheritAncestorStyles)
{
    HtmlFixture doc(u"<div style=\"color: red; text-align: right\"><div style=\"color: blue; font-weight: bold\">"
                    u"<span id=s>x</span></div></div>");
    std::vector<STR_HTML_ELEMENT> list;
    CollectElementAncestry(doc[u"s"]->ParentElement(), list);
    std::u16string style = u"display: inline; text-indent: -20px";
    InheritAncestorStyles(list, HtmlTagDiv, doc[u"s"], style);
    // Display becomes block and the negative indent becomes 0px. The outer DIV's red is kept over
    // the inner's blue, and the properties come outermost first.
    EXPECT_EQ(style, u"DISPLAY: block; TEXT-INDENT: 0px; COLOR: red; TEXT-ALIGN: right; FONT-WEIGHT: bold");
    style = u"display: inline; text-indent: -20px";
    InheritAncestorStyles(list, HtmlTagBlockquote, doc[u"s"], style);
    // For a BLOCKQUOTE target nothing is added, and the names are only upper-cased.
    EXPECT_EQ(style, u"DISPLAY: inline; TEXT-INDENT: -20px");
    InheritAncestorStyles(list, HtmlTagDiv, nullptr, style);
    EXPECT_EQ(style, u"DISPLAY: inline; TEXT-INDENT: -20px");
    ReleaseElementList(list);
}

TEST(AncestryStyles, FillEmptyDiv)
{
    HtmlFixture doc(u"<div id=a></div><div id=b>t</div><div id=c>  </div><p id=p></p>");
    EXPECT_TRUE(FillEmptyDiv(doc[u"a"], 1));
    EXPECT_EQ(doc[u"a"]->InnerHtml(), u"&nbsp;");
    EXPECT_FALSE(FillEmptyDiv(doc[u"b"], 1));
    EXPECT_FALSE(FillEmptyDiv(doc[u"c"], 0));
    // With the second argument 1, a DIV holding only blanks counts as empty, and its two blanks
    // become two &nbsp;.
    EXPECT_TRUE(FillEmptyDiv(doc[u"c"], 1));
    EXPECT_EQ(doc[u"c"]->InnerHtml(), u"&nbsp;&nbsp;");
    EXPECT_FALSE(FillEmptyDiv(doc[u"p"], 1));
    EXPECT_FALSE(FillEmptyDiv(nullptr, 1));
}
