#include "platform/held_message_file.h"
#include "store/mime_base64.h"
#include "store/mime_message.h"
#include "tests/store/header_lines.h"
#include "tests/store/message_fixtures.h"
#include "tests/store/part_shape.h"
#include "tests/support/file_text.h"
#include "tests/support/scratch_folder.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The message loaded from a file of its bytes, and from its text.
void LoadFromFileAndText(const std::string& message, ScratchFolder& folder, CMimeMessage& byFile,
                         CMimeMessage& byText)
{
    const std::string path = folder.Path() + "/multipart.eml";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << message;
    ASSERT_TRUE(byFile.LoadFromFile(Wide(path), folder.Text(), 0, 0, MimeLoadScan));
    ASSERT_TRUE(byText.LoadFromText(message.c_str(), folder.Text(), MimeLoadScan));
}

std::vector<std::string> PartNames(const std::vector<STR_FILE_INFO>& files)
{
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back(Utf8(file.partName) + "=" + fs::path(Utf8(file.path)).filename().string());
    return names;
}

std::vector<std::string> WalkKeys(const CMimePart& part)
{
    std::vector<std::string> keys;
    for (const auto& [key, field] : part.headerMap)
        keys.push_back(key);
    return keys;
}

struct FixtureCase
{
    std::string file;
    std::string shape;       // mode 12
    std::string plain;
    std::string html;
    std::vector<std::string> attachments; // part name = saved file name
    std::vector<std::string> embedded;
    std::string headerShape; // mode 14: the root's kind only
};

const std::vector<FixtureCase>& FixtureCases()
{
    static const std::vector<FixtureCase> cases = {
        {"alternative.eml", "2(0,1)", "Lunch at noon?", "<html><body><p>Lunch at noon?</p></body></html>", {}, {}, "2"},
        {"related.eml", "4(1,7,7)", "", "<html><body><img src=\"cid:Logo@Example\"></body></html>",
         {"spare.png=spare.png"}, {"logo.png=logo.png"}, "4"},
        {"same_names.eml", "3(0,7,7)", "See both.", "", {"report.txt=report.txt", "report.txt=report_1.txt"}, {}, "3"},
        {"encodings.eml", "3(0,1,7,7)", "Caf\xC3\xA9 cr\xC3\xA8me, a soft break.", "<p>Caf\xC3\xA9</p>\r\n",
         {"notes.txt=notes.txt", "doc.pdf=doc.pdf"}, {}, "3"},
        {"names.eml", "3(7,7,7,7)", "", "",
         // An RFC 2047 name reads alike whatever the part's transfer encoding.
         {"\xC3\xA9t\xC3\xA9.pdf=\xC3\xA9t\xC3\xA9.pdf", "\xC3\xA9t\xC3\xA9.pdf=\xC3\xA9t\xC3\xA9_1.pdf",
          "\xC3\xA9t\xC3\xA9.txt=\xC3\xA9t\xC3\xA9.txt", "../../evil.sh=evil.sh"},
         {}, "3"},
        {"rfc822.eml", "3(0,8)", "Forwarded below.", "", {"Message.eml=Message.eml"}, {}, "3"},
        {"missing_close.eml", "3(0,0)", "First.Second, never closed.\r\n", "", {}, {}, "3"},
        {"separator.eml", "0", "Body after a separator.\r\n", "", {}, {}, "0"},
        {"html_no_type.eml", "1", "", "<p>Hello</p>\r\n", {}, {}, "0"},
        {"lf_only.eml", "0", "Line one\r\nLine two\r\n", "", {}, {}, "0"},
        {"nul_byte.eml", "0", std::string("before\0after\r\nnext line\r\n", 25), "", {}, {}, "0"},
    };
    return cases;
}

TEST(MimeReader, FixturesInFullLoad)
{
    for (const auto& c : FixtureCases())
    {
        SCOPED_TRACE(c.file);
        ScratchFolder folder;
        CMimeMessage message;
        ASSERT_TRUE(message.LoadFromFile(Wide(FixturePath(c.file)), folder.Text(), 0, 0, MimeLoadScan));
        EXPECT_TRUE(message.parsed);
        EXPECT_EQ(Shape(message), c.shape);
        EXPECT_EQ(message.plainText, NarrowToWideKeepingBytes(c.plain, 65001, 65001));
        EXPECT_EQ(Utf8(message.htmlText), c.html);
        EXPECT_EQ(PartNames(message.attachments), c.attachments);
        EXPECT_EQ(PartNames(message.embedded), c.embedded);
        for (const auto* list : {&message.attachments, &message.embedded})
        {
            for (const auto& file : *list)
            {
                EXPECT_EQ(file.external, 0);
                EXPECT_NE(file.exists, 0) << Utf8(file.path);
                EXPECT_EQ(fs::path(Utf8(file.path)).parent_path(), fs::path(folder.Path()));
            }
        }
        EXPECT_EQ(folder.Files().size(), c.attachments.size() + c.embedded.size());
    }
}

// Plain records and kept contents, and parts kept in memory only, as the comparison key asks
// for them, against the full records of the same load: the same files, the same names, and the
// bytes the files hold; in memory, no file at all.
TEST(MimeReader, PlainRecordsAndKeptContentsMatchTheFullLoad)
{
    for (const auto& c : FixtureCases())
    {
        SCOPED_TRACE(c.file);
        ScratchFolder fullFolder;
        ScratchFolder plainFolder;
        ScratchFolder memoryFolder;
        CMimeMessage full;
        ASSERT_TRUE(full.LoadFromFile(Wide(FixturePath(c.file)), fullFolder.Text(), 0, 0, MimeLoadScan));
        CMimeMessage plain;
        ASSERT_TRUE(plain.LoadFromFile(Wide(FixturePath(c.file)), plainFolder.Text(), 0, 0, MimeLoadScan,
                                       kMimeReadPlainRecords | kMimeReadKeepSavedContents));
        CMimeMessage memory;
        ASSERT_TRUE(memory.LoadFromFile(Wide(FixturePath(c.file)), memoryFolder.Text(), 0, 0, MimeLoadScan,
                                        kMimeReadPlainRecords | kMimeReadPartsInMemory));
        EXPECT_TRUE(memory.KeptPartsInMemory());
        EXPECT_FALSE(plain.KeptPartsInMemory());
        EXPECT_TRUE(memoryFolder.Files().empty());
        EXPECT_EQ(Shape(memory), Shape(full));
        EXPECT_EQ(memory.plainText, full.plainText);
        EXPECT_EQ(memory.htmlText, full.htmlText);
        EXPECT_EQ(memory.savedContents.size(), plain.savedContents.size());
        for (const auto& lists : {std::make_pair(&memory.attachments, &plain.attachments),
                                 std::make_pair(&memory.embedded, &plain.embedded)})
        {
            ASSERT_EQ(lists.first->size(), lists.second->size());
            for (std::size_t i = 0; i < lists.first->size(); ++i)
            {
                const STR_FILE_INFO& mine = (*lists.first)[i];
                const STR_FILE_INFO& theirs = (*lists.second)[i];
                const std::string name = fs::path(Utf8(mine.path)).filename().string();
                SCOPED_TRACE(name);
                EXPECT_EQ(name, fs::path(Utf8(theirs.path)).filename().string());
                EXPECT_EQ(mine.fileName, theirs.fileName);
                EXPECT_EQ(mine.exists, theirs.exists);
                EXPECT_EQ(mine.size, theirs.size);
                const std::string* kept = memory.FindSavedContent(mine.path);
                ASSERT_NE(kept, nullptr);
                const std::string* written = plain.FindSavedContent(theirs.path);
                ASSERT_NE(written, nullptr);
                EXPECT_EQ(*kept, *written);
            }
        }
        EXPECT_TRUE(full.savedContents.empty());
        EXPECT_EQ(Shape(plain), Shape(full));
        EXPECT_EQ(plain.plainText, full.plainText);
        EXPECT_EQ(plain.htmlText, full.htmlText);
        std::size_t files = 0;
        for (const auto& lists : {std::make_pair(&plain.attachments, &full.attachments),
                                 std::make_pair(&plain.embedded, &full.embedded)})
        {
            ASSERT_EQ(lists.first->size(), lists.second->size());
            for (std::size_t i = 0; i < lists.first->size(); ++i)
            {
                const STR_FILE_INFO& mine = (*lists.first)[i];
                const STR_FILE_INFO& theirs = (*lists.second)[i];
                const std::string name = fs::path(Utf8(mine.path)).filename().string();
                SCOPED_TRACE(name);
                EXPECT_EQ(name, fs::path(Utf8(theirs.path)).filename().string());
                EXPECT_EQ(Utf8(mine.folder), plainFolder.Path() + "/");
                EXPECT_EQ(mine.fileName, theirs.fileName);
                EXPECT_EQ(mine.partName, theirs.partName);
                EXPECT_EQ(mine.contentId, theirs.contentId);
                EXPECT_EQ(mine.contentDisposition, theirs.contentDisposition);
                EXPECT_EQ(mine.external, theirs.external);
                EXPECT_EQ(mine.exists, theirs.exists);
                EXPECT_EQ(mine.size, theirs.size);
                EXPECT_EQ(mine.filled, 1);
                EXPECT_TRUE(mine.lastWriteText.empty());
                const std::string* kept = plain.FindSavedContent(mine.path);
                ASSERT_NE(kept, nullptr);
                EXPECT_EQ(*kept, plainFolder.Read(name));
                EXPECT_EQ(*kept, fullFolder.Read(name));
                ++files;
            }
        }
        EXPECT_EQ(plain.savedContents.size(), files);
        EXPECT_EQ(plainFolder.Files(), fullFolder.Files());
        plain.Reset(false);
        EXPECT_TRUE(plain.savedContents.empty());
    }

    // A part that could not be written keeps no content.
    ScratchFolder folder;
    CMimeMessage failed;
    EXPECT_FALSE(failed.LoadFromFile(Wide(FixturePath("same_names.eml")), Wide(folder.Path() + "/absent"), 0, 0,
                                     MimeLoadScan, kMimeReadPlainRecords | kMimeReadKeepSavedContents));
    EXPECT_EQ(failed.attachments.size(), 2u);
    EXPECT_TRUE(failed.savedContents.empty());
    for (const auto& file : failed.attachments)
        EXPECT_EQ(file.exists, 0);
}

