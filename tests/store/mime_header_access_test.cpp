/*
 * Tests how CMimeMessage reads and writes header fields: name lookup that ignores ASCII case,
 * unfolding of continued lines, decoding of encoded words and raw 8-bit bytes, typed getters and
 * setters, and the order in which the header map walks its fields. Most tests build a message in
 * memory with AddLines, which is given the message and the part whose headers it fills. SetHeader
 * and RemoveHeader are called on the message with a part argument, and changes reach the matching
 * child in the tree even when that argument is a copy. The last two tests load a whole message
 * from a scratch file through LoadFields. Every test builds its own messages, so no test depends
 * on another.
 */
#include "store/mime_message.h"
#include "tests/store/header_lines.h"
#include "tests/store/message_fixtures.h"
#include "tests/support/scratch_folder.h"
#include "text/nocase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Collects the stored field names, in their original case, in the map's iteration order. That
// order is bucket order, not source order, so tests can pin it.
std::vector<std::string> WalkNames(const CMimePart& part)
{
    std::vector<std::string> names;
    for (const auto& [key, field] : part.headerMap)
        names.push_back(field.name);
    return names;
}

TEST(MimeHeaderAccess, LookupIgnoresCaseAndUnfolds)
{
    CMimeMessage message;
    // "Subject" is continued by a tab-led line and "To" by a space-led line; both continuations
    // come back as CRLF plus tab.
    AddLines(message, message, {"Message-ID: <a@b>", "Subject: first", "\tsecond", "To: x@y,", " z@w"});
    std::u16string text;
    // Both spellings of the name find the field. An empty name and an absent name both return
    // false.
    ASSERT_TRUE(message.GetHeader(message, "message-id", text, false, false));
    EXPECT_EQ(text, u"<a@b>");
    ASSERT_TRUE(message.GetHeader(message, "Message-ID", text, false, false));
    EXPECT_EQ(text, u"<a@b>");
    EXPECT_FALSE(message.GetHeader(message, "", text, false, false));
    EXPECT_FALSE(message.GetHeader(message, "Date", text, false, false));

    std::string raw;
    // With the last argument false the fold is kept as stored; with true it is removed with
    // nothing put in its place, which gives "firstsecond".
    ASSERT_TRUE(message.FindHeaderValue(message, "Subject", raw, false));
    EXPECT_EQ(raw, "first\r\n\tsecond");
    ASSERT_TRUE(message.FindHeaderValue(message, "Subject", raw, true));
    EXPECT_EQ(raw, "firstsecond");
    ASSERT_TRUE(message.FindHeaderValue(message, "to", raw, false));
    EXPECT_EQ(raw, "x@y,\r\n\tz@w");
    // A miss clears the output rather than leaving its old contents, so stale text cannot pass for
    // a found value.
    raw = "stale";
    EXPECT_FALSE(message.FindHeaderValue(message, "cc", raw, false));
    EXPECT_TRUE(raw.empty());

    // Raw 8-bit bytes decode in the part's charset; well-formed UTF-8 stays UTF-8.
    CMimeMessage koi;
    AddLines(koi, koi, {"Content-Type: text/plain; charset=koi8-r", "From: \xF0\xD2\xC9\xD7\xC5\xD4 <p@example.ru>",
                        "Subject: Gr\xC3\xBC\xC3\x9F"});
    ASSERT_TRUE(koi.GetHeader(koi, "From", text, true, true));
    EXPECT_EQ(text, u"\u041F\u0440\u0438\u0432\u0435\u0442 <p@example.ru>");
    ASSERT_TRUE(koi.GetHeader(koi, "Subject", text, true, true));
    EXPECT_EQ(text, u"Gr\u00FC\u00DF");
}

