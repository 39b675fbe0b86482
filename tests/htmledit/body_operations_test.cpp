// Operations of a loaded HTML body: element simplification and the image operations that tie
// IMG elements to the message's parts.
#include "htmledit/body_operations.h"

#include "platform/mshtml/html_parser.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

struct BodyRun {
    CHtmlBodyDocument body;
    CHtmlBodyOperations operations{body};
    int result = 0;

    BodyRun(const std::u16string& html, int operation, int form = BodyInnerHtml,
        std::vector<STR_FILE_INFO> parts = {}, const std::u16string& folder = {})
    {
        body.Load(u"<html><body>" + html + u"</body></html>", false);
        operations.m_parts = std::move(parts);
        operations.m_partsFolder = folder;
        result = operations.RunOperation(operation, form);
    }
    const std::u16string& Text() const { return body.m_htmlText; }
};

STR_FILE_INFO Part(const std::u16string& path, const std::string& contentId = {})
{
    STR_FILE_INFO part;
    part.path = path;
    part.contentId = contentId;
    return part;
}

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// The names of all attributes of the markup, parsed again, in lower case.
std::set<std::u16string> AttributeNames(const std::u16string& html)
{
    const HtmlDocumentPtr document = HtmlDocument::Create();
    EXPECT_TRUE(document->Write(u"<body>" + html + u"</body>"));
    std::set<std::u16string> names;
    for (const HtmlElementPtr& element : document->All()) {
        for (const HtmlAttribute& attribute : element->Attributes()) {
            std::u16string name = attribute.name;
            for (char16_t& c : name)
                c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
            names.insert(name);
        }
    }
    return names;
}

} // namespace

