/*
 * Tests that write MIME messages and read them back. Parsed fixtures and a composed message go
 * through SaveToFile and LoadFromFile in scan mode, and the test compares their texts, subjects,
 * part shapes and saved file contents. Other tests check how each part's body is encoded, the
 * order of header fields, appending to a mailbox and reading its entries, how write and append
 * failures are reported without changing existing files, and how CMessageOutput tracks line ends
 * and its first failure. The helpers above the tests read saved files, write a message to a
 * string, split text on CR LF, limit how many bytes a stream accepts, and generate binary test
 * content.
 */
#include "store/message_output.h"
#include "store/mime_message.h"
#include "tests/store/message_fixtures.h"
#include "tests/store/part_shape.h"
#include "tests/support/file_text.h"
#include "tests/support/scratch_folder.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace {

// Returns each listed file's bytes in list order, so that two reads can be compared by what they
// saved and not by their paths, which differ between scratch folders.
std::vector<std::string> Contents(const std::vector<STR_FILE_INFO>& files)
{
    std::vector<std::string> contents;
    for (const STR_FILE_INFO& file : files)
        contents.push_back(ReadFile(Utf8(file.path)));
    return contents;
}

// Writes the message as its own top part. A failed write is recorded by the EXPECT, but whatever
// was written is still returned so the comparison that follows can show it.
std::string WriteToText(CMimeMessage& message)
{
    std::ostringstream out;
    EXPECT_TRUE(message.WritePartToStream(message, out));
    return out.str();
}

// Splits only on CR LF, so a bare CR or LF stays inside a line. Text after the last CR LF becomes
// a line only if it is not empty: "a\r\nb" gives {"a", "b"}, and "a\r\n" gives {"a"}.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from))
    {
        lines.push_back(text.substr(from, at - from));
        from = at + 2;
    }
    if (from < text.size())
        lines.push_back(text.substr(from));
    return lines;
}

// A stream whose writes fail after the first bytes.
class FailingBuffer : public std::streambuf
{
public:
    // room is the number of bytes the buffer accepts before it refuses. There is no put area, so
    // every byte reaches overflow or xsputn.
    explicit FailingBuffer(std::size_t room) : room_(room) {}

protected:
    // Returning eof makes the ostream set badbit, which is the failure the writer under test has
    // to notice.
    int_type overflow(int_type c) override
    {
        if (room_ == 0)
            return traits_type::eof();
        --room_;
        return c;
    }
    // Takes at most room bytes and reports how many it took. A short count is also treated as a
    // failed write by the stream.
    std::streamsize xsputn(const char*, std::streamsize count) override
    {
        const auto taken = std::min<std::streamsize>(count, static_cast<std::streamsize>(room_));
        room_ -= static_cast<std::size_t>(taken);
        return taken;
    }

private:
    std::size_t room_;
};

// Makes deterministic bytes that cover non-text values (i = 0 gives 11, i = 1 gives 48), so base64
// output and raw copies can be checked exactly.
std::string Bytes(std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    return bytes;
}