// Names of any length (short ones are folded on the stack, long ones apart) are found in any
// case, also when their field is continued; only A-Z are folded.
TEST(MimeHeaderAccess, LookupIgnoresCaseForNamesOfEveryLength)
{
    // The lengths lie on both sides of 64, and 1 and 300 are the extremes.
    for (const std::size_t length : {1u, 63u, 64u, 65u, 300u})
    {
        SCOPED_TRACE(length);
        std::string name = "X";
        // Size 1 is odd and appends 'Q', size 2 is even and appends 'b', giving "XQbQb...". The
        // name therefore differs from both its lower-case and upper-case forms.
        while (name.size() < length)
            name += name.size() % 2 == 0 ? 'b' : 'Q';
        std::string lower;
        std::string upper;
        for (const char c : name)
        {
            lower += LowerAscii(c);
            upper += UpperAscii(c);
        }
        CMimeMessage message;
        AddLines(message, message, {name + ": one", "\ttwo", "Subject: s"});
        std::string raw;
        ASSERT_TRUE(message.FindHeaderValue(message, lower, raw, false));
        EXPECT_EQ(raw, "one\r\n\ttwo");
        ASSERT_TRUE(message.FindHeaderValue(message, upper, raw, false));
        EXPECT_EQ(raw, "one\r\n\ttwo");
        std::u16string text;
        ASSERT_TRUE(message.GetHeader(message, upper, text, true, false));
        EXPECT_EQ(text, u"onetwo");
        // Two fields are stored, because the tab line belongs to the long field and is not a field
        // of its own.
        EXPECT_EQ(message.headerMap.size(), 2u);
        // A name one character longer must miss, so a stored name is not matched as a prefix.
        EXPECT_FALSE(message.FindHeaderValue(message, upper + "X", raw, false));
    }

    CMimeMessage message;
    // 0xE4 differs from 0xC4 by the same 0x20 that separates ASCII cases, yet it must not match,
    // because only A-Z are folded.
    AddLines(message, message, {"X-\xC4Z: one", " two"});
    std::string raw;
    ASSERT_TRUE(message.FindHeaderValue(message, "x-\xC4z", raw, false));
    EXPECT_EQ(raw, "one\r\n\ttwo");
    EXPECT_FALSE(message.FindHeaderValue(message, "x-\xE4z", raw, false));
}

TEST(MimeHeaderAccess, NamedFieldsDecodeAndUnfold)
{
    CMimeMessage message;
    // From uses a B-encoded word and Subject a Q-encoded word; Subject and To are each continued
    // by a tab line.
    AddLines(message, message,
             {"From: =?UTF-8?B?SsO8cmdlbg==?= <j@x>", "Subject: =?ISO-8859-1?Q?caf=E9?=", "\tau lait",
              "To: a@x,", "\tb@x", "CC: c@x", "Reply-To: r@x"});
    EXPECT_EQ(message.GetFrom(), u"J\u00FCrgen <j@x>");
    EXPECT_EQ(message.GetSubject(), u"caf\u00E9 au lait");   // the fold stands for a blank
    // Here the fold leaves nothing between the addresses, unlike the blank it gives in Subject.
    EXPECT_EQ(message.GetTo(), u"a@x,b@x");
    EXPECT_EQ(message.GetCc(), u"c@x");
    // An absent field reads as an empty string.
    EXPECT_EQ(message.GetBcc(), u"");
    EXPECT_EQ(message.GetReplyTo(), u"r@x");
    std::u16string raw;
    // With both flags false the stored text comes back with its encoded word and CRLF-tab fold
    // intact.
    ASSERT_TRUE(message.GetHeader(message, "Subject", raw, false, false));
    EXPECT_EQ(raw, u"=?ISO-8859-1?Q?caf=E9?=\r\n\tau lait");

    std::vector<std::u16string> list;
    // With true the list holds the To addresses, split one per entry, then Cc. With false it holds
    // the decoded From.
    message.GetAddresses(list, true);
    EXPECT_EQ(list, (std::vector<std::u16string>{u"a@x", u"b@x", u"c@x"}));
    list.clear();
    message.GetAddresses(list, false);
    EXPECT_EQ(list, (std::vector<std::u16string>{u"J\u00FCrgen <j@x>"}));

}

TEST(MimeHeaderAccess, TypedReadings)
{
    struct Case
    {
        std::vector<std::string> lines;
        std::uint16_t priority;
    };
    // A number followed by text reads as that number. An absent field gives the default 3, but a
    // present empty field gives 0.
    const std::vector<Case> cases = {
        {{"X-Priority: 1 (Highest)"}, 1},
        {{"X-Priority: 5"}, 5},
        {{"Subject: none"}, 3},
        {{"X-Priority:"}, 0},
    };
    for (const auto& c : cases)
    {
        CMimeMessage message;
        AddLines(message, message, c.lines);
        // Each failure is labelled with the case's first line.
        EXPECT_EQ(message.GetHeaderShort(message, "X-Priority", 3), c.priority) << c.lines[0];
    }

    CMimeMessage message;
    AddLines(message, message, {"X-Count: -12", "X-Flag: 1", "X-Other: true"});
    // The lower-case name finds X-Count, and the minus sign is kept.
    EXPECT_EQ(message.GetHeaderLong(message, "x-count", 7), -12);
    EXPECT_EQ(message.GetHeaderLong(message, "x-missing", 7), 7);
    // "1" reads as true while the word "true" reads as false; a missing field returns the default.
    EXPECT_TRUE(message.GetHeaderBool(message, "X-Flag", false));
    EXPECT_FALSE(message.GetHeaderBool(message, "X-Other", true));
    EXPECT_TRUE(message.GetHeaderBool(message, "X-Missing", true));
}

