/*
 * Tests for building HTML from message text: line modes, text escaping, quote nesting from
 * repeated prefixes, the whole-document wrapper, editor style sheets by browser version, and the
 * code page to script id mapping. Each test fills STR_HTML_DOC_OPTIONS, or calls a builder
 * directly, and compares the exact strings that come out.
 */
#include "htmledit/document_builder.h"

#include <gtest/gtest.h>

namespace {

// Fixes the quote prefix to ">" and the start tag to "<BLOCKQUOTE>", so table cases differ only in
// text, mode, quoting and browser version.
std::u16string Body(const std::u16string& text, int mode, bool quoting = false, int version = 6)
{
    STR_HTML_DOC_OPTIONS options;
    options.text = text;
    options.lineMode = mode;
    options.quoting = quoting;
    options.quotePrefix = u">";
    options.quoteStartTag = u"<BLOCKQUOTE>";
    options.browserVersion = version;
    return BuildHtmlDocument(options);
}

} // namespace

TEST(DocumentBuilder, BodyMarkupTable)
{
    struct Case {
        std::u16string text;
        int mode;
        bool quoting;
        int version;
        std::u16string markup;
    };
    // Empty text still gives one line: DIV and P hold &nbsp;, PRE holds a space, and the unknown
    // mode 9 gives a bare CRLF. An empty quote gets &lrm; at version 7 and nothing at version 8. A
    // tab becomes four &nbsp;. Without quoting, a leading ">" is escaped as text.
    const Case cases[] = {
        {u"", LinePerDiv, false, 6, u"<DIV>&nbsp;</DIV>\r\n"},
        {u"", LinePerP, false, 6, u"<P>&nbsp;</P>\r\n"},
        {u"", LinePerPre, false, 6, u"<PRE> </PRE>\r\n"},
        {u"", 9, false, 6, u"\r\n"},
        {u"a\r\n\r\nb", LinePerDiv, false, 6, u"<DIV>a</DIV>\r\n<DIV>&nbsp;</DIV>\r\n<DIV>b</DIV>\r\n"},
        {u"x<y", LinePerP, false, 6, u"<P>x&lt;y</P>\r\n"},
        // Message text never becomes markup, also in PRE and BR lines.
        {u"x<y", LinePerPre, false, 6, u"<PRE>x&lt;y</PRE>\r\n"},
        {u"<b>a</b>\r\nb", LinesJoinedByBr, false, 6, u"<FONT style=\"font-size:14pt; \">&lt;b&gt;a&lt;/b&gt;<BR>\r\nb</FONT>"},
        {u">>a", LinePerDiv, true, 6, u"<DIV><BLOCKQUOTE><BLOCKQUOTE>a</BLOCKQUOTE></BLOCKQUOTE></DIV>\r\n"},
        {u">", LinePerDiv, true, 7, u"<DIV><BLOCKQUOTE>&lrm;</BLOCKQUOTE></DIV>\r\n"},
        {u">", LinePerDiv, true, 8, u"<DIV><BLOCKQUOTE></BLOCKQUOTE></DIV>\r\n"},
        {u">a", LinePerDiv, false, 6, u"<DIV>&gt;a</DIV>\r\n"},
        {u"a\tb", LinePerPre, false, 6, u"<PRE>a&nbsp;&nbsp;&nbsp;&nbsp;b</PRE>\r\n"},
        {u"a\tb", LinesJoinedByBr, false, 6, u"<FONT style=\"font-size:14pt; \">a&nbsp;&nbsp;&nbsp;&nbsp;b</FONT>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Body(c.text, c.mode, c.quoting, c.version), c.markup) << ::testing::PrintToString(c.text) << " " << c.mode;
}

TEST(DocumentBuilder, QuotePrefixesOfSeveralUnitsNestAsOftenAsTheyRepeat)
{
    struct Case {
        std::u16string prefix;
        std::u16string text;
        int levels;
        std::u16string rest;
    };
    // A prefix must match whole to open a level. For example, "> > >" with prefix "> " matches
    // twice, and the last lone ">" stays as text. With prefix ">>", 99999 '>' give 49999 levels
    // (99998 characters), and one '>' is left over.
    const Case cases[] = {
        {u"> ", u"> > > a", 3, u"a"},
        {u"> ", u"> >> a", 1, u"&gt;&gt; a"},   // a prefix cut short is text
        {u"> ", u"> > >", 2, u"&gt;"},
        {u"|", u"||||", 4, u""},
        {u">", std::u16string(100000, u'>') + u"x", 100000, u"x"},
        {u">>", std::u16string(99999, u'>'), 49999, u"&gt;"},
    };
    for (const Case& c : cases) {
        STR_HTML_DOC_OPTIONS options;
        options.text = c.text;
        options.quoting = true;
        options.quotePrefix = c.prefix;
        options.quoteStartTag = u"<Q>";
        options.browserVersion = 8;
        // Opens with the custom start tag but closes with </BLOCKQUOTE>, so the closing tag does
        // not follow quoteStartTag.
        std::u16string expected = u"<DIV>";
        for (int i = 0; i < c.levels; ++i)
            expected += u"<Q>";
        expected += c.rest;
        for (int i = 0; i < c.levels; ++i)
            expected += u"</BLOCKQUOTE>";
        expected += u"</DIV>\r\n";
        EXPECT_EQ(BuildHtmlDocument(options), expected) << c.levels;
    }
}

TEST(DocumentBuilder, EmptyPrefixSwitchesQuotingOff)
{
    // quotePrefix is left unset, and with quoting on the output is still a plain DIV.
    STR_HTML_DOC_OPTIONS options;
    options.text = u"a";
    options.quoting = true;
    options.quoteStartTag = u"<BLOCKQUOTE>";
    EXPECT_EQ(BuildHtmlDocument(options), u"<DIV>a</DIV>\r\n");
    // Called directly, an empty prefix is no quote either (and never loops).
    BuildBodyMarkup(options);
    // BuildBodyMarkup writes its result back into options.text.
    EXPECT_EQ(options.text, u"<DIV>a</DIV>\r\n");
    STR_HTML_DOC_OPTIONS html;
    html.text = u"<b>x</b>";
    // With plainText false, the text is passed through as markup without escaping.
    html.plainText = false;
    EXPECT_EQ(BuildHtmlDocument(html), u"<b>x</b>");
}

TEST(DocumentBuilder, WholeDocument)
{
    // With the default browser version, doctype set still gives no DOCTYPE and no compatibility
    // META; only the charset META is written.
    STR_HTML_DOC_OPTIONS options;
    options.text = u"hi";
    options.wholeDocument = true;
    options.doctype = true;
    options.fontFace = u"Arial";
    options.fontSize = 10;
    options.backgroundColour = u"#FFFFFF";
    options.styleSheetText = u"div{}";
    EXPECT_EQ(BuildHtmlDocument(options),
              u"<HTML XMLNS:emoji><HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n"
              u"<STYLE type=\"text/css\">div{}</STYLE></HEAD><BODY STYLE=\"font-family:'Arial'; font-size:10pt; \" "
              u"bgcolor=\"#FFFFFF\">\r\n<DIV>hi</DIV>\r\n</BODY></HTML>\r\n");
    // At version 7 a DOCTYPE and an IE=7 META are written. A font size of 0 drops font-size from
    // the body style. Quotes, semicolons, '<' and backslashes are removed from the font face,
    // bgcolor is entity-escaped, and "</style" in the style text has its slash escaped, so the
    // STYLE element cannot be closed early.
    options.browserVersion = 7;
    options.fontSize = 0;
    options.fontFace = u"A'; x:\"y<\\";
    options.backgroundColour = u"\"><script>";
    options.styleSheetText = u"</style><b>";
    const std::u16string html = BuildHtmlDocument(options);
    // rfind at position 0 returning 0 is a starts-with check.
    EXPECT_EQ(html.rfind(u"<!DOCTYPE HTML><HTML XMLNS:emoji><HEAD><META http-equiv=\"X-UA-Compatible\" content=\"IE=7\" />\r\n", 0), 0u);
    EXPECT_NE(html.find(u"<BODY STYLE=\"font-family:'A x:y'; \" bgcolor=\"&quot;&gt;&lt;script&gt;\">"), std::u16string::npos) << ::testing::PrintToString(html);
    EXPECT_NE(html.find(u"<STYLE type=\"text/css\"><\\/style><b></STYLE>"), std::u16string::npos);
}

TEST(DocumentBuilder, EditorStyleSheetAndScripts)
{
    // The result depends on the version: v6 has overflow-y:scroll and 2px/4px margins, v7 has
    // margins but no overflow, and v8 uses ms-overflow-y, margin:0px and box-sizing.
    const std::u16string v6 = BuildEditorStyleSheet(u"Arial", 2, 6);
    EXPECT_EQ(v6.rfind(u"body{font-family:'Arial';font-size:small;word-wrap:break-word;overflow-y:scroll;margin-top:2px;"
                       u"margin-bottom:2px;margin-left:4px;margin-right:4px;}div{display:block;}", 0), 0u);
    EXPECT_NE(v6.find(u"pre.header{margin:0px 0px 0px 0px;padding:0px 2px 0px 2px;background-color:LightGrey;color:black;}"),
              std::u16string::npos);
    const std::u16string v8 = BuildEditorStyleSheet(u"Arial", 3, 8);
    EXPECT_NE(v8.find(u"ms-overflow-y:scroll;margin:0px;box-sizing:border-box;"), std::u16string::npos);
    EXPECT_NE(v8.find(u"color:black;font-size:small;}"), std::u16string::npos);
    const std::u16string v7 = BuildEditorStyleSheet(u"Arial", 3, 7);
    EXPECT_EQ(v7.find(u"overflow"), std::u16string::npos);
    EXPECT_NE(v7.find(u"margin-top:2px"), std::u16string::npos);
    // Checks four fixed code page entries; 437 gives 0.
    EXPECT_EQ(CodePageToScriptId(1252), 3);
    EXPECT_EQ(CodePageToScriptId(437), 0);
    EXPECT_EQ(CodePageToScriptId(932), 24);
    EXPECT_EQ(CodePageToScriptId(1251), 6);
}