// A message written and read back in the duplicate search's load mode has the same texts
// and files, for the fixtures of the reader.
TEST(MimeWriter, ParsedMessagesReadBackUnchanged)
{
    struct Case
    {
        std::string file;
        std::string shape;
    };
    // The shape strings come from the Shape helper and are compared as whole strings.
    const Case cases[] = {
        {"alternative.eml", "2(0,1)"}, {"related.eml", "4(1,7,7)"}, {"same_names.eml", "3(0,7,7)"},
        {"encodings.eml", "3(0,1,7,7)"}, {"names.eml", "3(7,7,7,7)"}, {"rfc822.eml", "3(0,8)"},
        {"separator.eml", "0"}, {"html_no_type.eml", "1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Each load gets its own folder, so the second read's saved files are kept apart from the
        // first read's files and the Contents comparisons really compare two sets of files.
        ScratchFolder firstFolder;
        ScratchFolder secondFolder;
        CMimeMessage first;
        // The two zeros fill the places where MailboxAppendAndReadBack passes an entry's start and
        // length.
        ASSERT_TRUE(first.LoadFromFile(Wide(FixturePath(c.file)), firstFolder.Text(), 0, 0, MimeLoadScan));
        const std::string saved = firstFolder.Native("saved.eml");
        ASSERT_TRUE(first.SaveToFile(Wide(saved)));

        CMimeMessage second;
        ASSERT_TRUE(second.LoadFromFile(Wide(saved), secondFolder.Text(), 0, 0, MimeLoadScan));
        EXPECT_EQ(Shape(second), c.shape);
        EXPECT_EQ(second.plainText, first.plainText);
        EXPECT_EQ(second.htmlText, first.htmlText);
        EXPECT_EQ(second.notificationText, first.notificationText);
        EXPECT_EQ(Contents(second.attachments), Contents(first.attachments));
        EXPECT_EQ(Contents(second.embedded), Contents(first.embedded));
        EXPECT_EQ(second.GetSubject(), first.GetSubject());

        // Writing the read-back message again gives the same bytes.
        EXPECT_EQ(WriteToText(second), ReadFile(saved));
    }
}

TEST(MimeWriter, ComposedMessageReadsBackInScanMode)
{
    ScratchFolder folder;
    folder.Write("in/photo.png", "\x89PNG fake image bytes");
    folder.Write("in/report.pdf", Bytes(200));
    folder.Write("in/notes.txt", "line one\r\nline two\r\n");

    CMimeMessage message;
    message.SetHeader(message, "From", "Ann <ann@example.org>", false);
    message.SetHeaderText(message, "Subject", u"Caf\u00E9 plans", false);
    message.plainText = u"Hello Bob,\r\nsee the picture.\r\n";
    message.htmlText = u"<html><body><p>Hello Bob,</p><img src=\"file://" + folder.Text("in/photo.png") +
                       u"\"></body></html>\r\n";
    STR_FILE_INFO pdf;
    pdf.path = folder.Text("in/report.pdf");
    STR_FILE_INFO notes;
    notes.path = folder.Text("in/notes.txt");
    message.attachments = {pdf, notes};

    STR_COMPOSE_OPTIONS options;
    // 65001 is the UTF-8 code page.
    options.codePage = 65001;
    message.Compose(options);
    EXPECT_EQ(Shape(message), "3(2(0,4(1,7)),7,7)");
    ASSERT_EQ(message.embedded.size(), 1u);
    EXPECT_NE(message.htmlText.find(u"cid:" + Wide(message.embedded[0].contentId)), std::u16string::npos);

    const std::string saved = folder.Native("out.eml");
    ASSERT_TRUE(message.SaveToFile(Wide(saved)));

    ScratchFolder readFolder;
    CMimeMessage read;
    ASSERT_TRUE(read.LoadFromFile(Wide(saved), readFolder.Text(), 0, 0, MimeLoadScan));
    EXPECT_EQ(Shape(read), "3(2(0,4(1,7)),7,7)");
    EXPECT_EQ(read.plainText, message.plainText);
    // The composed HTML has a bare LF: read back, that line ends in CR LF like the others.
    std::u16string html = message.htmlText;
    // Puts a CR before each LF that has none, for example turning "</html>\n" into "</html>\r\n".
    // After an insert, at++ moves at onto the LF, so the next search starts past it.
    for (std::size_t at = html.find(u'\n'); at != std::u16string::npos; at = html.find(u'\n', at + 2))
    {
        if (at == 0 || html[at - 1] != u'\r')
            html.insert(at++, 1, u'\r');
    }
    EXPECT_EQ(read.htmlText, html);
    EXPECT_EQ(read.GetSubject(), u"Caf\u00E9 plans");
    EXPECT_EQ(Contents(read.attachments), (std::vector<std::string>{Bytes(200), "line one\r\nline two\r\n"}));
    EXPECT_EQ(Contents(read.embedded), (std::vector<std::string>{"\x89PNG fake image bytes"}));
    // The saved message must hold the PDF body exactly as WriteFileBodyToStream encodes it,
    // beginning right after the blank line that ends the part header and ending right before a
    // boundary line.
    std::ostringstream lines;
    ASSERT_TRUE(CMimeMessage::WriteFileBodyToStream(folder.Text("in/report.pdf"), MimeEncodingBase64, lines));
    EXPECT_NE(ReadFile(saved).find("\r\n\r\n" + lines.str() + "--"), std::string::npos);
    ASSERT_EQ(read.attachments.size(), 2u);
    // Part names come from the file names of the attached paths, kept in attachment order.
    EXPECT_EQ(read.attachments[0].partName, u"report.pdf");
    EXPECT_EQ(read.attachments[1].partName, u"notes.txt");
}

// Each part is written in the transfer encoding its header names: a decoded text says
// "8bit", a quoted-printable file part was saved decoded and says (and goes out in) Base64.
TEST(MimeWriter, PartsKeepEncodingsTheirHeadersName)
{
    ScratchFolder folder;
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromFile(Wide(FixturePath("encodings.eml")), folder.Text(), 0, 0, MimeLoadScan));
    const std::string text = WriteToText(message);
    EXPECT_NE(text.find("charset=iso-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\nCaf\xE9 cr\xE8me"),
              std::string::npos);
    // The text's own last line end, then the one that belongs to the boundary line.
    EXPECT_NE(text.find("Content-Transfer-Encoding: 8bit\r\n\r\n<p>Caf\xC3\xA9</p>\r\n\r\n--enc"), std::string::npos);
    // The quoted-printable part was saved decoded, so it is written as base64 of its decoded
    // bytes.
    EXPECT_NE(text.find("Content-Transfer-Encoding: base64\r\n\r\nYT1i\r\n--enc"), std::string::npos);
    EXPECT_NE(text.find("Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQgdGlueQ==\r\n--enc--"),
              std::string::npos);
}