TEST(HtmlBodyOperations, SimplificationTable)
{
    struct Case {
        int operation;
        const char16_t* body;
        const char16_t* result;
        int count;
    };
    const std::vector<Case> cases = {
        // Active content goes, a form keeps its text, nothing is counted.
        {RemoveActiveContent, u"<form>keep<iframe src=a></iframe></form><script>x()</script>", u"keep", 0},
        // A SPAN's font goes to its DIV; an empty SPAN becomes a blank.
        {FlattenSpans, u"<div><span style=\"font-weight:bold\">b</span></div>",
         u"<DIV style=\"FONT-WEIGHT: bold\">b</DIV>", 0},
        {FlattenSpans, u"a<span></span>b", u"a&nbsp;b", 0},
        // FONT sizes become points; SIZE=+4 is outside the table (13 points); empty ones go.
        {NormalizeFontElements, u"<font size=1>s</font><font size=3>m</font><font size=+4>l</font><em></em>",
         u"<FONT style=\"FONT-SIZE: 9pt\">s</FONT><FONT style=\"FONT-SIZE: 13pt\">m</FONT>"
         u"<FONT style=\"FONT-SIZE: 13pt\">l</FONT>",
         0},
        // Extreme sizes are out of the table as well.
        {NormalizeFontElements, u"<font size=+2147483647>a</font><font size=-2147483648>b</font>",
         u"<FONT style=\"FONT-SIZE: 13pt\">a</FONT><FONT style=\"FONT-SIZE: 13pt\">b</FONT>", 0},
        // A table without rows gives way to its content.
        {SimplifyForEditor, u"<table>t</table>", u"t", 1},
        // A line break two quotes deep carries the depth.
        {SimplifyForEditor, u"<blockquote><blockquote>a<br>b</blockquote></blockquote>",
         u"\u0192\r\n<DIV>\r\n<BLOCKQUOTE>\r\n<BLOCKQUOTE>a\u0192<BR><RUBY>2</RUBY>b</BLOCKQUOTE></BLOCKQUOTE></DIV>", 2},
        // A nested quote is not wrapped but still gets the class; the outer one carries it too.
        {SimplifyForEditor, u"<blockquote type=cite><blockquote type=cite>q</blockquote></blockquote>",
         u"\u0192\r\n<DIV>\r\n<BLOCKQUOTE type=cite class=cite>\r\n<BLOCKQUOTE type=cite class=cite>q</BLOCKQUOTE>"
         u"</BLOCKQUOTE></DIV>",
         3},
        // A marker already in the text stays apart from the block markers.
        {SimplifyForEditor, u"<p>x \u0192 \uE192</p>", u"\u0192\r\n<DIV>x &#402; &#57746;</DIV>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.body));
        BodyRun run(c.body, c.operation);
        EXPECT_EQ(run.Text(), c.result);
        EXPECT_EQ(run.result, c.count);
    }

    // A table with rows inside a DIV stays, and its line breaks and paragraphs are left alone.
    BodyRun table(u"<div><table><tr><td>a<br>b<p>c</p></td></tr></table></div>", SimplifyForEditor);
    EXPECT_NE(table.Text().find(u"<TABLE>"), std::u16string::npos);
    EXPECT_NE(table.Text().find(u"a<BR>b\r\n<P>c</P>"), std::u16string::npos);
    EXPECT_EQ(BodyRun(u"x", FlattenSpans).operations.RunOperation(FlattenSpans, BodyInnerHtml), 0);
    CHtmlBodyDocument unloaded;
    EXPECT_EQ(CHtmlBodyOperations(unloaded).RunOperation(FlattenSpans, BodyInnerHtml), -1);
}

TEST(HtmlBodyOperations, StyleTextWithQuotesStaysInsideItsAttribute)
{
    // A style value may hold balanced double quotes; the rewritten P (a DIV) and BR (a RUBY)
    // must carry it as one attribute value, never as attributes of their own.
    const std::u16string style = u"font-family: \"x\" onmouseover=\"alert(1)\" z=\"\"";
    const std::vector<std::u16string> bodies = {
        u"<p style='" + style + u"'>a</p>",
        u"<div style='" + style + u"'>a<br>b</div>",
        u"<div style='" + style + u"'><p>a</p></div>",
    };
    for (const std::u16string& html : bodies) {
        SCOPED_TRACE(Narrow(html));
        BodyRun run(html, SimplifyForEditor);
        EXPECT_EQ(AttributeNames(run.Text()), (std::set<std::u16string>{u"style"})) << Narrow(run.Text());
        EXPECT_NE(run.Text().find(u"&quot;alert(1)&quot;"), std::u16string::npos) << Narrow(run.Text());

        // The editor's lines are rebuilt from the same markup.
        CHtmlBodyDocument body;
        body.Load(u"<body>" + html + u"</body>", false);
        CHtmlBodyOperations operations(body);
        operations.ConvertToEditorHtml(BodyInnerHtml);
        EXPECT_EQ(AttributeNames(body.m_htmlText), (std::set<std::u16string>{u"style"})) << Narrow(body.m_htmlText);
    }
}

TEST(HtmlBodyOperations, ElementsUnderDeepNestingSeeWhatEnclosesThem)
{
    // 200 nested DIVs, the innermost two styled, two quotes inside, many line breaks and a
    // paragraph: every line break carries the quote depth and the nearest DIV's style (which
    // took the outer DIV's weight in the DIV pass), and the paragraph takes what the enclosing
    // DIVs give it, the outermost first.
    std::u16string html;
    for (int i = 0; i < 198; ++i)
        html += u"<div>";
    html += u"<div style=\"color:red;font-weight:bold\"><div style=\"color:blue\"><blockquote><blockquote>";
    for (int i = 0; i < 300; ++i)
        html += u"a<br>";
    html += u"<p>p</p></blockquote></blockquote></div></div>";
    for (int i = 0; i < 198; ++i)
        html += u"</div>";
    BodyRun run(html, SimplifyForEditor);
    const std::u16string& text = run.Text();
    const std::u16string ruby = u"<RUBY style=\"COLOR: blue; FONT-WEIGHT: bold\">2</RUBY>";
    size_t rubies = 0;
    for (size_t at = text.find(u"<RUBY"); at != std::u16string::npos; at = text.find(u"<RUBY", at + 1)) {
        ++rubies;
        EXPECT_EQ(text.substr(at, ruby.size()), ruby);
    }
    EXPECT_EQ(rubies, 300u);
    const size_t paragraph = text.find(u"p</DIV>");
    ASSERT_NE(paragraph, std::u16string::npos);
    const std::u16string start = text.substr(text.rfind(u"<DIV", paragraph), paragraph - text.rfind(u"<DIV", paragraph));
    EXPECT_EQ(start, u"<DIV style=\"COLOR: red; FONT-WEIGHT: bold\">");
}

TEST(HtmlBodyOperations, ContentIdsAndParts)
{
    // Content ids match a part's id without case; the source becomes the part's path.
    BodyRun cid(u"<img src=\"cid:AbC\"><img src=\"cid:zz\">", CidToFile, BodyInnerHtml,
            {Part(u"C:\\t\\a.png", "<zz>"), Part(u"C:\\t\\b.png", "aBc")});
    EXPECT_EQ(cid.Text(), u"<IMG src=\"C:\\\\t\\\\b.png\"><IMG src=\"cid:zz\">");

    // An image with a content id keeps it; the part with its path gets it in brackets.
    BodyRun file(u"<img src=\"cid:k1\"><img src=\"file:///tmp/p.png\">", FileToCid, BodyInnerHtml,
             {Part(u"/tmp/p.png")});
    const std::u16string& text = file.Text();
    EXPECT_EQ(text.substr(0, 20), u"<IMG src=\"cid:k1\"><I");
    const std::string second = Narrow(text.substr(18));
    EXPECT_TRUE(std::regex_match(second, std::regex(R"(<IMG src="cid:\d+-\d+-\d+-\d+@localhost">)"))) << second;
    EXPECT_EQ(file.operations.m_parts[0].contentId, "<" + second.substr(14, second.size() - 16) + ">");

    // With a suffix the id is a number, a dot and the suffix.
    CHtmlBodyDocument body;
    body.m_contentIdSuffix = u"host.example";
    std::u16string id;
    CHtmlBodyOperations(body).NewContentId(id);
    EXPECT_TRUE(std::regex_match(Narrow(id), std::regex(R"(\d+\.host\.example)"))) << Narrow(id);

    // Three images, two parts: the first two parts get the ids; inline marks by id.
    BodyRun pairs(u"<img src=\"cid:a\"><img src=\"cid:b\"><img src=\"cid:c\">", SetPartContentIds, BodyInnerHtml,
              {Part(u"/1"), Part(u"/2")});
    EXPECT_EQ(pairs.operations.m_parts[0].contentId, "<a>");
    EXPECT_EQ(pairs.operations.m_parts[1].contentId, "<b>");
    BodyRun inlined(u"<img src=\"cid:B\">", MarkInlineParts, BodyInnerHtml, {Part(u"/1", "<a>"), Part(u"/2", "<b>")});
    EXPECT_EQ(inlined.operations.m_parts[0].contentDisposition, "");
    EXPECT_EQ(inlined.operations.m_parts[1].contentDisposition, "inline");

    // Original locations map downloaded files back.
    STR_FILE_INFO downloaded = Part(u"/cache/x.png");
    downloaded.originalLocation = u"file://remote/x.png";
    BodyRun mapped(u"<img src=\"file://remote/x.png\">", MapOriginalLocations, BodyInnerHtml, {downloaded});
    EXPECT_EQ(mapped.Text(), u"<IMG src=\"file:///cache/x.png\">");
}

TEST(HtmlBodyOperations, LocalImagesBecomePartsOnlyFromTheMessagesFolder)
{
    ScratchFolder folder;
    const std::u16string inside = folder.Text("img.png");
    folder.Write("img.png", "x");
    folder.Write("sub/other.png", "x");
    const std::u16string html = u"<img src=\"file://" + inside + u"\"><img src=\"file:///etc/passwd\">"
                                u"<img src=\"file://" + folder.Text("sub/../img.png") + u"\">";
    BodyRun none(html, AddLocalImageParts);
    EXPECT_TRUE(none.operations.m_parts.empty());
    BodyRun run(html, AddLocalImageParts, BodyInnerHtml, {}, folder.Text());
    ASSERT_EQ(run.operations.m_parts.size(), 1u);
    EXPECT_EQ(run.operations.m_parts[0].path, inside);
    EXPECT_EQ(run.operations.m_parts[0].external, 1);
}

TEST(HtmlBodyOperations, RemoteImagesBlockedUnblockedAndCollected)
{
    const std::u16string html = u"<img src=\"http://e.com/a.png\"><img src=\"//e.com/b.png\">"
                                u"<img src=\"\\\\srv\\s\\c.png\"><img src=\"file:///tmp/x.png\"><img src=\"cid:k\">"
                                u"<img src=\"plain.png\"><img src=\"https://ok.example/d.png\">";
    BodyRun blocked(html, BlockRemoteImages);
    // Allowed prefixes would be set before the operation; here none.
    EXPECT_EQ(blocked.Text(), u"<IMG src=\"data:http://e.com/a.png\"><IMG src=\"data://e.com/b.png\">"
                              u"<IMG src=\"data:\\\\srv\\s\\c.png\"><IMG src=\"file:///tmp/x.png\"><IMG src=\"cid:k\">"
                              u"<IMG src=plain.png><IMG src=\"data:https://ok.example/d.png\">");
    BodyRun unblocked(blocked.Text(), UnblockRemoteImages);
    EXPECT_EQ(unblocked.Text(), BodyRun(html, Reserialize).Text());

    CHtmlBodyDocument body;
    body.m_allowedUrlPrefixes = {u"HTTPS://ok.example/"};
    body.Load(u"<body>" + html + u"</body>", false);
    CHtmlBodyOperations(body).RunOperation(BlockRemoteImages, BodyInnerHtml);
    EXPECT_NE(body.m_htmlText.find(u"<IMG src=\"https://ok.example/d.png\">"), std::u16string::npos);

    BodyRun collected(html, CollectRemoteImageUrls);
    ASSERT_EQ(collected.body.m_remoteImageUrls.size(), 2u);
    EXPECT_EQ(collected.body.m_remoteImageUrls[0].server, u"e.com");
    EXPECT_EQ(collected.body.m_remoteImageUrls[1].server, u"ok.example");
}

TEST(HtmlBodyOperations, RemoteSourcesAreSeenAsABrowserParsesThem)
{
    // Blanks and controls around a source, and tabs or line breaks inside it, are dropped by a
    // browser's URL parser: such a source still loads from the network and must be blocked.
    struct Case {
        std::u16string source;
        bool remote;
        bool listed;   // a URL with a scheme, listed by its parts
    };
    const std::vector<Case> cases = {
        {u" http://lead/a.png", true, true},
        {u"http://trail/a.png\u0001 ", true, true},
        {u"\u0001\u001Fhttp://control/a.png", true, true},
        {u"ht\ttp://tab/a.png", true, true},
        {u"http\n://newline/a.png", true, true},
        {u"h\r\nttps://crlf/a.png", true, true},
        {u"/\\slashes/a.png", true, false},
        {u" //relative/a.png", true, false},
        {u"data:image/png;base64,iVBORw0KGgo=", false, false},
        {u" cid:part@x", false, false},
        {u"c\tid:part@y", false, false},
        {u"file:///tmp/a.png", false, false},
        {u"file:/evil.example/a.png", false, false},
        {u"FILE:evil.example/a.png", false, false},
        {u"plain.png", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.source));
        CHtmlBodyDocument body;
        body.Load(u"<body><img></body>", false);
        HtmlElementPtr image = body.m_document->GetElementsByTagName(u"IMG").Item(0);
        ASSERT_TRUE(image);
        image->SetAttribute(u"src", c.source);
        CHtmlBodyOperations operations(body);
        std::u16string source;

        operations.RunOperation(BlockRemoteImages, BodyInnerHtml);
        image->GetAttribute(u"src", source);
        EXPECT_EQ(source, c.remote ? u"data:" + c.source : c.source);

        // Unblocking gives back what blocking changed, and only that.
        operations.RunOperation(UnblockRemoteImages, BodyInnerHtml);
        image->GetAttribute(u"src", source);
        EXPECT_EQ(source, c.source);

        operations.RunOperation(CollectRemoteImageUrls, BodyInnerHtml);
        EXPECT_EQ(body.m_remoteImageUrls.size(), c.listed ? 1u : 0u);
    }

    // The listed URL is the one a browser loads.
    BodyRun collected(u"<img src=\" ht&#9;tp://lead/a.png\">", CollectRemoteImageUrls);
    ASSERT_EQ(collected.body.m_remoteImageUrls.size(), 1u);
    EXPECT_EQ(collected.body.m_remoteImageUrls[0].server, u"lead");
    EXPECT_EQ(collected.body.m_remoteImageUrls[0].url, u"http://lead/a.png");
}

