// The display load's image steps: "cid:" references become the saved part files, local
// images become parts only from the load's own folder, remote images are listed.
#include "store/mime_message.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>

TEST(MimePostParseImages, CidImagesPointAtTheSavedPartsAndRemoteOnesAreListed)
{
    const std::string text =
        "Content-Type: multipart/related; boundary=\"r\"\r\n\r\n"
        "--r\r\nContent-Type: text/html\r\n\r\n"
        "<html><body><p>x<img src=\"cid:Logo@Host\"><img src=\"http://e.com/a.png\">"
        "<img src=\"file:///etc/passwd\"></p></body></html>\r\n"
        "--r\r\nContent-Type: image/png; name=\"logo.png\"\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-Id: <logo@host>\r\n\r\nQUJD\r\n--r--\r\n";
    ScratchFolder folder;
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromText(text.c_str(), folder.Text(), MimeLoadDisplay));
    const std::vector<STR_FILE_INFO>& saved = message.embedded.empty() ? message.attachments : message.embedded;
    ASSERT_EQ(saved.size(), 1u);
    const std::u16string& path = saved[0].path;
    EXPECT_NE(message.htmlText.find(u"<IMG src=\"" + path + u"\">"), std::u16string::npos);
    // A file of this machine named by the message does not become one of its parts.
    for (const STR_FILE_INFO& record : message.embedded)
        EXPECT_NE(record.path, u"/etc/passwd");

    EXPECT_EQ(message.CollectRemoteImages(), 1);
    EXPECT_EQ(message.remoteImages[0], u"http://e.com/a.png");
}

TEST(MimePostParseImages, ShownMessageWithAnEmbeddedImageKeepsItsHeadStyleSheetsInOrder)
{
    const std::string text =
        "Content-Type: multipart/related; boundary=\"r\"\r\n\r\n"
        "--r\r\nContent-Type: text/html\r\n\r\n"
        "<html><head><title>t</title><style>.big{color:red}</style><meta name=x content=y>"
        "<style>.big{color:blue}</style></head><body><p class=big>BIG<img src=\"cid:logo@host\"></p></body></html>\r\n"
        "--r\r\nContent-Type: image/png; name=\"logo.png\"\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-Id: <logo@host>\r\n\r\nQUJD\r\n--r--\r\n";
    ScratchFolder folder;
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromText(text.c_str(), folder.Text(), MimeLoadDisplay));
    ASSERT_EQ(message.embedded.size(), 1u);
    const std::u16string& html = message.htmlText;
    EXPECT_NE(html.find(u"<IMG src=\"" + message.embedded[0].path + u"\">"), std::u16string::npos);
    const size_t red = html.find(u"<STYLE>.big{color:red}</STYLE>");
    const size_t blue = html.find(u"<STYLE>.big{color:blue}</STYLE>");
    const size_t headEnd = html.find(u"</HEAD>");
    ASSERT_NE(red, std::u16string::npos) << std::string(html.begin(), html.end());
    ASSERT_NE(blue, std::u16string::npos);
    EXPECT_LT(red, blue);
    EXPECT_LT(blue, headEnd);
    EXPECT_EQ(html.find(u"<HTML><HEAD>"), 0u);
}

