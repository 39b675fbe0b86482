// Fragments of the plainest kind are read without the full parser: the nodes must be the very
// ones the parser builds, and anything else must still go to the parser.
#include "platform/mshtml/html_parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The nodes' shape written out in full: kinds, names, namespaces, every attribute with its
// value and whether it had one, and each text node on its own (two adjacent texts differ from
// one joined text here, though they serialise alike).
std::u16string Shape(const std::vector<HtmlNodePtr>& nodes)
{
    std::u16string out;
    for (const HtmlNodePtr& node : nodes) {
        switch (node->Kind()) {
        case HtmlNodeKind::Text:
            out += u"text(" + node->Data() + u")";
            break;
        case HtmlNodeKind::Comment:
            out += u"comment(" + node->Data() + u")";
            break;
        case HtmlNodeKind::Document:
            out += u"document";
            break;
        case HtmlNodeKind::Element: {
            const auto& element = static_cast<const HtmlElement&>(*node);
            out += element.TagName();
            if (element.Namespace() != HtmlNamespace::Html)
                out += u"[foreign]";
            for (const HtmlAttribute& attribute : element.Attributes())
                out += u" " + attribute.name + (attribute.hasValue ? u"=" + attribute.value : u"");
            out += u"{" + Shape(element.ChildNodes()) + u"}";
            break;
        }
        }
    }
    return out;
}

// The markup for a trace, other units than printable ASCII as "?".
std::string Trace(const std::u16string& html)
{
    std::string out;
    for (char16_t c : html)
        out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    return out;
}

struct Read {
    bool ok = false;
    std::u16string shape;
    bool byParser = false;   // the parser saw the markup
};

Read ReadFragment(const std::u16string& html, HtmlFragmentReader reader)
{
    Read read;
    std::vector<HtmlNodePtr> nodes;
    read.ok = ParseHtmlFragment(html, u"DIV", nodes, reader);
    read.byParser = LastHtmlParseStats().inputBytes > 0;
    read.shape = Shape(nodes);
    return read;
}

void ExpectSameAsParser(const std::u16string& html, bool plain)
{
    const Read parsed = ReadFragment(html, HtmlFragmentReader::FullParser);
    const Read read = ReadFragment(html, HtmlFragmentReader::Any);
    EXPECT_TRUE(parsed.ok);
    EXPECT_EQ(read.ok, parsed.ok);
    EXPECT_EQ(read.shape, parsed.shape);
    EXPECT_EQ(read.byParser, !plain) << (plain ? "expected to be read without the parser"
                                               : "expected to go to the parser");
}

} // namespace

TEST(HtmlPlainFragment, PlainMarkupGivesTheParsersNodes)
{
    const std::vector<std::u16string> plain = {
        u"",
        u"quoted line number a tail",
        u"<BLOCKQUOTE>quoted line</BLOCKQUOTE>",
        u"<BLOCKQUOTE><BLOCKQUOTE>deep</BLOCKQUOTE></BLOCKQUOTE>",
        u"  lead and trail  ",
        u"tab\there\nand a line feed",
        u"a > b, \"quoted\" and 'single'",
        u"\u200e\u00a0\u00e9\u4e2d",
        u"one<BR>two<br>three",
        u"<B>bold <I>both</I></B> <u>under</u>",
        u"<b><div>a block in bold</div></b>",
        u"<FONT face=\"Arial\" size='3' color=\"#FF0000\">red</FONT>",
        u"<A href=\"http://example.com/?a=1\">link</A> and <a href='mailto:x@example.com'>mail</a>",
        u"<SPAN class=\"highlight\" style=\"color: red; x: 'y'\">word</SPAN>",
        u"<IMG src=\"cid:part1\" alt=\"a > b\">",
        u"<div CLASS=\"Upper\" data-x=\"1\"></div>",
        u"<b><b><b><b>four bolds</b></b></b></b>",
        u"<CENTER><SUB>2</SUB><SUP>3</SUP><CODE>c</CODE><TT>t</TT><S>s</S><STRIKE>x</STRIKE></CENTER>",
        u"<EM>e</EM><STRONG>s</STRONG><SMALL>s</SMALL><BIG>b</BIG>",
        u"<A href=\"1\">one</A><A href=\"2\">two</A>",
    };
    for (const std::u16string& html : plain) {
        SCOPED_TRACE(Trace(html));
        ExpectSameAsParser(html, true);
    }
    // Nesting is read plainly only well within the parser's own bounds.
    const auto nested = [](int depth) {
        std::u16string html;
        for (int i = 0; i < depth; ++i)
            html += i % 2 == 0 ? u"<B>" : u"<DIV>";
        html += u"deep";
        for (int i = depth; i-- > 0;)
            html += i % 2 == 0 ? u"</B>" : u"</DIV>";
        return html;
    };
    ExpectSameAsParser(nested(16), true);
    ExpectSameAsParser(nested(40), false);
}

