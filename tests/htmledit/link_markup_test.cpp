/*
 * Tests the string builders for link markup. It covers start tags built from a line format, quote
 * wrapping by mode, mailto, file and image links, conversion between paths and file URLs in both
 * directions, and pulling the href out of a tag. Every check compares a returned string with a
 * literal, and no document is involved.
 */
#include "htmledit/link_markup.h"

#include <gtest/gtest.h>

TEST(LinkMarkup, StartTagsQuotesAndMailLinks)
{
    STR_LINE_FORMAT format;
    format.tagName = u"P";
    EXPECT_EQ(BuildStartTag(format), u"<P>");
    format.tagName = u"DIV";
    format.className = u"a";
    format.id = u"b";
    format.title = u"say \"<hi>\"";
    // Attributes come out as id, class, title whatever order they were set in. Quotes and angle
    // brackets in the title become entities.
    EXPECT_EQ(BuildStartTag(format), u"<DIV id=\"b\" class=\"a\" title=\"say &quot;&lt;hi&gt;&quot;\">");
    // Modes 1 and 5 return the text as it is, 4 gives cite and 3 gives q. For mode 2 only the
    // first 26 characters of the blockquote's start tag are checked.
    EXPECT_EQ(WrapQuote(u"t", 1), u"t");
    EXPECT_EQ(WrapQuote(u"t", 5), u"t");
    EXPECT_EQ(WrapQuote(u"t", 4), u"<cite>t</cite>");
    EXPECT_EQ(WrapQuote(u"t", 3), u"<q>t</q>");
    EXPECT_EQ(WrapQuote(u"t", 2).substr(0, 26), u"<blockquote dir=ltr style=");
    EXPECT_EQ(MakeMailtoLinkFromAddress(u"a@b.c"), u"<A HREF=\"mailto:a@b.c\">a@b.c</A>");
    // From the "Name <address>" form, the name becomes the link text and the bracketed address the
    // href.
    EXPECT_EQ(MakeMailtoLinkFromAddress(u"Ann <a@b.c>"), u"<A HREF=\"mailto:a@b.c\">Ann</A>");
    // Both parts are escaped: the quote in the address becomes &quot; and the tags in the text
    // become entities.
    EXPECT_EQ(MakeMailtoLink(u"<b>x</b>", u"a\"@b.c"), u"<A HREF=\"mailto:a&quot;@b.c\">&lt;b&gt;x&lt;/b&gt;</A>");
}

TEST(LinkMarkup, FileLinksAndUrls)
{
    // The link text is the last path component. Mode 0 uses the raw path as href, 7 leaves the
    // href empty, 1 percent-encodes the blank and 2 escapes angle brackets as entities.
    EXPECT_EQ(MakeFileLink(u"/tmp/a b.txt", 0), u"<A href=\"/tmp/a b.txt\">a b.txt</A>");
    EXPECT_EQ(MakeFileLink(u"/tmp/a b.txt", 7), u"<A href=>a b.txt</A>");
    EXPECT_EQ(MakeFileLink(u"/tmp/a b.txt", 1), u"<A href=\"file:///tmp/a%20b.txt\">a b.txt</A>");
    EXPECT_EQ(MakeFileLink(u"/tmp/<x>.txt", 2), u"<A href=\"file:///tmp/&lt;x&gt;.txt\">&lt;x&gt;.txt</A>");
    EXPECT_EQ(MakeImageTag(u"/i/p.png", 2), u"<IMG src=\"file:///i/p.png\">");
    // Non-ASCII is percent-encoded as UTF-8. A relative path gives an empty string. The true flag
    // quotes the result and keeps backslashes and blanks.
    EXPECT_EQ(PathToFileUrl(u"/a b/\u00E9.htm", false), u"file:///a%20b/%C3%A9.htm");
    EXPECT_EQ(PathToFileUrl(u"rel/a", false), u"");
    EXPECT_EQ(PathToFileUrl(u"C:\\a b", true), u"\"file://C:\\a b\"");
    struct Case {
        const char16_t* url;
        const char16_t* path;
    };
    // Percent escapes are decoded exactly once, so "%2520" yields "%20". A leading "//" collapses
    // to one slash.
    const Case cases[] = {
        {u"file:///C:/My%20Files/a.htm", u"C:/My Files/a.htm"},
        {u"file:///home/u/a%2520b.txt", u"/home/u/a%20b.txt"},   // decoded once
        {u"FILE://localhostless/x", u"localhostless/x"},
        {u"/x%20y/z", u"/x y/z"},
        {u"//server//x", u"/server//x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUrlToPath(c.url), c.path) << ::testing::PrintToString(std::u16string(c.url));
    // The literal "%20" must survive the round trip, so encoding has to escape the percent sign
    // that decoding restores.
    for (const std::u16string path : {u"/home/u/a b%20c.txt", u"/tmp/\u00FC.txt"})
        EXPECT_EQ(FileUrlToPath(PathToFileUrl(path, false)), path);
}

TEST(LinkMarkup, ExtractHrefUrl)
{
    struct Case {
        const char16_t* markup;
        const char16_t* url;
    };
    // The href is lowercased and taken from double, single or no quotes with blanks trimmed. A tag
    // without href comes back as "<a".
    const Case cases[] = {
        {u"<A HREF=\"Docs/Page.HTM\">x</A>", u"docs/page.htm"},
        {u"<a href='x.htm' title=t>", u"x.htm"},
        {u"<a>", u"<a"},
        {u"<a href= y >", u"y"},
    };
    for (const Case& c : cases) {
        std::u16string markup = c.markup;
        ExtractHrefUrl(markup);
        EXPECT_EQ(markup, c.url) << ::testing::PrintToString(std::u16string(c.markup));
    }
}