TEST(HtmlBodyOperations, EveryPlaceAnImageLoadsFromIsBlockedListedAndUnblocked)
{
    // Each markup's remote URLs get "data:" in front (and lose it again when unblocked); its
    // local ones stay. The list names each remote URL as a browser would load it.
    struct Case {
        std::u16string html;
        std::u16string blocked;
        std::vector<std::u16string> listed;   // "server object-path"
        bool markupKept = true;               // unblocking gives the markup back (a srcdoc is written anew)
    };
    const std::vector<Case> cases = {
        {u"<img src=cid:a srcset=\"http://e.com/1.png 1x,local.png 2x, //e.com/3.png 3x\">",
         u"<IMG src=\"cid:a\" srcset=\"data:http://e.com/1.png 1x,local.png 2x, data://e.com/3.png 3x\">",
         {u"e.com /1.png"}},
        {u"<img srcset=\"http://e.com/a,b.png 1x, http://e.com/c.png,\">",
         u"<IMG srcset=\"data:http://e.com/a,b.png 1x, data:http://e.com/c.png,\">",
         {u"e.com /a,b.png", u"e.com /c.png"}},
        {u"<picture><source srcset=\"https://e.com/p.png\"><img src=cid:a></picture>",
         u"<PICTURE><SOURCE srcset=\"data:https://e.com/p.png\"><IMG src=\"cid:a\"></PICTURE>",
         {u"e.com /p.png"}},
        {u"<input type=\" IMAGE \" src=\"http://e.com/i.png\"><input type=text src=\"http://e.com/t.png\">",
         u"<INPUT type=\" IMAGE \" src=\"data:http://e.com/i.png\"><INPUT type=text src=\"http://e.com/t.png\">",
         {u"e.com /i.png"}},
        {u"<table background=\"http://e.com/t.png\"><tr><td background=cell.png>x</td>"
         u"<th background=\"http://e.com/th.png\">y</th></tr></table>",
         u"<TABLE background=\"data:http://e.com/t.png\">\r\n<TBODY>\r\n<TR>\r\n<TD background=cell.png>x</TD>\r\n"
         u"<TH background=\"data:http://e.com/th.png\">y</TH></TR></TBODY></TABLE>",
         {u"e.com /t.png", u"e.com /th.png"}},
        {u"<video poster=\"http://e.com/v.png\"></video>", u"<VIDEO poster=\"data:http://e.com/v.png\"></VIDEO>",
         {u"e.com /v.png"}},
        {u"<svg><image href=\"http://e.com/s.png\"></image><image xlink:href=\"http://e.com/x.png\"></image></svg>",
         u"<SVG><IMAGE href=\"data:http://e.com/s.png\"></IMAGE><IMAGE href=\"data:http://e.com/x.png\"></IMAGE></SVG>",
         {u"e.com /s.png", u"e.com /x.png"}},
        // style attributes: unquoted and quoted url(), escaped names and URLs, image-set()
        {u"<div style=\"background: url( http://e.com/a.png ) , URL('//e.com/b.png'), url(local.png)\">x</div>",
         u"<DIV style=\"background: url( data:http://e.com/a.png ) , URL('data://e.com/b.png'), "
         u"url(local.png)\">x</DIV>",
         {u"e.com /a.png"}},
        {u"<div style=\"background: u\\72l(\\68ttp://e.com/c.png); "
         u"cursor: image-set(&quot;http://e.com/d.png&quot; 1x)\">x</div>",
         u"<DIV style=\"background: u\\72l(data:\\68ttp://e.com/c.png); "
         u"cursor: image-set(&quot;data:http://e.com/d.png&quot; 1x)\">x</DIV>",
         {u"e.com /c.png", u"e.com /d.png"}},
        {u"<div style=\"font-family: 'url(http://e.com/no.png)' /* url(http://e.com/no.png) */\">x</div>",
         u"<DIV style=\"font-family: 'url(http://e.com/no.png)' /* url(http://e.com/no.png) */\">x</DIV>", {}},
        // a STYLE element's text
        {u"<style>p { background: url(\"http://e.com/p.png\") } @import url(http://e.com/s.css);</style>t",
         u"<STYLE>p { background: url(\"data:http://e.com/p.png\") } @import url(data:http://e.com/s.css);</STYLE>t",
         {u"e.com /p.png", u"e.com /s.css"}},
        // relative sources under a remote base load from there
        {u"<base href=\"http://e.com/dir/page.html\"><img src=rel.png><img src=\"/root.png\"><img src=\"cid:a\">"
         u"<div style=\"background: url(r.png)\">x</div>",
         u"<BASE href=\"http://e.com/dir/page.html\"><IMG src=\"data:rel.png\"><IMG src=\"data:/root.png\">"
         u"<IMG src=\"cid:a\">\r\n"
         u"<DIV style=\"background: url(data:r.png)\">x</DIV>",
         {u"e.com /dir/rel.png", u"e.com /root.png", u"e.com /dir/r.png"}},
        {u"<base href=\"file:///tmp/\"><img src=rel.png>", u"<BASE href=\"file:///tmp/\"><IMG src=rel.png>", {}},
        // pictures an object or embed shows, IMG's old lowsrc and dynsrc
        {u"<object data=\"http://e.com/o.png\" type=image/png></object><embed src=\"http://e.com/e.png\">",
         u"<OBJECT data=\"data:http://e.com/o.png\" type=\"image/png\"></OBJECT><EMBED src=\"data:http://e.com/e.png\">",
         {u"e.com /o.png", u"e.com /e.png"}},
        {u"<img src=cid:a lowsrc=\"http://e.com/l.png\" dynsrc=\"http://e.com/d.avi\">",
         u"<IMG src=\"cid:a\" lowsrc=\"data:http://e.com/l.png\" dynsrc=\"data:http://e.com/d.avi\">",
         {u"e.com /l.png", u"e.com /d.avi"}},
        // links that fetch (an icon, a style sheet); a plain reference fetches nothing
        {u"<link rel=\"shortcut ICON\" href=\"http://e.com/i.ico\"><link rel=stylesheet href=\"http://e.com/s.css\">"
         u"<link rel=alternate href=\"http://e.com/feed\">",
         u"<LINK rel=\"shortcut ICON\" href=\"data:http://e.com/i.ico\"><LINK rel=stylesheet "
         u"href=\"data:http://e.com/s.css\"><LINK rel=alternate href=\"http://e.com/feed\">",
         {u"e.com /i.ico", u"e.com /s.css"}},
        // @import with a string; a string elsewhere is no URL
        {u"<style>@import \"http://e.com/i.css\"; @IMPORT/**/'//e.com/j.css'; p { font-family: \"http://e.com/no\" }"
         u"</style>t",
         u"<STYLE>@import \"data:http://e.com/i.css\"; @IMPORT/**/'data://e.com/j.css'; p { font-family: "
         u"\"http://e.com/no\" }</STYLE>t",
         {u"e.com /i.css"}},
        // media, their sources and tracks, frames
        {u"<video src=\"http://e.com/v.mp4\"><source src=\"http://e.com/s.mp4\"><track src=\"http://e.com/t.vtt\">"
         u"</video><audio src=\"http://e.com/a.ogg\"></audio><iframe src=\"http://e.com/f.html\"></iframe>",
         u"<VIDEO src=\"data:http://e.com/v.mp4\"><SOURCE src=\"data:http://e.com/s.mp4\"><TRACK "
         u"src=\"data:http://e.com/t.vtt\"></VIDEO><AUDIO src=\"data:http://e.com/a.ogg\"></AUDIO><IFRAME "
         u"src=\"data:http://e.com/f.html\"></IFRAME>",
         {u"e.com /v.mp4", u"e.com /s.mp4", u"e.com /t.vtt", u"e.com /a.ogg", u"e.com /f.html"}},
        // SVG: use by href and xlink:href (a reference inside the page stays), url() in presentation attributes
        {u"<svg><use href=\"http://e.com/u.svg#a\"></use><use xlink:href=\"http://e.com/x.svg#a\"></use>"
         u"<use href=\"#inside\"></use></svg>",
         u"<SVG><USE href=\"data:http://e.com/u.svg#a\"></USE><USE href=\"data:http://e.com/x.svg#a\"></USE>"
         u"<USE href=#inside></USE></SVG>",
         {u"e.com /u.svg#a", u"e.com /x.svg#a"}},
        {u"<svg><rect fill=\"url(http://e.com/f.svg#p)\" filter=\"url(&quot;http://e.com/g.svg#f&quot;)\" "
         u"stroke=\"red\"></rect></svg>",
         u"<SVG><RECT fill=\"url(data:http://e.com/f.svg#p)\" filter=\"url(&quot;data:http://e.com/g.svg#f&quot;)\" "
         u"stroke=red></RECT></SVG>",
         {u"e.com /f.svg#p", u"e.com /g.svg#f"}},
        // SVG animations that give an href its value (each of a list of values)
        {u"<svg><image><set attributeName=href to=\"http://e.com/set.png\"></set>"
         u"<animate attributeName=\"xlink:href\" values=\"http://e.com/a1.png; local.png;//e.com/a2.png\"></animate>"
         u"</image><animate attributeName=width values=\"http://e.com/no\"></animate></svg>",
         u"<SVG><IMAGE><SET attributeName=href to=\"data:http://e.com/set.png\"></SET><ANIMATE attributeName=\"xlink:href\" "
         u"values=\"data:http://e.com/a1.png; local.png;data://e.com/a2.png\"></ANIMATE></IMAGE><ANIMATE "
         u"attributeName=width values=\"http://e.com/no\"></ANIMATE></SVG>",
         {u"e.com /set.png", u"e.com /a1.png"}},
        // a preloading link's image candidates
        {u"<link rel=preload as=image href=\"http://e.com/p.png\" imagesrcset=\"http://e.com/p1.png 1x, p2.png 2x\">",
         u"<LINK rel=preload as=image href=\"data:http://e.com/p.png\" imagesrcset=\"data:http://e.com/p1.png 1x, p2.png 2x\">",
         {u"e.com /p.png", u"e.com /p1.png"}},
        // the document of an IFRAME's srcdoc, with its own IMG and style
        {u"<iframe srcdoc=\"<img src=http://e.com/d.png><p style='background:url(http://e.com/s.png)'>x\"></iframe>",
         u"<IFRAME srcdoc=\"<HTML><HEAD></HEAD>&#13;\n<BODY><IMG src=&quot;data:http://e.com/d.png&quot;>&#13;\n"
         u"<P style=&quot;background:url(data:http://e.com/s.png)&quot;>x</P></BODY></HTML>\"></IFRAME>",
         {u"e.com /d.png", u"e.com /s.png"}, false},
        // a srcdoc's relative sources load from its own BASE, not from the outer document's
        {u"<iframe srcdoc=\"<base href=http://e.com/sb/><img src=rel.png>\"></iframe>",
         u"<IFRAME srcdoc=\"<HTML><HEAD><BASE href=&quot;http://e.com/sb/&quot;></HEAD>&#13;\n"
         u"<BODY><IMG src=&quot;data:rel.png&quot;></BODY></HTML>\"></IFRAME>",
         {u"e.com /sb/rel.png"}, false},
        {u"<base href=\"file:///tmp/\"><iframe srcdoc=\"<base href='//e.com/in/'><p style='background:url(b.png)'>x\">"
         u"</iframe><img src=out.png>",
         u"<BASE href=\"file:///tmp/\"><IFRAME srcdoc=\"<HTML><HEAD><BASE href=&quot;//e.com/in/&quot;></HEAD>&#13;\n"
         u"<BODY>&#13;\n<P style=&quot;background:url(data:b.png)&quot;>x</P></BODY></HTML>\"></IFRAME><IMG src=out.png>",
         {u"e.com /in/b.png"}, false},
        // a data: style sheet that imports from another machine is emptied; one that loads
        // nothing, and a data: image, stay
        {u"<link rel=stylesheet href=\"data:text/css,@import url(http://e.com/dimp.css);\">",
         u"<LINK rel=stylesheet href=\"data:,\">", {u"e.com /dimp.css"}, false},
        {u"<link rel=stylesheet href=\"data:text/css;base64,QGltcG9ydCAnaHR0cDovL2UuY29tL2IuY3NzJzs=\">",
         u"<LINK rel=stylesheet href=\"data:,\">", {u"e.com /b.css"}, false},
        {u"<style>@import url(\"data:text/css,@import%20url(%22data:text/css,p%7Bbackground:url(//e.com/n.png)%7D%22)\");"
         u"</style>t",
         u"<STYLE>@import url(\"data:,\");</STYLE>t", {}, false},
        {u"<link rel=stylesheet href=\"data:text/css,p{color:red}\"><link rel=icon "
         u"href=\"data:image/png,url(http://e.com/no.png)\">",
         u"<LINK rel=stylesheet href=\"data:text/css,p{color:red}\"><LINK rel=icon "
         u"href=\"data:image/png,url(http://e.com/no.png)\">",
         {}},
        // a META refresh goes to its address by itself, in the body and in a srcdoc
        {u"<p>x</p><meta http-equiv=refresh content=\"0; url=http://e.com/mr\">"
         u"<meta http-equiv=\" Refresh \" content=\"1,URL = 'http://e.com/q'x\"><meta http-equiv=refresh content=5>",
         u"<P>x</P><META http-equiv=refresh content=\"0; url=data:http://e.com/mr\">"
         u"<META http-equiv=\" Refresh \" content=\"1,URL = 'data:http://e.com/q'x\"><META http-equiv=refresh content=5>",
         {u"e.com /mr", u"e.com /q"}},
        {u"<iframe srcdoc=\"<meta http-equiv=refresh content='0;url=http://e.com/r'>\"></iframe>",
         u"<IFRAME srcdoc=\"<HTML><HEAD><META http-equiv=refresh content=&quot;0;url=data:http://e.com/r&quot;>"
         u"</HEAD>&#13;\n<BODY></BODY></HTML>\"></IFRAME>",
         {u"e.com /r"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.html));
        BodyRun blocked(c.html, BlockRemoteImages);
        EXPECT_EQ(blocked.Text(), c.blocked);
        BodyRun unblocked(blocked.Text(), UnblockRemoteImages);
        if (c.markupKept)
            EXPECT_EQ(unblocked.Text(), BodyRun(c.html, Reserialize).Text());
        else
            EXPECT_EQ(BodyRun(unblocked.Text(), BlockRemoteImages).Text(), c.blocked);

        BodyRun collected(c.html, CollectRemoteImageUrls);
        std::vector<std::u16string> listed;
        for (const STR_URL_PARTS& url : collected.body.m_remoteImageUrls)
            listed.push_back(url.server + u" " + url.objectPath);
        EXPECT_EQ(listed, c.listed);
    }

    // An allowed prefix leaves its URLs loading in every place.
    CHtmlBodyDocument body;
    body.m_allowedUrlPrefixes = {u"http://ok.example/"};
    body.Load(u"<body><img srcset=\"http://ok.example/a.png 1x, http://e.com/b.png 2x\"></body>", false);
    CHtmlBodyOperations(body).RunOperation(BlockRemoteImages, BodyInnerHtml);
    EXPECT_EQ(body.m_htmlText, u"<IMG srcset=\"http://ok.example/a.png 1x, data:http://e.com/b.png 2x\">");
}

