#include "engine/comparison_key.h"

#include "engine_temp_folder.h"
#include "support/file_permissions.h"
#include "text/base64.h"
#include "text/checksum.h"
#include "text/codepage.h"
#include "text/crc32.h"
#include "text/file_block_hooks.h"
#include "text/nocase.h"
#include "text/stringhash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::u16string Fixture(const std::string& name)
{
    const std::string path = std::string(PRVX_TEST_DATA_DIR) + "/engine/key/" + name;
    return std::u16string(path.begin(), path.end());
}

int32_t Wrapped(int64_t sum)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(sum)));
}

// The reason of a failed key, for the test's messages.
std::string Why(const STR_KEY_RESULT& result)
{
    return std::to_string(result.Status) + " " + WideToNarrow(result.Description, 65001, 65001);
}

struct KeyResult {
    bool ok = false;
    KeyStatus status = KeyOk;
    STR_FILE_ITEM item;
    std::u16string error;
    std::string headers;
    std::u16string plain;
};

// One message keyed, or a pair of messages keyed and their keys compared.
struct KeyCase {
    const char* what;
    std::function<void(STR_KEY_SETTINGS&)> setup;
    const char* first;
    int32_t firstFolder;
    const char* second;      // nullptr: only the first is keyed
    int32_t secondFolder;
    bool equalKeys;          // for a pair: keys and fingerprints equal
    bool equalDigests;       // for a pair: digests equal
    std::function<void(const KeyResult&)> check;  // on the first message's result
};

void ExpectKeyed(const KeyResult& result)
{
    ASSERT_TRUE(result.ok) << std::string(result.error.begin(), result.error.end());
    const STR_FILE_ITEM& item = result.item;
    EXPECT_EQ(item.ComparisonKey, Wrapped(int64_t{item.HeadersFingerprint} + item.AttachmentsFingerprint +
                                          item.TextFingerprint + item.FolderFingerprint));
}

class ComparisonKeyTest : public EngineTempFolder {
protected:
    KeyResult Key(const STR_KEY_SETTINGS& settings, const char* file, int32_t folder)
    {
        KeyResult result;
        result.item.FilePath = Fixture(file);
        result.item.FolderId = folder;
        const STR_KEY_RESULT keyed = BuildComparisonKey(settings, result.item, &result.headers, &result.plain);
        result.ok = static_cast<bool>(keyed);
        result.status = keyed.Status;
        result.error = keyed.Description;
        return result;
    }

    STR_KEY_SETTINGS Defaults() const
    {
        STR_KEY_SETTINGS settings;
        settings.m_strTempFolder = m_scratch.Text();
        return settings;
    }
};

} // namespace

