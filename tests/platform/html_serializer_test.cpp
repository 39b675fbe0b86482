// The markup the document layer writes back, fixed by golden cases: what goes in as the body
// of a document and what the body's inner markup reads afterwards.
#include "platform/mshtml/html_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct GoldenCase {
    const char16_t* input;
    const char16_t* expected;
};

const GoldenCase kGoldenCases[] = {
    // upper-case tag names, end tags written out
    {u"<p>a</p>", u"<P>a</P>"},
    {u"<div><span>x</span></div>", u"<DIV><SPAN>x</SPAN></DIV>"},
    {u"<p>a<p>b", u"<P>a</P>\r\n<P>b</P>"},
    // void elements without end tags, also when written as "/>"
    {u"a<br>b<br/>c", u"a<BR>b<BR>c"},
    {u"<hr/><img src=a.png><input type=text>", u"<HR><IMG src=a.png><INPUT type=text>"},
    // attribute quoting: bare for letters, digits, "-", "_", ".", "#"; quoted otherwise
    {u"<font color=\"#ff0000\" size=\"2\" face=Arial>t</font>", u"<FONT color=#ff0000 size=2 face=Arial>t</FONT>"},
    {u"<div class=\"x y\">t</div>", u"<DIV class=\"x y\">t</DIV>"},
    {u"<span lang=\"EN-US\">t</span>", u"<SPAN lang=EN-US>t</SPAN>"},
    {u"<a href=\"http://x.org/a?b=1&amp;c=2\">l</a>", u"<A href=\"http://x.org/a?b=1&amp;c=2\">l</A>"},
    {u"<img src='cid:part1.abc@x' width=\"100%\">", u"<IMG src=\"cid:part1.abc@x\" width=\"100%\">"},
    {u"<img alt=\"\">", u"<IMG alt=\"\">"},
    {u"<a title='say \"hi\"'>q</a>", u"<A title=\"say &quot;hi&quot;\">q</A>"},
    {u"<input type=checkbox checked>", u"<INPUT type=checkbox checked>"},
    {u"<span title=\"a&nbsp;b\">t</span>", u"<SPAN title=\"a&nbsp;b\">t</SPAN>"},
    // text entities: &, <, >, U+00A0; other characters as they are
    {u"a &amp; b &lt; c &gt; d", u"a &amp; b &lt; c &gt; d"},
    {u"x&nbsp;y\u00A0z", u"x&nbsp;y&nbsp;z"},
    {u"caf\u00E9 &eacute; &#x20AC;", u"caf\u00E9 \u00E9 \u20AC"},
    {u"a\"b'c", u"a\"b'c"},
    // unknown tags keep their names
    {u"<x-custom foo=bar>t</x-custom>", u"<X-CUSTOM foo=bar>t</X-CUSTOM>"},
    {u"<o:p></o:p>", u"<O:P></O:P>"},
    // comments, and raw text of scripts and styles
    {u"<!-- note -->t", u"<!-- note -->t"},
    {u"<script>if (a<b && c) x=\"&amp;\";</script>", u"<SCRIPT>if (a<b && c) x=\"&amp;\";</SCRIPT>"},
    {u"<style>p > b { color: red }</style>", u"<STYLE>p > b { color: red }</STYLE>"},
    // NOSCRIPT content is markup to the parser, so its text is escaped like any other
    {u"<noscript>&lt;img src=x onerror=y&gt;<b>t</b></noscript>", u"<NOSCRIPT>&lt;img src=x onerror=y&gt;<B>t</B></NOSCRIPT>"},
    // STYLE and SCRIPT under SVG or MathML are no raw-text elements; SVG has no void elements
    {u"<svg><style>&lt;img src=x&gt;</style></svg>", u"<SVG><STYLE>&lt;img src=x&gt;</STYLE></SVG>"},
    {u"<math><script>a &lt; b</script></math>", u"<MATH><SCRIPT>a &lt; b</SCRIPT></MATH>"},
    {u"<svg><input>t</input></svg>", u"<SVG><INPUT>t</INPUT></SVG>"},
    // an HTML STYLE under SVG may come back as SVG's (or a STYLE of SVG as HTML's) when a
    // parser reads the markup again: its text keeps "<" only escaped, values and comments there
    // keep no "<" or ">"
    {u"<svg><foreignObject><style>a<b</style></foreignObject></svg>",
     u"<SVG><FOREIGNOBJECT><STYLE>a&lt;b</STYLE></FOREIGNOBJECT></SVG>"},
    {u"<svg><foreignObject><style>a>b</style></foreignObject></svg>",
     u"<SVG><FOREIGNOBJECT><STYLE>a>b</STYLE></FOREIGNOBJECT></SVG>"},
    {u"<svg><style><a id=\"</style>\"><!--</style>--></a></style></svg>",
     u"<SVG><STYLE><A id=\"&lt;/style&gt;\"><!--&lt;/style&gt;--></A></STYLE></SVG>"},
    {u"<noscript><p title=\"</noscript>\"><!--</noscript>--></p></noscript>",
     u"<NOSCRIPT>\r\n<P title=\"&lt;/noscript&gt;\"><!--&lt;/noscript&gt;--></P></NOSCRIPT>"},
    // tables get their implied sections
    {u"<table><tr><td>1</td></tr></table>", u"<TABLE>\r\n<TBODY>\r\n<TR>\r\n<TD>1</TD></TR></TBODY></TABLE>"},
    // line breaks in the source stay as text
    {u"<div>a</div>\r\n<div>b</div>", u"<DIV>a</DIV>\r\n<DIV>b</DIV>"},
};

} // namespace