TEST(HtmlBodyOperations, EditorLinesTable)
{
    struct Case {
        const char16_t* body;
        int quoteMode;
        int addedLevels;
        const char16_t* result;
    };
    const std::vector<Case> cases = {
        // Plain text and a paragraph: lines with the start tag <DIV>.
        {u"one<p>two</p>", 0, 0, u"<DIV>one</DIV>\r\n<DIV>two</DIV>\r\n"},
        // A quoted line break carries its depth into the next line; text after the quote's end
        // is a line of its own, unquoted.
        {u"<blockquote>a<br>b</blockquote>c", 0, 0,
         u"<DIV><BLOCKQUOTE>a</BLOCKQUOTE></DIV>\r\n<DIV><BLOCKQUOTE>b</BLOCKQUOTE></DIV>\r\n<DIV>c</DIV>\r\n"},
        {u"plain<blockquote>q1<br>q2</blockquote>after<br>last", 0, 0,
         u"<DIV>plain</DIV>\r\n<DIV><BLOCKQUOTE>q1</BLOCKQUOTE></DIV>\r\n<DIV><BLOCKQUOTE>q2</BLOCKQUOTE></DIV>\r\n"
         u"<DIV>after</DIV>\r\n<DIV>last</DIV>\r\n"},
        // Blocks inside a quote keep its depth, and the quote's start makes no empty line.
        {u"<blockquote><div>Quoted line<br>second</div></blockquote>", 0, 0,
         u"<DIV><BLOCKQUOTE>Quoted line</BLOCKQUOTE></DIV>\r\n<DIV><BLOCKQUOTE>second</BLOCKQUOTE></DIV>\r\n"},
        {u"<blockquote><p>one</p><p>two</p></blockquote>three", 0, 0,
         u"<DIV><BLOCKQUOTE>one</BLOCKQUOTE></DIV>\r\n<DIV><BLOCKQUOTE>two</BLOCKQUOTE></DIV>\r\n<DIV>three</DIV>\r\n"},
        // A nested quote: each part of the text at its own depth.
        {u"<blockquote>a<blockquote>b</blockquote>c</blockquote>", 0, 0,
         u"<DIV><BLOCKQUOTE>a</BLOCKQUOTE></DIV>\r\n<DIV><BLOCKQUOTE><BLOCKQUOTE>b</BLOCKQUOTE></BLOCKQUOTE></DIV>\r\n"
         u"<DIV><BLOCKQUOTE>c</BLOCKQUOTE></DIV>\r\n"},
        // Preformatted text keeps its line breaks as lines (a line break inside an attribute
        // value is none, and stays in the value).
        {u"<pre>a\tb\nc\n</pre>", 0, 0, u"<DIV class=pre>a&nbsp;&nbsp;&nbsp;&nbsp;b</DIV>\r\n<DIV>c</DIV>\r\n"},
        {u"<pre><a title=\"x\ny\">l</a>\r\n\r\nz</pre>", 0, 0,
         u"<DIV class=pre><A title=\"x\ny\">l</A></DIV>\r\n<DIV>&nbsp;</DIV>\r\n<DIV>z</DIV>\r\n"},
        // Quote mode 1 drops the body's own quotes; added levels quote every line.
        {u"<blockquote>a</blockquote>", 1, 0, u"<DIV>a</DIV>\r\n"},
        {u"x<p></p>", 0, 1,
         u"<DIV><BLOCKQUOTE>x</BLOCKQUOTE></DIV>\r\n<DIV><BLOCKQUOTE>&nbsp;</BLOCKQUOTE></DIV>\r\n"},
        // A line's style stays in its start tag; a FONT open at a line's end is closed there
        // and opened again on the next line. Text after a block's end is a line of its own.
        {u"<div style=\"color:red\">r</div><font face=A>f<p>g</p></font>", 0, 0,
         u"<DIV style=\"COLOR: red\">r</DIV>\r\n<DIV><FONT face=A>f</FONT></DIV>\r\n<DIV><FONT face=A>g</FONT></DIV>\r\n"},
        // Tabs become blanks; the message's own marker character stays text.
        {u"a\tb \u0192", 0, 0, u"<DIV>a&nbsp;&nbsp;&nbsp;&nbsp;b &#402;</DIV>\r\n"},
        // The message's own RUBY keeps its text and is no quote depth.
        {u"a<ruby>b<rt>2</rt></ruby>c<br>d", 0, 0, u"<DIV>a<RUBY>b<RT>2</RT></RUBY>c</DIV>\r\n<DIV>d</DIV>\r\n"},
        // The marker character in an attribute value or a comment is the message's own: the tag
        // stays whole, in its line, and a link keeps its target.
        {u"<div>one <img alt=\"a\u0192b\" src=\"cid:x\"> two</div><div>three</div>", 0, 0,
         u"<DIV>one <IMG alt=\"a&#402;b\" src=\"cid:x\"> two</DIV>\r\n<DIV>three</DIV>\r\n"},
        {u"<div>see <a href=\"http://example.com/\u0192x\" title=\"t\u0192t\">the link</a> now</div>", 0, 0,
         u"<DIV>see <A href=\"http://example.com/&#402;x\" title=\"t&#402;t\">the link</A> now</DIV>\r\n"},
        {u"<div style=\"font-family:'\u0192ont'\">styled</div><div>after</div>", 0, 0,
         u"<DIV style=\"FONT-FAMILY: '&#402;ont'\">styled</DIV>\r\n<DIV>after</DIV>\r\n"},
        {u"<div>a<!-- \u0192 \uE192c \uE192f -->b</div><div>after</div>", 0, 0,
         u"<DIV>a<!-- \u0192 \uE192c \uE192f -->b</DIV>\r\n<DIV>after</DIV>\r\n"},
        // So is the escape unit: in an attribute, and in text before the letters of the escapes.
        {u"<div title=\"\uE192x\">kept \uE192c \uE192f</div>", 0, 0,
         u"<DIV title=\"&#57746;x\">kept &#57746;c &#57746;f</DIV>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.body));
        CHtmlBodyDocument body;
        body.Load(u"<body>" + std::u16string(c.body) + u"</body>", false);
        body.SetQuoteFormat(u"<BLOCKQUOTE>", c.quoteMode, c.addedLevels, true);
        CHtmlBodyOperations operations(body);
        operations.ConvertToEditorHtml(BodyInnerHtml);
        EXPECT_EQ(body.m_htmlText, c.result);
    }

    // Each line carries its quotes: deep quotes around many lines would make more markup than a
    // document takes. Such a body is refused, as the preview refuses one too large; the same
    // quotes around a few lines are made.
    const auto deepQuotes = [](int lines) {
        std::u16string html = u"<body>";
        for (int i = 0; i < 512; ++i)
            html += u"<blockquote>";
        for (int i = 0; i < lines; ++i)
            html += u"line<br>";
        return html + u"</body>";
    };
    for (const int lines : {4, 1100}) {
        SCOPED_TRACE(lines);
        CHtmlBodyDocument body;
        body.Load(deepQuotes(lines), false);
        ASSERT_TRUE(body.m_loaded);
        body.SetQuoteFormat(u"<BLOCKQUOTE>", 0, 0, true);
        CHtmlBodyOperations operations(body);
        const bool made = operations.ConvertToEditorHtml(BodyInnerHtml);
        EXPECT_EQ(made, lines == 4);
        EXPECT_EQ(made, !body.m_htmlText.empty());
        EXPECT_EQ(body.m_lines.size(), made ? 5u : 0u);   // the last break ends an empty line
        EXPECT_FALSE(IsHtmlMarkupOverLimits(body.m_htmlText));
    }

    // A body that is not loaded (closed, its document kept) makes nothing: its text and its
    // document's own RUBY stay as they were.
    {
        CHtmlBodyDocument closed;
        closed.Load(u"<body>a<ruby>b<rt>2</rt></ruby>c</body>", false);
        closed.Close();
        const std::u16string text = closed.m_htmlText;
        CHtmlBodyOperations operations(closed);
        operations.ConvertToEditorHtml(BodyInnerHtml);
        EXPECT_EQ(closed.m_htmlText, text);
        ASSERT_TRUE(closed.m_document && closed.m_document->Body());
        EXPECT_EQ(closed.m_document->Body()->InnerHtml(), u"a<RUBY>b<RT>2</RT></RUBY>c");
    }

    // Line records: texts, quote levels, and the outer forms.
    CHtmlBodyDocument body;
    body.Load(u"<body bgcolor=white><blockquote>q<br>r</blockquote></body>", false);
    body.SetQuoteFormat(u"<BLOCKQUOTE>", 0, 1, true);
    CHtmlBodyOperations operations(body);
    operations.ConvertToEditorHtml(WholeDocument);
    ASSERT_EQ(body.m_lines.size(), 2u);
    EXPECT_EQ(body.m_lines[1].innerHtml, u"r");
    EXPECT_EQ(body.m_lines[1].outerHtml, u"<DIV>r</DIV>");
    EXPECT_EQ(body.m_lines[1].innerText, u"r");
    EXPECT_EQ(body.m_lines[1].quotedBlocks.size(), 2u);   // its own level and the added one
    EXPECT_EQ(body.m_htmlText.substr(0, 12), u"<HTML><HEAD>");
    EXPECT_NE(body.m_htmlText.find(u"</HEAD>\r\n<BODY bgcolor=white><DIV><BLOCKQUOTE><BLOCKQUOTE>q"), std::u16string::npos);
    EXPECT_EQ(body.m_htmlText.substr(body.m_htmlText.size() - 16), u"\r\n</BODY></HTML>");
}

TEST(HtmlBodyOperations, EncodedLoadLinksAndMarkupAttributes)
{
    CHtmlBodyDocument body;
    body.LoadEncoded("<body><a href=\"mailto:x@y\">m</a><a href=\"http://s/p\">\xE9</a><a href=\"http://t/\">t</a></body>",
                     1252);
    ASSERT_TRUE(body.m_loaded);
    EXPECT_NE(body.m_htmlText.find(u"\u00E9"), std::u16string::npos);
    std::vector<STR_URL_PARTS> links;
    body.CollectLinksByScheme(1, links);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].server, u"s");
    EXPECT_EQ(links[1].server, u"t");

    CHtmlBodyOperations operations(body);
    std::u16string html = u"<div class=a>x</div>rest";
    operations.SetMarkupAttribute(html, 2, u"n");
    EXPECT_EQ(html, u"<DIV class=a id=n>x</DIV>");
    std::u16string plain = u"no markup";
    operations.SetMarkupAttribute(plain, 1, u"c");
    EXPECT_EQ(plain, u"no markup");
}