TEST_F(ComparisonKeyTest, CasesOverFixtures)
{
    const auto none = [](STR_KEY_SETTINGS&) {};
    const auto allHeaders = [](STR_KEY_SETTINGS& s) { s.m_nHeadersCompare = 0; };
    const auto light = [](STR_KEY_SETTINGS& s) { s.m_nMethod = 1; };
    const auto lightAlternative = [](STR_KEY_SETTINGS& s) {
        s.m_nMethod = 1;
        s.m_nAlternativeCriteriaLight = 1;
        s.m_nAttachmentsCompare = 3;
    };
    const KeyCase cases[] = {
        {"copies in two folders match across folders", allHeaders, "plain.eml", 3, "plain.eml", 9, true, true, nullptr},
        {"copies in two folders differ by the folder ids within folders",
         [](STR_KEY_SETTINGS& s) { s.m_nHeadersCompare = 0; s.m_bCrossFoldersComparison = false; },
         "plain.eml", 3, "plain.eml", 9, false, false,
         [](const KeyResult& r) { EXPECT_EQ(r.item.FolderFingerprint, 3); }},
        {"content only: equal values under other names match",
         [](STR_KEY_SETTINGS& s) { s.m_nHeadersCompare = 0; s.m_nHeaderCriteria = 0; },
         "plain.eml", 1, "plain_other_name.eml", 1, true, true,
         [](const KeyResult& r) { EXPECT_EQ(r.headers.substr(0, 29), ": Ann <ann@example.org>\r\n: Bo"); }},
        {"name and content: other names differ", allHeaders, "plain.eml", 1, "plain_other_name.eml", 1, false, false,
         nullptr},
        {"only listed headers with an empty list give fingerprint 1", none, "plain.eml", 1, "plain_other_text.eml", 1,
         false, false,
         [](const KeyResult& r) { EXPECT_EQ(r.item.HeadersFingerprint, 1); EXPECT_TRUE(r.headers.empty()); }},
        {"a listed header name is found in another case",
         [](STR_KEY_SETTINGS& s) { s.m_HeaderNames = {u"message-id"}; },
         "plain.eml", 1, nullptr, 0, false, false,
         [](const KeyResult& r) { EXPECT_EQ(r.headers, "Message-ID: <lunch-1@example.org>\r\n"); }},
        {"no headers add nothing", [](STR_KEY_SETTINGS& s) { s.m_nHeadersCompare = 3; }, "plain.eml", 1, nullptr, 0,
         false, false, [](const KeyResult& r) { EXPECT_EQ(r.item.HeadersFingerprint, 0); }},
        {"trailing blank lines differ without the trim", allHeaders, "plain.eml", 1, "plain_trailing.eml", 1, false,
         false, nullptr},
        {"trailing blank lines match with the trim",
         [](STR_KEY_SETTINGS& s) { s.m_nHeadersCompare = 0; s.m_bTrimTextTrailing = true; },
         "plain.eml", 1, "plain_trailing.eml", 1, true, true,
         [](const KeyResult& r) { EXPECT_EQ(r.plain, u"Hello\r\nWorld\r\n"); }},
        {"leading blank lines differ without the trim", allHeaders, "plain.eml", 1, "plain_leading.eml", 1, false,
         false, nullptr},
        {"leading blank lines match with the trim",
         [](STR_KEY_SETTINGS& s) { s.m_nHeadersCompare = 0; s.m_bTrimTextLeading = true; },
         "plain_leading.eml", 1, "plain.eml", 1, true, true,
         [](const KeyResult& r) { EXPECT_EQ(r.plain, u"\r\n \t\r\nHello\r\nWorld\r\n"); }},
        {"no-break and other wide spaces at the ends differ without the trims", allHeaders, "plain.eml", 1,
         "plain_wide_spaces.eml", 1, false, false, nullptr},
        {"no-break and other wide spaces at the ends match with the trims",
         [](STR_KEY_SETTINGS& s) {
             s.m_nHeadersCompare = 0;
             s.m_bTrimTextLeading = true;
             s.m_bTrimTextTrailing = true;
         },
         "plain_wide_spaces.eml", 1, "plain.eml", 1, true, true, nullptr},
        {"Light with the same Message-Id ignores the texts", light, "plain.eml", 1, "plain_other_text.eml", 1, true,
         true, nullptr},
        {"Light: Message-Ids that differ in bytes that are no UTF-8 differ",
         [](STR_KEY_SETTINGS& s) { s.m_nMethod = 1; s.m_nHeadersCompare = 3; }, "message_id_8bit_a.eml", 1,
         "message_id_8bit_b.eml", 1, false, false, nullptr},
        {"Light without Message-Id fails", light, "no_message_id.eml", 1, nullptr, 0, false, false,
         [](const KeyResult& r) { EXPECT_EQ(r.status, KeyNoMessageId); EXPECT_EQ(r.error, u"No message-id."); }},
        {"Light alternative without Message-Id compares the reloaded bodies", lightAlternative,
         "no_message_id.eml", 1, "no_message_id_other_text.eml", 1, false, false,
         [](const KeyResult& r) { EXPECT_NE(r.item.TextFingerprint, 0); EXPECT_EQ(r.plain, u"Hello\r\nWorld\r\n"); }},
        {"Light alternative keys equal bodies equally", lightAlternative, "no_message_id.eml", 1, "no_message_id.eml",
         2, true, true, nullptr},
        {"texts equal in their low bytes: equal fingerprints, other digests", allHeaders, "low_byte_a.eml", 1,
         "low_byte_l.eml", 1, true, false, nullptr},
        {"a key past 2^31 wraps",
         [](STR_KEY_SETTINGS& s) { s.m_bCrossFoldersComparison = false; },
         "plain.eml", 2147483647, "plain.eml", 2147483647, true, true,
         [](const KeyResult& r) { EXPECT_LT(r.item.ComparisonKey, 0); }},
        {"attachment content takes part", none, "attachment.eml", 1, "attachment_other_content.eml", 1, false, false,
         [](const KeyResult& r) { EXPECT_NE(r.item.AttachmentsFingerprint, 0); }},
        {"attachment names only", [](STR_KEY_SETTINGS& s) { s.m_nAttachmentCriteria = 1; }, "attachment.eml", 1,
         "attachment_other_content.eml", 1, true, true, nullptr},
        {"an attachment outside the list is skipped",
         [](STR_KEY_SETTINGS& s) { s.m_nAttachmentsCompare = 2; s.m_AttachmentNames = {u"other.bin"}; },
         "attachment.eml", 1, "attachment_other_content.eml", 1, true, true,
         [](const KeyResult& r) { EXPECT_EQ(r.item.AttachmentsFingerprint, 0); }},
        // Every part of a message takes part in its key: one that differs only in a part that is
        // neither body text nor named attachment is no copy of the other.
        {"a file part without a name takes part", none, "nameless_part_a.eml", 1, "nameless_part_b.eml", 1, false,
         false, [](const KeyResult& r) { EXPECT_NE(r.item.AttachmentsFingerprint, 0); }},
        {"a nameless picture the HTML shows takes part", none, "inline_image_a.eml", 1, "inline_image_b.eml", 1,
         false, false, nullptr},
        {"a named picture the HTML shows takes part", none, "named_inline_image_a.eml", 1, "named_inline_image_b.eml",
         1, false, false, nullptr},
        {"a part without Content-Type takes part", none, "untyped_part_a.eml", 1, "untyped_part_b.eml", 1, false,
         false, nullptr},
        {"a message that is one nameless file takes part", none, "file_body_a.eml", 1, "file_body_b.eml", 1, false,
         false, nullptr},
        {"the report of a read receipt takes part", none, "read_receipt_a.eml", 1, "read_receipt_b.eml", 1, false,
         false, nullptr},
        {"a message with parts nested too deep to read is not keyed", none, "nested_too_deep.eml", 1, nullptr, 0,
         false, false, [](const KeyResult& r) { EXPECT_EQ(r.status, KeyLoadFailed); }},
        {"copies with a nameless picture key equal", none, "inline_image_a.eml", 1, "inline_image_a.eml", 2, true,
         true, nullptr},
        {"no attachments compared leave the pictures out", [](STR_KEY_SETTINGS& s) { s.m_nAttachmentsCompare = 3; },
         "inline_image_a.eml", 1, "inline_image_b.eml", 1, true, true, nullptr},
        {"a listed attachment name is found in another case",
         [](STR_KEY_SETTINGS& s) { s.m_nAttachmentsCompare = 1; s.m_AttachmentNames = {u"NOTE.TXT"}; },
         "attachment.eml", 1, "attachment_other_content.eml", 1, true, true, nullptr},
        {"a missing file fails the load", none, "missing.eml", 1, nullptr, 0, false, false,
         [](const KeyResult& r) {
             EXPECT_EQ(r.status, KeyFileMissing);
             EXPECT_EQ(r.error, u"Loading message into the buffer failed.");
         }},
        // The key keeps the parts in memory: it needs no temporary folder to write them to.
        {"a temporary folder that is not there keys as the real one does",
         [](STR_KEY_SETTINGS& s) { s.m_strTempFolder += u"/absent"; }, "attachment.eml", 1, "attachment.eml", 1, true,
         true, [](const KeyResult& r) { EXPECT_NE(r.item.AttachmentsFingerprint, 0); }},
        // "HTML" chooses between two versions: a plain-text message has its only text compared.
        {"no headers and only HTML compare the only text of a plain-text message",
         [](STR_KEY_SETTINGS& s) { s.m_nHeadersCompare = 3; s.m_nTextPartsCompare = 1; }, "plain.eml", 1,
         "plain_other_text.eml", 1, false, false, [](const KeyResult& r) { EXPECT_TRUE(r.ok); }},
        {"an empty header list and only HTML compare the only text of a plain-text message",
         [](STR_KEY_SETTINGS& s) { s.m_nTextPartsCompare = 1; s.m_nAttachmentsCompare = 3; }, "plain.eml", 1,
         "plain_other_text.eml", 1, false, false, [](const KeyResult& r) { EXPECT_TRUE(r.ok); }},
        {"a compared attachment is enough",
         [](STR_KEY_SETTINGS& s) { s.m_nHeadersCompare = 3; s.m_nTextPartsCompare = 1; }, "attachment.eml", 1,
         nullptr, 0, false, false, [](const KeyResult& r) { EXPECT_TRUE(r.ok); }},
        {"Light alternative without Message-Id and only HTML compares the only text of a plain-text message",
         [](STR_KEY_SETTINGS& s) {
             s.m_nMethod = 1;
             s.m_nAlternativeCriteriaLight = 1;
             s.m_nHeadersCompare = 3;
             s.m_nTextPartsCompare = 1;
         },
         "no_message_id.eml", 1, "no_message_id_other_text.eml", 1, false, false,
         [](const KeyResult& r) { EXPECT_NE(r.item.TextFingerprint, 0); }},
    };
    for (const KeyCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        STR_KEY_SETTINGS settings = Defaults();
        test.setup(settings);
        const KeyResult first = Key(settings, test.first, test.firstFolder);
        if (test.check)
            test.check(first);
        if (test.second != nullptr)
        {
            const KeyResult second = Key(settings, test.second, test.secondFolder);
            ExpectKeyed(first);
            ExpectKeyed(second);
            const bool equal = first.item.ComparisonKey == second.item.ComparisonKey &&
                               first.item.HeadersFingerprint == second.item.HeadersFingerprint &&
                               first.item.AttachmentsFingerprint == second.item.AttachmentsFingerprint &&
                               first.item.TextFingerprint == second.item.TextFingerprint &&
                               first.item.FolderFingerprint == second.item.FolderFingerprint;
            EXPECT_EQ(equal, test.equalKeys);
            EXPECT_EQ(first.item.KeyDigest == second.item.KeyDigest, test.equalDigests);
        }
        else if (first.ok)
            ExpectKeyed(first);
        EXPECT_TRUE(std::filesystem::is_empty(m_folder)) << "saved parts left behind";
    }
}

