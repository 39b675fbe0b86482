// The serialised form of the document layer, pinned: the engine starts a line (CR LF) before
// the start tag of a block element, except at the very start and after a line feed; names in
// upper case, attribute values bare when they can be, inline styles in cssText form. Markup
// in that form parses into the same tree: written again it reads the same.
#include "platform/mshtml/html_node.h"
#include "platform/mshtml/html_style.h"

#include <gtest/gtest.h>

namespace {

struct GoldenCase {
    const char16_t* input;
    const char16_t* expected;
};

const GoldenCase kEngineForm[] = {
    {u"<div>a</div><div>b</div>", u"<DIV>a</DIV>\r\n<DIV>b</DIV>"},
    {u"<div><p>x</p>t<p>y</p></div>", u"<DIV>\r\n<P>x</P>t\r\n<P>y</P></DIV>"},
    {u"a<blockquote>q</blockquote>", u"a\r\n<BLOCKQUOTE>q</BLOCKQUOTE>"},
    {u"<ul><li>1<li>2</ul>", u"<UL>\r\n<LI>1</LI>\r\n<LI>2</LI></UL>"},
    {u"<table><tr><td>1<td>2</table>", u"<TABLE>\r\n<TBODY>\r\n<TR>\r\n<TD>1</TD>\r\n<TD>2</TD></TR></TBODY></TABLE>"},
    // a line break already in the text becomes that CR LF; it is not doubled
    {u"<div>a</div>\r\n<div>b</div>", u"<DIV>a</DIV>\r\n<DIV>b</DIV>"},
    {u"<div>a</div>\n\n<div>b</div>", u"<DIV>a</DIV>\n\r\n<DIV>b</DIV>"},
    // inline elements and line breaks start no line
    {u"a<b>b</b><span>c</span><br>d<img src=x>", u"a<B>b</B><SPAN>c</SPAN><BR>d<IMG src=x>"},
    {u"x<hr>y<pre>p</pre>", u"x\r\n<HR>y\r\n<PRE>p</PRE>"},
    // the inline style as the engine writes it back after a change is its cssText
    {u"<div style=\"color:red\">x</div>", u"<DIV style=\"color:red\">x</DIV>"},
};

HtmlDocumentPtr Body(const std::u16string& html)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    EXPECT_TRUE(document->Write(u"<html><body>" + html + u"</body></html>"));
    return document;
}

} // namespace

TEST(HtmlEngineForm, GoldenSerialisations)
{
    for (const GoldenCase& c : kEngineForm)
        EXPECT_EQ(Body(c.input)->Body()->InnerHtml(), c.expected) << ::testing::PrintToString(std::u16string(c.input));
}

TEST(HtmlEngineForm, ParsingTheFormIsStable)
{
    for (const GoldenCase& c : kEngineForm) {
        const std::u16string once = Body(c.input)->Body()->InnerHtml();
        const std::u16string twice = Body(once)->Body()->InnerHtml();
        EXPECT_EQ(twice, once) << ::testing::PrintToString(std::u16string(c.input));
        const std::u16string whole = Body(c.input)->DocumentElement()->OuterHtml();
        HtmlDocumentPtr again = HtmlDocument::Create();
        ASSERT_TRUE(again->Write(whole));
        EXPECT_EQ(again->DocumentElement()->OuterHtml(), whole);
    }
}

TEST(HtmlEngineForm, OuterMarkupStartsWithItsTagAndChangedStylesAreCssText)
{
    HtmlDocumentPtr document = Body(u"t<div id=a>x<p>y</p></div>");
    HtmlElementPtr div = document->Body()->Children().Item(0);
    EXPECT_EQ(div->OuterHtml(), u"<DIV id=a>x\r\n<P>y</P></DIV>");
    InlineStyleOf(div)->PutText(u"font-weight", u"bold");
    EXPECT_EQ(document->Body()->InnerHtml(), u"t\r\n<DIV id=a style=\"FONT-WEIGHT: bold\">x\r\n<P>y</P></DIV>");
}
