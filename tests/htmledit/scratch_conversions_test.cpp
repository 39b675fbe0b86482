// Conversions through a scratch document: entities, style sheets, link URLs, the formatting
// state, block texts and pasting into an empty editor document; markup that cannot be written
// leaves every output as it was.
#include "htmledit/scratch_conversions.h"

#include "platform/mshtml/scratch_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Markup the document layer refuses (more tags than it takes).
std::u16string OversizedMarkup()
{
    std::u16string markup;
    // The <= bound gives 2^20 + 1 = 1,048,577 opening tags.
    for (size_t i = 0; i <= (size_t{1} << 20); ++i)
        markup += u"<i>";
    return markup;
}

} // namespace

TEST(ScratchConversions, EntitiesAndThroughDocument)
{
    std::u16string text = u"a &amp; b";
    DecodeHtmlEntities(text, true);
    EXPECT_EQ(text, u"a & b");
    text = u"a < b";
    DecodeHtmlEntities(text, false);
    EXPECT_EQ(text, u"a < b");   // no "&": untouched

    // With every flag false the markup is only written back: tags come out upper-case and the
    // entity stays escaped.
    EXPECT_EQ(ConvertHtmlThroughDocument(u"<p>x &lt;</p>", false, false, false, false, false), u"<P>x &lt;</P>");
    // With the first and fourth flags set, plain text comes back with the entity decoded.
    EXPECT_EQ(ConvertHtmlThroughDocument(u"<p>x &lt;</p>", true, false, false, true, false), u"x <");
    // Plain ASCII markup comes through the charset change unchanged apart from upper-casing.
    EXPECT_EQ(ConvertHtmlCharset(u"<b>x</b>", u"iso-8859-1", false), u"<B>x</B>");
}

TEST(ScratchConversions, StyleSheetGoesIntoTheFirstSheetOrANewOne)
{
    std::u16string html = u"<p>x</p>";
    ASSERT_TRUE(ApplyStyleSheetToHtml(html, u"p { color: red }", false));
    EXPECT_NE(html.find(u"<STYLE"), std::u16string::npos);
    EXPECT_NE(html.find(u"red"), std::u16string::npos);
    // With no STYLE element one is added, and the whole document is written back starting at
    // <HTML>.
    EXPECT_EQ(html.rfind(u"<HTML>", 0), 0u);

    html = u"<style>a{color:blue}</style><style>b{color:green}</style><p>x</p>";
    ASSERT_TRUE(ApplyStyleSheetToHtml(html, u"i { color: red }", false));
    // The new rules replace those of the first sheet, and the second sheet is left as it was.
    EXPECT_EQ(html.find(u"blue"), std::u16string::npos);
    EXPECT_NE(html.find(u"green"), std::u16string::npos);
    EXPECT_NE(html.find(u"red"), std::u16string::npos);
}

TEST(ScratchConversions, LinkUrlsInOrderLowerCaseRepeatsKept)
{
    std::vector<std::u16string> urls{u"kept"};
    CollectLinkUrlsFromHtml(u"<a href=\"HTTP://Example.com/A\">1</a><a name=x>no url</a>"
                            u"<a href=\"http://example.com/a\">2</a>",
                            urls, false);
    // The href is lower-cased, so both links give the same URL, and both are appended after the
    // entry already in the list.
    EXPECT_EQ(urls, (std::vector<std::u16string>{u"kept", u"http://example.com/a", u"http://example.com/a"}));
}

TEST(ScratchConversions, FormatStateAtTheStart)
{
    std::u16string name = u"old";
    int size = 0, bold = 9, italic = 9, underline = 9, strike = 9, sub = 9, sup = 9;
    QueryHtmlFormatState(u"<font face=Arial size=4><b><i>x</i></b></font> y", name, size, bold, italic, underline,
                         strike, sub, sup, false);
    EXPECT_EQ(name, u"Arial");
    EXPECT_EQ(size, 4);
    EXPECT_EQ((std::vector<int>{bold, italic, underline, strike, sub, sup}), (std::vector<int>{1, 1, 0, 0, 0, 0}));

    QueryHtmlFormatState(u"<font size=big><u>x</u></font>", name, size, bold, italic, underline, strike, sub, sup,
                         false);
    EXPECT_EQ(size, -1);   // not a number
    // With no face, the name is cleared rather than kept.
    EXPECT_EQ(name, u"");
    EXPECT_EQ((std::vector<int>{bold, italic, underline, strike, sub, sup}), (std::vector<int>{0, 0, 1, 0, 0, 0}));
}

TEST(ScratchConversions, BlockTextsAndPaste)
{
    STR_HTML_BLOCK block;
    block.outerHtml = u"<div>a <b>b</b></div>";
    block.innerHtml = u"a <b>b</b>";
    FillBlockTexts(block, false);
    // Both texts are filled from the markup with the tags dropped.
    EXPECT_EQ(block.innerText, u"a b");
    EXPECT_EQ(block.outerText, u"a b");

    std::u16string text = u"one & two\r\nthree";
    std::u16string html;
    PasteIntoScratchDocument(text, html, false);
    // The empty DIV's filler stays after the pasted text.
    EXPECT_EQ(text, u"one & two\r\nthree\u00A0");
    // The text is escaped, its CRLF becomes a BR, and the scratch document's own Tahoma style
    // comes along with it.
    EXPECT_NE(html.find(u"one &amp; two<BR>three"), std::u16string::npos);
    EXPECT_NE(html.find(u"Tahoma"), std::u16string::npos);

    text.clear();
    PasteIntoScratchDocument(text, html, false);
    // Empty text still leaves the filler.
    EXPECT_EQ(text, u"\u00A0");
}

TEST(ScratchConversions, UnwritableMarkupChangesNothing)
{
    const std::u16string big = OversizedMarkup() + u"&";
    std::u16string text = big;
    DecodeHtmlEntities(text, false);
    // The decode leaves the text, its stray "&" included, at its full size.
    EXPECT_EQ(text.size(), big.size());
    std::u16string html = OversizedMarkup();
    // Applying the style sheet reports failure, and the markup keeps its length.
    EXPECT_FALSE(ApplyStyleSheetToHtml(html, u"p{}", false));
    EXPECT_EQ(html.size(), OversizedMarkup().size());
    std::vector<std::u16string> urls;
    CollectLinkUrlsFromHtml(OversizedMarkup(), urls, false);
    EXPECT_TRUE(urls.empty());
    std::u16string name = u"x";
    int size = 0, b = 1, i = 1, u = 1, s = 1, sb = 1, sp = 1;
    QueryHtmlFormatState(OversizedMarkup(), name, size, b, i, u, s, sb, sp, false);
    // Format state still writes its outputs: an empty name and size -1.
    EXPECT_EQ(name, u"");
    EXPECT_EQ(size, -1);
    STR_HTML_BLOCK block;
    block.outerHtml = OversizedMarkup();
    block.innerText = u"kept";
    FillBlockTexts(block, false);
    // The block's texts are not overwritten.
    EXPECT_EQ(block.innerText, u"kept");
}