TEST(HtmlSerializer, GoldenCases)
{
    for (const GoldenCase& c : kGoldenCases) {
        HtmlDocumentPtr document = HtmlDocument::Create();
        ASSERT_TRUE(document->Write(u"<html><body>" + std::u16string(c.input) + u"</body></html>"));
        ASSERT_TRUE(document->Body());
        EXPECT_EQ(document->Body()->InnerHtml(), c.expected) << "input: " << ::testing::PrintToString(std::u16string(c.input));
    }
}

TEST(HtmlSerializer, WholeDocumentWithHeadAndBodyAttributes)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    ASSERT_TRUE(document->Write(u"<!DOCTYPE html><title>T</title><body bgcolor=white>x"));
    EXPECT_EQ(document->DocumentElement()->OuterHtml(),
              u"<HTML><HEAD><TITLE>T</TITLE></HEAD>\r\n<BODY bgcolor=white>x</BODY></HTML>");
}

TEST(HtmlSerializer, EmptyDocumentHasItsThreeElements)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    EXPECT_EQ(document->DocumentElement()->OuterHtml(), u"<HTML><HEAD></HEAD>\r\n<BODY></BODY></HTML>");
}

TEST(HtmlSerializer, ElementsAndAttributesMadeInCodeAreWrittenTheSameWay)
{
    HtmlElementPtr div = HtmlElement::Create(u"div");
    div->SetAttribute(u"align", u"center");
    div->SetAttribute(u"title", u"a<b");
    div->AppendChild(HtmlNode::CreateText(u"1 < 2 & 3"));
    div->AppendChild(HtmlElement::Create(u"br"));
    EXPECT_EQ(div->OuterHtml(), u"<DIV align=center title=\"a<b\">1 &lt; 2 &amp; 3<BR></DIV>");
}

TEST(HtmlSerializer, TextStaysTextWhenWrittenAndReadAgain)
{
    // Text that reads like markup, in every place where the parser takes text by other rules.
    const std::u16string payload = u"&lt;img src=x onerror=alert(1)&gt;";
    for (const std::u16string& wrapper :
         {u"<noscript>" + payload + u"</noscript>", u"<svg><style>" + payload + u"</style></svg>",
          u"<svg><script>" + payload + u"</script></svg>", u"<math><style>" + payload + u"</style></math>",
          u"<math><mi><style>x</style></mi><script>" + payload + u"</script></math>"}) {
        HtmlDocumentPtr document = HtmlDocument::Create();
        ASSERT_TRUE(document->Write(u"<body>" + wrapper + u"</body>"));
        std::u16string written = document->Body()->InnerHtml();
        for (int round = 0; round < 2; ++round) {
            HtmlDocumentPtr again = HtmlDocument::Create();
            ASSERT_TRUE(again->Write(u"<body>" + written + u"</body>"));
            EXPECT_EQ(again->GetElementsByTagName(u"IMG").Length(), 0u) << ::testing::PrintToString(written);
            EXPECT_EQ(again->Body()->InnerHtml(), written);
            written = again->Body()->InnerHtml();
        }
    }
}