// Base64 bodies are broken into CR LF lines of at most 120 characters. 200 bytes encode to 268
// characters, which gives lines of 120, 120 and 28, and the last line also ends in CR LF.
TEST(MimeWriter, FileBodyLines)
{
    ScratchFolder folder;
    folder.Write("a.bin", Bytes(200));
    std::ostringstream base64;
    ASSERT_TRUE(CMimeMessage::WriteFileBodyToStream(folder.Text("a.bin"), MimeEncodingBase64, base64));
    std::vector<std::size_t> lengths;
    for (const std::string& line : Lines(base64.str()))
        lengths.push_back(line.size());
    EXPECT_EQ(lengths, (std::vector<std::size_t>{120, 120, 28}));
    EXPECT_EQ(base64.str().substr(base64.str().size() - 2), "\r\n");

    const std::string file = folder.Native("b64.txt");
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // The FILE* writer must produce the same bytes as the stream writer.
    EXPECT_TRUE(CMimeMessage::WriteFileBodyToFile(folder.Text("a.bin"), MimeEncodingBase64, out));
    std::fclose(out);
    EXPECT_EQ(ReadFile(file), base64.str());

    std::ostringstream raw;
    // 8bit copies the file's bytes without changing them.
    ASSERT_TRUE(CMimeMessage::WriteFileBodyToStream(folder.Text("a.bin"), MimeEncoding8Bit, raw));
    EXPECT_EQ(raw.str(), Bytes(200));

    std::ostringstream empty;
    folder.Write("empty.bin", "");
    // An empty file and a missing file both write nothing and still succeed.
    EXPECT_TRUE(CMimeMessage::WriteFileBodyToStream(folder.Text("empty.bin"), MimeEncodingBase64, empty));
    EXPECT_TRUE(CMimeMessage::WriteFileBodyToStream(folder.Text("missing.bin"), MimeEncodingBase64, empty));
    EXPECT_EQ(empty.str(), "");
    // A folder cannot be read as a file: reported, not taken for an empty file.
    EXPECT_FALSE(CMimeMessage::WriteFileBodyToStream(folder.Text(""), MimeEncodingBase64, empty));
}