TEST_F(ComparisonKeyTest, FillsTheRecordsTextsOnlyWhereEmpty)
{
    STR_KEY_SETTINGS settings = Defaults();
    STR_FILE_ITEM item;
    item.FilePath = Fixture("plain.eml");
    item.Subject = u"Kept";
    const STR_KEY_RESULT keyed = BuildComparisonKey(settings, item);
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keyed.Status, KeyOk);
    EXPECT_TRUE(keyed.Description.empty());
    EXPECT_EQ(item.Subject, u"Kept");
    EXPECT_EQ(item.To, u"Bob <bob@example.org>");
    EXPECT_EQ(item.SentDate, CMessageDate::Written(OutsideText(u"Mon, 7 Dec 2026 10:00:00 +0000")));
    EXPECT_EQ(item.ReceivedDate, item.SentDate);
    EXPECT_EQ(item.MessageIdHeader, u"<lunch-1@example.org>");
    EXPECT_EQ(item.PriorityText, u"High");
    EXPECT_NE(item.KeyDigest, STR_KEY_DIGEST{});

    STR_FILE_ITEM plain;
    plain.FilePath = Fixture("no_message_id.eml");
    ASSERT_TRUE(BuildComparisonKey(settings, plain));
    EXPECT_TRUE(plain.MessageIdHeader.empty());

    // The text fingerprint is the checksum calculator's CRC of the body, in its non-negative form.
    settings.m_nTextPartsCompare = 0;
    STR_FILE_ITEM body;
    body.FilePath = Fixture("plain.eml");
    std::u16string plainText;
    ASSERT_TRUE(BuildComparisonKey(settings, body, nullptr, &plainText));
    CChecksumCalculator calculator;
    calculator.SetSource(ChecksumSourceText);
    calculator.SetAlgorithm(ChecksumCrc32);
    calculator.SetText(plainText);
    EXPECT_EQ(body.TextFingerprint, calculator.ComputeCrc32(true, 0, 100));
    EXPECT_NE(body.TextFingerprint, 0);
}

