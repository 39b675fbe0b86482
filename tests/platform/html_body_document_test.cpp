// The HTML body document: loading, its kept META, STYLE and BODY texts, the write-back forms,
// the image listing and the DIV summary.
#include "platform/mshtml/html_body_document.h"
#include "platform/mshtml/html_parser.h"
#include "platform/mshtml/meta_header.h"
#include "platform/mshtml/scratch_document.h"
#include "text/nocase.h"

#include <gtest/gtest.h>

namespace {

// The META line a loaded document keeps when its markup has no Content-Type META of its own;
// BuildMetaHeader gives the same line for the argument sets checked below.
const std::u16string kDefaultMeta = u"<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />";

} // namespace

TEST(HtmlBodyDocument, RunOperationNeedsALoadedDocument)
{
    CHtmlBodyDocument document;
    document.m_htmlText = u"unchanged";
    // Before any Load the document is not loaded, so RunOperation refuses with -1 and leaves
    // m_htmlText as it was; m_quoteStartTag already holds its default then.
    EXPECT_EQ(document.RunOperation(Reserialize, WholeDocument), -1);
    EXPECT_EQ(document.m_htmlText, u"unchanged");
    EXPECT_EQ(document.m_quoteStartTag, u"<BLOCKQUOTE>");

    document.Load(u"<p>x</p>", false);
    EXPECT_TRUE(document.m_loaded);
    // Close clears m_loaded, so after it operations are refused exactly as before the first Load.
    document.Close();
    EXPECT_FALSE(document.m_loaded);
    document.m_htmlText = u"kept";
    EXPECT_EQ(document.RunOperation(CollectImagesOnly, WholeDocument), -1);
    EXPECT_EQ(document.m_htmlText, u"kept");
}

TEST(HtmlBodyDocument, LoadKeepsMetaStyleAndBodyStartTag)
{
    CHtmlBodyDocument document;
    // The head holds a Content-Type META, a Generator META and two STYLE elements; the body start
    // tag carries a bgcolor and an inline style.
    document.Load(u"<html><head><meta http-equiv=Content-Type content=\"text/html; charset=iso-8859-1\">"
                  u"<meta name=Generator content=\"Word\"><style>a{}</style><style>p{color:red}</style></head>"
                  u"<body bgcolor=\"#FFFFEE\" style=\"margin:0\"><p>x</p></body></html>",
                  false);
    // Only the Content-Type META is kept, its tag name in upper case and its attributes as
    // written; the Generator META after it is dropped.
    EXPECT_EQ(document.m_headMetaLine, u"<META http-equiv=Content-Type content=\"text/html; charset=iso-8859-1\">");
    // Of the two STYLE elements only the last one's text survives.
    EXPECT_EQ(document.m_styleText, u"p{color:red}");
    EXPECT_EQ(document.m_bodyBackgroundColor, u"#FFFFEE");
    // The start tag is rebuilt in the engine's form: BODY in upper case, the colour without
    // quotes, the style value still quoted.
    EXPECT_EQ(document.m_bodyStartTag, u"<BODY bgcolor=#FFFFEE style=\"margin:0\">");
}

TEST(HtmlBodyDocument, BodyStartTagIsWholeAndTheLoadedTextKept)
{
    // A ">" inside an attribute value does not end the start tag: cut there, the written-back
    // body would carry an open quote that swallows its content.
    const std::u16string html = u"<body title=\"a>b\" bgcolor=red><p>x</p></body>";
    CHtmlBodyDocument document;
    document.Load(html, false);
    ASSERT_TRUE(document.m_loaded);
    // The quoted ">" stays inside the title value, so the whole start tag is kept.
    EXPECT_EQ(document.m_bodyStartTag, u"<BODY title=\"a>b\" bgcolor=red>");
    // m_htmlText holds exactly the text that was loaded, not a reserialised form of it.
    EXPECT_EQ(document.m_htmlText, html);
    // Loading the document's own text again keeps it.
    document.Load(document.m_htmlText, false);
    EXPECT_EQ(document.m_htmlText, html);
    // The start tag written around new content keeps that content as content.
    HtmlDocumentPtr again = HtmlDocument::Create();
    // Writing the kept tag before "new" and a closing BODY shows the title's quote is closed: the
    // body's content comes back as "new" alone.
    ASSERT_TRUE(again->Write(document.m_bodyStartTag + u"new</BODY>"));
    EXPECT_EQ(again->Body()->InnerHtml(), u"new");
}