TEST(MimeHeaderAccess, AllHeadersFollowTheWalkAndEmptyOnesGo)
{
    CMimeMessage message;
    // X-Empty has no value, and the walk is Subject, From, Date even though Date comes before From
    // in the source.
    AddLines(message, message, {"Subject: s", "\tmore", "Date: d", "From: f", "X-Empty:"});
    EXPECT_EQ(WalkNames(message), (std::vector<std::string>{"Subject", "From", "Date", "X-Empty"}));
    std::string all;
    // Fields are written in walk order as "Name: value" plus CRLF. An empty field keeps the blank
    // after the colon, and true removes the folds.
    message.GetAllHeaders(message, all, false);
    EXPECT_EQ(all, "Subject: s\r\n\tmore\r\nFrom: f\r\nDate: d\r\nX-Empty: \r\n");
    all.clear();
    message.GetAllHeaders(message, all, true);
    EXPECT_EQ(all, "Subject: smore\r\nFrom: f\r\nDate: d\r\nX-Empty: \r\n");

    // Only the empty field leaves the map; headerList still counts 4 entries afterwards.
    message.RemoveEmptyHeaders(message);
    EXPECT_EQ(WalkNames(message), (std::vector<std::string>{"Subject", "From", "Date"}));
    EXPECT_EQ(message.headerList.size(), 4u);
}

TEST(MimeHeaderAccess, WalkDependsOnFieldOrderAndGrows)
{
    CMimeMessage first;
    // The same three fields in another insertion order give another walk, so the order depends on
    // when each key arrived, not only on its hash.
    AddLines(first, first, {"Subject: s", "Date: d", "From: f"});
    CMimeMessage second;
    AddLines(second, second, {"Date: d", "From: f", "Subject: s"});
    EXPECT_EQ(WalkNames(first), (std::vector<std::string>{"Subject", "From", "Date"}));
    EXPECT_EQ(WalkNames(second), (std::vector<std::string>{"From", "Date", "Subject"}));

    CMimeMessage nine;
    AddLines(nine, nine,
             {"Received: r", "From: f", "To: t", "Subject: s", "Date: d", "Message-ID: m", "MIME-Version: 1.0",
              "Content-Type: text/plain"});
    // Eight fields fit in 8 buckets. The ninth grows the map eightfold to 64, which reorders the
    // walk.
    EXPECT_EQ(nine.headerMap.bucket_count(), 8u);
    AddLines(nine, nine, {"Content-Transfer-Encoding: 8bit"});
    EXPECT_EQ(nine.headerMap.bucket_count(), 64u);
    EXPECT_EQ(WalkNames(nine),
              (std::vector<std::string>{"Received", "From", "Content-Type", "Date", "Content-Transfer-Encoding",
                                        "To", "Subject", "MIME-Version", "Message-ID"}));
}

