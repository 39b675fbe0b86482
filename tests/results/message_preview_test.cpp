// The pages the preview makes of message files: the body shown, "cid:" images pointing at the
// saved parts, and a file that cannot be read.
#include "platform/mshtml/element_helpers.h"
#include "results/message_preview.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const char kRelatedMessage[] = "From: Alice <alice@example.com>\r\n"
                               "Subject: Figures\r\n"
                               "MIME-Version: 1.0\r\n"
                               "Content-Type: multipart/related; boundary=\"b1\"\r\n"
                               "\r\n"
                               "--b1\r\n"
                               "Content-Type: text/html; charset=utf-8\r\n"
                               "\r\n"
                               "<html><body><p>See <IMG src=\"CID:Logo1@Example.com\" alt=logo> and "
                               "<img src=\"cid:missing@example.com\"></p></body></html>\r\n"
                               "--b1\r\n"
                               "Content-Type: image/png; name=\"logo.png\"\r\n"
                               "Content-Transfer-Encoding: base64\r\n"
                               "Content-ID: <logo1@example.com>\r\n"
                               "Content-Disposition: inline; filename=\"logo.png\"\r\n"
                               "\r\n"
                               "iVBORw0KGgo=\r\n"
                               "--b1--\r\n";

const char kPlainMessage[] = "From: Bob <bob@example.com>\r\n"
                             "Subject: Plain <b>not bold</b>\r\n"
                             "Content-Type: text/plain; charset=utf-8\r\n"
                             "\r\n"
                             "Line one <script>alert(1)</script>\r\n"
                             "Line & two\r\n";

std::vector<HtmlElementPtr> ElementsNamed(const PreviewPage& page, const char16_t* name)
{
    const HtmlElementCollection found = page.document->GetElementsByTagName(name);
    return {found.begin(), found.end()};
}

} // namespace

TEST(MessagePreview, CidImagesPointAtTheSavedPartsAndOthersStay)
{
    ScratchFolder folder;
    folder.Write("m.eml", kRelatedMessage);
    folder.Write("tmp/.keep", "");
    const PreviewPage page = MakeMessagePreviewPage(folder.Text("m.eml"), folder.Text("tmp"));
    const auto images = ElementsNamed(page, u"IMG");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(GetElementAttribute(images[0], u"src"), u"part/1");
    EXPECT_EQ(GetElementAttribute(images[1], u"src"), u"cid:missing@example.com");
    ASSERT_EQ(page.resources.count("part/1"), 1u);
    EXPECT_EQ(page.resources.at("part/1").mimeType, "image/png");
    EXPECT_EQ(page.resources.at("part/1").bytes, std::string("\x89PNG\r\n\x1a\n", 8));
    const std::u16string markup = PreviewPageMarkup(page);
    EXPECT_NE(markup.find(u"Figures"), std::u16string::npos);
}

TEST(MessagePreview, PlainBodyIsEscapedInAPreBlock)
{
    ScratchFolder folder;
    folder.Write("m.eml", kPlainMessage);
    const PreviewPage page = MakeMessagePreviewPage(folder.Text("m.eml"), folder.Text());
    const auto pre = ElementsNamed(page, u"PRE");
    ASSERT_EQ(pre.size(), 1u);
    EXPECT_NE(GetElementInnerText(pre[0]).find(u"Line one <script>alert(1)</script>"), std::u16string::npos);
    EXPECT_TRUE(ElementsNamed(page, u"SCRIPT").empty());
    EXPECT_TRUE(ElementsNamed(page, u"B").empty()); // the subject is text, not markup
}

TEST(MessagePreview, UnreadableFileGivesAPageThatSaysSo)
{
    ScratchFolder folder;
    const PreviewPage page = MakeMessagePreviewPage(folder.Text("absent.eml"), folder.Text());
    ASSERT_TRUE(page.document);
    EXPECT_NE(GetElementInnerText(page.document->Body()).find(u"cannot be read"), std::u16string::npos);
    EXPECT_TRUE(page.resources.empty());
}

TEST(MessagePreview, OnlyRegularFilesAreRead)
{
    ScratchFolder folder;
    ASSERT_EQ(::mkfifo(folder.Native("pipe.eml").c_str(), 0600), 0);
    folder.Write("sub/.keep", "");
    for (const char* name : {"pipe.eml", "sub"}) {
        const PreviewPage page = MakeMessagePreviewPage(folder.Text(name), folder.Text());
        EXPECT_NE(GetElementInnerText(page.document->Body()).find(u"cannot be read"), std::u16string::npos)
            << name;
    }
}

TEST(MessagePreview, AttachmentsAreListedByTheNameTheMessageGives)
{
    const std::string attachment = "--b1\r\n"
                                   "Content-Type: text/plain; name=\"list.txt\"\r\n"
                                   "Content-Disposition: attachment; filename=\"list.txt\"\r\n"
                                   "\r\n"
                                   "one\r\n";
    const std::string message = "From: Eve <eve@example.com>\r\n"
                                "Subject: Files\r\n"
                                "MIME-Version: 1.0\r\n"
                                "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
                                "\r\n"
                                "--b1\r\n"
                                "Content-Type: text/plain; charset=utf-8\r\n"
                                "\r\n"
                                "See the lists.\r\n" +
                                attachment + attachment + "--b1--\r\n";
    ScratchFolder folder;
    folder.Write("m.eml", message);
    // The second file is saved under another name; the message calls both "list.txt".
    const PreviewPage page = MakeMessagePreviewPage(folder.Text("m.eml"), folder.Text());
    const std::u16string text = GetElementInnerText(page.document->Body());
    EXPECT_NE(text.find(u"list.txt; list.txt"), std::u16string::npos)
        << std::string(text.begin(), text.end());
}