TEST(MimeReader, FixturesInHeaderLoad)
{
    for (const auto& c : FixtureCases())
    {
        SCOPED_TRACE(c.file);
        ScratchFolder folder;
        CMimeMessage message;
        ASSERT_TRUE(message.LoadFromFile(Wide(FixturePath(c.file)), folder.Text(), 0, 0, MimeLoadHeaders));
        EXPECT_EQ(Shape(message), c.headerShape);
        EXPECT_TRUE(message.plainText.empty());
        EXPECT_TRUE(message.htmlText.empty());
        EXPECT_TRUE(message.attachments.empty());
        EXPECT_TRUE(message.embedded.empty());
        EXPECT_TRUE(folder.Files().empty());
    }
}

// The text form reads a file the same way as the file form (a file without NUL: the text
// form ends at the first NUL).
TEST(MimeReader, TextLoadMatchesFileLoad)
{
    for (const auto& c : FixtureCases())
    {
        if (c.file == "nul_byte.eml")
            continue;
        SCOPED_TRACE(c.file);
        for (const MimeLoadMode mode : {MimeLoadScan, MimeLoadHeaders})
        {
            ScratchFolder fromFile;
            ScratchFolder fromText;
            CMimeMessage byFile;
            CMimeMessage byText;
            ASSERT_TRUE(byFile.LoadFromFile(Wide(FixturePath(c.file)), fromFile.Text(), 0, 0, mode));
            const std::string text = ReadFile(FixturePath(c.file));
            ASSERT_TRUE(byText.LoadFromText(text.c_str(), fromText.Text(), mode));
            EXPECT_EQ(Shape(byText), Shape(byFile));
            EXPECT_EQ(WalkKeys(byText), WalkKeys(byFile));
            EXPECT_EQ(byText.headerLength, byFile.headerLength);
            EXPECT_EQ(byText.plainText, byFile.plainText);
            EXPECT_EQ(byText.htmlText, byFile.htmlText);
            EXPECT_EQ(PartNames(byText.attachments), PartNames(byFile.attachments));
            EXPECT_EQ(fromText.Files(), fromFile.Files());
            for (const auto& name : fromFile.Files())
                EXPECT_EQ(fromText.Read(name), fromFile.Read(name)) << name;
        }
    }
}

// Multipart bodies whose lines begin with "-" without being boundary lines, boundary lines
// followed by more text, preambles and epilogues, nesting, and ends inside a line: a file splits
// into the parts a text does (the file form passes over the plain lines of a body together).
TEST(MimeReader, MultipartBodiesSplitAtTheirBoundaryLinesOnly)
{
    const std::string head = "From: f\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
    const std::string text = "Content-Type: text/plain\r\n\r\n";
    const std::string cases[] = {
        head + "preamble\r\n-- \r\n--b\r\n" + text + "one\r\n-x\r\n--bb\r\n---b\r\ntwo\r\n--b\r\n" + text +
            "three\r\n--b--\r\nepilogue\r\n--b\r\nlate\r\n",
        head + "--b\r\n" + text + "one\r\n--b--",
        head + "--b\r\n" + text + "one\r\ntwo",
        head + "--b\r\n" + text + "one\r\n-",
        head + "--b\r\nContent-Type: multipart/alternative; boundary=\"c\"\r\n\r\n--c\r\n" + text +
            "inner\r\n-c\r\n--c--\r\nbetween\r\n--b\r\n" + text + "outer\r\n--b--\r\n",
        head + "plain only\r\nno boundary at all\r\n",
        head + "--b\r\n\r\n--b\r\n" + text + "\r\n\r\n--b--\r\n",
    };
    for (const std::string& message : cases)
    {
        SCOPED_TRACE(message);
        ScratchFolder folder;
        CMimeMessage byFile;
        CMimeMessage byText;
        ASSERT_NO_FATAL_FAILURE(LoadFromFileAndText(message, folder, byFile, byText));
        EXPECT_EQ(Shape(byFile), Shape(byText));
        EXPECT_EQ(byFile.plainText, byText.plainText);
        ASSERT_EQ(byFile.children.size(), byText.children.size());
        for (std::size_t i = 0; i < byFile.children.size(); ++i)
            EXPECT_EQ(byFile.children[i].headerLength, byText.children[i].headerLength) << i;
    }
}

// A boundary parameter with a blank before its ";" and boundary lines with blanks after them
// (padding) still split the body, as mail readers split it.
TEST(MimeReader, BlanksAfterABoundaryDoNotKeepTheBodyWhole)
{
    const std::string text = "Content-Type: text/plain\r\n\r\n";
    const std::string cases[] = {
        "From: f\r\nContent-Type: multipart/mixed; boundary=abc ; charset=x\r\n\r\n--abc\r\n" + text +
            "hello part\r\n--abc\r\n" + text + "second\r\n--abc--\r\n",
        "From: f\r\nContent-Type: multipart/mixed; boundary=\"abc\"\r\n\r\n--abc \t\r\n" + text +
            "hello part\r\n--abc  \r\n" + text + "second\r\n--abc-- \r\nepilogue\r\n",
    };
    for (const std::string& message : cases)
    {
        SCOPED_TRACE(message);
        ScratchFolder folder;
        CMimeMessage byFile;
        CMimeMessage byText;
        ASSERT_NO_FATAL_FAILURE(LoadFromFileAndText(message, folder, byFile, byText));
        for (const CMimeMessage* loaded : {&byFile, &byText})
        {
            EXPECT_EQ(loaded->boundary, "abc");
            EXPECT_EQ(loaded->children.size(), 2u);
            EXPECT_NE(loaded->plainText.find(u"hello part"), std::u16string::npos);
            EXPECT_NE(loaded->plainText.find(u"second"), std::u16string::npos);
            EXPECT_EQ(loaded->plainText.find(u"epilogue"), std::u16string::npos);
        }
    }
}