// Fields that are set in place keep their position, removed fields are dropped, and new fields go
// after the last existing one. Repeated Received fields and the folded "\tby c" line are written
// exactly as they were read.
TEST(MimeWriter, HeaderFieldsKeepTheirRepeatsAndOrder)
{
    CMimeMessage message;
    ASSERT_TRUE(message.LoadFromText("Received: from a\r\n"
                                     "Received: from b\r\n"
                                     "\tby c\r\n"
                                     "Subject: old\r\n"
                                     "X-Drop: gone\r\n"
                                     "Received: from d\r\n"
                                     "Content-Type: text/plain; charset=us-ascii\r\n"
                                     "\r\n"
                                     "Body.\r\n",
                                     u"", MimeLoadScan));
    message.SetHeader(message, "Subject", "new", false);
    message.RemoveHeader(message, "X-Drop");
    message.SetHeader(message, "X-Added", "yes", false);
    EXPECT_EQ(WriteToText(message), "Received: from a\r\n"
                                    "Received: from b\r\n"
                                    "\tby c\r\n"
                                    "Subject: new\r\n"
                                    "Received: from d\r\n"
                                    "Content-Type: text/plain; charset=us-ascii\r\n"
                                    "X-Added: yes\r\n"
                                    "\r\n"
                                    "Body.\r\n");
}

TEST(MimeWriter, EachTextIsWrittenOnce)
{
    // Two plain parts read from a file each keep their own text.
    CMimeMessage parsed;
    ASSERT_TRUE(parsed.LoadFromText("Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
                                    "--m\r\nContent-Type: text/plain\r\n\r\nfirst\r\n"
                                    "--m\r\nContent-Type: text/plain\r\n\r\nsecond\r\n--m--\r\n",
                                    u"", MimeLoadScan));
    EXPECT_EQ(WriteToText(parsed), "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
                                   "--m\r\nContent-Type: text/plain\r\n\r\nfirst\r\n"
                                   "--m\r\nContent-Type: text/plain\r\n\r\nsecond\r\n--m--\r\n");

    // Parts without their own text: the first of a kind carries the whole text.
    CMimeMessage built;
    // The message gets only plainBytes, and its two plain-text children carry no text of their
    // own.
    built.plainBytes = "whole text\r\n";
    built.kind = MimeKindMixed;
    built.boundary = "b";
    CMimePart one;
    one.kind = MimeKindPlainText;
    one.number = 2;
    CMimePart two = one;
    two.number = 3;
    built.children = {one, two};
    // With no header fields, the output starts with the blank line that ends the empty header. The
    // first child writes the whole text and its own CR LF, followed by the CR LF of the boundary
    // line. The second child writes an empty body.
    EXPECT_EQ(WriteToText(built), "\r\n--b\r\n\r\nwhole text\r\n\r\n--b\r\n\r\n--b--\r\n");
}

// Only a file part whose savedPath appears in attachments has its file encoded. The other part
// gets an empty body even though other.bin exists and has content.
TEST(MimeWriter, PartsOutsideTheFileListsHaveNoBody)
{
    ScratchFolder folder;
    folder.Write("kept.bin", "abc");
    CMimeMessage message;
    message.kind = MimeKindMixed;
    message.boundary = "b";
    CMimePart listed;
    listed.kind = MimeKindFile;
    listed.name = "kept.bin";
    listed.transferEncoding = MimeEncodingBase64;
    listed.savedPath = folder.Text("kept.bin");
    CMimePart unlisted = listed;
    unlisted.savedPath = folder.Text("other.bin");
    folder.Write("other.bin", "xyz");
    message.children = {listed, unlisted};
    STR_FILE_INFO record;
    record.path = listed.savedPath;
    message.attachments = {record};
    EXPECT_EQ(WriteToText(message), "\r\n--b\r\n\r\nYWJj\r\n--b\r\n\r\n--b--\r\n");
}