TEST(HtmlBodyDocument, ManyDeepStylesKeepOnlyTheLastText)
{
    // Records of every STYLE with its ancestry took gigabytes for this (600 KB of markup).
    std::u16string markup = u"<body>";
    // The 500 unclosed DIVs put every following STYLE deep in the tree, and 40000 empty STYLEs
    // come before the one with text.
    for (int i = 0; i < 500; ++i)
        markup += u"<div>";
    for (int i = 0; i < 40000; ++i)
        markup += u"<style></style>";
    markup += u"<style>p{}</style><p>x</p>";
    CHtmlBodyDocument document;
    document.Load(markup, false);
    ASSERT_TRUE(document.m_loaded);
    // Only the last STYLE's text is kept, however many STYLEs came before it.
    EXPECT_EQ(document.m_styleText, u"p{}");
    EXPECT_EQ(document.RunOperation(SummarizeDivs, BodyOuterText), 0);
    // Each of the nested DIVs reads "x"; the summary stops before 120 characters.
    EXPECT_EQ(document.m_htmlText.substr(0, 3), u"x\r\n");
    // Each entry here is "x" plus CR LF, three characters, so at most 40 entries fit into the 120.
    EXPECT_LE(document.m_htmlText.size(), 120u);
}

TEST(HtmlBodyDocument, DefaultsWithoutMetaOrWithOnlyAGeneratorMeta)
{
    // The second input has only a META named Generator in mixed case; like no META at all, it
    // leaves every kept part at its default.
    for (const char16_t* html : {u"<p>plain</p>", u"<meta name=GeNeRaToR content=x><p>y</p>"}) {
        CHtmlBodyDocument document;
        document.Load(html, false);
        EXPECT_EQ(document.m_headMetaLine, kDefaultMeta);
        EXPECT_EQ(document.m_bodyBackgroundColor, u"");
        EXPECT_EQ(document.m_bodyStartTag, u"<BODY>");
        EXPECT_EQ(document.m_styleText, u"");
    }
    EXPECT_EQ(BuildMetaHeader(65001, 6, false), kDefaultMeta);
    EXPECT_EQ(BuildMetaHeader(65001, 7, false), kDefaultMeta);
    EXPECT_EQ(BuildMetaHeader(65001, 6, true), kDefaultMeta);
    // With the last argument true and 8, an X-UA-Compatible META for IE=8 comes first, then CR LF
    // and the default META; with 6 the default META stands alone.
    EXPECT_EQ(BuildMetaHeader(65001, 8, true),
              u"<META http-equiv=\"X-UA-Compatible\" content=\"IE=8\" />\r\n" + kDefaultMeta);
}

TEST(HtmlBodyDocument, WriteBackForms)
{
    const std::u16string html = u"<body bgcolor=white><p>a&nbsp;<b>b</b></p></body>";
    // The forms grow outward: the body's text with &nbsp; as U+00A0, its inner markup, the kept
    // BODY start tag and CR LF around that, a HEAD with the default META before it, and last the
    // HTML element around all.
    const std::pair<int, std::u16string> cases[] = {
        {BodyOuterText, u"a\u00A0b"},
        {BodyInnerHtml, u"<P>a&nbsp;<B>b</B></P>"},
        {BodyOuterHtml, u"<BODY bgcolor=white>\r\n<P>a&nbsp;<B>b</B></P></BODY>"},
        {HeadAndBody, u"<HEAD>" + kDefaultMeta + u"</HEAD>\r\n<BODY bgcolor=white>\r\n<P>a&nbsp;<B>b</B></P></BODY>"},
        {WholeDocument,
         u"<HTML><HEAD>" + kDefaultMeta + u"</HEAD>\r\n<BODY bgcolor=white>\r\n<P>a&nbsp;<B>b</B></P></BODY></HTML>"},
    };
    for (const auto& [form, expected] : cases) {
        // A fresh document per form, since each write-back replaces m_htmlText with that form's
        // text.
        CHtmlBodyDocument document;
        document.Load(html, false);
        EXPECT_EQ(document.RunOperation(Reserialize, form), 0);
        EXPECT_EQ(document.m_htmlText, expected) << form;
        document.Close();
    }
}