// The line break before a boundary line belongs to that line (RFC 2046), not to the part before
// it: a text reads the same in every transfer encoding that carries it, as another mail reader
// (Python's email package) reads it, also with LF line ends and in nested parts.
TEST(MimeReader, APartReadsTheSameInEveryTransferEncoding)
{
    const std::string html = "<p>Caf\xC3\xA9 at noon</p>\r\n<p>Bring the figures.</p>";
    const std::string encodings[][2] = {
        {"7bit", html + "\r\n"},
        {"8bit", html + "\r\n"},
        {"quoted-printable", "<p>Caf=C3=A9 at noon</p>\r\n<p>Bring the =\r\nfigures.</p>\r\n"},
        {"base64", "PHA+Q2Fmw6kgYXQgbm9vbjwvcD4NCjxwPkJyaW5nIHRoZSBmaWd1cmVzLjwvcD4=\r\n"},
        {"base64", "PHA+Q2Fmw6kgYXQgbm9vbjwvcD4NCjxwPkJyaW5n\r\nIHRoZSBmaWd1cmVzLjwvcD4=\r\n"},
    };
    const auto message = [](const std::string& encoding, const std::string& body, bool nested) {
        const std::string alternative = "--alt\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nAt noon.\r\n\r\n"
                                        "--alt\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: " +
                                        encoding + "\r\n\r\n" + body + "--alt--\r\n";
        const std::string head = "From: a@example.com\r\nSubject: Lunch\r\nMIME-Version: 1.0\r\n";
        if (!nested)
            return head + "Content-Type: multipart/alternative; boundary=alt\r\n\r\n" + alternative;
        return head + "Content-Type: multipart/mixed; boundary=out\r\n\r\n--out\r\n"
                      "Content-Type: multipart/alternative; boundary=alt\r\n\r\n" +
               alternative + "\r\n--out--\r\n";
    };
    for (bool nested : {false, true})
    {
        for (bool lf : {false, true})
        {
            for (const auto& [encoding, body] : encodings)
            {
                std::string text = message(encoding, body, nested);
                if (lf)
                {
                    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
                        text.erase(at, 1);
                }
                SCOPED_TRACE(text);
                ScratchFolder folder;
                CMimeMessage byFile;
                CMimeMessage byText;
                ASSERT_NO_FATAL_FAILURE(LoadFromFileAndText(text, folder, byFile, byText));
                for (const CMimeMessage* loaded : {&byFile, &byText})
                {
                    EXPECT_EQ(loaded->plainText, u"At noon.\r\n");
                    EXPECT_EQ(loaded->htmlText, u"<p>Caf\u00e9 at noon</p>\r\n<p>Bring the figures.</p>");
                }
            }
        }
    }
}

// A file part written as it is ends where its boundary line's line break begins: its saved file
// holds its lines, the last without that break, as its Base64 form decodes.
TEST(MimeReader, AFilePartEndsBeforeTheBoundarysLineBreak)
{
    const std::string forms[][2] = {{"7bit", "line one\r\nline two\r\n"}, {"base64", "bGluZSBvbmUNCmxpbmUgdHdv\r\n"}};
    for (const auto& [encoding, body] : forms)
    {
        const std::string text = "From: a@example.com\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                                 "Content-Type: text/plain\r\n\r\nSee the notes.\r\n--b\r\n"
                                 "Content-Type: text/plain; name=notes.txt\r\n"
                                 "Content-Disposition: attachment; filename=notes.txt\r\n"
                                 "Content-Transfer-Encoding: " + encoding + "\r\n\r\n" + body + "--b--\r\n";
        SCOPED_TRACE(encoding);
        ScratchFolder folder;
        CMimeMessage byFile;
        CMimeMessage byText;
        ASSERT_NO_FATAL_FAILURE(LoadFromFileAndText(text, folder, byFile, byText));
        EXPECT_EQ(byFile.plainText, u"See the notes.");
        EXPECT_EQ(folder.Read("notes.txt"), "line one\r\nline two");
    }
}

TEST(MimeReader, SavedPartsHoldTheirContent)
{
    ScratchFolder folder;
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromFile(Wide(FixturePath("encodings.eml")), folder.Text(), 0, 0, MimeLoadScan));
    // Quoted-printable files are saved decoded, as Base64 ones are, without the line break of
    // the next boundary; the part then says Base64, the encoding it is written back in.
    EXPECT_EQ(folder.Read("notes.txt"), "a=b");
    EXPECT_EQ(folder.Read("doc.pdf"), "%PDF-1.4 tiny");
    ASSERT_EQ(message.children.size(), 4u);
    EXPECT_EQ(message.children[2].transferEncoding, MimeEncodingBase64);
    // Decoded text parts become 8bit, in the model and in their header field.
    EXPECT_EQ(message.children[0].transferEncoding, MimeEncoding8Bit);
    std::string value;
    ASSERT_TRUE(message.FindHeaderValue(message.children[1], "Content-Transfer-Encoding", value, false));
    EXPECT_EQ(value, "8bit");
    EXPECT_EQ(message.headerCodePage, 28591);

    ScratchFolder other;
    CMimeMessage related;
    ASSERT_TRUE(related.LoadFromFile(Wide(FixturePath("related.eml")), other.Text(), 0, 0, MimeLoadScan));
    EXPECT_EQ(other.Read("logo.png"), std::string("\x89PNG\r\n\x1a\nfakeimage"));
    ASSERT_EQ(related.embedded.size(), 1u);
    EXPECT_EQ(related.embedded[0].contentId, "logo@example");
    EXPECT_EQ(related.children[1].disposition, MimeDispositionInline);
    EXPECT_EQ(related.children[2].disposition, MimeDispositionAttachment);
    EXPECT_TRUE(related.imagesCollected);

    ScratchFolder third;
    CMimeMessage forwarded;
    ASSERT_TRUE(forwarded.LoadFromFile(Wide(FixturePath("rfc822.eml")), third.Text(), 0, 0, MimeLoadScan));
    EXPECT_EQ(third.Read("Message.eml"), "From: inner@example.org\r\nSubject: Inner\r\n\r\nInner body.");
}

TEST(MimeReader, PartNumbersRunDepthFirst)
{
    ScratchFolder folder;
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromFile(Wide(FixturePath("alternative.eml")), folder.Text(), 0, 0, MimeLoadScan));
    EXPECT_EQ(message.number, 1);
    ASSERT_EQ(message.children.size(), 2u);
    EXPECT_EQ(message.children[0].number, 2);
    EXPECT_EQ(message.children[1].number, 3);
    EXPECT_EQ(message.lastPartNumber, 3);
    EXPECT_EQ(WalkKeys(message), (std::vector<std::string>{"content-type", "date", "from", "to", "mime-version",
                                                            "subject", "message-id"}));
}

TEST(MimeReader, RootWithoutContentTypeGetsOneOnlyWhenSettled)
{
    ScratchFolder folder;
    CMimeMessage html;
    ASSERT_TRUE(html.LoadFromFile(Wide(FixturePath("html_no_type.eml")), folder.Text(), 0, 0, MimeLoadScan));
    EXPECT_EQ(html.kind, MimeKindHtml);
    // Without Content-Type the charset is US-ASCII (RFC 2045 section 5.2).
    EXPECT_EQ(html.codePage, 20127);
    ASSERT_TRUE(html.headerMap.contains("content-type"));
    EXPECT_EQ(html.headerMap.find("content-type")->second.value, html.contentType);
    EXPECT_EQ(html.contentType.rfind("text/html; charset=\"", 0), 0u) << html.contentType;
    EXPECT_EQ(html.headerList.size(), 2u);
    EXPECT_EQ(WalkKeys(html), (std::vector<std::string>{"content-type", "from", "subject"}));

    // A root with a Content-Type keeps its own field.
    CMimeMessage typed;
    ASSERT_TRUE(typed.LoadFromFile(Wide(FixturePath("nul_byte.eml")), folder.Text(), 0, 0, MimeLoadScan));
    EXPECT_EQ(typed.headerMap.find("content-type")->second.value, "text/plain");

    // Header lines only: the part ends before the root is settled.
    CMimeMessage bare;
    ASSERT_TRUE(bare.LoadFromText("From: a@x\r\nSubject: s\r\n", folder.Text(), MimeLoadScan));
    EXPECT_EQ(bare.kind, MimeKindNone);
    EXPECT_FALSE(bare.headerMap.contains("content-type"));
    EXPECT_EQ(bare.headerMap.size(), 2u);

    // Headers only read: the root becomes plain text and gains the field.
    CMimeMessage headers;
    ASSERT_TRUE(headers.LoadFromFile(Wide(FixturePath("html_no_type.eml")), folder.Text(), 0, 0, MimeLoadHeaders));
    EXPECT_EQ(headers.kind, MimeKindPlainText);
    EXPECT_TRUE(headers.headerMap.contains("content-type"));
}