TEST(MimePostParseImages, NamelessInlineImageOfAShownMessageIsKeptUnderAMadeName)
{
    const auto message = [](const std::string& imageHeaders, const std::string& reference) {
        return "Content-Type: multipart/related; boundary=\"r\"\r\n\r\n"
               "--r\r\nContent-Type: text/html\r\n\r\n"
               "<html><body><p>x<img src=\"cid:" +
               reference +
               "\"></p></body></html>\r\n"
               "--r\r\n" +
               imageHeaders +
               "Content-Transfer-Encoding: base64\r\nContent-Id: <pic@host>\r\n\r\nQUJD\r\n--r--\r\n";
    };
    const struct {
        const char* name;
        std::string text;
        MimeLoadMode mode;
        const char16_t* madeName; // null: the part is not kept (the image is the third part)
    } cases[] = {
        {"inline image", message("Content-Type: image/png\r\n", "PIC@host"), MimeLoadDisplay, u"part3.png"},
        {"marked inline", message("Content-Type: image/gif\r\nContent-Disposition: inline\r\n", "pic@host"),
         MimeLoadDisplay, u"part3.gif"},
        {"odd type", message("Content-Type: image/x.y+z\r\n", "pic@host"), MimeLoadDisplay, u"part3.dat"},
        {"not referred to", message("Content-Type: image/png\r\n", "other@host"), MimeLoadDisplay, nullptr},
        {"an attachment", message("Content-Type: image/png\r\nContent-Disposition: attachment\r\n", "pic@host"),
         MimeLoadDisplay, nullptr},
        {"not shown", message("Content-Type: image/png\r\n", "pic@host"), MimeLoadWriteAll, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        CMimeMessage loaded;
        ASSERT_TRUE(loaded.LoadFromText(c.text.c_str(), folder.Text(), c.mode));
        if (c.madeName == nullptr) {
            EXPECT_TRUE(loaded.embedded.empty());
            EXPECT_TRUE(loaded.attachments.empty());
            continue;
        }
        ASSERT_EQ(loaded.embedded.size(), 1u);
        const STR_FILE_INFO& record = loaded.embedded[0];
        EXPECT_EQ(record.partName, c.madeName);
        EXPECT_TRUE(loaded.attachments.empty());
        // The image now refers to the saved part, which holds the decoded bytes.
        EXPECT_NE(loaded.htmlText.find(u"<IMG src=\"" + record.path + u"\">"), std::u16string::npos);
        EXPECT_EQ(ReadFile(WideToNarrow(record.path, kCodePageUtf8, kCodePageUtf8)), "ABC");
    }
}

// A "cid:" URL names its Content-ID with %-escapes (RFC 2392), and the spaces around an image's
// source are no part of its URL: every form of the reference finds the one part, which is embedded, not listed as an attachment. The converse: a reference to
// another Content-ID finds no part, which stays an attachment; a byte of the Content-ID that is no
// UTF-8 is no U+FFFD, so a reference to that character names another id.
TEST(MimePostParseImages, PercentEncodedCidReferencesFindTheirPartAndNoOther)
{
    struct Case
    {
        const char* id;        // Content-ID without its angle brackets
        const char* reference; // the image's source
        bool found;
    };
    const Case cases[] = {
        {"img1@example.com", "cid:img%31%40example.com", true},
        {"img1@example.com", "CID:img1%40Example.com", true},
        {"a b@example.com", "cid:a%20b@example.com", true},
        {"q\"x@example.com", "cid:q%22x@example.com", true},
        {"\xC3\xA9t\xC3\xA9@x", "cid:%C3%A9t%c3%a9@x", true},
        {"\xC3\xA9t\xC3\xA9@x", "cid:\xC3\xA9t\xC3\xA9@x", true},
        {"img1@example.com", " cid:img1@example.com\t", true},
        {"img1@example.com", "\r\n cid:img1@example.com ", true},
        {"img1@example.com", "cid:img2@example.com", false},
        {"a\xFF@x", "cid:a%EF%BF%BD@x", false},
        {"a\xFF@x", "cid:a\xEF\xBF\xBD@x", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reference);
        const std::string text = std::string("Content-Type: multipart/related; boundary=\"r\"\r\n\r\n"
                                             "--r\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                                             "<html><body><p>x<img src=\"") +
                                 c.reference +
                                 "\"></p></body></html>\r\n"
                                 "--r\r\nContent-Type: image/png; name=\"red.png\"\r\nContent-Transfer-Encoding: base64\r\n"
                                 "Content-Id: <" +
                                 c.id + ">\r\n\r\nQUJD\r\n--r--\r\n";
        ScratchFolder folder;
        CMimeMessage message;
        ASSERT_TRUE(message.LoadFromText(text.c_str(), folder.Text(), MimeLoadDisplay));
        if (!c.found)
        {
            EXPECT_TRUE(message.embedded.empty());
            EXPECT_EQ(message.attachments.size(), 1u);
            continue;
        }
        EXPECT_TRUE(message.attachments.empty());
        ASSERT_EQ(message.embedded.size(), 1u);
        EXPECT_NE(message.htmlText.find(u"<IMG src=\"" + message.embedded[0].path + u"\">"), std::u16string::npos)
            << std::string(message.htmlText.begin(), message.htmlText.end());
    }
}