namespace {

// An IFRAME whose srcdoc is the markup, written as an attribute value.
std::u16string InFrame(const std::u16string& markup)
{
    std::u16string escaped;
    for (const char16_t c : markup) {
        if (c == u'&')
            escaped += u"&amp;";
        else if (c == u'"')
            escaped += u"&quot;";
        else
            escaped += c;
    }
    return u"<iframe srcdoc=\"" + escaped + u"\"></iframe>";
}

// Whether every "http://" of the markup follows a "data:", however deeply escaped (the tests
// write BASE elements with "https://").
bool EveryHttpIsBlocked(const std::u16string& markup)
{
    for (size_t at = markup.find(u"http://"); at != std::u16string::npos; at = markup.find(u"http://", at + 1)) {
        if (at < 5 || markup.compare(at - 5, 5, u"data:") != 0)
            return false;
    }
    return true;
}

} // namespace

TEST(HtmlBodyOperations, BlockingEmptiesASrcdocThatWouldGrowManyTimes)
{
    // Each no-break space of a srcdoc is written "&nbsp;" when its markup is written anew.
    const std::u16string spaces(20000, u'\u00A0');
    BodyRun grown(InFrame(u"<img src=\"http://e.com/g.png\">" + spaces), BlockRemoteImages);
    EXPECT_EQ(grown.Text(), u"<IFRAME srcdoc=\"\"></IFRAME>");
    BodyRun kept(InFrame(u"<img src=\"http://e.com/g.png\">" + spaces.substr(0, 100)), BlockRemoteImages);
    EXPECT_NE(kept.Text().find(u"data:http://e.com/g.png"), std::u16string::npos);
}