// The key writes no part file: while it reads the parts (the window handler runs between
// their blocks) and after it, the temporary folder stays empty.
TEST_F(ComparisonKeyTest, WritesNoPartFiles)
{
    STR_KEY_SETTINGS settings = Defaults();
    bool anyFile = false;
    int steps = 0;
    FileBlockHooks hooks;
    hooks.pumpEvents = [&] {
        ++steps;
        anyFile = anyFile || !std::filesystem::is_empty(m_folder);
    };
    SetFileBlockHooks(hooks);
    STR_FILE_ITEM item;
    item.FilePath = Fixture("two_attachments.eml");
    const STR_KEY_RESULT keyed = BuildComparisonKey(settings, item);
    SetFileBlockHooks(FileBlockHooks{});
    ASSERT_TRUE(keyed) << Why(keyed);
    EXPECT_GT(steps, 0) << "the parts' blocks were not read";
    EXPECT_FALSE(anyFile);
    EXPECT_TRUE(std::filesystem::is_empty(m_folder));
}

// Each compared attachment adds the CRC-32 of its decoded bytes (non-negative form) and, by
// default, the string hash of its name: over a table of contents (empty, one byte, around the
// 4096-byte block, every byte value), with two attachments of one name (each compared by the name
// the message gives it, not by the numbered name a saved file would take) and one whose own name
// is that numbered name; files left in the temporary folder under those names change nothing.
TEST_F(ComparisonKeyTest, AttachmentFingerprintIsTheCrcOfTheDecodedBytesAndTheName)
{
    std::string everyByte;
    for (int i = 0; i < 9000; ++i)
        everyByte.push_back(static_cast<char>((i * 7) & 0xFF));
    const std::string contents[] = {
        "", "x", "line one\r\nline two\r\n", std::string(4095, 'a'), std::string(4096, 'b'),
        std::string(4097, 'c'), everyByte,
    };
    const auto crcOf = [](const std::string& bytes) {
        const auto value = static_cast<int32_t>(CCrc32Static::CrcOfBytes(bytes.data(), bytes.size()));
        return value < 0 && value != INT32_MIN ? -value : value;
    };
    ScratchFolder messages;
    for (const std::string& content : contents)
    {
        SCOPED_TRACE(content.size());
        std::string text = "From: Ann <ann@example.org>\r\nSubject: Parts\r\nMessage-Id: <parts@example.org>\r\n"
                           "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                           "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nThree parts.\r\n";
        const std::pair<std::string, std::string> parts[] = {{"a.bin", "first part"}, {"a_1.bin", "x"}, {"a.bin", content}};
        for (const auto& [name, bytes] : parts)
        {
            text += "--b1\r\nContent-Type: application/octet-stream; name=\"" + name +
                    "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment\r\n\r\n" +
                    Base64EncodeText(bytes, 0) + "\r\n";
        }
        messages.Write("parts.eml", text + "--b1--\r\n");

        STR_KEY_SETTINGS settings = Defaults();
        settings.m_nAttachmentCriteria = 0; // content only
        STR_FILE_ITEM byContent;
        byContent.FilePath = messages.Text("parts.eml");
        ASSERT_TRUE(BuildComparisonKey(settings, byContent));
        EXPECT_EQ(byContent.AttachmentsFingerprint,
                  Wrapped(int64_t{crcOf("first part")} + crcOf("x") + crcOf(content)));

        settings.m_nAttachmentCriteria = 1; // names only
        STR_FILE_ITEM byName;
        byName.FilePath = byContent.FilePath;
        ASSERT_TRUE(BuildComparisonKey(settings, byName));
        EXPECT_EQ(byName.AttachmentsFingerprint,
                  Wrapped(int64_t{HashStringW(u"a.bin", false)} + HashStringW(u"a_1.bin", false) +
                          HashStringW(u"a.bin", false)));
        EXPECT_TRUE(std::filesystem::is_empty(m_folder));

        // Files another program left in the temporary folder under the parts' names change
        // no name: the key keeps its parts in memory.
        m_scratch.Write("a.bin", "left behind");
        m_scratch.Write("a_1.bin", "left behind");
        STR_FILE_ITEM withLeftovers;
        withLeftovers.FilePath = byContent.FilePath;
        ASSERT_TRUE(BuildComparisonKey(settings, withLeftovers));
        EXPECT_EQ(withLeftovers.AttachmentsFingerprint, byName.AttachmentsFingerprint);
        EXPECT_EQ(withLeftovers.KeyDigest, byName.KeyDigest);
        std::filesystem::remove(m_folder / "a.bin");
        std::filesystem::remove(m_folder / "a_1.bin");
    }
}