TEST(MimeReader, SeparatorLineAndFirstLines)
{
    ScratchFolder folder;
    CMimeMessage separated;
    ASSERT_TRUE(separated.LoadFromFile(Wide(FixturePath("separator.eml")), folder.Text(), 0, 0, MimeLoadScan));
    EXPECT_EQ(separated.headerLength, 33u + 23u + 20u + 2u);
    EXPECT_EQ(separated.headerList.size(), 2u);
    EXPECT_EQ(separated.headerList[0].name, "From");

    // "From - " at another length, with header fields after it, is a mailbox's envelope line
    // all the same (no field begins "From " and a blank): it is no field.
    CMimeMessage other;
    ASSERT_TRUE(other.LoadFromText("From - Mon Dec 07 10:00:00 2026 x\r\nSubject: s\r\n\r\nbody\r\n", folder.Text(),
                                   MimeLoadScan));
    ASSERT_EQ(other.headerList.size(), 1u);
    EXPECT_EQ(other.headerList[0].name, "Subject");

    // One line fails; two header lines parse.
    CMimeMessage one;
    EXPECT_FALSE(one.LoadFromText("Subject: only\r\n", folder.Text(), MimeLoadScan));
    EXPECT_FALSE(one.parsed);
    CMimeMessage two;
    EXPECT_TRUE(two.LoadFromText("Subject: s\r\nFrom: f\r\n", folder.Text(), MimeLoadScan));
    EXPECT_EQ(two.headerList.size(), 2u);

    // A first line without a colon: no header at all, the whole text is the body.
    CMimeMessage plain;
    ASSERT_TRUE(plain.LoadFromText("just text\r\nmore text\r\n", folder.Text(), MimeLoadScan));
    EXPECT_TRUE(plain.headerMap.empty());
    EXPECT_EQ(plain.kind, MimeKindPlainText);
    EXPECT_EQ(plain.headerLength, 0u);
    EXPECT_EQ(Utf8(plain.plainText), "just text\r\nmore text\r\n");

    CMimeMessage empty;
    EXPECT_FALSE(empty.LoadFromText("", folder.Text(), MimeLoadScan));
    EXPECT_FALSE(empty.LoadFromText(nullptr, folder.Text(), MimeLoadScan));
    EXPECT_FALSE(empty.LoadFromFile(Wide(folder.Path() + "/missing.eml"), folder.Text(), 0, 1, MimeLoadScan));
}

TEST(MimeReader, HeaderLinesFoldAndRepeat)
{
    ScratchFolder folder;
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromText("Subject: one\r\n two\r\nReceived: a\r\nreceived: b\r\nX-Odd: x\r\nodd y: z\r\n\r\nb\r\n",
                                     folder.Text(), MimeLoadHeaders));
    std::string value;
    message.FindHeaderValue(message, "subject", value, false);
    EXPECT_EQ(value, "one\r\n\ttwo");
    message.FindHeaderValue(message, "received", value, false);
    EXPECT_EQ(value, "b");
    message.FindHeaderValue(message, "x-odd", value, false);
    EXPECT_EQ(value, "x\r\n\todd y: z"); // a blank before the colon makes a continuation, kept whole
    EXPECT_EQ(message.headerList.size(), 4u);
}

// Over a table of header blocks with folded and repeated fields, a load leaves the root's field
// list and map (walk, names, values) as the reader's line-by-line steps leave them, from a
// file and from a text, reading the headers only and the whole message.
TEST(MimeReader, FoldedFieldsReachTheMapAsTheLineStepsLeaveThem)
{
    std::string many;
    for (int i = 0; i < 30; ++i)
        many += "Received: from " + std::to_string(i) + "\r\n\tby relay\r\n  ; date " + std::to_string(i) + "\r\n";
    const std::string blocks[] = {
        "Received: a\r\n\tb\r\n c\r\nreceived: d\r\n\te\r\nContent-Type: text/plain\r\n\r\nbody\r\n",
        "X-A: 1\r\n\t2\r\nX-A: 3\r\nContent-Type: text/plain\r\n\r\nbody\r\n",
        "Content-Type: text/plain\r\nSubject: s\r\n\tt\r\n\r\nbody\r\n",
        "Content-Type: text/plain\r\nX-Odd: x\r\n\tmore\r\nodd y: z\r\nX-Next: n\r\n\r\nbody\r\n",
        "Content-Type: text/plain\r\nSubject: s\r\n\tt",
        "Content-Type: text/plain\r\nSubject: s\r\n\tt\r\n",
        " lead: x\r\n\tmore\r\nContent-Type: text/plain\r\n\r\nbody\r\n",
        "Subject: a\r\n b\r\nSUBJECT: c\r\n d\r\nContent-Type: text/plain;\r\n charset=utf-8\r\n\r\nbody\r\n",
        many + "Content-Type: text/plain\r\n\r\nbody\r\n",
        // A tab or a blank before the colon, a name too long to fold on the stack given in two
        // cases.
        "Content-Type: text/plain\r\nX-Tab\tname: v\r\nX-Sp :w\r\nX-" + std::string(70, 'N') +
            ": long\r\nx-" + std::string(70, 'n') + ":again\r\n\r\nbody\r\n",
    };
    const auto fields = [](const CMimePart& part) {
        std::vector<std::string> texts;
        for (const auto& [key, field] : part.headerMap)
            texts.push_back(key + "=" + field.name + ":" + field.value + "/" + std::to_string(field.changes));
        texts.push_back("--");
        for (const STR_MIME_HEADER& field : part.headerList)
            texts.push_back(field.name + ":" + field.value);
        return texts;
    };
    ScratchFolder folder;
    for (const std::string& block : blocks)
    {
        SCOPED_TRACE(block);
        // The reference: the block's lines up to its empty line, each through the line steps.
        CMimeMessage stepped;
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < block.size();)
        {
            std::size_t end = block.find("\r\n", at);
            if (end == std::string::npos)
                end = block.size();
            if (end == at)
                break;
            lines.push_back(block.substr(at, end - at));
            at = end + 2;
        }
        AddLines(stepped, stepped, lines);
        const std::vector<std::string> expected = fields(stepped);

        const std::string path = folder.Path() + "/folded.eml";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << block;
        for (const MimeLoadMode mode : {MimeLoadHeaders, MimeLoadScan})
        {
            CMimeMessage fromFile;
            ASSERT_TRUE(fromFile.LoadFromFile(Wide(path), folder.Text(), 0, 0, mode));
            EXPECT_EQ(fields(fromFile), expected) << "file, mode " << mode;
            CMimeMessage fromText;
            ASSERT_TRUE(fromText.LoadFromText(block.c_str(), folder.Text(), mode));
            EXPECT_EQ(fields(fromText), expected) << "text, mode " << mode;
        }
    }
}

// A line that is no field (no colon, and no blank or TAB first) ends the header block where it
// stands and is the body's first line, as Python's email reads it; a line that continues one
// longer than the line buffer is still part of the field, and a misplaced mailbox separator line
// is passed over.
TEST(MimeReader, ALineThatIsNoFieldStartsTheBody)
{
    const std::string longValue(60000, 's');
    struct Case
    {
        std::string message;
        std::string shape;
        std::string plain;
        std::string html;
        std::string subject; // the root's Subject after the load
    };
    const Case cases[] = {
        {"From: a\r\nSubject: s\r\nbody line\r\nmore\r\n", "0", "body line\r\nmore\r\n", "", "s"},
        {"From: a\r\nSubject: s\r\nbody line\r\n\r\nmore\r\n", "0", "body line\r\n\r\nmore\r\n", "", "s"},
        {"From: a\r\nbody: x\r\nSubject: s\r\n\r\nb\r\n", "0", "b\r\n", "", "s"}, // a field after all
        {"From: a\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\naGVsbG8g\r\nd29ybGQ=\r\n", "0",
         "hello world", "", ""},
        {"From: a\r\nMIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"b\"\r\n\r\n--b\r\n"
         "Content-Type: text/plain\r\n\r\nplain\r\n\r\n--b\r\nContent-Type: text/html\r\nJunk html\r\n\r\n--b--\r\n",
         "2(0,1)", "plain\r\n", "Junk html\r\n", ""},
        {"From: a\r\nContent-Type: multipart/mixed; boundary=b\r\n--b\r\nContent-Type: text/plain\r\n\r\nx\r\n--b--\r\n",
         "3(0)", "x", "", ""},
        {"From: a\r\nFrom b Mon Dec 07 10:00:00 2026\r\nSubject: s\r\n\r\nb\r\n", "0", "b\r\n", "", "s"},
        {"From: a\r\nSubject: " + longValue + "\r\nTo: t\r\n\r\nb\r\n", "0", "b\r\n", "", ""},
    };
    ScratchFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message.substr(0, 200));
        CMimeMessage byFile;
        CMimeMessage byText;
        LoadFromFileAndText(c.message, folder, byFile, byText);
        for (const CMimeMessage* message : {&byFile, &byText})
        {
            EXPECT_EQ(Shape(*message), c.shape);
            EXPECT_EQ(Utf8(message->plainText), c.plain);
            EXPECT_EQ(Utf8(message->htmlText), c.html);
            std::string value;
            if (!c.subject.empty())
            {
                EXPECT_TRUE(message->FindHeaderValue(*message, "subject", value, false));
                EXPECT_EQ(value, c.subject);
            }
            for (const auto& [key, field] : message->headerMap)
                EXPECT_TRUE(field.name.find(' ') == std::string::npos || key.starts_with("from b")) << key;
            EXPECT_FALSE(message->headerMap.contains("body line"));
            EXPECT_FALSE(message->headerMap.contains("junk html"));
        }
        // The long Subject reaches past the file's line buffer: its rest is no body line.
        if (c.message.find(longValue) != std::string::npos)
        {
            std::string to;
            EXPECT_TRUE(byFile.FindHeaderValue(byFile, "to", to, false));
            EXPECT_EQ(to, "t");
        }
    }
}