TEST(HtmlSerializer, RawTextPutByCodeCannotEndItsElement)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    ASSERT_TRUE(document->Write(u"<body><style>p{}</style></body>"));
    HtmlElementPtr style = document->GetElementsByTagName(u"STYLE").Item(0);
    ASSERT_TRUE(style);
    ASSERT_TRUE(style->PutInnerText(u"p{}</STYLE><img src=x>"));
    const std::u16string written = document->Body()->InnerHtml();
    EXPECT_EQ(written, u"<STYLE>p{}<\\/STYLE><img src=x></STYLE>");
    HtmlDocumentPtr again = HtmlDocument::Create();
    ASSERT_TRUE(again->Write(u"<body>" + written + u"</body>"));
    EXPECT_EQ(again->GetElementsByTagName(u"IMG").Length(), 0u);
}

TEST(HtmlSerializer, MarkupAParserReadsOtherwiseNeverBecomesLiveElements)
{
    // Trees that markup cannot give back as they are: a P that closed an SVG's content, a
    // nested FORM (left out when read again, so what was inside the inner one lands in MathML),
    // a STYLE or TITLE of SVG that comes back as HTML's raw text, a NOSCRIPT that a browser
    // running scripts reads as raw text, an SVG IMAGE that comes back as IMG where the SVG was
    // closed early. Written out and read again (twice) they hold no IMG
    // and no element of a sort they did not have.
    const char16_t* const hostile[] = {
        u"<div>a<svg></p><style><a id=\"</style><img src=1 onerror=alert(1)>\"></style></svg></div>",
        u"<div>a<svg></p><style><!--</style><img src=1 onerror=alert(1)>--></style></svg></div>",
        u"<div><svg></p><title><a title=\"</title><img src=1 onerror=alert(1)>\"></a></title></svg></div>",
        u"<div><svg></p><title><style></title><img src=2 onerror=alert(2)></style></title></svg></div>",
        u"<form><math><mtext></form><form><mglyph><style></math><img src onerror=alert(1)>",
        u"<form><math><mi></form><form><malignmark><script></math><img src onerror=alert(1)></script>",
        u"<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"><!--</noscript><img src=y>--></p></noscript>",
        u"<div><svg></p><image href=x onerror=alert(1)></image><isindex></isindex></svg></div>",
        u"<math><mi></br><mglyph><image src=x onerror=alert(1)></image></mglyph></mi></math>",
    };
    for (const char16_t* markup : hostile) {
        SCOPED_TRACE(std::string(markup, markup + std::char_traits<char16_t>::length(markup)));
        HtmlDocumentPtr document = HtmlDocument::Create();
        ASSERT_TRUE(document->Write(u"<body>" + std::u16string(markup) + u"</body>"));
        ASSERT_EQ(document->GetElementsByTagName(u"IMG").Length(), 0u);
        std::vector<std::u16string> names;
        for (const HtmlElementPtr& element : document->All())
            names.push_back(element->TagName());
        std::u16string written = document->DocumentElement()->OuterHtml();
        for (int round = 0; round < 2; ++round) {
            HtmlDocumentPtr again = HtmlDocument::Create();
            ASSERT_TRUE(again->Write(written));
            for (const HtmlElementPtr& element : again->All()) {
                const std::u16string& tag = element->TagName();
                EXPECT_TRUE(tag == u"P" || std::find(names.begin(), names.end(), tag) != names.end())
                    << std::string(tag.begin(), tag.end()) << " in " << ::testing::PrintToString(written);
            }
            written = again->DocumentElement()->OuterHtml();
        }
    }
}