// Each of these is read differently by the parser than as written, or may be: the plain
// reader must leave it to the parser.
TEST(HtmlPlainFragment, AnythingElseGoesToTheParser)
{
    const std::vector<std::u16string> others = {
        u"fish &amp; chips",
        u"a\r\nb",
        u"<P>para</P>",
        u"<P>open <DIV>block</DIV>",
        u"<B>unclosed",
        u"<B><I>misnested</B></I>",
        u"</B>stray end",
        u"<A href=\"1\">outer <A href=\"2\">inner</A></A>",
        u"<DIV/>",
        u"<BR/>",
        u"<B >",
        u"<FONT size=3>unquoted</FONT>",
        u"<SPAN title>bare</SPAN>",
        u"<SPAN a=\"1\" a=\"2\">twice</SPAN>",
        u"<SPAN  a=\"1\">two blanks</SPAN>",
        u"<SPAN a=\"&lt;\">reference in a value</SPAN>",
        u"<UL><LI>item</UL>",
        u"<TABLE><TR><TD>cell</TD></TR></TABLE>",
        u"<!-- note -->",
        u"<SCRIPT>x</SCRIPT>",
        u"<svg><font color=\"red\">x</font></svg>",
        std::u16string(u"nul\u0000char", 7),
        u"control\u0001char",
        u"lone \xd800 surrogate",
    };
    for (const std::u16string& html : others) {
        SCOPED_TRACE(Trace(html));
        ExpectSameAsParser(html, false);
    }
}

// Random fragments built from the plain vocabulary with slips mixed in (misnesting, unclosed
// and stray tags, references, odd units): whichever way each is read, the nodes are the
// parser's. TABLE is left out: the parser itself does not always place it alike after an open
// P.
TEST(HtmlPlainFragment, RandomFragmentsGiveTheParsersNodes)
{
    const std::vector<std::u16string> tags = {u"DIV", u"BLOCKQUOTE", u"SPAN", u"B", u"i", u"U", u"FONT",
                                              u"A", u"EM", u"P", u"LI", u"CODE"};
    const std::vector<std::u16string> texts = {u"word", u" ", u"two words", u"\t", u"\n", u"\u00a0",
                                               u"\u200e", u"&amp;", u"a>b", u"\r\n", u"x"};
    const std::vector<std::u16string> attributes = {u" href=\"http://e.com/\"", u" class='q'", u" size=\"3\"",
                                                    u" face=\"Arial\"", u" style=\"a:b\"", u" id=x"};
    std::mt19937 random(4711);
    const auto pick = [&random](size_t size) { return static_cast<size_t>(random() % size); };
    size_t plainCount = 0;
    for (int round = 0; round < 3000; ++round) {
        std::u16string html;
        std::vector<std::u16string> open;
        const size_t steps = 1 + pick(14);
        for (size_t step = 0; step < steps; ++step) {
            const size_t what = pick(10);
            if (what < 3) {
                html += texts[pick(texts.size())];
            } else if (what < 6) {
                const std::u16string tag = tags[pick(tags.size())];
                html += u"<" + tag;
                if (pick(3) == 0)
                    html += attributes[pick(attributes.size())];
                html += u">";
                open.push_back(tag);
            } else if (what < 8 && !open.empty()) {
                html += u"</" + open.back() + u">";
                open.pop_back();
            } else if (what == 8) {
                html += pick(2) == 0 ? u"<BR>" : u"<IMG src=\"a.png\">";
            } else if (!open.empty()) {
                html += u"</" + open[pick(open.size())] + u">";   // perhaps misnested
            }
        }
        while (!open.empty() && pick(4) != 0) {
            html += u"</" + open.back() + u">";
            open.pop_back();
        }
        SCOPED_TRACE(Trace(html));
        const Read parsed = ReadFragment(html, HtmlFragmentReader::FullParser);
        const Read read = ReadFragment(html, HtmlFragmentReader::Any);
        ASSERT_EQ(read.ok, parsed.ok);
        ASSERT_EQ(read.shape, parsed.shape);
        plainCount += read.byParser ? 0 : 1;
    }
    // Both ways were taken often enough to compare them.
    EXPECT_GT(plainCount, 300u);
    EXPECT_LT(plainCount, 2700u);
}
