/*
 * Tests how CMimeMessage builds and rewrites MIME part trees: Compose turns plain and HTML texts
 * and file records into parts, with Shape giving a compact string of the resulting tree. Further
 * cases check single field texts, summary headers taken from a mail entry, and FlattenForStorage
 * on a loaded message, which is written out and read back. Utf8Options fixes the code page and the
 * boundary and content-id numbers, so generated boundaries and ids start with known numbers and
 * only their trailing digits are matched loosely.
 */
#include "store/mime_message.h"
#include "tests/store/message_fixtures.h"
#include "tests/store/part_shape.h"
#include "tests/support/file_text.h"
#include "tests/support/scratch_folder.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns an empty string when the part has no such field, since value starts empty.
std::string Field(const CMimeMessage& message, const CMimePart& part, const std::string& name)
{
    std::string value;
    message.FindHeaderValue(part, name, value, false);
    return value;
}

// The file is written into the scratch folder, and the record gets only its path; every other
// field keeps its default.
STR_FILE_INFO FileRecord(const ScratchFolder& folder, const std::string& name, const std::string& content)
{
    folder.Write(name, content);
    STR_FILE_INFO record;
    record.path = folder.Text(name);
    return record;
}

// Numbers 7 and 9 reappear in the expected boundary "0_7_9_" and Content-Id "0.7.9." patterns
// below.
STR_COMPOSE_OPTIONS Utf8Options()
{
    STR_COMPOSE_OPTIONS options;
    options.codePage = 65001;
    options.boundaryNumber = 7;
    options.contentIdNumber = 9;
    return options;
}

// Plain text with two files gives multipart/mixed with a text part and two base64 attachment
// parts. Each record's contentId is the part's Content-Id without angle brackets.
TEST(MimeCompose, PlainMessageWithTwoAttachments)
{
    ScratchFolder folder;
    CMimeMessage message;
    message.plainText = u"Hi\r\n";
    message.attachments = {FileRecord(folder, "a.pdf", "A"), FileRecord(folder, "b.txt", "B")};
    // The stale list is set before Compose to show that composing removes it, both as a field and
    // as a headerMap key.
    message.SetHeader(message, "X-Attachments", "stale;", false);
    STR_COMPOSE_OPTIONS options = Utf8Options();
    message.Compose(options);

    EXPECT_TRUE(message.parsed);
    EXPECT_EQ(Shape(message), "3(0,7,7)");
    EXPECT_EQ(message.plainBytes, "Hi\r\n");
    EXPECT_TRUE(std::regex_match(Field(message, message, "Content-Type"),
                                 std::regex("multipart/mixed; boundary=\"==PART_BOUNDARY_0_7_9_[0-9]+==\"")));
    EXPECT_EQ(Field(message, message, "X-Attachments"), "");
    EXPECT_FALSE(message.headerMap.contains("x-attachments"));
    const CMimePart& text = message.children[0];
    EXPECT_EQ(Field(message, text, "Content-Type"), "text/plain; charset=\"utf-8\"");
    EXPECT_EQ(Field(message, text, "Content-Transfer-Encoding"), "8bit");
    const char* names[] = {"a.pdf", "b.txt"};
    for (int i = 0; i < 2; ++i)
    {
        const CMimePart& file = message.children[1 + i];
        EXPECT_EQ(file.disposition, MimeDispositionAttachment);
        EXPECT_EQ(file.transferEncoding, MimeEncodingBase64);
        EXPECT_EQ(Field(message, file, "Content-Transfer-Encoding"), "base64");
        EXPECT_EQ(Field(message, file, "Content-Disposition"),
                  std::string("attachment; filename=\"") + names[i] + "\"");
        EXPECT_TRUE(std::regex_match(Field(message, file, "Content-Id"),
                                     std::regex("<0\\.7\\.9\\.[0-9]+@parvex\\.local>")));
        EXPECT_EQ(message.attachments[i].external, 0);
        EXPECT_EQ("<" + message.attachments[i].contentId + ">", file.contentId);
    }
    EXPECT_EQ(Field(message, message.children[1], "Content-Type"), "application/pdf; name=\"a.pdf\"");
    // Each part gets its own number.
    EXPECT_NE(message.children[1].number, message.children[2].number);
}

