// Messages whose HTML body is hostile markup (shapes that overflowed the parser's stack or took
// minutes and gigabytes, here well past the limits but smaller) get a key like any other
// message, in the engine and in the key and HTML tools: the HTML is loaded within its bounds,
// its images are found, and two copies compare equal.
#include "engine/comparison_key.h"

#include "engine_temp_folder.h"
#include "support/repeat_text.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A message with an HTML body that shows one embedded image, then the given markup.
std::string MessageWithHtml(const std::string& markup)
{
    return "From: Ann <ann@example.com>\r\n"
           "To: Bob <bob@example.com>\r\n"
           "Subject: Newsletter\r\n"
           "Date: Mon, 5 Jan 2009 10:00:00 +0000\r\n"
           "Message-ID: <hostile@example.com>\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/related; boundary=\"part\"\r\n"
           "\r\n"
           "--part\r\n"
           "Content-Type: text/html; charset=utf-8\r\n"
           "\r\n"
           "<html><body><img src=\"cid:logo@example.com\">" +
           markup +
           "</body></html>\r\n"
           "--part\r\n"
           "Content-Type: image/png; name=\"logo.png\"\r\n"
           "Content-ID: <logo@example.com>\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "\r\n"
           "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==\r\n"
           "--part--\r\n";
}

class HostileHtmlKeyTest : public EngineTempFolder {
protected:
    STR_FILE_ITEM Key(const std::string& name)
    {
        STR_KEY_SETTINGS settings;
        settings.m_strTempFolder = m_scratch.Text("temp");
        STR_FILE_ITEM item;
        item.FilePath = m_scratch.Text(name);
        const STR_KEY_RESULT keyed = BuildComparisonKey(settings, item);
        EXPECT_TRUE(keyed) << name << ": " << std::string(keyed.Description.begin(), keyed.Description.end());
        return item;
    }
};

} // namespace

TEST_F(HostileHtmlKeyTest, MessagesWithHostileHtmlAreKeyedAndComparedLikeAnyOther)
{
    std::string attributes = "<img";
    for (int i = 0; i < 5000; ++i)
        attributes += " a" + std::to_string(i) + "=1";
    attributes += ">";
    struct Case {
        const char* name;
        std::string markup;
    };
    const Case cases[] = {
        {"end_tags_in_cells", Repeat("<div><table><tr><td></div>", 3000)},
        {"noscript", "<noscript>" + Repeat("<div>", 3000)},
        {"svg_style", "<svg><style>" + Repeat("<g>", 3000)},
        {"attributes", attributes},
        {"void_elements", Repeat("<br>", 20000)},
        {"deep_styles", Repeat("<div>", 500) + Repeat("<style></style>", 4000)},
    };
    m_scratch.Write("temp/.keep", "");
    m_scratch.Write("plain.eml", MessageWithHtml("<p>Hello</p>"));
    const STR_FILE_ITEM plain = Key("plain.eml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = std::string(c.name) + "_1.eml";
        const std::string second = std::string(c.name) + "_2.eml";
        m_scratch.Write(first, MessageWithHtml(c.markup));
        m_scratch.Write(second, MessageWithHtml(c.markup));
        const STR_FILE_ITEM one = Key(first);
        const STR_FILE_ITEM two = Key(second);
        EXPECT_EQ(one.ComparisonKey, two.ComparisonKey);
        EXPECT_EQ(one.KeyDigest.High, two.KeyDigest.High);
        EXPECT_EQ(one.KeyDigest.Low, two.KeyDigest.Low);
        // The image is found in the HTML as in the plain message, so it is no attachment.
        EXPECT_EQ(one.AttachmentsFingerprint, plain.AttachmentsFingerprint);

        std::string output;
        EXPECT_EQ(RunProgram(BuiltToolPath("prvx-key"), {m_scratch.Native(first)}, output), 0) << output;
        m_scratch.Write(std::string(c.name) + ".html", "<img src=\"cid:logo@example.com\">" + c.markup);
        EXPECT_EQ(RunProgram(BuiltToolPath("prvx-html"), {"imgs", m_scratch.Native(std::string(c.name) + ".html")}, output),
                  0);
        EXPECT_EQ(output.substr(0, 22), "cid:logo@example.com\tl");
    }
}

// Markup far over the document's tag limit, in a message larger than the reader's first buffer:
// the document refuses it, so the image is not found in it and counts as an attachment (not as a
// picture the HTML shows by its Content-ID), while the whole body, to its last byte, is still
// compared as text.
TEST_F(HostileHtmlKeyTest, MarkupFarOverTheLimitsIsComparedAsTextWithoutItsDocument)
{
    const std::string markup = Repeat("<br>", 1100000) + std::string(13u << 20, 'x');
    m_scratch.Write("temp/.keep", "");
    m_scratch.Write("plain.eml", MessageWithHtml("<p>Hello</p>"));
    m_scratch.Write("over_1.eml", MessageWithHtml(markup));
    m_scratch.Write("over_2.eml", MessageWithHtml(markup));
    m_scratch.Write("over_changed.eml", MessageWithHtml(markup.substr(0, markup.size() - 1) + "y"));
    const STR_FILE_ITEM plain = Key("plain.eml");
    const STR_FILE_ITEM one = Key("over_1.eml");
    const STR_FILE_ITEM two = Key("over_2.eml");
    const STR_FILE_ITEM changed = Key("over_changed.eml");
    EXPECT_EQ(one.ComparisonKey, two.ComparisonKey);
    EXPECT_EQ(one.KeyDigest.High, two.KeyDigest.High);
    EXPECT_EQ(one.KeyDigest.Low, two.KeyDigest.Low);
    EXPECT_EQ(one.HeadersFingerprint, plain.HeadersFingerprint);
    // A shown picture takes part with the Content-ID it is shown by as well.
    EXPECT_NE(one.AttachmentsFingerprint, plain.AttachmentsFingerprint);
    EXPECT_EQ(changed.AttachmentsFingerprint, one.AttachmentsFingerprint);
    EXPECT_NE(changed.TextFingerprint, one.TextFingerprint);
    EXPECT_NE(changed.KeyDigest.Low, one.KeyDigest.Low);
}