TEST(MimeWriter, MailboxAppendAndReadBack)
{
    ScratchFolder folder;
    STR_MAIL_FOLDER mailbox;
    mailbox.mailboxPath = folder.Text("Inbox.mbx");
    // The index file is never created.
    mailbox.indexPath = folder.Text("Inbox.idx"); // not there: nothing to wait for

    CMimeMessage first;
    ASSERT_TRUE(first.LoadFromFile(Wide(FixturePath("alternative.eml")), folder.Text(), 0, 0, MimeLoadScan));
    STR_MAIL_ITEM firstItem;
    // Appending to a mailbox that does not exist starts it with a CR LF. The entry begins after
    // that, so start is 2 and length covers the rest of the file.
    ASSERT_TRUE(first.AppendToMailbox(mailbox, firstItem, false));
    EXPECT_EQ(firstItem.start, 2u);
    const std::string box = ReadFile(folder.Native("Inbox.mbx"));
    EXPECT_EQ(box.substr(0, 2), "\r\n");
    EXPECT_EQ(box.size(), 2u + firstItem.length);
    EXPECT_EQ(box.substr(2, 7), "From - ");
    EXPECT_EQ(box.substr(33 - 2 + 2, 2), "\r\n");

    STR_MAIL_ITEM secondItem;
    secondItem.path = Wide(FixturePath("rfc822.eml"));
    // With true, the file at secondItem.path is copied as it is after its own separator line, and
    // the new entry starts where the first one ends.
    ASSERT_TRUE(first.AppendToMailbox(mailbox, secondItem, true));
    EXPECT_EQ(secondItem.start, 2u + firstItem.length);
    EXPECT_EQ(secondItem.length, 33u + ReadFile(FixturePath("rfc822.eml")).size());

    std::string entry;
    // The entry's bytes include its separator line, so the message file begins at offset 33.
    ASSERT_TRUE(CMimeMessage::ReadEntryBytes(mailbox.mailboxPath, secondItem, entry));
    EXPECT_EQ(entry.substr(33), ReadFile(FixturePath("rfc822.eml")));

    CMimeMessage read;
    // Start and length limit the read to a single entry of the mailbox.
    ASSERT_TRUE(read.LoadFromFile(mailbox.mailboxPath, folder.Text(), firstItem.start, firstItem.length,
                                  MimeLoadScan));
    EXPECT_EQ(read.plainText, first.plainText);
    EXPECT_EQ(read.htmlText, first.htmlText);
    EXPECT_EQ(read.GetSubject(), u"Lunch");
    CMimeMessage readSecond;
    ASSERT_TRUE(readSecond.LoadFromFile(mailbox.mailboxPath, folder.Text(), secondItem.start, secondItem.length,
                                        MimeLoadScan));
    EXPECT_EQ(readSecond.GetSubject(), u"Fwd: Inner");
}

TEST(MimeWriter, EntryReadsFailWithoutWholeEntry)
{
    ScratchFolder folder;
    // The file is 12 bytes, and the entry at 2 takes the remaining 10. Length 0, a length of 11
    // that runs past the end, and a start of 20 past the end are all refused.
    folder.Write("box.mbx", "\r\nFrom - x\r\n");
    const struct
    {
        std::uint32_t start;
        std::uint32_t length;
        bool ok;
        const char* mailbox = "box.mbx";
    } cases[] = {{2, 10, true},
                 {2, 0, false},
                 {2, 11, false},
                 {20, 1, false},
                 // A damaged length is refused before any room is made for it.
                 {2, 0xFFFFFFF0u, false},
                 // A named pipe is refused at once (a plain open would wait for a writer).
                 {2, 10, false, "pipe.mbx"}};
    ASSERT_EQ(::mkfifo(folder.Native("pipe.mbx").c_str(), 0600), 0);
    for (const auto& c : cases)
    {
        STR_MAIL_ITEM item;
        item.start = c.start;
        item.length = c.length;
        std::string bytes = "unchanged";
        EXPECT_EQ(CMimeMessage::ReadEntryBytes(folder.Text(c.mailbox), item, bytes), c.ok)
            << c.mailbox << " " << c.start << "+" << c.length;
        // A refused read leaves the output string as it was.
        EXPECT_EQ(bytes, c.ok ? std::string("From - x\r\n") : std::string("unchanged"));
    }
    STR_MAIL_ITEM item;
    item.length = 1;
    std::string bytes;
    // item.start is left at its default, and the mailbox file does not exist.
    EXPECT_FALSE(CMimeMessage::ReadEntryBytes(folder.Text("none.mbx"), item, bytes));
}