TEST(MimeCompose, HtmlWithEmbeddedImageOnly)
{
    ScratchFolder folder;
    folder.Write("pic.png", "PNG");
    CMimeMessage message;
    message.htmlText = u"<p>x</p><img src=\"" + folder.Text("pic.png") + u"\"><img src=\"file://" +
                       folder.Text("pic.png") + u"\"><img src=\"http://example.org/r.png\">";
    STR_COMPOSE_OPTIONS options = Utf8Options();
    message.Compose(options);
    EXPECT_EQ(Shape(message), "4(1,7)");
    ASSERT_EQ(message.embedded.size(), 1u);
    const CMimePart& image = message.children[1];
    EXPECT_EQ(image.disposition, MimeDispositionInline);
    EXPECT_EQ(Field(message, image, "Content-Disposition"), "inline; filename=\"pic.png\"");
    EXPECT_EQ(Field(message, image, "Content-Type"), "image/png; name=\"pic.png\"");
    const std::string cid = "cid:" + message.embedded[0].contentId;
    const std::string html = Utf8(message.htmlText);
    // Both references to the file point at the one part; the remote image is left alone.
    EXPECT_NE(html.find(cid), std::string::npos);
    EXPECT_NE(html.find(cid, html.find(cid) + 1), std::string::npos);
    EXPECT_NE(html.find("http://example.org/r.png"), std::string::npos);
    EXPECT_EQ(message.htmlBytes, html);
}