// The header-name list test against a comparison of the names widened from UTF-8, over a
// table of names and lists (ASCII names are compared in place). A byte that is no UTF-8 is a
// unit of its own: such a name is none of the names a user lists, not even one with U+FFFD.
TEST(HeaderNameList, MatchesTheWidenedComparison)
{
    const std::vector<std::vector<std::u16string>> lists = {
        {},
        {u"From", u"Subject", u"To", u"Date", u"Message-Id"},
        {u"message-id"},
        {u"X-@[`{"},
        {u"x-\u00E9t\u00E9", u"X-\u0130D", u"\u0158eceived"},
        {u"X-\uFFFD", u"\uFFFD"},
        {u""},
    };
    const std::vector<std::string> names = {
        "", "From", "FROM", "from", "Fro", "Froma", "Message-ID", "MESSAGE-ID", "message_id", "x-@[`{", "X-@[`{",
        "x-`{@[", "X-\xC3\xA9t\xC3\xA9", "x-\xC3\xA9t\xC3\xA9", "X-\xC3\x89T\xC3\x89", "x-\xC4\xB0" "d", "X-id",
        "Received", "received", std::string("Fr\0m", 4), "Subject ", "\xFF", "X-\xFE", "x-\xFF",
    };
    for (const auto& list : lists)
    {
        for (const std::string& name : names)
        {
            const std::u16string wide = NarrowToWideKeepingBytes(name, 65001, 65001);
            bool expected = false;
            for (const std::u16string& entry : list)
                expected = expected || EqualsNoCaseW(wide, entry);
            EXPECT_EQ(IsHeaderInList(list, name), expected) << testing::PrintToString(name) << " in a list of "
                                                            << list.size();
        }
    }
}