TEST(HtmlBodyOperations, BlockingReachesEverySrcdocLevel)
{
    // An image at every depth from 1 to 12 levels of srcdoc: the followed levels are blocked in
    // place, the ones deeper go with the srcdoc that holds them. Each level has a relative
    // source under a BASE of its own as well.
    for (int depth = 1; depth <= 12; ++depth) {
        SCOPED_TRACE(depth);
        std::u16string markup = u"<base href=\"https://e.com/b" + std::u16string(1, u'a' + depth % 26) +
                                u"/\"><img src=\"http://e.com/d.png\"><img src=rel.png>";
        for (int level = 0; level < depth; ++level)
            markup = InFrame(markup);
        BodyRun blocked(markup, BlockRemoteImages);
        EXPECT_TRUE(EveryHttpIsBlocked(blocked.Text())) << Narrow(blocked.Text());
        const bool followed = depth <= 8;
        EXPECT_EQ(blocked.Text().find(u"d.png") != std::u16string::npos, followed);
        if (followed) {
            EXPECT_NE(blocked.Text().find(u"data:rel.png"), std::u16string::npos);
            // Unblocking lets both load again; blocking again makes the same markup.
            BodyRun unblocked(blocked.Text(), UnblockRemoteImages);
            EXPECT_EQ(unblocked.Text().find(u"data:"), std::u16string::npos) << Narrow(unblocked.Text());
            EXPECT_EQ(BodyRun(unblocked.Text(), BlockRemoteImages).Text(), blocked.Text());
        }
        // The list names both sources where they are followed.
        BodyRun listed(markup, CollectRemoteImageUrls);
        EXPECT_EQ(listed.body.m_remoteImageUrls.size(), followed ? 2u : 0u);
    }
}