TEST(HtmlBodyDocument, CollectImagesOnlyListsImagesInDocumentOrderUntilClose)
{
    CHtmlBodyDocument document;
    // Four images: a cid source, a cid source in single quotes that itself holds double quotes and
    // sits inside a link, a remote http source, and a file URL with an escaped space.
    const std::u16string html =
        u"<p><img src=\"cid:Logo@X\"><a href=\"http://l\"><IMG SRC='\"CID:Two\"'></a>"
        u"<img src=\"http://remote/a.png\"></p><img src=\"file:///C:/A%20B/c.png\">";
    document.Load(html, false);
    EXPECT_EQ(document.RunOperation(CollectImagesOnly, WholeDocument), 0);
    EXPECT_EQ(document.m_htmlText, html);   // no write-back
    ASSERT_EQ(document.m_images.size(), 4u);
    // Content-IDs are kept without the "cid:" scheme and in lower case, whatever case the source
    // had.
    EXPECT_EQ(document.m_images[0].contentId, u"logo@x");
    // The double quotes inside the attribute value are gone as well.
    EXPECT_EQ(document.m_images[1].contentId, u"two");
    // An image inside a link records the link's href.
    EXPECT_EQ(document.m_images[1].linkHref, u"http://l");
    // A source that is not a cid leaves contentId empty.
    EXPECT_EQ(document.m_images[2].contentId, u"");
    // A file URL becomes a path: the scheme dropped, %20 decoded to a space, and all in lower
    // case.
    EXPECT_EQ(document.m_images[3].filePath, u"c:/a b/c.png");
    for (const auto& image : document.m_images)
        EXPECT_TRUE(image.element);
    // The reader matches a part's Content-ID against these without case.
    EXPECT_EQ(CompareWithEncodedText(document.m_images[0].contentId, "LOGO@x", 65001, false), 0);
    EXPECT_EQ(CompareWithEncodedText(document.m_images[1].contentId, "Two", 65001, false), 0);
    // The match is on the id as kept: angle brackets around the other text are not stripped, so
    // "<Two>" differs.
    EXPECT_NE(CompareWithEncodedText(document.m_images[1].contentId, "<Two>", 65001, false), 0);
    HtmlElementPtr first = document.m_images[0].element;
    document.Close();
    EXPECT_TRUE(document.m_images.empty());
    EXPECT_EQ(first.use_count(), 2);   // the test's and the still existing document's

    // any other image operation lists and releases them again
    CHtmlBodyDocument other;
    other.Load(html, false);
    // CidToFile lists the images too, but m_images is empty again once it returns.
    EXPECT_EQ(other.RunOperation(CidToFile, BodyInnerHtml), 0);
    EXPECT_TRUE(other.m_images.empty());
}

TEST(HtmlBodyDocument, SummarizeDivsStopsAt120Characters)
{
    auto div = [](size_t outerLength) {
        // "<DIV>" + text + "</DIV>" is 11 characters plus the text
        return u"<div>" + std::u16string(outerLength - 11, u'x') + u"</div>";
    };
    CHtmlBodyDocument document;
    // The outer lengths add up to 50, 109, then 120, which still fits; the fourth DIV would make
    // 131, so the summary ends at 120 characters.
    document.Load(div(50) + div(59) + div(11) + div(11), false);
    EXPECT_EQ(document.RunOperation(SummarizeDivs, BodyOuterHtml), 0);
    EXPECT_EQ(document.m_htmlText.size(), 120u);

    CHtmlBodyDocument shorter;
    // 50 and 59 make 109; the third DIV would bring it to 121, over the limit, so the summary ends
    // at 109.
    shorter.Load(div(50) + div(59) + div(12), false);
    shorter.RunOperation(SummarizeDivs, BodyOuterHtml);
    EXPECT_EQ(shorter.m_htmlText.size(), 109u);

    CHtmlBodyDocument text;
    text.Load(u"<div>one</div><div>two</div>", false);
    text.RunOperation(SummarizeDivs, BodyOuterText);
    // In the text form each DIV gives its text followed by CR LF.
    EXPECT_EQ(text.m_htmlText, u"one\r\ntwo\r\n");
    text.RunOperation(SummarizeDivs, WholeDocument);
    // With the WholeDocument form the summary is empty.
    EXPECT_EQ(text.m_htmlText, u"");
}