TEST(MimeHeaderAccess, SetHeaderReplacesAppendsAndCounts)
{
    CMimeMessage message;
    AddLines(message, message, {"Subject: one", "To: a@x", "X-Custom: v"});

    // The new field enters the map under its lower-case key with changes at 1. headerList keeps
    // its 3 entries, so fields set this way appear only in the map.
    message.SetHeader(message, "Content-Type", "text/plain", false);
    ASSERT_NE(message.headerMap.find("content-type"), message.headerMap.end());
    EXPECT_EQ(message.headerMap.find("content-type")->second.changes, 1);
    EXPECT_EQ(message.headerList.size(), 3u);

    // With true, appendable fields join the new text after GetAppendSeparator's separator, giving
    // "one two" and "a@x, b@x". The stored name keeps the case it was loaded with.
    message.SetHeader(message, "subject", "two", true);
    message.SetHeader(message, "TO", "b@x", true);
    message.SetHeader(message, "X-Custom", "w", true); // not appendable: replaced
    message.SetHeader(message, "Subject", "", true);    // nothing
    message.SetHeader(message, "", "x", false);         // nothing
    std::string value;
    message.FindHeaderValue(message, "Subject", value, false);
    EXPECT_EQ(value, "one two");
    EXPECT_EQ(message.headerMap.find("subject")->second.name, "Subject");
    EXPECT_EQ(message.headerMap.find("subject")->second.changes, 1);
    message.FindHeaderValue(message, "To", value, false);
    EXPECT_EQ(value, "a@x, b@x");
    message.FindHeaderValue(message, "X-Custom", value, false);
    EXPECT_EQ(value, "w");
    // Four entries show that an empty value or an empty name added nothing.
    EXPECT_EQ(message.headerMap.size(), 4u);

    // The negative short reads back through the long getter. The unsigned long keeps a value above
    // 2^31 in full, the byte is written as decimal, and text is stored as UTF-8 bytes.
    message.SetHeaderShort(message, "X-Priority", -2, false);
    EXPECT_EQ(message.GetHeaderLong(message, "X-Priority", 0), -2);
    message.SetHeaderULong(message, "X-Size", 4000000000u, false);
    message.FindHeaderValue(message, "X-Size", value, false);
    EXPECT_EQ(value, "4000000000");
    message.SetHeaderByte(message, "X-Byte", 200);
    message.FindHeaderValue(message, "X-Byte", value, false);
    EXPECT_EQ(value, "200");
    message.SetHeaderText(message, "X-Text", u"\u00E9", false);
    message.FindHeaderValue(message, "X-Text", value, false);
    EXPECT_EQ(value, "\xC3\xA9");

    // Subject joins with a blank, address fields with a comma and blank, and Keywords with a
    // semicolon and a fold; field names match in any case.
    EXPECT_EQ(CMimeMessage::GetAppendSeparator("subject"), " ");
    EXPECT_EQ(CMimeMessage::GetAppendSeparator("Bcc"), ", ");
    EXPECT_EQ(CMimeMessage::GetAppendSeparator("Keywords"), ";\r\n\t");
    EXPECT_TRUE(CMimeMessage::IsAppendableField("cc"));
    EXPECT_FALSE(CMimeMessage::IsAppendableField("From"));
}

TEST(MimeHeaderAccess, ChangesOnAPartCopyReachTheTree)
{
    CMimeMessage message;
    message.kind = MimeKindMixed;
    CMimePart child;
    child.number = 2;
    child.kind = MimeKindPlainText;
    AddLines(message, child, {"Content-Type: text/plain", "Content-Description: d"});
    message.children.push_back(child);

    // The copy is a separate value, yet SetHeader and RemoveHeader given the copy change the child
    // held in message.children.
    CMimePart copy = message.children[0];
    message.SetHeader(copy, "Content-Transfer-Encoding", "8bit", false);
    EXPECT_TRUE(message.children[0].headerMap.contains("content-transfer-encoding"));
    message.RemoveHeader(copy, "Content-Description");
    EXPECT_FALSE(message.children[0].headerMap.contains("content-description"));

    // A part outside the tree changes nothing in it.
    CMimePart stray;
    // No child of the message has number 9, so only the stray object gains the field.
    stray.number = 9;
    message.SetHeader(stray, "X-Stray", "1", false);
    EXPECT_FALSE(message.children[0].headerMap.contains("x-stray"));
    EXPECT_TRUE(stray.headerMap.contains("x-stray"));
}

TEST(MimeHeaderAccess, PartCodePageFollowsCharset)
{
    CMimeMessage message;
    // With no Content-Type, and also with one that names no charset, the part reports 65001. A
    // quoted iso-8859-1 charset gives 28591.
    EXPECT_EQ(message.GetPartCodePage(message), 65001);
    AddLines(message, message, {"Content-Type: text/plain; charset=\"iso-8859-1\""});
    EXPECT_EQ(message.GetPartCodePage(message), 28591);
    CMimeMessage noCharset;
    AddLines(noCharset, noCharset, {"Content-Type: text/plain"});
    EXPECT_EQ(noCharset.GetPartCodePage(noCharset), 65001);
}

} // namespace