namespace {

unsigned BlockingSeed()
{
    const char* text = std::getenv("PRVX_BLOCKING_SEED");
    return text != nullptr && *text != '\0' ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 10120u;
}

// Whether every occurrence of the name stands right after "data:".
bool AfterDataOnly(const std::u16string& markup, const std::u16string& name)
{
    for (size_t at = markup.find(name); at != std::u16string::npos; at = markup.find(name, at + 1)) {
        if (at < 5 || markup.compare(at - 5, 5, u"data:") != 0)
            return false;
    }
    return true;
}

} // namespace

TEST(HtmlBodyOperations, GeneratedNestedDocumentsLoadNothingOnceBlocked)
{
    // Chains of srcdoc documents 0 to 12 deep, each level with some of the loading places (an
    // image, a relative image, a META refresh, a data: sheet that imports, a style url()), and a
    // remote BASE at one level or none. Once blocked, no "http://" loads, a relative source loads
    // only where no BASE is over it, what lies deeper than followed is gone, and the list names
    // every remote load of the followed levels.
    std::mt19937 random(BlockingSeed());
    for (int run = 0; run < 300; ++run) {
        const int depth = static_cast<int>(random() % 13);
        const int baseLevel = static_cast<int>(random() % (depth + 2)) - 1; // -1: none
        std::vector<std::vector<int>> items(depth + 1);
        size_t remoteLoads = 0;
        std::u16string markup;
        for (int level = depth; level >= 0; --level) {
            const std::u16string n = ScratchFolder::Utf16(std::to_string(level));
            std::u16string here = level == baseLevel ? u"<base href=\"https://e.com/b/\">" : u"";
            for (int kind = 0; kind < 5; ++kind) {
                if (random() % 2 == 0)
                    continue;
                items[level].push_back(kind);
                const bool followed = level <= 8;
                const bool underBase = baseLevel >= 0 && level >= baseLevel;
                remoteLoads += followed && (kind != 1 || underBase);
                switch (kind) {
                case 0: here += u"<img src=\"http://e.com/i" + n + u".png\">"; break;
                case 1: here += u"<img src=\"r" + n + u".png\">"; break;
                case 2: here += u"<meta http-equiv=refresh content=\"0;url=http://e.com/m" + n + u"\">"; break;
                case 3: here += u"<link rel=stylesheet href=\"data:text/css,@import url(http://e.com/s" + n + u".css);\">"; break;
                default: here += u"<p style=\"background:url(http://e.com/p" + n + u".png)\">x</p>"; break;
                }
            }
            markup = here + (markup.empty() ? u"" : InFrame(markup));
        }
        SCOPED_TRACE("seed " + std::to_string(BlockingSeed()) + " run " + std::to_string(run) + ": " + Narrow(markup));
        BodyRun blocked(markup, BlockRemoteImages);
        const std::u16string& text = blocked.Text();
        ASSERT_TRUE(EveryHttpIsBlocked(text)) << Narrow(text);
        // The whole document written out, its head's META line with it, loads nothing either.
        const BodyRun whole(markup, BlockRemoteImages, WholeDocument);
        ASSERT_TRUE(EveryHttpIsBlocked(whole.Text())) << Narrow(whole.Text());
        for (int level = 0; level <= depth; ++level) {
            const std::u16string relative = u"r" + ScratchFolder::Utf16(std::to_string(level)) + u".png";
            const bool has = std::find(items[level].begin(), items[level].end(), 1) != items[level].end();
            if (!has)
                continue;
            if (level > 8) {
                ASSERT_EQ(text.find(relative), std::u16string::npos) << Narrow(text);
            } else if (baseLevel >= 0 && level >= baseLevel) {
                ASSERT_TRUE(AfterDataOnly(text, relative)) << Narrow(text);
            } else {
                ASSERT_NE(text.find(relative), std::u16string::npos) << Narrow(text);
                ASSERT_FALSE(AfterDataOnly(text, relative)) << Narrow(text);
            }
        }
        BodyRun listed(markup, CollectRemoteImageUrls);
        ASSERT_EQ(listed.body.m_remoteImageUrls.size(), remoteLoads);
        // Blocking again changes nothing; unblocking and blocking again give the blocked markup
        // (but for the CR of line ends inside a srcdoc, which reading the body drops).
        const auto withoutCr = [](std::u16string written) {
            written.erase(std::remove(written.begin(), written.end(), u'\r'), written.end());
            return written;
        };
        ASSERT_EQ(withoutCr(BodyRun(text, BlockRemoteImages).Text()), withoutCr(text));
        ASSERT_EQ(withoutCr(BodyRun(BodyRun(text, UnblockRemoteImages).Text(), BlockRemoteImages).Text()), withoutCr(text));
    }
}