// Compose writes wantPlain and wantHtml back into the options. With explicitFormat 0 the forms
// follow which texts exist. With explicitFormat 1, html picks the HTML form only and no html picks
// plain only. bothForms yields the alternative shape even with no texts at all.
TEST(MimeCompose, BodyFormsTable)
{
    struct Case
    {
        std::int16_t explicitFormat, html, bothForms;
        bool plain, htmlText;
        std::uint8_t wantPlain, wantHtml;
        std::string shape; // full form
    };
    const Case cases[] = {
        {0, 0, 0, true, false, 1, 0, "0"},      {0, 0, 0, false, true, 0, 1, "1"},
        {0, 0, 0, true, true, 1, 1, "2(0,1)"},  {0, 0, 0, false, false, 0, 0, "10"},
        {1, 1, 0, true, true, 0, 1, "1"},       {1, 0, 0, true, true, 1, 0, "0"},
        {1, 0, 1, false, false, 1, 1, "2(0,1)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shape);
        CMimeMessage message;
        if (c.plain)
            message.plainText = u"p";
        if (c.htmlText)
            message.htmlText = u"<b>h</b>";
        STR_COMPOSE_OPTIONS options = Utf8Options();
        options.explicitFormat = c.explicitFormat;
        options.html = c.html;
        options.bothForms = c.bothForms;
        message.Compose(options);
        EXPECT_EQ(options.wantPlain, c.wantPlain);
        EXPECT_EQ(options.wantHtml, c.wantHtml);
        EXPECT_EQ(Shape(message), c.shape);
    }
}

// In simple format, files are not made into parts: their paths are listed in X-Attachments, each
// ending in ";" and folded with CR LF TAB, and each record is marked external.
TEST(MimeCompose, SimpleFormListsFilesByPath)
{
    ScratchFolder folder;
    CMimeMessage message;
    message.plainText = u"p";
    message.htmlText = u"<b>h</b>";
    message.attachments = {FileRecord(folder, "a.bin", "A"), FileRecord(folder, "b.bin", "B")};
    STR_COMPOSE_OPTIONS options = Utf8Options();
    options.simpleFormat = 1;
    message.Compose(options);
    EXPECT_EQ(Shape(message), "2(0,1)");
    EXPECT_EQ(Field(message, message, "X-Attachments"),
              folder.Path() + "/a.bin;\r\n\t" + folder.Path() + "/b.bin;");
    EXPECT_EQ(message.attachments[0].external, 1);

    message.attachments.clear();
    // An empty list removes the field instead of writing an empty one.
    message.WriteAttachmentListHeader();
    EXPECT_FALSE(message.headerMap.contains("x-attachments"));

    // A report keeps its tree.
    CMimeMessage report;
    report.kind = MimeKindReport;
    report.children.resize(2);
    report.Compose(options);
    EXPECT_EQ(report.children.size(), 2u);
}

// Any encoding value not in the list is named "8bit", as the value 42 shows.
TEST(MimeCompose, FieldTexts)
{
    const std::pair<MimeTransferEncoding, std::string> names[] = {
        {MimeEncoding7Bit, "7bit"}, {MimeEncoding8Bit, "8bit"}, {MimeEncodingQuotedPrintable, "quoted-printable"},
        {MimeEncodingBase64, "base64"}, {MimeEncodingBinary, "binary"}, {static_cast<MimeTransferEncoding>(42), "8bit"}};
    for (const auto& [encoding, name] : names)
        EXPECT_EQ(CMimeMessage::GetEncodingName(encoding), name);

    EXPECT_TRUE(std::regex_match(CMimeMessage::NewBoundaryFromSeed(5),
                                 std::regex("==PART_BOUNDARY_5_[0-9]+_[0-9]+_[0-9]+==")));

    CMimeMessage message;
    CMimePart text;
    text.kind = MimeKindHtml;
    // Code page 28591 is written as charset iso-8859-1 in the part's Content-Type.
    message.SetCharset(text, 28591);
    EXPECT_EQ(text.codePage, 28591);
    EXPECT_EQ(Field(message, text, "Content-Type"), "text/html; charset=\"iso-8859-1\"");

    // A file name cannot end the quoted parameter or the header line.
    STR_FILE_INFO record;
    record.path = u"/tmp/x";
    record.fileName = u"a\"b\r\nX-Bad: 1.txt";
    CMimePart file;
    file.disposition = MimeDispositionAttachment;
    STR_COMPOSE_OPTIONS options = Utf8Options();
    // Quote, CR and LF in a file name each become "_", so "a\"b\r\nX-Bad: 1.txt" turns into
    // "a_b__X-Bad: 1.txt".
    message.MakeFilePart(file, record, options);
    EXPECT_EQ(file.name, "a_b__X-Bad: 1.txt");
    EXPECT_EQ(Field(message, file, "Content-Disposition"), "attachment; filename=\"a_b__X-Bad: 1.txt\"");

    // A record's disposition text is kept only when it says what the part is.
    record.contentDisposition = "inline; filename=\"kept\"";
    record.contentId = "<given@x>";
    CMimePart inlinePart;
    inlinePart.disposition = MimeDispositionInline;
    // The record's disposition text is kept here because it says inline, matching the part, and
    // its Content-Id is written with brackets while the record keeps the bare id.
    message.MakeFilePart(inlinePart, record, options);
    EXPECT_EQ(Field(message, inlinePart, "Content-Disposition"), "inline; filename=\"kept\"");
    EXPECT_EQ(Field(message, inlinePart, "Content-Id"), "<given@x>");
    EXPECT_EQ(record.contentId, "given@x");
    CMimePart attachment;
    attachment.disposition = MimeDispositionAttachment;
    // The same record on an attachment part ignores the inline text and builds the field from the
    // file name.
    message.MakeFilePart(attachment, record, options);
    EXPECT_EQ(Field(message, attachment, "Content-Disposition"), "attachment; filename=\"a_b__X-Bad: 1.txt\"");
}

TEST(MimeCompose, SummaryHeadersFromAMailEntry)
{
    // The old value is copied at once because setenv may invalidate the pointer getenv returned.
    const char* oldZone = std::getenv("TZ");
    const std::string savedZone = oldZone != nullptr ? oldZone : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();

    CMimeMessage message;
    message.SetHeader(message, "Subject", "old", false);
    STR_MAIL_ITEM item;
    item.from = u"Ann <ann@example.org>";
    item.to = u"bob@example.org\r\nBcc: eve@example.org";
    item.date = 1234567890; // 2009-02-13 23:31:30 UTC
    item.uidl = u"UID-1";
    // From, To, Date and X-UIDL come from the item. Subject keeps its old value and no Cc field is
    // added, since the item sets neither. The CR LF inside To becomes two spaces, so the item
    // cannot inject a Bcc line.
    message.SetSummaryHeaders(item);
    EXPECT_EQ(Field(message, message, "From"), "Ann <ann@example.org>");
    EXPECT_EQ(Field(message, message, "Subject"), "old");
    EXPECT_EQ(Field(message, message, "To"), "bob@example.org  Bcc: eve@example.org");
    EXPECT_FALSE(message.headerMap.contains("cc"));
    EXPECT_EQ(Field(message, message, "Date"), "Fri, 13 Feb 2009 23:31:30 +0000");
    EXPECT_EQ(Field(message, message, "X-UIDL"), "UID-1");

    // SetDateNow formats the current time with the given zone text; only the form is checked.
    message.SetDateNow("+0000");
    EXPECT_TRUE(std::regex_match(Field(message, message, "Date"),
                                 std::regex("[A-Z][a-z]{2}, [0-9]{1,2} [A-Z][a-z]{2} [0-9]{4} [0-9:]{8} \\+0000")));

    // The saved zone is restored or unset so later tests are not left in UTC.
    if (oldZone != nullptr)
        ::setenv("TZ", savedZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(MimeCompose, FlattenKeepsTheTextForms)
{
    ScratchFolder folder;
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromFile(FileRecord(folder, "m.eml",
                                                "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
                                                "--m\r\nContent-Type: multipart/alternative; boundary=\"a\"\r\n\r\n"
                                                "--a\r\nContent-Type: text/plain\r\n\r\nplain\r\n"
                                                "--a\r\nContent-Type: text/html\r\n\r\n<b>html</b>\r\n--a--\r\n"
                                                "--m\r\nContent-Type: application/pdf; name=\"d.pdf\"\r\n"
                                                "Content-Transfer-Encoding: base64\r\n\r\nQUJD\r\n--m--\r\n")
                                         .path,
                                     folder.Text(), 0, 0, MimeLoadScan));
    ASSERT_EQ(message.attachments.size(), 1u);
    // The mixed wrapper and the file part are dropped: the alternative part becomes the root with
    // boundary "a", and the attachment's path moves into X-Attachments.
    message.FlattenForStorage(true);
    EXPECT_EQ(Shape(message), "2(0,1)");
    EXPECT_EQ(message.boundary, "a");
    EXPECT_EQ(Field(message, message, "Content-Type"), "multipart/alternative; boundary=\"a\"");
    EXPECT_EQ(Field(message, message, "X-Attachments"), Utf8(message.attachments[0].path) + ";");
    EXPECT_FALSE(message.headerMap.contains("x-embedded"));

    std::ostringstream out;
    ASSERT_TRUE(message.WritePartToStream(message, out));
    CMimeMessage read;
    // The written message is read back to show that the boundary line breaks did not become part
    // of the texts, and that the attachment is no longer a part.
    ASSERT_TRUE(read.LoadFromText(out.str().c_str(), folder.Text(), MimeLoadScan));
    // The line break before each boundary line was the boundary's, not the texts'.
    EXPECT_EQ(read.plainText, u"plain");
    EXPECT_EQ(read.htmlText, u"<b>html</b>");
    EXPECT_TRUE(read.attachments.empty());

    // A plain text body is left as it is.
    CMimeMessage plain;
    // A plain text root is left alone: no X-Attachments is written even though it has an
    // attachment record.
    plain.kind = MimeKindPlainText;
    plain.attachments.resize(1);
    plain.FlattenForStorage(true);
    EXPECT_FALSE(plain.headerMap.contains("x-attachments"));
}

TEST(MimeCompose, ContainerLosesTheRootsTransferEncoding)
{
    ScratchFolder folder;
    CMimeMessage message;
    // The root is a base64 text part whose body is not valid base64; composing turns it into a
    // container.
    ASSERT_TRUE(message.LoadFromText("Subject: s\r\nContent-Type: text/plain\r\n"
                                     "Content-Transfer-Encoding: base64\r\n\r\n!!!\r\n",
                                     folder.Text(), MimeLoadScan));
    EXPECT_EQ(message.transferEncoding, MimeEncodingBase64);
    message.plainText = u"p";
    message.attachments = {FileRecord(folder, "a.bin", "A")};
    STR_COMPOSE_OPTIONS options = Utf8Options();
    message.Compose(options);
    EXPECT_EQ(Shape(message), "3(0,7)");
    // A container root may not keep a Content-Transfer-Encoding, so the field is removed while
    // other fields such as Subject stay.
    EXPECT_FALSE(message.headerMap.contains("content-transfer-encoding"));
    EXPECT_EQ(Field(message, message, "Subject"), "s");
}

} // namespace