TEST(MimeReader, LfOnlyFileEndsItsHeaderBlockAtTheEmptyLine)
{
    ScratchFolder folder;
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromFile(Wide(FixturePath("lf_only.eml")), folder.Text(), 0, 0, MimeLoadScan));
    EXPECT_EQ(message.kind, MimeKindPlainText);
    EXPECT_EQ(message.headerLength, 37u);
    std::string value;
    ASSERT_TRUE(message.FindHeaderValue(message, "subject", value, false));
    EXPECT_EQ(value, "Unix");
    EXPECT_FALSE(message.headerMap.contains("line one"));
}

// Every fixture, written again with bare LF line ends (and once with the line ends mixed),
// reads as the CR LF file does: the same parts, texts and saved contents.
TEST(MimeReader, LfAndCrLfFilesReadAlike)
{
    ScratchFolder folder;
    for (const auto& c : FixtureCases())
    {
        if (c.file == "lf_only.eml")
            continue;
        SCOPED_TRACE(c.file);
        const std::string crlf = ReadFile(FixturePath(c.file));
        std::string lf;
        std::string mixed;
        for (std::size_t i = 0; i < crlf.size(); ++i)
        {
            const bool lineEnd = crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n';
            if (!lineEnd)
                lf.push_back(crlf[i]);
            if (!lineEnd || (i / 7) % 2 == 0)
                mixed.push_back(crlf[i]);
        }
        ScratchFolder crlfParts;
        CMimeMessage reference;
        ASSERT_TRUE(reference.LoadFromFile(Wide(FixturePath(c.file)), crlfParts.Text(), 0, 0, MimeLoadScan));
        for (const std::string* form : {&lf, &mixed})
        {
            SCOPED_TRACE(form == &lf ? "LF" : "mixed");
            const std::string path = folder.Path() + "/form.eml";
            std::ofstream(path, std::ios::binary | std::ios::trunc) << *form;
            ScratchFolder parts;
            CMimeMessage message;
            ASSERT_TRUE(message.LoadFromFile(Wide(path), parts.Text(), 0, 0, MimeLoadScan));
            EXPECT_EQ(Shape(message), Shape(reference));
            EXPECT_EQ(WalkKeys(message), WalkKeys(reference));
            EXPECT_EQ(message.plainText, reference.plainText);
            EXPECT_EQ(message.htmlText, reference.htmlText);
            EXPECT_EQ(PartNames(message.attachments), PartNames(reference.attachments));
            ASSERT_EQ(parts.Files(), crlfParts.Files());
            for (const auto& name : parts.Files())
                EXPECT_EQ(parts.Read(name), crlfParts.Read(name)) << name;
        }
    }
}

TEST(MimeReader, NulIsOneByteOfItsLine)
{
    ScratchFolder folder;
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromFile(Wide(FixturePath("nul_byte.eml")), folder.Text(), 0, 0, MimeLoadScan));
    EXPECT_EQ(message.plainText, std::u16string(u"before\0after\r\nnext line\r\n", 25));
    EXPECT_EQ(message.plainBytes, std::string("before\0after\r\nnext line\r\n", 25));

    // A NUL in a header line ends what the line says, not the part: the fields after it and
    // the body are read.
    const std::string path = folder.Path() + "/nul_header.eml";
    const char raw[] = "Subject: s\r\n\0X-Hidden: 1\r\nX-After: 2\r\n\r\nbody\r\n";
    std::ofstream(path, std::ios::binary) << std::string(raw, sizeof(raw) - 1);
    CMimeMessage cut;
    ASSERT_TRUE(cut.LoadFromFile(Wide(path), folder.Text(), 0, 0, MimeLoadScan));
    EXPECT_TRUE(cut.headerMap.contains("subject"));
    EXPECT_FALSE(cut.headerMap.contains("x-hidden"));
    EXPECT_TRUE(cut.headerMap.contains("x-after"));
    EXPECT_EQ(Utf8(cut.plainText), "body\r\n");

    // A NUL in one part's line (body or header parameter) loses none of the later parts.
    for (const std::string& nulPart :
         {std::string("Content-Type: text/plain\r\n\r\nhello \0 world\r\n", 43),
          std::string("Content-Type: application/octet-stream; name=\"a\0b.txt\"\r\nContent-Transfer-Encoding: base64\r\n\r\naGk=\r\n", 99)})
    {
        std::string text = "From: a@b.c\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\n" + nulPart;
        for (const char* name : {"three.txt", "four.txt"})
            text += std::string("--B\r\nContent-Type: application/octet-stream; name=\"") + name +
                    "\"\r\nContent-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n";
        text += "--B--\r\n";
        const std::string file = folder.Path() + "/nul_parts.eml";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        ScratchFolder parts;
        CMimeMessage many;
        ASSERT_TRUE(many.LoadFromFile(Wide(file), parts.Text(), 0, 0, MimeLoadScan));
        ASSERT_EQ(many.children.size(), 3u);
        EXPECT_EQ(parts.Read("three.txt"), "hello");
        EXPECT_EQ(parts.Read("four.txt"), "hello");
        EXPECT_EQ(many.plainText.find(u"--B"), std::u16string::npos);
    }
}

// A line is read whole however long it is: a field's value over the 50,000 bytes a line buffer
// holds keeps its tail, which becomes no field of its own, and two values that differ only there
// stay different.
TEST(MimeReader, LongLinesAreReadWhole)
{
    ScratchFolder folder;
    const std::string path = folder.Path() + "/long.eml";
    const std::string subject(60000, 's');
    const std::string bodyLine(2 * 1024 * 1024, 'b');
    std::ofstream(path, std::ios::binary) << "Subject: " << subject << "\r\nFrom: f\r\n\r\n" << bodyLine << "\r\n";

    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromFile(Wide(path), folder.Text(), 0, 0, MimeLoadScan));
    std::string value;
    ASSERT_TRUE(message.FindHeaderValue(message, "subject", value, false));
    EXPECT_EQ(value, subject);
    EXPECT_EQ(message.headerList.size(), 2u);
    EXPECT_EQ(message.plainText.size(), bodyLine.size() + 2);
    for (const std::size_t length : {49990u, 49991u, 60000u, 150000u})
    {
        SCOPED_TRACE(length);
        std::string values[2];
        for (const char last : {'a', 'b'})
        {
            folder.Write("tail.eml", "From: f\r\nSubject: " + std::string(length, 's') + last + "\r\nTo: t\r\n\r\nx\r\n");
            CMimeMessage tail;
            ASSERT_TRUE(tail.LoadFromFile(Wide(folder.Path() + "/tail.eml"), folder.Text(), 0, 0, MimeLoadScan));
            ASSERT_EQ(tail.headerList.size(), 3u);
            EXPECT_EQ(tail.headerList[2].name, "To");
            values[last - 'a'] = *CMimeMessage::FindFieldValue(tail, "Subject");
            EXPECT_EQ(values[last - 'a'].size(), length + 1);
        }
        EXPECT_NE(values[0], values[1]);
    }

    // The text form has no line limit.
    const std::string text = ReadFile(path);
    CMimeMessage fromText;
    ASSERT_TRUE(fromText.LoadFromText(text.c_str(), folder.Text(), MimeLoadScan));
    ASSERT_TRUE(fromText.FindHeaderValue(fromText, "subject", value, false));
    EXPECT_EQ(value, subject);
}

// A NUL is a byte of a field's value like any other: the raw value the comparison reads holds
// every byte of the line (and of its continuation lines), so that values that differ after a
// NUL, or only by one, stay different.
TEST(MimeReader, RawValuesKeepEveryByteAfterANul)
{
    struct Pair
    {
        const char* what;
        std::string first;
        std::string second;
    };
    const Pair pairs[] = {
        {"a NUL between", std::string("a\0b", 3), std::string("a\0c", 3)},
        {"a NUL at the end", std::string("ab\0", 3), "ab"},
        {"a NUL first", std::string("\0ab", 3), std::string("\0ac", 3)},
        {"in a continuation line", std::string("a\r\n b\0c", 8), std::string("a\r\n b\0d", 8)},
    };
    ScratchFolder folder;
    for (const Pair& pair : pairs)
    {
        SCOPED_TRACE(pair.what);
        std::string values[2];
        for (int i = 0; i < 2; ++i)
        {
            const std::string& value = i == 0 ? pair.first : pair.second;
            folder.Write("nul.eml", "From: f@example.com\r\nSubject: " + value + "\r\nTo: t@example.com\r\n\r\nBody\r\n");
            CMimeMessage message;
            ASSERT_TRUE(message.LoadFromFile(Wide(folder.Path() + "/nul.eml"), folder.Text(), 0, 0, MimeLoadScan));
            ASSERT_EQ(message.headerList.size(), 3u);
            EXPECT_EQ(message.headerList[1].name, "Subject");
            const std::string* found = CMimeMessage::FindFieldValue(message, "Subject");
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*found, message.headerList[1].value);
            values[i] = *found;
            std::string expected = value;
            if (const std::size_t fold = expected.find("\r\n "); fold != std::string::npos)
                expected.replace(fold, 3, "\r\n\t");
            EXPECT_EQ(values[i], expected);
        }
        EXPECT_NE(values[0], values[1]);
    }
}