TEST(HtmlBodyDocument, MarkupOverTheLimitsIsNeverWrittenBack)
{
    // One character more than the parse limit, so Load has to fail.
    const std::u16string huge(HtmlParseLimits::kMaxInputBytes + 1, u'x');
    // Alone, and after a text that loaded: nothing of the first may carry over to the second.
    for (const bool loadedBefore : {false, true}) {
        CHtmlBodyDocument document;
        if (loadedBefore) {
            document.Load(u"<meta name=a content=b><style>p{}</style><body bgcolor=red><p>first</p>", false);
            ASSERT_TRUE(document.m_loaded);
            ASSERT_EQ(document.m_bodyBackgroundColor, u"red");
        }
        // A failed Load clears m_loaded and resets the META line, start tag, background colour and
        // style text to their defaults, dropping what the earlier load had kept.
        document.Load(huge, false);
        EXPECT_FALSE(document.m_loaded) << loadedBefore;
        EXPECT_EQ(document.RunOperation(Reserialize, WholeDocument), -1) << loadedBefore;
        // m_htmlText still holds the rejected text, and RunOperation has refused to write anything
        // over it.
        EXPECT_EQ(document.m_htmlText.size(), huge.size()) << loadedBefore;
        EXPECT_EQ(document.m_headMetaLine, kDefaultMeta) << loadedBefore;
        EXPECT_EQ(document.m_bodyStartTag, u"<BODY>") << loadedBefore;
        EXPECT_EQ(document.m_bodyBackgroundColor, u"") << loadedBefore;
        EXPECT_EQ(document.m_styleText, u"") << loadedBefore;
    }
}

TEST(HtmlBodyDocument, ReadDocumentHtmlForms)
{
    CHtmlBodyDocument document;
    document.Load(u"<title>t</title><p>x</p>", false);
    document.ReadDocumentHtml(WholeDocument);
    EXPECT_EQ(document.m_htmlText, u"<HTML><HEAD><TITLE>t</TITLE></HEAD>\r\n<BODY>\r\n<P>x</P></BODY></HTML>");
    document.ReadDocumentHtml(HeadAndBody);
    EXPECT_EQ(document.m_htmlText, u"<HEAD><TITLE>t</TITLE></HEAD>\r\n<BODY>\r\n<P>x</P></BODY>");
    document.ReadDocumentHtml(BodyInnerHtml);
    EXPECT_EQ(document.m_htmlText, u"<P>x</P>");
    // A form value of 7 produces nothing new: m_htmlText keeps the inner markup from the call
    // before.
    document.ReadDocumentHtml(7);
    EXPECT_EQ(document.m_htmlText, u"<P>x</P>");
}

TEST(ScratchDocument, ConvertHtmlThroughDocumentTakesTheFirstFlagThatIsSet)
{
    const std::u16string html = u"<head><title>t</title></head><body> a &amp; <b>b</b> </body>";
    // With every flag false the result is the body's inner markup, its spaces and &amp; kept as
    // they are.
    EXPECT_EQ(ConvertHtmlThroughDocument(html, false, false, false, false, false), u" a &amp; <B>b</B> ");
    // The first flag gives plain text, trimmed, with &amp; decoded and the tags gone, even though
    // the fourth flag is set too.
    EXPECT_EQ(ConvertHtmlThroughDocument(html, true, false, false, true, false), u"a & b");
    // With the second and third flags set, the fourth picks the whole document with its HTML
    // element; without it only HEAD and BODY come back.
    EXPECT_EQ(ConvertHtmlThroughDocument(html, false, true, true, true, false),
              u"<HTML><HEAD><TITLE>t</TITLE></HEAD>\r\n<BODY> a &amp; <B>b</B> </BODY></HTML>");
    EXPECT_EQ(ConvertHtmlThroughDocument(html, false, true, true, false, false),
              u"<HEAD><TITLE>t</TITLE></HEAD>\r\n<BODY> a &amp; <B>b</B> </BODY>");
    // The second flag alone gives the BODY element's outer markup.
    EXPECT_EQ(ConvertHtmlThroughDocument(html, false, true, false, false, false), u"<BODY> a &amp; <B>b</B> </BODY>");

    std::vector<STR_HTML_IMAGE> images;
    CollectImagesFromHtml(u"<img src=a><img src=b>", images, false);
    CollectImagesFromHtml(u"<img src=a><img src=b>", images, false);
    // CollectImagesFromHtml appends to the vector it is given without clearing it, so two calls
    // over two images leave four entries.
    EXPECT_EQ(images.size(), 4u);
}