namespace {

// A message of header fields, each a name and its lines (the first after "Name: ", the others
// folded), and the compared header text of all of them as the key builds it.
struct FieldsMessage {
    const char* name;
    std::vector<std::pair<std::string, std::vector<std::string>>> fields;
    std::string messageId; // the value of the last Message-Id field

    std::string Text() const
    {
        std::string text;
        for (const auto& [field, lines] : fields)
        {
            text += field + ": " + lines[0] + "\r\n";
            for (std::size_t i = 1; i < lines.size(); ++i)
                text += (i % 2 ? "\t" : " ") + lines[i] + "\r\n";
        }
        return text + "\r\nBody\r\n";
    }

    std::string Headers() const
    {
        std::string text;
        for (const auto& [field, lines] : fields)
        {
            // Names are compared without case, in the spelling most mail gives them.
            text += (EqualsNoCaseA(field, "Message-Id") ? std::string("Message-ID") : field) + ": " + lines[0];
            // The key compares a folded field as one line, each fold a blank.
            for (std::size_t i = 1; i < lines.size(); ++i)
                text += " " + lines[i];
            text += "\r\n";
        }
        return text;
    }
};

FieldsMessage ManyFields(const char* name, int count)
{
    FieldsMessage message{name, {}, "<many-" + std::to_string(count) + "@example.org>"};
    for (int i = 0; i < count; ++i)
    {
        const std::string field = i % 5 == 0 ? "Received" : i % 7 == 0 ? "Message-Id" : "X-Field-" + std::to_string(i % 23);
        std::vector<std::string> lines = {std::string(static_cast<std::size_t>(i * 13 % 200), 'v') + std::to_string(i)};
        for (int fold = 0; fold < i % 3; ++fold)
            lines.push_back("folded " + std::to_string(fold));
        message.fields.emplace_back(field, lines);
    }
    message.fields.push_back({"Message-Id", {message.messageId}});
    return message;
}

} // namespace