TEST(MimeReader, MultipartWithoutBoundaryIsNotSplit)
{
    ScratchFolder folder;
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromText("Content-Type: multipart/mixed; charset=x\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nx\r\n--b--\r\n",
                                     folder.Text(), MimeLoadScan));
    EXPECT_TRUE(message.children.empty());
    // The root was settled from its body, and its field rebuilt.
    EXPECT_EQ(message.kind, MimeKindPlainText);
}

TEST(MimeReader, NestingIsBounded)
{
    const auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) + "\"\r\n\r\n--b" + std::to_string(i) + "\r\n";
        return text + "Content-Type: text/plain\r\n\r\ndeep\r\n";
    };
    const std::string text = nested(5000);
    ScratchFolder folder;
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromText(text.c_str(), folder.Text(), MimeLoadFilesNoPostParse));
    int levels = 0;
    for (const CMimePart* part = &message; !part->children.empty(); part = &part->children[0])
        ++levels;
    EXPECT_LT(levels, 100);
    EXPECT_TRUE(message.plainText.empty());
    // The duplicate search does not take a message of which it could read only a part.
    CMimeMessage scanned;
    EXPECT_FALSE(scanned.LoadFromText(text.c_str(), folder.Text(), MimeLoadScan));
    CMimeMessage shallow;
    ASSERT_TRUE(shallow.LoadFromText(nested(20).c_str(), folder.Text(), MimeLoadScan));
    EXPECT_EQ(Utf8(shallow.plainText), "deep\r\n");
}

TEST(MimeReader, MailboxEntryByOffsetAndLength)
{
    ScratchFolder folder;
    const std::string first = "Subject: first\r\n\r\nbody one\r\n";
    const std::string second = "Subject: second\r\n\r\nbody two\r\n";
    const std::string path = folder.Path() + "/box.mbx";
    std::ofstream(path, std::ios::binary) << first << second;
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromFile(Wide(path), folder.Text(), static_cast<std::uint32_t>(first.size()),
                                     static_cast<std::uint32_t>(second.size()), MimeLoadScan));
    EXPECT_EQ(message.GetSubject(), u"second");
    EXPECT_EQ(Utf8(message.plainText), "body two\r\n");
}

TEST(MimeReader, PartThatCannotBeSavedFailsTheLoad)
{
    ScratchFolder folder;
    const std::u16string missing = Wide(folder.Path() + "/no/such/folder");
    CMimeMessage message;
    EXPECT_FALSE(message.LoadFromFile(Wide(FixturePath("same_names.eml")), missing, 0, 0, MimeLoadScan));
    EXPECT_FALSE(message.parsed);
    EXPECT_EQ(message.attachments.size(), 2u);
    for (const auto& file : message.attachments)
        EXPECT_EQ(file.exists, 0);
}

TEST(MimeReader, AttachmentListsAreNotReadInScanModes)
{
    ScratchFolder folder;
    ScratchFolder elsewhere;
    const std::string outside = elsewhere.Path() + "/outside.txt";
    std::ofstream(outside) << "secret";
    const std::string text = "X-Attachments: " + outside + ";;" + outside + "\r\nX-Embedded: " + outside +
                             "\r\nSubject: s\r\n\r\nbody\r\n";
    for (const MimeLoadMode mode : {MimeLoadScan, MimeLoadHeaders})
    {
        CMimeMessage message;
        ASSERT_TRUE(message.LoadFromText(text.c_str(), folder.Text(), mode));
        EXPECT_TRUE(message.attachments.empty());
    }
    // Other loads never take files outside the folder they save their parts in.
    CMimeMessage display;
    ASSERT_TRUE(display.LoadFromText(text.c_str(), folder.Text(), MimeLoadFilesNoPostParse));
    EXPECT_EQ(display.ReadAttachmentList(), 0);
    EXPECT_EQ(display.ReadEmbeddedList(), 0);
    EXPECT_TRUE(display.attachments.empty());
}

TEST(MimeReader, FileListsNameOnlyFilesTheLoadFolderHolds)
{
    ScratchFolder folder;
    ScratchFolder elsewhere;
    std::ofstream(folder.Path() + "/a.txt") << "a";
    std::ofstream(folder.Path() + "/b c.txt") << "b";
    std::ofstream(elsewhere.Path() + "/secret.txt") << "secret";
    fs::create_directory(folder.Path() + "/sub");
    std::ofstream(folder.Path() + "/sub/deep.txt") << "d";
    fs::create_symlink(elsewhere.Path() + "/secret.txt", folder.Path() + "/out-link");
    fs::create_symlink(folder.Path() + "/a.txt", folder.Path() + "/in-link");
    fs::create_directory_symlink(elsewhere.Path(), folder.Path() + "/out-dir");
    const std::string base = folder.Path();
    struct Case
    {
        std::string item;
        std::string path; // empty: refused
    };
    const Case cases[] = {
        {"a.txt", base + "/a.txt"},
        {"b c.txt", base + "/b c.txt"},
        {base + "/a.txt", base + "/a.txt"},
        {base + "//a.txt", ""},
        {"in-link", base + "/in-link"},
        {"out-link", ""},
        {"out-dir/secret.txt", ""},
        {elsewhere.Path() + "/secret.txt", ""},
        {base + "/../" + fs::path(elsewhere.Path()).filename().string() + "/secret.txt", ""},
        {"../a.txt", ""},
        {"..", ""},
        {".", ""},
        {"sub", ""},
        {"sub/deep.txt", ""},
        {base + "/sub/deep.txt", ""},
        {"missing.txt", ""},
        {base, ""},
        {"/etc/passwd", ""},
    };
    for (const auto& c : cases)
    {
        std::u16string path;
        EXPECT_EQ(ResolveFolderFile(Wide(c.item), folder.Text(), path), !c.path.empty()) << c.item;
        EXPECT_EQ(Utf8(path), c.path) << c.item;
    }
    std::u16string path;
    EXPECT_FALSE(ResolveFolderFile(u"a.txt", u"", path));
    EXPECT_FALSE(ResolveFolderFile(u"a.txt", u"relative", path));
    EXPECT_TRUE(ResolveFolderFile(u"a.txt", folder.Text() + u"/", path));
    EXPECT_EQ(Utf8(path), base + "/a.txt");

    // A message without HTML text lists both fields' files as attachments; refused items and
    // empty items between semicolons give no record.
    const std::string text = "X-Attachments: a.txt;;" + elsewhere.Path() + "/secret.txt; ../a.txt\r\n"
                             "X-Embedded: " + base + "/b c.txt ; out-link\r\nSubject: s\r\n\r\nbody\r\n";
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromText(text.c_str(), folder.Text(), MimeLoadWriteAll));
    ASSERT_EQ(message.attachments.size(), 2u);
    EXPECT_EQ(Utf8(message.attachments[0].path), base + "/a.txt");
    EXPECT_EQ(Utf8(message.attachments[1].path), base + "/b c.txt");
    for (const auto& file : message.attachments)
    {
        EXPECT_EQ(file.external, 1);
        EXPECT_NE(file.exists, 0);
    }
}

TEST(MimeReader, HtmlTest)
{
    struct Case
    {
        const char* text;
        bool html;
    };
    const Case cases[] = {
        {"<HTML>x</html>", true},   {"<head></HEAD>", true}, {"<body>", false},   {"a </b> c", true},
        {"<br/>", true},            {"</>", false},          {"plain text", false}, {"x < y > z", false},
        {"<img src=x />", true},    {"</a<b>", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksLikeHtml(c.text, false), c.html) << c.text;
    EXPECT_TRUE(LooksLikeHtml("<x-html></x-html>", true));
    EXPECT_FALSE(LooksLikeHtml("<x-html>", true));
    EXPECT_FALSE(LooksLikeHtml(std::string(5 * 1024 * 1024, '<'), false));
}

} // namespace