// Every failed append in this test must leave the mailbox bytes unchanged.
TEST(MimeWriter, FailedAppendLeavesTheMailboxAsItWas)
{
    ScratchFolder folder;
    folder.Write("box.mbx", "\r\nFrom - earlier entry\r\nSubject: a\r\n\r\nbody\r\n");
    const std::string before = ReadFile(folder.Native("box.mbx"));
    STR_MAIL_FOLDER mailbox;
    mailbox.mailboxPath = folder.Text("box.mbx");

    // An attachment whose saved file cannot be read stops the entry half-way.
    std::filesystem::create_directory(folder.Native("unreadable"));
    CMimeMessage message;
    message.plainText = u"text\r\n";
    STR_FILE_INFO record;
    record.path = folder.Text("unreadable");
    record.fileName = u"unreadable.bin";
    message.attachments = {record};
    STR_COMPOSE_OPTIONS options;
    options.codePage = 65001;
    message.Compose(options);
    STR_MAIL_ITEM item;
    // These values are sentinels: a failed append must not overwrite the item's start or length.
    item.start = 7;
    item.length = 9;
    EXPECT_FALSE(message.AppendToMailbox(mailbox, item, false));
    EXPECT_EQ(ReadFile(folder.Native("box.mbx")), before);
    EXPECT_EQ(item.start, 7u);
    EXPECT_EQ(item.length, 9u);

    // So does one that is a named pipe, at once.
    ASSERT_EQ(::mkfifo(folder.Native("pipe.bin").c_str(), 0600), 0);
    message.attachments.front().path = folder.Text("pipe.bin");
    message.Compose(options);
    EXPECT_FALSE(message.AppendToMailbox(mailbox, item, false));
    EXPECT_EQ(ReadFile(folder.Native("box.mbx")), before);

    // So does a message file to copy that is not there.
    item.path = folder.Text("missing.eml");
    // In copy mode, a missing source file fails the append before anything is added.
    EXPECT_FALSE(message.AppendToMailbox(mailbox, item, true));
    EXPECT_EQ(ReadFile(folder.Native("box.mbx")), before);

    // An empty mailbox that fails stays empty, without its leading line end.
    folder.Write("empty.mbx", "");
    mailbox.mailboxPath = folder.Text("empty.mbx");
    // A failure on an empty mailbox must not leave behind the leading CR LF that an append would
    // add.
    EXPECT_FALSE(message.AppendToMailbox(mailbox, item, true));
    EXPECT_EQ(ReadFile(folder.Native("empty.mbx")), "");
}