namespace {

// The fields as a whole load of the message in the file reads them.
struct LoadedFields
{
    std::u16string from, subject;
    std::vector<std::u16string> names; // the attachments' names as the lists show them
};

// Writes the text to a scratch file and loads it in scan mode with plain records and parts kept in
// memory. It then reads From, Subject and the name of each attachment.
LoadedFields LoadFields(const std::string& text)
{
    ScratchFolder folder;
    folder.Write("m.eml", text);
    CMimeMessage message;
    LoadedFields fields;
    // The load is checked with EXPECT rather than ASSERT, so a failed load still returns whatever
    // fields were read.
    EXPECT_TRUE(message.LoadFromFile(Wide(folder.Path() + "/m.eml"), folder.Text(), 0, 0, MimeLoadScan,
                                     kMimeReadPlainRecords | kMimeReadPartsInMemory));
    fields.from = message.GetFrom();
    fields.subject = message.GetSubject();
    for (const STR_FILE_INFO& file : message.attachments)
        fields.names.push_back(file.partName);
    return fields;
}

} // namespace

// A NUL inside a decoded field cuts nothing: in a B or Q encoded word, in an RFC 2231 name
// ("%00") and in a name's encoded word, the text after it is read, as Python's email reads it
// ("Your Bank\x00 (not really)", "invoice.pdf\x00.exe"), so that no window shows a part of a
// name for the whole.
TEST(MimeHeaderAccess, ANulInADecodedFieldCutsNothing)
{
    // The fixture is opened in binary mode so that CRLF and NUL bytes reach the loader unchanged.
    std::ifstream file(FixturePath("nul_in_fields.eml"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const LoadedFields fields = LoadFields(text);
    // The explicit lengths are needed because a string built from a literal alone stops at the
    // first NUL; 40 counts every unit, the NUL included.
    EXPECT_EQ(fields.from, std::u16string(u"Your Bank\0 (not really) <x@evil.example>", 40));
    EXPECT_EQ(fields.subject, std::u16string(u"Account safe\0 - this is a phishing test", 39));
    EXPECT_EQ(fields.names, (std::vector<std::u16string>{std::u16string(u"invoice.pdf\0.exe", 16),
                                                         std::u16string(u"report.pdf\0.scr", 15),
                                                         std::u16string(u"a\0b.bat", 7)}));
    // A name with "%1B" of its own keeps it (the byte that stands for a NUL inside the reader).
    EXPECT_EQ(LoadFields("Subject: s\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\n"
                         "Content-Type: application/octet-stream; name*=utf-8''a%1Bb%00c.bin\r\n\r\nx\r\n--B--\r\n")
                  .names,
              (std::vector<std::u16string>{u"a\x1B" u"b"}));
}

// Raw 8-bit bytes in a header that names no charset (a Subject in KOI8-R) are read once, in the
// code page found from the header's bytes as an undeclared text's is: the Russian words, not
// Latin-1 letters or replacement characters; a byte that still does not decode stays a unit of
// its own.
TEST(MimeHeaderAccess, RawEightBitFieldsAreReadInTheCodePageFoundFromTheHeader)
{
    // The message declares no charset, so the expected Cyrillic can only come from the code page
    // found from the header's own bytes.
    const std::string koi8 = "From: a@example.com\r\nSubject: \xD4\xC5\xD3\xD4 \xD4\xC5\xD3\xD4\r\n\r\nBody.\r\n";
    EXPECT_EQ(LoadFields(koi8).subject, u"\u0442\u0435\u0441\u0442 \u0442\u0435\u0441\u0442");
    // Declared US-ASCII the same (the label most often left on text that is not).
    EXPECT_EQ(LoadFields("Content-Type: text/plain; charset=us-ascii\r\n" + koi8).subject,
              u"\u0442\u0435\u0441\u0442 \u0442\u0435\u0441\u0442");
    // A charset the message declares reads them.
    EXPECT_EQ(LoadFields("Content-Type: text/plain; charset=iso-8859-5\r\nSubject: \xE2\xD5\xE1\xE2\r\n\r\nx\r\n").subject,
              u"\u0442\u0435\u0441\u0442");
    // A lead byte that nothing follows stays itself.
    for (const char last : {'\x82', '\x83'})
        EXPECT_EQ(LoadFields("Content-Type: text/plain; charset=shift_jis\r\nSubject: \x82\xA0 " + std::string(1, last) +
                             "\r\n\r\nx\r\n")
                      .subject,
                  std::u16string(u"\u3042 ") + static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(last)));
}