namespace {

TEST(MimePostParse, PreviewLinesTakeBothEndsOfALongText)
{
    CMimeMessage message;
    std::u16string text;
    for (int i = 0; i < 300; ++i)
        text.push_back(static_cast<char16_t>(u'a' + i % 26));
    message.plainText = u"  " + text + u"\r\n";
    STR_MAIL_ITEM item;
    message.MakePreviewLines(item);
    EXPECT_EQ(std::u16string(item.previewFirst), text.substr(0, 120));
    EXPECT_EQ(std::u16string(item.previewSecond), text.substr(180));

    CMimeMessage shortText;
    shortText.plainText = u"a <b> c";
    shortText.MakePreviewLines(item);
    EXPECT_EQ(std::u16string(item.previewFirst), u"a &lt;b&gt; c");
    EXPECT_EQ(std::u16string(item.previewSecond), u"");
}

TEST(MimePostParse, BodyBytesAndEmbeddedMoves)
{
    CMimeMessage message;
    message.StoreBodyBytes(u"caf\u00E9", true, 28591);
    EXPECT_EQ(message.htmlBytes, "caf\xE9");
    message.StoreBodyBytes(u"x", false, 65001);
    EXPECT_EQ(message.plainBytes, "x");
    message.embedded.resize(2);
    message.attachments.resize(1);
    message.MoveEmbeddedToAttachments();
    EXPECT_EQ(message.attachments.size(), 3u);
    EXPECT_TRUE(message.embedded.empty());
}

} // namespace

namespace {

TEST(MimeReader, NoFolderMeansNothingWritten)
{
    CMimeMessage message;
    EXPECT_FALSE(message.LoadFromFile(Wide(FixturePath("same_names.eml")), u"", 0, 0, MimeLoadScan));
    for (const auto& file : message.attachments)
        EXPECT_EQ(file.exists, 0);
}

} // namespace

namespace {

// Loads one after another on a thread, larger and smaller ones (and one past the size of
// buffer a thread keeps), each reading only its own bytes.
TEST(MimeReader, LoadsInTurnReadOnlyTheirOwnBytes)
{
    ScratchFolder folder;
    const std::vector<std::size_t> sizes = {100000, 10, 2000000, 5000, 0, 70000, 3};
    for (std::size_t i = 0; i < sizes.size(); ++i)
    {
        SCOPED_TRACE(sizes[i]);
        const std::string body = std::string(sizes[i], static_cast<char>('a' + i)) + "\r\n";
        const std::string path = folder.Path() + "/m" + std::to_string(i) + ".eml";
        std::ofstream(path, std::ios::binary) << "Subject: n" << i << "\r\n\r\n" << body;
        CMimeMessage message;
        ASSERT_TRUE(message.LoadFromFile(Wide(path), folder.Text(), 0, 0, MimeLoadScan));
        EXPECT_EQ(message.GetSubject(), Wide("n" + std::to_string(i)));
        EXPECT_EQ(message.plainText.size(), body.size());
        EXPECT_EQ(Utf8(message.plainText), body);
    }
}

} // namespace

namespace {

// A NUL is a byte of its line like any other, wherever in the file it stands: a line with a NUL
// after the boundary is no boundary line (Python's email reads it so), and its bytes stay in the
// text of the part it stands in, also past the first blocks read.
TEST(MimeReader, NulIsAByteOfItsLineInEveryBlock)
{
    ScratchFolder folder;
    for (const std::size_t filler : {0u, 70000u, 140000u})
    {
        SCOPED_TRACE(filler);
        std::string text = "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n"
                           "Content-Type: text/plain\r\n\r\nfirst\r\n";
        for (std::size_t line = 0; line < filler / 50; ++line)
            text += std::string(48, 'x') + "\r\n";
        text += std::string("--b1\0 not part of the line\r\n", 28);
        text += "Content-Type: text/plain\r\n\r\nsecond\r\n--b1--\r\n";
        const std::string path = folder.Path() + "/nul" + std::to_string(filler) + ".eml";
        std::ofstream(path, std::ios::binary) << text;
        CMimeMessage message;
        ASSERT_TRUE(message.LoadFromFile(Wide(path), folder.Text(), 0, 0, MimeLoadScan));
        EXPECT_EQ(Shape(message), "3(0)");
        std::string first = "first\r\n";
        for (std::size_t line = 0; line < filler / 50; ++line)
            first += std::string(48, 'x') + "\r\n";
        first += std::string("--b1\0 not part of the line\r\n", 28);
        first += "Content-Type: text/plain\r\n\r\nsecond";
        EXPECT_EQ(message.plainText, NarrowToWideKeepingBytes(first, 65001, 65001));
    }
}

} // namespace

namespace {

std::string WriteMessage(const ScratchFolder& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder.Path() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

// Bodies in charsets the table lacks decode through the converters' aliases; bytes that do
// not decode stay apart (each its own character), so bodies that differ there differ; a
// body in a table charset reads as before.
TEST(MimeReader, BodyTextsKeepEveryByte)
{
    struct Case
    {
        std::string charset;
        std::string body;
        std::u16string text;
    };
    const Case cases[] = {
        {"gb2312", "\xB0\xA1\xB0\xA2", u"\u554A\u963F"},
        {"gb2312", "\xB0\xA3\xB0\xA4", u"\u57C3\u6328"},
        {"big5", "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587"},
        {"shift_jis", "\x82\xA0", u"\u3042"},
        // US-ASCII that holds 8-bit bytes is read as a text that names no charset.
        {"us-ascii", "K\xF6rper", u"K\u00F6rper"},
        {"us-ascii", "K\xE4rper", u"K\u00E4rper"},
        {"utf-8", "caf\xC3\xA9", u"caf\u00E9"},
        {"iso-8859-1", "caf\xE9", u"caf\u00E9"},
    };
    ScratchFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.charset + " " + c.body);
        const std::string type = c.charset.empty() ? "text/plain" : "text/plain; charset=" + c.charset;
        const std::string path =
            WriteMessage(folder, "charset.eml", "From: a@b.c\r\nSubject: s\r\nContent-Type: " + type + "\r\n\r\n" + c.body + "\r\n");
        CMimeMessage message;
        ASSERT_TRUE(message.LoadFromFile(Wide(path), folder.Text(), 0, 0, MimeLoadScan));
        EXPECT_EQ(message.plainText, c.text + u"\r\n");
    }
    // Encoded words in those charsets as well.
    CMimeMessage subject;
    ASSERT_TRUE(subject.LoadFromText("Subject: =?gb2312?B?xOO6ww==?=\r\n\r\nx\r\n", folder.Text(), MimeLoadHeaders));
    EXPECT_EQ(subject.GetSubject(), u"\u4F60\u597D");
}

// Parts named only by RFC 2231 parameters are saved under those names, with continuations,
// charsets and languages; a plain parameter still wins over an extended one.
TEST(MimeReader, Rfc2231NamesAreRead)
{
    struct Case
    {
        std::string fields;
        std::string saved;
    };
    const Case cases[] = {
        {"Content-Type: application/pdf\r\nContent-Disposition: attachment; filename*=utf-8''r%C3%A9sum%C3%A9.pdf",
         "r\xC3\xA9sum\xC3\xA9.pdf"},
        {"Content-Type: application/pdf; name*=iso-8859-1'fr'r%E9sum%E9.pdf", "r\xC3\xA9sum\xC3\xA9.pdf"},
        {"Content-Type: application/octet-stream;\r\n name*0*=UTF-8''long%20;\r\n name*1=\"name \";\r\n name*2*=%C3%A9.txt",
         "long name \xC3\xA9.txt"},
        {"Content-Type: application/octet-stream; name=\"plain.txt\"; name*=utf-8''other.txt", "plain.txt"},
        // No name can be read: the duplicate search keeps the part under a made name.
        {"Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename*1=\"b.txt\"", "part3.dat"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fields);
        ScratchFolder folder;
        const std::string path = WriteMessage(
            folder, "m.eml",
            "From: a@b.c\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\n"
            "see attached\r\n--B\r\n" + c.fields + "\r\nContent-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n--B--\r\n");
        ScratchFolder parts;
        CMimeMessage message;
        ASSERT_TRUE(message.LoadFromFile(Wide(path), parts.Text(), 0, 0, MimeLoadScan));
        if (c.saved.empty())
        {
            EXPECT_TRUE(message.attachments.empty());
            continue;
        }
        ASSERT_EQ(message.attachments.size(), 1u);
        EXPECT_EQ(Utf8(message.attachments[0].fileName), c.saved);
        EXPECT_EQ(parts.Read(c.saved), "hello");
    }
}