TEST(MimeWriter, FailedWritesAreReported)
{
    ScratchFolder folder;
    CMimeMessage message;
    message.plainText = u"some text that does not fit\r\n";
    STR_COMPOSE_OPTIONS options;
    options.codePage = 65001;
    message.Compose(options);

    // The buffer takes only 10 bytes, so writing the composed message must report a failure.
    FailingBuffer buffer(10);
    std::ostream stream(&buffer);
    EXPECT_FALSE(message.WritePartToStream(message, stream));

    // On Linux every write to /dev/full fails because the device is full. The check is skipped
    // where the device cannot be opened.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full != nullptr)
    {
        EXPECT_FALSE(message.WritePartToFile(message, full));
        std::fclose(full);
    }

    // A save that fails keeps the old file.
    folder.Write("keep.eml", "old content");
    // The directory again makes the attachment unreadable, so the save fails partway through.
    std::filesystem::create_directory(folder.Native("unreadable"));
    STR_FILE_INFO record;
    record.path = folder.Text("unreadable");
    message.attachments = {record};
    message.Compose(options);
    EXPECT_FALSE(message.SaveToFile(folder.Text("keep.eml")));
    EXPECT_EQ(ReadFile(folder.Native("keep.eml")), "old content");
    EXPECT_FALSE(message.SaveToFile(folder.Text("no/such/folder/x.eml")));

    // Without the attachment, a new Compose and save replace the old file's contents.
    message.attachments.clear();
    message.Compose(options);
    EXPECT_TRUE(message.SaveToFile(folder.Text("keep.eml")));
    EXPECT_NE(ReadFile(folder.Native("keep.eml")).find("some text"), std::string::npos);
}

// The output remembers how the bytes written so far end, across writes of any size, and once
// a write has failed it passes nothing more on.
TEST(MimeWriter, OutputTracksItsLineEndAndItsFirstFailure)
{
    struct Case
    {
        std::vector<std::string> writes;
        bool atLineStart;
    };
    // AtLineStart is true when nothing has been written yet, or when the bytes so far end in CR
    // LF, even if the CR and the LF came in separate writes. An empty write does not change it. A
    // lone CR or LF does not count, and "\r\n" followed by "\n" ends in "\n\n", so it is false.
    const Case cases[] = {
        {{}, true},
        {{"a"}, false},
        {{"a\r\n"}, true},
        {{"\r", "\n"}, true},
        {{"a\r", "\n"}, true},
        {{"\r\n", ""}, true},
        {{"\r\n", "x"}, false},
        {{"\n"}, false},
        {{"\r"}, false},
        {{"\r\n", "\n"}, false},
        {{"x\r\n", "\r"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.writes));
        std::string written;
        CMessageOutput output([&written](std::string_view bytes) {
            written.append(bytes);
            return true;
        });
        std::string expected;
        for (const std::string& bytes : c.writes)
        {
            EXPECT_TRUE(output.Write(bytes));
            expected += bytes;
        }
        EXPECT_EQ(output.AtLineStart(), c.atLineStart);
        // Size counts every byte passed on, over all writes.
        EXPECT_EQ(output.Size(), expected.size());
        EXPECT_EQ(written, expected);
        EXPECT_FALSE(output.Failed());
    }

    // A writer that refuses, throws or is missing fails the output; later bytes are not passed on
    // and not counted.
    int calls = 0;
    // The writer accepts only its first call, and only if that call has fewer than 3 bytes. "ab"
    // passes. "cde" is refused on the second call. "f" never reaches the writer, so calls stays 2
    // and Size counts only "ab".
    CMessageOutput refusing([&calls](std::string_view bytes) { return ++calls == 1 && bytes.size() < 3; });
    EXPECT_TRUE(refusing.Write("ab"));
    EXPECT_FALSE(refusing.Write("cde"));
    EXPECT_FALSE(refusing.Write("f"));
    EXPECT_TRUE(refusing.Failed());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(refusing.Size(), 2u);

    // Write catches the exception and turns it into a failure instead of letting it propagate.
    CMessageOutput throwing([](std::string_view) -> bool { throw std::runtime_error("full"); });
    EXPECT_FALSE(throwing.Write("a"));
    EXPECT_TRUE(throwing.Failed());
    EXPECT_EQ(throwing.Size(), 0u);

    CMessageOutput missing(nullptr);
    EXPECT_FALSE(missing.Write("a"));
    EXPECT_TRUE(missing.Failed());

    calls = 0;
    CMessageOutput stopped([&calls](std::string_view) { return ++calls > 0; });
    // Fail marks the output failed in advance, so the writer is never called and nothing is
    // counted.
    stopped.Fail();
    EXPECT_FALSE(stopped.Write("a"));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(stopped.Size(), 0u);
}

} // namespace