// Messages keyed one after another on a thread share no header field, text or key material:
// over a sequence of messages with few and many fields (repeated names, folded lines), each
// gives its own header text and last Message-Id, and a message keyed again gives the same key.
TEST_F(ComparisonKeyTest, MessagesKeyedInTurnKeepNothingOfEachOther)
{
    const FieldsMessage messages[] = {
        ManyFields("many.eml", 150),
        {"small.eml", {{"From", {"Ann <ann@example.org>"}}, {"Message-Id", {"<small@example.org>"}}}, "<small@example.org>"},
        ManyFields("twenty.eml", 20),
        ManyFields("sixty.eml", 63),
        {"folded.eml",
         {{"Subject", {"Long", "subject", "text"}}, {"message-id", {"<first@example.org>"}},
          {"MESSAGE-ID", {"<folded@example.org>", "tail"}}},
         "<folded@example.org>\r\n\ttail"},
    };
    ScratchFolder folder;
    for (const FieldsMessage& message : messages)
        folder.Write(message.name, message.Text());
    STR_KEY_SETTINGS settings = Defaults();
    settings.m_nMethod = 1;
    settings.m_nAttachmentsCompare = 3;
    settings.m_nHeadersCompare = 0;
    std::vector<STR_FILE_ITEM> first;
    for (int round = 0; round < 2; ++round)
    {
        for (std::size_t i = 0; i < std::size(messages); ++i)
        {
            const FieldsMessage& message = messages[i];
            SCOPED_TRACE(message.name);
            STR_FILE_ITEM item;
            item.FilePath = folder.Text(message.name);
            std::string headers;
            const STR_KEY_RESULT keyed = BuildComparisonKey(settings, item, &headers);
            ASSERT_TRUE(keyed) << Why(keyed);
            EXPECT_EQ(headers, message.Headers());
            EXPECT_EQ(item.MessageIdHeader, NarrowToWide(message.messageId, 65001, 65001));
            if (round == 0)
                first.push_back(item);
            else
            {
                EXPECT_EQ(item.ComparisonKey, first[i].ComparisonKey);
                EXPECT_EQ(item.KeyDigest, first[i].KeyDigest);
            }
        }
    }
}

// A key built from the events served while another key reads an attachment leaves the other
// key's header text and key as they are without it.
TEST_F(ComparisonKeyTest, AKeyBuiltWhileAnotherReadsAnAttachmentLeavesItAlone)
{
    const FieldsMessage inner = ManyFields("inner.eml", 40);
    ScratchFolder folder;
    folder.Write(inner.name, inner.Text());
    STR_KEY_SETTINGS settings = Defaults();
    settings.m_nHeadersCompare = 0;
    STR_FILE_ITEM alone;
    alone.FilePath = Fixture("two_attachments.eml");
    std::string aloneHeaders;
    const STR_KEY_RESULT aloneKeyed = BuildComparisonKey(settings, alone, &aloneHeaders);
    ASSERT_TRUE(aloneKeyed) << Why(aloneKeyed);

    bool nested = false;
    std::string innerHeaders;
    FileBlockHooks hooks;
    hooks.pumpEvents = [&] {
        if (nested)
            return;
        nested = true;
        STR_FILE_ITEM item;
        item.FilePath = folder.Text(inner.name);
        EXPECT_TRUE(BuildComparisonKey(settings, item, &innerHeaders));
    };
    SetFileBlockHooks(hooks);
    STR_FILE_ITEM item;
    item.FilePath = alone.FilePath;
    std::string headers;
    const STR_KEY_RESULT keyed = BuildComparisonKey(settings, item, &headers);
    SetFileBlockHooks(FileBlockHooks{});

    ASSERT_TRUE(nested);
    ASSERT_TRUE(keyed) << Why(keyed);
    EXPECT_EQ(innerHeaders, inner.Headers());
    EXPECT_EQ(headers, aloneHeaders);
    EXPECT_EQ(item.ComparisonKey, alone.ComparisonKey);
    EXPECT_EQ(item.KeyDigest, alone.KeyDigest);
    EXPECT_TRUE(std::filesystem::is_empty(m_folder)) << "saved parts left behind";
}