// A META refresh goes to its address by itself wherever the document holds it: once blocked, the
// document written out with its head holds no copy of one that still would, whether the message
// wrote it in the head or in the body (whose last META line the head repeats).
TEST(HtmlBodyOperations, BlockingLeavesNoRefreshThatLoadsInTheHead)
{
    const struct {
        const char* name;
        std::u16string html;
    } cases[] = {
        {"in the head, quoted",
         u"<html><head><meta http-equiv=\"Refresh\" content=\"0; URL='http://127.0.0.1:18662/mrq'\"></head>"
         u"<body><p>x</p></body></html>"},
        {"in the body", u"<html><body><p>x</p><meta http-equiv=refresh content=\"0;url=http://e.com/mb\"></body></html>"},
        {"in the head before a generator",
         u"<html><head><meta http-equiv=refresh content=\"1, url=http://e.com/g\"><meta name=GENERATOR content=x>"
         u"</head><body>x</body></html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int form : {HeadAndBody, WholeDocument}) {
            SCOPED_TRACE(form);
            CHtmlBodyDocument body;
            body.Load(c.html, false);
            CHtmlBodyOperations operations(body);
            ASSERT_GE(operations.RunOperation(BlockRemoteImages, form), 0);
            const std::u16string& text = body.m_htmlText;
            EXPECT_NE(text.find(u"<HEAD><META"), std::u16string::npos) << Narrow(text);
            EXPECT_NE(text.find(u"data:http://"), std::u16string::npos) << Narrow(text);
            EXPECT_TRUE(EveryHttpIsBlocked(text)) << Narrow(text);
            // Unblocked again, the head's line loads as the message wrote it.
            CHtmlBodyOperations(body).RunOperation(UnblockRemoteImages, form);
            EXPECT_EQ(body.m_htmlText.find(u"data:"), std::u16string::npos) << Narrow(body.m_htmlText);
        }
    }
}