// Small faults of real files: a blank before ";" in a Content-Type, an extension too long
// for a file name, a non-Base64 file part and the line break of its boundary.
TEST(MimeReader, RealWorldHeaderShapes)
{
    ScratchFolder folder;
    CMimeMessage html;
    ASSERT_TRUE(html.LoadFromText("Content-Type: text/html ; charset=utf-8\r\n\r\n<p>Hi</p>\r\n", folder.Text(), MimeLoadScan));
    EXPECT_EQ(html.kind, MimeKindHtml);
    EXPECT_EQ(Utf8(html.htmlText), "<p>Hi</p>\r\n");

    // A mailing list's plain footer after a Base64 text body stays text; Base64 lines in
    // several padded pieces are decoded as before.
    CMimeMessage footer;
    ASSERT_TRUE(footer.LoadFromText("Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                                    "SGVsbG8gd29ybGQNCg==\r\n\r\n_______________\r\nList mailing list\r\nhttp://x.example/\r\n",
                                    folder.Text(), MimeLoadScan));
    EXPECT_EQ(Utf8(footer.plainText), "Hello world\r\n_______________\r\nList mailing list\r\nhttp://x.example/\r\n");
    CMimeMessage pieces;
    ASSERT_TRUE(pieces.LoadFromText("Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\nSGk=\r\nSGk=\r\n",
                                    folder.Text(), MimeLoadScan));
    EXPECT_EQ(Utf8(pieces.plainText).substr(0, 2), "Hi");

    const std::string longExtension = "y." + std::string(600, 'e');
    const std::string path = WriteMessage(
        folder, "long.eml",
        "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: application/octet-stream; name=\"" +
            longExtension + "\"\r\n\r\nline one\r\nline two\r\n\r\n--B--\r\n");
    ScratchFolder parts;
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromFile(Wide(path), parts.Text(), 0, 0, MimeLoadScan));
    ASSERT_EQ(parts.Files().size(), 1u);
    const std::string saved = parts.Files()[0];
    EXPECT_EQ(saved, "y." + std::string(64, 'e'));
    EXPECT_EQ(parts.Read(saved), "line one\r\nline two\r\n");
}

// Thousands of parts of one name (and of message parts) are saved under distinct numbered
// names, each file with its own content; the kept contents are found by path.
TEST(MimeReader, ManySameNamedParts)
{
    constexpr int kParts = 3000;
    std::string text = "From: a@b.c\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n";
    for (int i = 0; i < kParts; ++i)
    {
        if (i % 2 == 0)
            text += "--B\r\nContent-Type: application/octet-stream; name=\"a.txt\"\r\n\r\npart " + std::to_string(i) + "\r\n";
        else
            text += "--B\r\nContent-Type: message/rfc822\r\n\r\nSubject: m" + std::to_string(i) + "\r\n\r\nbody\r\n";
    }
    text += "--B--\r\n";
    ScratchFolder folder;
    const std::string path = WriteMessage(folder, "many.eml", text);
    ScratchFolder parts;
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromFile(Wide(path), parts.Text(), 0, 0, MimeLoadScan,
                                     kMimeReadPlainRecords | kMimeReadKeepSavedContents));
    ASSERT_EQ(message.attachments.size(), static_cast<std::size_t>(kParts));
    EXPECT_EQ(parts.Files().size(), static_cast<std::size_t>(kParts));
    EXPECT_EQ(Utf8(message.attachments[0].fileName), "a.txt");
    EXPECT_EQ(Utf8(message.attachments[2].fileName), "a_1.txt");
    EXPECT_EQ(Utf8(message.attachments[kParts - 1].fileName), "Message_" + std::to_string(kParts / 2 - 1) + ".eml");
    for (int i : {0, 2, kParts - 2})
    {
        const std::string* kept = message.FindSavedContent(message.attachments[i].path);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(*kept, "part " + std::to_string(i));
    }
}

} // namespace

// A file the scan holds loads from its descriptor and the start already read, as the file loads
// by path: over every fixture and one larger than the start read at once; and it is the held file
// that loads, not what the path names later.
TEST(MimeReader, AHeldFileLoadsAsTheFileDoes)
{
    ScratchFolder big;
    std::string large = "From: a@b\r\nSubject: Large\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                        "--b\r\nContent-Type: text/plain\r\n\r\nText.\r\n--b\r\nContent-Type: application/octet-stream;"
                        " name=\"x.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    for (int i = 0; i < 3000; ++i)
        large += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0\r\n";
    large += "--b--\r\n";
    big.Write("large.eml", large);
    std::vector<std::string> paths{big.Path() + "/large.eml"};
    for (const auto& c : FixtureCases())
        paths.push_back(FixturePath(c.file));
    const MimeReadOptions options = kMimeReadPlainRecords | kMimeReadRegularFileOnly | kMimeReadPartsInMemory;
    for (const std::string& path : paths)
    {
        SCOPED_TRACE(path);
        ScratchFolder folder;
        CMimeMessage byPath;
        ASSERT_TRUE(byPath.LoadFromFile(Wide(path), folder.Text(), 0, 0, MimeLoadScan, options));
        CHeldMessageFile held;
        struct stat info {};
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::fstat(fd, &info), 0);
        ASSERT_TRUE(held.Hold(path, fd, info));
        CMimeMessage byHeld;
        ASSERT_TRUE(byHeld.LoadFromFile(Wide(path), folder.Text(), 0, 0, MimeLoadScan, options));
        EXPECT_EQ(Shape(byHeld), Shape(byPath));
        EXPECT_EQ(byHeld.plainText, byPath.plainText);
        EXPECT_EQ(byHeld.htmlText, byPath.htmlText);
        ASSERT_EQ(byHeld.savedContents.size(), byPath.savedContents.size());
        for (std::size_t i = 0; i < byHeld.savedContents.size(); ++i)
            EXPECT_EQ(byHeld.savedContents[i].bytes, byPath.savedContents[i].bytes);
    }
    EXPECT_GT(large.size(), CHeldMessageFile::kHeadBytes);

    big.Write("held.eml", "Subject: Held\r\n\r\nHeld body.\r\n");
    const std::string path = big.Path() + "/held.eml";
    CHeldMessageFile held;
    struct stat info {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::fstat(fd, &info), 0);
    ASSERT_TRUE(held.Hold(path, fd, info));
    ASSERT_EQ(::unlink(path.c_str()), 0);
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromFile(Wide(path), big.Text(), 0, 0, MimeLoadScan, options));
    EXPECT_EQ(message.plainText, u"Held body.\r\n");
}

// A Base64 file part is decoded from the file where it stands: the same bytes as the decoding
// of its lines' texts (line breaks left out, a line's text ending at a NUL), over bodies with
// CR inside lines, a line longer than the reader's line buffer, bare LF ends, a NUL inside a
// line, padding in the middle and a last line without its break.
TEST(MimeReader, Base64FilePartsDecodeAsTheirLinesDo)
{
    const std::string longLine(60001, 'Q');
    struct Case {
        const char* what;
        std::string body;     // between the part's header block and the closing boundary
        std::string joined;   // the lines' texts joined
    } cases[] = {
        {"CR LF lines", "QUJD\r\nREVG\r\n", "QUJDREVG"},
        {"bare LF and a CR inside a line", "QU\rJD\nREVG\n", "QU\rJDREVG"},
        {"a line longer than the line buffer", longLine + "\r\n", longLine},
        {"a NUL inside a line", std::string("QUJD\0REVG\r\nR0hJ\r\n", 17), "QUJDREVGR0hJ"},
        {"padding in the middle", "QQ==\r\nQkM=\r\n", "QQ==QkM="},
        {"no break before the boundary", "QUJD", "QUJD"},
    };
    ScratchFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string text = "Subject: Parts\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                                 "--b\r\nContent-Type: text/plain\r\n\r\nText.\r\n"
                                 "--b\r\nContent-Type: application/octet-stream; name=\"x.bin\"\r\n"
                                 "Content-Transfer-Encoding: base64\r\n\r\n" +
                                 c.body + "\r\n--b--\r\n";
        folder.Write("m.eml", text);
        std::string expected;
        DecodeBase64Body(c.joined, expected);
        ScratchFolder parts;
        CMimeMessage message;
        ASSERT_TRUE(message.LoadFromFile(Wide(folder.Path() + "/m.eml"), parts.Text(), 0, 0, MimeLoadScan,
                                         kMimeReadPlainRecords | kMimeReadPartsInMemory));
        ASSERT_EQ(message.savedContents.size(), 1u);
        EXPECT_EQ(message.savedContents[0].bytes, expected);
        EXPECT_FALSE(expected.empty());
    }
}