// The Message-Id and Date texts of a key are the UTF-8 readings of the raw values, whatever
// bytes the values hold: a byte that is no UTF-8 stays a unit of its own, so that two values
// that differ only there are told apart (never one shared replacement character).
TEST_F(ComparisonKeyTest, RawValuesAreTheirUtf8Conversions)
{
    const std::string values[] = {
        "<plain@example.org>", "<caf\xC3\xA9@example.org>", "<bad\xFF@example.org>", "<\x01" "ctl@x>",
        "<\x7F@x>", "=?utf-8?B?w6k=?=", "<a\tb@x>", "<bad\xFE@example.org>",
    };
    ScratchFolder folder;
    STR_KEY_SETTINGS settings = Defaults();
    settings.m_nMethod = 1;
    settings.m_nAttachmentsCompare = 3;
    std::vector<std::u16string> ids;
    for (const std::string& value : values)
    {
        SCOPED_TRACE(value);
        folder.Write("value.eml", "Message-Id: " + value + "\r\nDate: " + value + "\r\n\r\nBody\r\n");
        STR_FILE_ITEM item;
        item.FilePath = folder.Text("value.eml");
        const STR_KEY_RESULT keyed = BuildComparisonKey(settings, item);
        ASSERT_TRUE(keyed) << Why(keyed);
        EXPECT_EQ(item.MessageIdHeader, NarrowToWideKeepingBytes(value, 65001, 65001));
        EXPECT_EQ(item.SentDate, CMessageDate::Written(OutsideText(NarrowToWideKeepingBytes(value, 65001, 65001))));
        ids.push_back(item.MessageIdHeader.Raw());
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "two values read alike";
}

// A file that is there but cannot be read fails with the load's text and a code of its own.
TEST_F(ComparisonKeyTest, AnUnreadableFileIsToldFromAMissingOne)
{
    ScratchFolder folder;
    const PermissionsHold permissions;
    if (!permissions)
        GTEST_SKIP() << permissions.WhyNot();
    folder.Write("locked.eml", "Subject: Locked\r\n\r\nBody.\r\n");
    std::filesystem::permissions(folder.Path() + "/locked.eml", std::filesystem::perms::none);
    STR_FILE_ITEM item;
    item.FilePath = folder.Text("locked.eml");
    const STR_KEY_RESULT keyed = BuildComparisonKey(Defaults(), item);
    EXPECT_EQ(keyed.Status, KeyFileUnreadable);
    EXPECT_EQ(keyed.Description, u"Loading message into the buffer failed.");
}

// Under the default settings, messages that differ only in bytes their charset does not
// decode, or in a charset the built-in table lacks, or whose bodies differ in a file with
// bare LF line ends, are not duplicates; a message keys alike with CR LF and with LF.
TEST_F(ComparisonKeyTest, DifferentBodiesNeverKeyEqual)
{
    const struct {
        const char* first;
        const char* second;
        bool equal;
    } pairs[] = {
        {"undecodable_a.eml", "undecodable_b.eml", false},
        {"gb2312_a.eml", "gb2312_b.eml", false},
        {"report_lf.eml", "report_lf_other.eml", false},
        {"report_crlf.eml", "report_lf.eml", true},
    };
    const STR_KEY_SETTINGS settings = Defaults();
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::string(pair.first) + " / " + pair.second);
        const KeyResult first = Key(settings, pair.first, 1);
        const KeyResult second = Key(settings, pair.second, 1);
        ExpectKeyed(first);
        ExpectKeyed(second);
        EXPECT_FALSE(first.plain.empty());
        EXPECT_EQ(first.item.TextFingerprint == second.item.TextFingerprint, pair.equal);
        EXPECT_EQ(first.item.ComparisonKey == second.item.ComparisonKey, pair.equal);
        EXPECT_EQ(first.item.KeyDigest == second.item.KeyDigest, pair.equal);
    }
}
