// Two messages that differ in what the settings compare never get one key: each table holds pairs
// that differ in exactly one region (another key and another digest) beside the copies that
// clients and relays make of one message (one key). What differs and what is a copy is what the
// mail standards say a reader reads: RFC 5322 (folding white space, structured fields), RFC 2045
// (parameters, charsets), RFC 2047 (white space between encoded words), RFC 2183 and 2231 (file
// names), and what a mail program shows (the file name as the message writes it).
#include "key_pair_fixture.h"

#include "text/base64.h"
#include "text/crc32.h"

#include <string>
#include <vector>

namespace {

// Builds pairs of mail messages and checks, through the fixture's CheckPairs, Key and SameKey,
// whether the keying code gives them one key or two. Small string builders nest into one another:
// Inner makes an enclosed message, Forwarding and Attachment wrap a part through Mixed, Mixed and
// TextParts start from kFields, and Fields makes a message of only the fields it is given. Each
// PairCase names a settings step, two messages and whether they are copies; the settings steps
// change single fields of the defaults. Some tests also key one message directly and check the
// keyed header text, fingerprint, status or attachment-list lookup.
const std::string kFields = "From: a@example.org\r\nTo: b@example.org\r\nSubject: s\r\n"
                            "Date: Tue, 1 Dec 2026 10:00:00 +0000\r\nMessage-Id: <1@example.org>\r\nMIME-Version: 1.0\r\n";

// Gives every builder one way to encode bytes for a base64 part, so two messages built from the
// same bytes carry the same encoded lines and differ only where a case makes them differ.
std::string Base64(const std::string& bytes)
{
    return Base64EncodeText(bytes, 0);
}

// A message of a text part and the given part.
std::string Mixed(const std::string& part)
{
    // The text part "body" always comes first under boundary q, so the given part is the second of
    // two and a pair differs only inside it. The given part must carry its own header fields and
    // blank line; the CR LF before "--q--" is added here.
    return kFields + "Content-Type: multipart/mixed; boundary=q\r\n\r\n--q\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
                     "--q\r\n" +
           part + "\r\n--q--\r\n";
}

// A message with one attachment of the given Content-Disposition parameters, Content-Type and bytes.
std::string Attachment(const std::string& parameters, const std::string& type = "application/octet-stream",
                       const std::string& content = "same")
{
    // An empty parameters string yields a bare "Content-Disposition: attachment" with no "; ", as
    // the case that names the file only in the Content-Type uses. The content is always
    // Base64-encoded, and it is the four bytes "same" unless a case passes its own.
    return Mixed("Content-Type: " + type + "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment" +
                 (parameters.empty() ? "" : "; " + parameters) + "\r\n\r\n" + Base64(content));
}

// A message that forwards the given message.
std::string Forwarding(const std::string& inner, const std::string& type = "message/rfc822")
{
    // The inner message follows the part's header after one blank line; a type string may carry an
    // extra line such as a Content-Transfer-Encoding, because it ends before the CR LF added here,
    // as the binary cases pass it.
    return Mixed("Content-Type: " + type + "\r\n\r\n" + inner);
}

// An enclosed message: its header fields, then its body.
std::string Inner(const std::string& fields, const std::string& body)
{
    // Each of the given fields must end in CR LF, since only one CR LF is added to end the header;
    // Inner("", body) gives a message of just the From and Subject lines.
    return "From: c@example.org\r\nSubject: inner\r\n" + fields + "\r\n" + body;
}

// A message of the given header fields (with CR LF after each) and a plain text.
std::string Fields(const std::string& fields, const std::string& text = "body\r\n")
{
    // No kFields are added: the message holds only the given fields, MIME-Version and a UTF-8
    // text/plain type, so a pair built here differs only in the fields or text a case passes.
    return fields + "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + text;
}

// A message of the given text parts in a multipart/mixed.
std::string TextParts(const std::vector<std::string>& parts, const std::string& type = "text/plain")
{
    std::string message = kFields + "Content-Type: multipart/mixed; boundary=q\r\n\r\n";
    // Each text is Base64-encoded under charset utf-8, so NULs, blanks and CR LF inside a text
    // reach the reader as they stand; an empty text still makes a part of its own.
    for (const std::string& text : parts)
        message += "--q\r\nContent-Type: " + type + "; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                   Base64(text) + "\r\n";
    return message + "--q--\r\n";
}

// Settings steps for PairCase: each gets the defaults and changes at most one field, kDefaults
// none. kAllHeaders is used by the header-field cases and kNamesOnly by the cases compared by
// attachment name.
const auto kDefaults = [](STR_KEY_SETTINGS&) {};
const auto kAllHeaders = [](STR_KEY_SETTINGS& s) { s.m_nHeadersCompare = 0; };
const auto kNamesOnly = [](STR_KEY_SETTINGS& s) { s.m_nAttachmentCriteria = 1; };

// An empty subclass so the tests below share the KeyPairTest fixture; m_scratch, used below for a
// temporary folder, is a member reached through it.
class KeyKeepsDifferencesTest : public KeyPairTest {};

} // namespace

// An enclosed message is read as a message file of its bytes is read: its texts and file names
// keep every byte (a byte its charset does not decode, a NUL), its header fields are compared by
// what they mean, and a relay's or a client's re-encoding or re-writing makes no other message.
TEST_F(KeyKeepsDifferencesTest, EnclosedMessagesKeepEveryDifference)
{
    // The common start of a UTF-8 text part's header; each use appends a transfer encoding and its
    // CR LF.
    const std::string text = "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: ";
    // Builds an enclosed multipart/mixed message of a fixed text part and one more part under
    // boundary "i"; fileFields must not end in CR LF, because the lambda adds the line end and the
    // blank line before body.
    const auto withFile = [](const std::string& fileFields, const std::string& body) {
        return Inner("MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"i\"\r\n",
                     "--i\r\nContent-Type: text/plain\r\n\r\ninner text\r\n--i\r\n" + fileFields + "\r\n\r\n" + body +
                         "\r\n--i--\r\n");
    };
    // An enclosed attachment whose body is always Base64 of "same", so pairs built with it differ
    // only in the disposition parameters or the type passed in.
    const auto file = [&withFile](const std::string& disposition, const std::string& type = "application/octet-stream") {
        return withFile("Content-Type: " + type + "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; " +
                            disposition,
                        Base64("same"));
    };
    // typeField has no CR LF of its own; the body goes 8bit as raw UTF-8, so two messages built
    // here differ only in their Content-Type field.
    const auto typed = [](const std::string& typeField) {
        return Forwarding(Inner(typeField + "\r\nContent-Transfer-Encoding: 8bit\r\n",
                                "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln.\r\n"));
    };
    // The baseline of the copy cases: every rewritten Content-Type below must key as this one.
    const std::string plainType = typed("Content-Type: text/plain; charset=utf-8");
    // Two text/plain parts of an enclosed message; splitText("ab", "c") and splitText("a", "bc")
    // hold the same characters, so only where the parts join can tell them apart.
    const auto splitText = [](const std::string& first, const std::string& second) {
        return Forwarding(Inner("MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"i\"\r\n",
                                "--i\r\nContent-Type: text/plain\r\n\r\n" + first + "\r\n--i\r\nContent-Type: text/plain\r\n\r\n" +
                                    second + "\r\n--i--\r\n"));
    };
    // Every byte value, three times: lines with NULs, colons and 8-bit bytes.
    std::string binary;
    // 768 bytes in all: value v sits at offsets v, 256 + v and 512 + v, so LF (10) and CR (13)
    // never stand side by side as CR LF; appending "x" or "y" makes a pair differ only in its last
    // byte, after every NUL.
    for (int round = 0; round < 3; ++round)
        for (int value = 0; value < 256; ++value)
            binary.push_back(static_cast<char>(value));
    // Differences come first, copies after the Copies comment; the fifth field is true for copies
    // and false where the keys must differ, and every case uses kDefaults. Literals that hold a
    // NUL are built with an explicit length, such as 15 for "Comments: a\0b\r\n" (10 + 3 + 2),
    // because the constructor from a bare literal stops at the NUL. The binary cases mark the
    // outer message/rfc822 part binary as well, so the enclosed bytes pass unencoded.
    const PairCase cases[] = {
        {"texts that differ in a byte their charset does not decode", kDefaults,
         Forwarding(Inner(text + "8bit\r\n", "12 \xFC paid\r\n")), Forwarding(Inner(text + "8bit\r\n", "12 \xF6 paid\r\n")),
         false, nullptr},
        {"texts that differ after a NUL", kDefaults, Forwarding(Inner(text + "base64\r\n", Base64(std::string("ab\0c", 4)))),
         Forwarding(Inner(text + "base64\r\n", Base64(std::string("ab\0d", 4)))), false, nullptr},
        {"8-bit texts that differ after a NUL in their bytes", kDefaults,
         Forwarding(Inner(text + "8bit\r\n", std::string("ab\0c\r\n", 6))),
         Forwarding(Inner(text + "8bit\r\n", std::string("ab\0d\r\n", 6))), false, nullptr},
        {"a header field that differs after a NUL", kDefaults,
         Forwarding(Inner(std::string("Comments: a\0b\r\n", 15) + text + "8bit\r\n", "text\r\n")),
         Forwarding(Inner(std::string("Comments: a\0c\r\n", 15) + text + "8bit\r\n", "text\r\n")), false, nullptr},
        {"binary files that differ after a NUL", kDefaults,
         Forwarding(withFile("Content-Type: image/png; name=\"a.png\"\r\nContent-Transfer-Encoding: binary", binary + "x"),
                    "message/rfc822\r\nContent-Transfer-Encoding: binary"),
         Forwarding(withFile("Content-Type: image/png; name=\"a.png\"\r\nContent-Transfer-Encoding: binary", binary + "y"),
                    "message/rfc822\r\nContent-Transfer-Encoding: binary"),
         false, nullptr},
        {"binary files that differ in a line end, in a message sent as binary", kDefaults,
         Forwarding(withFile("Content-Type: image/png; name=\"a.png\"\r\nContent-Transfer-Encoding: binary", "a\nb"),
                    "message/rfc822\r\nContent-Transfer-Encoding: binary"),
         Forwarding(withFile("Content-Type: image/png; name=\"a.png\"\r\nContent-Transfer-Encoding: binary", "a\r\nb"),
                    "message/rfc822\r\nContent-Transfer-Encoding: binary"),
         false, nullptr},
        {"Base64 texts that differ after a NUL in their lines", kDefaults,
         Forwarding(Inner(text + "base64\r\n", std::string("QUJD\0RUZH\r\n", 11))),
         Forwarding(Inner(text + "base64\r\n", std::string("QUJD\0WFla\r\n", 11))), false, nullptr},
        {"RFC 2047 file names that differ in a byte their charset does not decode", kDefaults,
         Forwarding(file("filename=\"=?utf-8?q?caf=E9.txt?=\"")), Forwarding(file("filename=\"=?utf-8?q?caf=E8.txt?=\"")),
         false, nullptr},
        {"file names that differ in a character no file name holds", kDefaults, Forwarding(file("filename=\"a:b.txt\"")),
         Forwarding(file("filename=\"a?b.txt\"")), false, nullptr},
        {"file names of the disposition beside one Content-Type name", kDefaults,
         Forwarding(file("filename=two.txt", "application/octet-stream; name=one.txt")),
         Forwarding(file("filename=three.txt", "application/octet-stream; name=one.txt")), false, nullptr},
        {"a field with a lone CR", kDefaults, Forwarding(Inner("Comments: a\rb\r\n" + text + "8bit\r\n", "text\r\n")),
         Forwarding(Inner("Comments: ab\r\n" + text + "8bit\r\n", "text\r\n")), false, nullptr},
        {"a subject with two blanks", kDefaults, Forwarding(Inner("Comments: a  b\r\n", "text\r\n")),
         Forwarding(Inner("Comments: a b\r\n", "text\r\n")), false, nullptr},
        {"texts that their parts split otherwise", kDefaults, splitText("ab", "c"), splitText("a", "bc"), false, nullptr},
        {"charsets no table holds, of other labels", kDefaults, typed("Content-Type: text/plain; charset=x-first"),
         typed("Content-Type: text/plain; charset=x-second"), false, nullptr},
        {"other parameters", kDefaults, typed("Content-Type: text/plain; charset=utf-8; format=flowed"), plainType,
         false, nullptr},
        {"enclosed messages of other names", kDefaults,
         Forwarding(Inner("", "text\r\n"), "message/rfc822; name=\"one.eml\""),
         Forwarding(Inner("", "text\r\n"), "message/rfc822; name=\"two.eml\""), false, nullptr},
        // Copies.
        {"a Content-Type without a blank after the semicolon", kDefaults, plainType,
         typed("Content-Type: text/plain;charset=utf-8"), true, nullptr},
        {"a Content-Type folded before its parameter with a tab", kDefaults, plainType,
         typed("Content-Type: text/plain;\r\n\tcharset=utf-8"), true, nullptr},
        {"a Content-Type folded before its parameter with a blank", kDefaults, plainType,
         typed("Content-Type: text/plain;\r\n charset=utf-8"), true, nullptr},
        {"a quoted charset", kDefaults, plainType, typed("Content-Type: text/plain; charset=\"utf-8\""), true, nullptr},
        {"a charset in capitals", kDefaults, plainType, typed("Content-Type: text/plain; charset=UTF-8"), true, nullptr},
        {"another label of the charset", kDefaults, plainType, typed("Content-Type: text/plain; charset=utf8"), true,
         nullptr},
        {"a type in capitals, a parameter name in capitals and a comment", kDefaults, plainType,
         typed("Content-Type: Text/Plain; CHARSET=utf-8 (Unicode)"), true, nullptr},
        {"a field name in lower case", kDefaults, plainType, typed("content-type: text/plain; charset=utf-8"), true,
         nullptr},
        {"an enclosed subject folded with four blanks", kDefaults,
         Forwarding(Inner("Comments: a long\r\n    comment\r\n", "text\r\n")),
         Forwarding(Inner("Comments: a long comment\r\n", "text\r\n")), true, nullptr},
        {"an enclosed sender folded with a tab and blanks", kDefaults,
         Forwarding(Inner("Sender: Ann Example\r\n\t  <ann@example.org>\r\n", "text\r\n")),
         Forwarding(Inner("Sender: Ann Example <ann@example.org>\r\n", "text\r\n")), true, nullptr},
        {"another boundary between the same parts", kDefaults, splitText("ab", "c"),
         Forwarding(Inner("MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"other\"\r\n",
                          "--other\r\nContent-Type: text/plain\r\n\r\nab\r\n--other\r\nContent-Type: text/plain\r\n\r\nc\r\n"
                          "--other--\r\n")),
         true, nullptr},
        {"a binary file with NUL bytes and its copy re-encoded Base64", kDefaults,
         Forwarding(withFile("Content-Type: image/png; name=\"a.png\"\r\nContent-Transfer-Encoding: binary", binary),
                    "message/rfc822\r\nContent-Transfer-Encoding: binary"),
         Forwarding(withFile("Content-Type: image/png; name=\"a.png\"\r\nContent-Transfer-Encoding: base64", Base64(binary))),
         true, nullptr},
        {"an 8-bit text with a NUL and its copy re-encoded Base64", kDefaults,
         Forwarding(Inner(text + "8bit\r\n", std::string("ab\0c\r\n", 6))),
         Forwarding(Inner(text + "base64\r\n", Base64(std::string("ab\0c\r\n", 6)))), true, nullptr},
    };
    CheckPairs(cases);
}

// The compared header fields are read as one line each: a fold with the white space that indents
// the next line is one blank, a run of white space in a structured field is one blank and none at
// its ends, white space between encoded words none; every other byte stays, a lone CR too.
TEST_F(KeyKeepsDifferencesTest, FoldsAndBlanksOfHeaderFields)
{
    // Baselines of the copy cases: each copy below rebuilds one of these with folds or extra white
    // space and must key as it.
    const std::string from = "From: Zoe Bronte <zoe@example.org>\r\n";
    const std::string to = "To: Anna Kowalska <anna@example.org>, Jan Nowak <jan@example.org>\r\n";
    // An encoded word set between plain 8-bit letters, so the folded copies show that a fold in
    // unstructured text keys as one blank beside encoded words too.
    const std::string subject = "Subject: Gr=?utf-8?q?=C3=BC=C3=9F?=e aus K\xC3\xB6ln\r\n";
    // Two encoded words one blank apart; the copies fold them or put three blanks between them,
    // which key alike because white space between encoded words counts as none.
    const std::string words = "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?= =?utf-8?q?_aus_K=C3=B6ln?=\r\n";
    // The folded quoted name is a copy: "Ann " then CR LF and a blank reads as "Ann " plus one
    // blank, the two blanks of the other message. A lone CR counts before a letter and before a
    // blank, and a trailing blank stays in the Subject, while the To and Message-ID copies lose
    // theirs as structured fields.
    const PairCase cases[] = {
        {"a sender folded at a blank", kAllHeaders, Fields(from), Fields("From: Zoe Bronte\r\n <zoe@example.org>\r\n"),
         true, nullptr},
        {"a sender folded with a tab for the blank", kAllHeaders, Fields(from),
         Fields("From: Zoe Bronte\r\n\t<zoe@example.org>\r\n"), true, nullptr},
        {"a sender folded with four blanks", kAllHeaders, Fields(from),
         Fields("From: Zoe Bronte\r\n    <zoe@example.org>\r\n"), true, nullptr},
        {"recipients folded after each comma with eight blanks", kAllHeaders, Fields(to),
         Fields("To: Anna Kowalska <anna@example.org>,\r\n        Jan Nowak <jan@example.org>\r\n"), true, nullptr},
        {"recipients with blanks at both ends", kAllHeaders, Fields(to),
         Fields("To:   Anna Kowalska <anna@example.org>, Jan Nowak <jan@example.org> \t\r\n"), true, nullptr},
        {"a subject folded with four blanks", kAllHeaders, Fields(subject),
         Fields("Subject: Gr=?utf-8?q?=C3=BC=C3=9F?=e aus\r\n    K\xC3\xB6ln\r\n"), true, nullptr},
        {"a subject folded with a tab and blanks", kAllHeaders, Fields(subject),
         Fields("Subject: Gr=?utf-8?q?=C3=BC=C3=9F?=e aus\r\n\t  K\xC3\xB6ln\r\n"), true, nullptr},
        {"encoded words folded apart", kAllHeaders, Fields(words),
         Fields("Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\r\n =?utf-8?q?_aus_K=C3=B6ln?=\r\n"), true, nullptr},
        {"encoded words three blanks apart", kAllHeaders, Fields(words),
         Fields("Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=   =?utf-8?q?_aus_K=C3=B6ln?=\r\n"), true, nullptr},
        {"a Message-ID after blanks and folded", kAllHeaders, Fields("Message-ID: <1@example.org>\r\n"),
         Fields("Message-ID:  \r\n\t <1@example.org> \r\n"), true, nullptr},
        {"references folded with tabs", kAllHeaders, Fields("References: <1@example.org> <2@example.org>\r\n"),
         Fields("References: <1@example.org>\r\n\t<2@example.org>\r\n"), true, nullptr},
        // Differences.
        {"two blanks in a subject", kAllHeaders, Fields("Subject: a  b\r\n"), Fields("Subject: a b\r\n"), false, nullptr},
        {"a tab in a subject", kAllHeaders, Fields("Subject: a\tb\r\n"), Fields("Subject: a b\r\n"), false, nullptr},
        {"a blank at the end of a subject", kAllHeaders, Fields("Subject: ab \r\n"), Fields("Subject: ab\r\n"), false,
         nullptr},
        {"a lone CR in a subject", kAllHeaders, Fields("Subject: a\rb\r\n"), Fields("Subject: ab\r\n"), false, nullptr},
        {"a lone CR before a blank in a subject", kAllHeaders, Fields("Subject: a\r b\r\n"), Fields("Subject: a b\r\n"),
         false, nullptr},
        {"a lone CR in a Message-ID", kAllHeaders, Fields("Message-ID: <a\rb@x>\r\n"), Fields("Message-ID: <ab@x>\r\n"),
         false, nullptr},
        {"two blanks in a quoted name", kAllHeaders, Fields("From: \"Ann  Smith\" <a@x>\r\n"),
         Fields("From: \"Ann Smith\" <a@x>\r\n"), false, nullptr},
        {"two blanks in a quoted name folded", kAllHeaders, Fields("From: \"Ann  Smith\" <a@x>\r\n"),
         Fields("From: \"Ann \r\n Smith\" <a@x>\r\n"), true, nullptr},
        {"an encoded word and plain text", kAllHeaders, Fields("Subject: =?utf-8?q?a?= b\r\n"),
         Fields("Subject: =?utf-8?q?a?=  b\r\n"), false, nullptr},
    };
    CheckPairs(cases);

    // The header text is the fields as RFC 5322 reads them, one line each.
    const struct
    {
        // The fields as the message carries them, each ending in CR LF.
        std::string fields;
        // The header text Key must report: the structured To loses its runs and end blanks ("To:
        // a@x," + fold + "  b@x  " gives "To: a@x, b@x"), the unstructured Subject keeps its
        // double and trailing blanks while its fold with a tab and three blanks becomes one blank,
        // and the fold between encoded words vanishes.
        std::string headers;
    } texts[] = {
        {"From: Zoe Bronte\r\n    <zoe@example.org>\r\n", "From: Zoe Bronte <zoe@example.org>\r\n"},
        {"To:  a@x,\r\n\t  b@x  \r\n", "To: a@x, b@x\r\n"},
        {"Subject: a  long\r\n\t   subject \r\n", "Subject: a  long subject \r\n"},
        {"Subject: =?utf-8?q?a?=\r\n =?utf-8?q?b?= c\r\n", "Subject: =?utf-8?q?a?==?utf-8?q?b?= c\r\n"},
        {"Comments: a\rb\r\n", "Comments: a\rb\r\n"},
    };
    for (const auto& test : texts)
    {
        SCOPED_TRACE(test.fields);
        STR_KEY_SETTINGS settings = Defaults();
        // Only these four names are compared: the expected texts hold no MIME-Version or
        // Content-Type line although Fields adds both.
        settings.m_HeaderNames = {u"From", u"To", u"Subject", u"Comments"};
        const Keyed keyed = Key(settings, Fields(test.fields));
        // A failed keying ends the whole test, not just this row, since ASSERT returns from the
        // test body that holds the loop.
        ASSERT_TRUE(keyed.ok);
        EXPECT_EQ(keyed.headers, test.headers);
    }
}

// "Plain text" and "HTML" choose between the two versions of a message that has both: a message
// with one version has that one compared whichever the setting prefers. Two messages equal but
// for one word of their texts get other keys under every setting and in every shape; where a
// message has both versions, the version the setting leaves out makes no difference.
TEST_F(KeyKeepsDifferencesTest, EveryTextSettingComparesTheOnlyVersion)
{
    // Five builders, each putting the word into the text its shape keeps: plainOnly and htmlOnly
    // have a single version, both has it twice, emptyPlain only in the HTML beside a plain version
    // of white space, emptyHtml only in the plain text beside an empty HTML.
    const auto plainOnly = [](const std::string& word) {
        return kFields + "Content-Type: text/plain; charset=utf-8\r\n\r\nPlease pay " + word + " EUR.\r\n";
    };
    const auto htmlOnly = [](const std::string& word) {
        return kFields + "Content-Type: text/html; charset=utf-8\r\n\r\n<p>Please pay " + word + " EUR.</p>\r\n";
    };
    const auto alternative = [](const std::string& plain, const std::string& html) {
        return kFields + "Content-Type: multipart/alternative; boundary=a\r\n\r\n--a\r\n"
                         "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
               plain + "\r\n--a\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + html + "\r\n--a--\r\n";
    };
    const auto both = [&alternative](const std::string& word) {
        return alternative("Please pay " + word + " EUR.", "<p>Please pay " + word + " EUR.</p>");
    };
    const auto emptyPlain = [&alternative](const std::string& word) {
        return alternative(" \r\n", "<p>Please pay " + word + " EUR.</p>");
    };
    const auto emptyHtml = [&alternative](const std::string& word) {
        return alternative("Please pay " + word + " EUR.", "");
    };
    const struct
    {
        const char* shape;
        std::function<std::string(const std::string&)> message;
    } shapes[] = {
        {"plain only", plainOnly}, {"HTML only", htmlOnly}, {"both versions", both},
        {"a plain version of white space", emptyPlain}, {"an empty HTML version", emptyHtml},
    };
    // Three settings times five shapes gives 15 pairs of "100" against "900"; each must differ in
    // key and digest, so where the preferred version is empty or white space, the other version
    // has to be compared.
    for (const int16_t setting : {0, 1, 2})
    {
        for (const auto& shape : shapes)
        {
            SCOPED_TRACE(testing::Message() << "TextPartsCompare " << setting << ", " << shape.shape);
            STR_KEY_SETTINGS settings = Defaults();
            settings.m_nTextPartsCompare = setting;
            const Keyed first = Key(settings, shape.message("100"));
            const Keyed second = Key(settings, shape.message("900"));
            ASSERT_TRUE(first.ok);
            ASSERT_TRUE(second.ok);
            EXPECT_NE(first.item.ComparisonKey, second.item.ComparisonKey);
            EXPECT_NE(first.item.KeyDigest, second.item.KeyDigest);
        }
    }
    // With both versions present, setting 0 keys the plain text and setting 1 the HTML, as shown
    // by which version can change without changing the key.
    const PairCase cases[] = {
        {"plain text: the HTML of a message with both versions takes no part",
         [](STR_KEY_SETTINGS& s) { s.m_nTextPartsCompare = 0; }, alternative("Please pay.", "<p>Please pay.</p>"),
         alternative("Please pay.", "<p>Do not pay.</p>"), true, nullptr},
        {"HTML: the plain text of a message with both versions takes no part",
         [](STR_KEY_SETTINGS& s) { s.m_nTextPartsCompare = 1; }, alternative("Please pay.", "<p>Please pay.</p>"),
         alternative("Do not pay.", "<p>Please pay.</p>"), true, nullptr},
    };
    CheckPairs(cases);
    // A message with both versions keys its chosen text alone, as it always did.
    STR_KEY_SETTINGS settings = Defaults();
    settings.m_nTextPartsCompare = 0;
    const Keyed keyed = Key(settings, both("100"));
    ASSERT_TRUE(keyed.ok);
    // The plain part's text without the CR LF before its boundary, which belongs to the delimiter.
    const std::u16string plain = u"Please pay 100 EUR.";
    // Narrowing each UTF-16 unit to one byte gives the text's own bytes, since every character
    // here is ASCII.
    std::string low(plain.begin(), plain.end());
    // TextFingerprint is the CRC-32 of those bytes read as int32_t and made non-negative, so a CRC
    // read as -5 is expected as 5; a match shows the HTML took no part.
    const auto crc = static_cast<int32_t>(CCrc32Static::CrcOfBytes(low.data(), low.size()));
    EXPECT_EQ(keyed.item.TextFingerprint, crc < 0 ? -crc : crc);
}

// Light method: a Message-Id of nothing but white space is no Message-Id; a Message-Id is read as
// a structured field.
TEST_F(KeyKeepsDifferencesTest, LightMethodTakesABlankMessageIdForNone)
{
    // Under light, the third case's messages differ in their texts yet share a key through their
    // Message-Id, folded after blanks in one of them.
    const auto light = [](STR_KEY_SETTINGS& s) {
        s.m_nMethod = 1;
        s.m_nHeadersCompare = 3;
    };
    // Adds m_nAlternativeCriteriaLight = 1; with it the first case shows a Message-Id of blanks
    // lets the differing texts decide.
    const auto lightAlternative = [](STR_KEY_SETTINGS& s) {
        s.m_nMethod = 1;
        s.m_nHeadersCompare = 3;
        s.m_nAlternativeCriteriaLight = 1;
    };
    // Unlike lightAlternative it leaves m_nHeadersCompare at its default, lists only From and sets
    // m_nAttachmentsCompare to 3; a Message-Id of tabs and folds must still leave the texts to
    // tell the pair apart.
    const auto lightAlternativeHeadersOnly = [](STR_KEY_SETTINGS& s) {
        s.m_nMethod = 1;
        s.m_nAlternativeCriteriaLight = 1;
        s.m_nAttachmentsCompare = 3;
        s.m_HeaderNames = {u"From"};
    };
    const PairCase cases[] = {
        {"a Message-Id of blanks: the texts are compared", lightAlternative,
         Fields("From: a@x\r\nMessage-Id:    \r\n", "Please pay.\r\n"), Fields("From: a@x\r\nMessage-Id:    \r\n", "Do not pay.\r\n"),
         false, nullptr},
        {"a Message-Id of folds and tabs: the texts are compared", lightAlternativeHeadersOnly,
         Fields("From: a@x\r\nMessage-Id: \t\r\n \r\n\t\r\n", "Please pay.\r\n"),
         Fields("From: a@x\r\nMessage-Id: \t\r\n \r\n\t\r\n", "Do not pay.\r\n"), false, nullptr},
        {"a Message-Id after blanks and folded", light, Fields("Message-Id: <1@example.org>\r\n", "Please pay.\r\n"),
         Fields("Message-Id:   \r\n <1@example.org>\r\n", "Do not pay.\r\n"), true, nullptr},
    };
    CheckPairs(cases);
    STR_KEY_SETTINGS settings = Defaults();
    light(settings);
    // With light alone, a Message-Id of blanks is no Message-Id, so the keying reports
    // KeyNoMessageId; ok is not asserted here.
    const Keyed keyed = Key(settings, Fields("Message-Id:    \r\n", "Please pay.\r\n"));
    EXPECT_EQ(keyed.status, KeyNoMessageId);
}

// What a part says beside its bytes takes part: where a message/external-body part points, which
// picture the HTML shows under which Content-ID, and where the text parts join.
TEST_F(KeyKeepsDifferencesTest, PartsKeepWhatTheyPointAtAndWhereTheyJoin)
{
    // The external-body part holds no data of its own: the URL parameter and the header after its
    // blank line are all it says, so only the URL tells the pair apart.
    const auto external = [](const std::string& url) {
        return Mixed("Content-Type: message/external-body; access-type=URL; URL=\"" + url +
                     "\"\r\n\r\nContent-Type: text/plain\r\n");
    };
    const std::string png = Base64("\x89PNG picture");
    const std::string other = Base64("\x89PNG another");
    // HTML first, then each picture under its Content-ID in the order given, all in one
    // multipart/related; swapping IDs keeps the picture bytes in the same order and changes only
    // the ID lines.
    const auto related = [](const std::string& html, const std::vector<std::pair<std::string, std::string>>& images) {
        std::string message = kFields + "Content-Type: multipart/related; boundary=r\r\n\r\n--r\r\n"
                                        "Content-Type: text/html; charset=utf-8\r\n\r\n" +
                              html + "\r\n";
        for (const auto& [id, bytes] : images)
            message += "--r\r\nContent-Type: image/png\r\nContent-ID: <" + id + ">\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                       bytes + "\r\n";
        return message + "--r--\r\n";
    };
    // The HTML shows i1 only by its cid: source; the pairs below change only which Content-ID a
    // picture carries.
    const std::string oneImage = "<p><img src=\"cid:i1\"></p>";
    const std::string twoImages = "<p><img src=\"cid:i1\"><img src=\"cid:i2\"></p>";
    // Turns on both text trims; the cases with it show trimming works on the ends of the joined
    // text and leaves a join inside it in place.
    const auto trims = [](STR_KEY_SETTINGS& s) {
        s.m_bTrimTextLeading = true;
        s.m_bTrimTextTrailing = true;
    };
    // Worked joins: {"a", "b", "c"} against {"ab", "c"} differs by one join, yet {"ab", "", "c"}
    // keys as {"ab", "c"}, so an empty part adds none. The 26-byte HTML with a NUL before src
    // shows neither picture, so its pair, differing only in the Content-ID, keys alike.
    const PairCase cases[] = {
        {"external bodies that point at other addresses", kDefaults, external("http://a.example/1"),
         external("http://a.example/2"), false, nullptr},
        {"a picture the HTML shows and one of another Content-ID", kDefaults, related(oneImage, {{"i1", png}}),
         related(oneImage, {{"i2", png}}), false, nullptr},
        {"a picture the HTML shows by a source with blanks around it and one of another Content-ID", kDefaults,
         related("<p><img src=\" cid:i1\t\"></p>", {{"i1", png}}), related("<p><img src=\" cid:i1\t\"></p>", {{"i2", png}}),
         false, nullptr},
        {"two pictures whose Content-IDs are swapped", kDefaults, related(twoImages, {{"i1", png}, {"i2", other}}),
         related(twoImages, {{"i2", png}, {"i1", other}}), false, nullptr},
        {"plain texts their parts split otherwise", kDefaults, TextParts({"ab", "c"}), TextParts({"a", "bc"}), false,
         nullptr},
        {"HTML texts their parts split otherwise", kDefaults, TextParts({"<p>ab", "c</p>"}, "text/html"),
         TextParts({"<p>a", "bc</p>"}, "text/html"), false, nullptr},
        {"texts their parts split otherwise, with the trims", trims, TextParts({" ab", "c "}), TextParts({" a", "bc "}),
         false, nullptr},
        {"texts in three parts and in two", kDefaults, TextParts({"a", "b", "c"}), TextParts({"ab", "c"}), false,
         nullptr},
        // Copies.
        {"copies with a picture the HTML shows", kDefaults, related(oneImage, {{"i1", png}}),
         related(oneImage, {{"i1", png}}), true, nullptr},
        {"a picture whose source attribute's name begins with a NUL is shown by neither", kDefaults,
         related(std::string("<p><img \0src=\"cid:i1\"></p>", 26), {{"i1", png}}),
         related(std::string("<p><img \0src=\"cid:i1\"></p>", 26), {{"i2", png}}), true, nullptr},
        {"a text part of white space at the end, trimmed", trims, TextParts({"ab", "c", " \r\n"}), TextParts({"ab", "c"}),
         true, nullptr},
        {"a text part of white space at the start, trimmed", trims, TextParts({" \r\n", "ab", "c"}), TextParts({"ab", "c"}),
         true, nullptr},
        {"an empty text part between two", kDefaults, TextParts({"ab", "", "c"}), TextParts({"ab", "c"}), true, nullptr},
    };
    CheckPairs(cases);
}

// Attachments are compared by the names the message gives them, decoded as a mail program shows
// them: not by the names their files would be saved under, which lose what a file system cannot
// hold and depend on where the temporary folder is.
TEST_F(KeyKeepsDifferencesTest, AttachmentNamesAsTheMessageWritesThem)
{
    // 235 'x' before "a.txt" make names of 240 characters; the pair differs only in the character
    // after these 235.
    const std::string tail(235, 'x');
    // The name goes inside double quotes, so a case that wants a backslash in the name passes it
    // escaped, as "a\\\\b.txt" in the C++ source.
    const auto named = [](const std::string& name) { return Attachment("filename=\"" + name + "\""); };
    // A part with neither a Content-Disposition nor a name; with nested it sits one multipart
    // level deeper under boundary n, which the last copy case shows leaves the key unchanged.
    const auto nameless = [](const std::string& content, bool nested) {
        const std::string part = "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                                 Base64(content);
        return Mixed(nested ? "Content-Type: multipart/mixed; boundary=n\r\n\r\n--n\r\n" + part + "\r\n--n--" : part);
    };
    // Under kNamesOnly, pairs with the same bytes still get two keys when their names differ in a
    // character a file system cannot hold, a folder, an end dot or blank, or an undecodable byte;
    // nameless parts and enclosed messages without names fall back on their content.
    const PairCase cases[] = {
        {"a colon and a question mark", kNamesOnly, named("a:b.txt"), named("a?b.txt"), false, nullptr},
        {"a star and a bar", kNamesOnly, named("a*b.txt"), named("a|b.txt"), false, nullptr},
        {"angle brackets", kNamesOnly, named("a<b.txt"), named("a>b.txt"), false, nullptr},
        {"a quote and a backslash", kNamesOnly, Attachment("filename*=utf-8''a%22b.txt"), named("a\\\\b.txt"), false,
         nullptr},
        {"control characters", kNamesOnly, Attachment("filename*=utf-8''a%01b.txt"), Attachment("filename*=utf-8''a%02b.txt"),
         false, nullptr},
        {"folders", kNamesOnly, named("dir1/a.txt"), named("dir2/a.txt"), false, nullptr},
        {"a folder above", kNamesOnly, named("../a.txt"), named("a.txt"), false, nullptr},
        {"a dot at the end", kNamesOnly, named("a.txt."), named("a.txt"), false, nullptr},
        {"a blank at the end", kNamesOnly, named("a.txt "), named("a.txt"), false, nullptr},
        {"long names that differ at their end", kNamesOnly, named(tail + "a.txt"), named(tail + "b.txt"), false, nullptr},
        {"an encoded word in a charset no table holds", kNamesOnly, named("=?x-unknown?q?caf=E9.txt?="),
         named("=?x-unknown?q?caf=E8.txt?="), false, nullptr},
        {"an encoded word with a byte its charset does not decode", kNamesOnly, named("=?utf-8?q?caf=E9.txt?="),
         named("=?utf-8?q?caf=E8.txt?="), false, nullptr},
        {"file names of the disposition beside one Content-Type name", kDefaults,
         Attachment("filename=two.txt", "application/octet-stream; name=one.txt"),
         Attachment("filename=three.txt", "application/octet-stream; name=one.txt"), false, nullptr},
        {"enclosed messages of other names, compared by name", kNamesOnly,
         Forwarding(Inner("", "text\r\n"), "message/rfc822; name=\"one.eml\""),
         Forwarding(Inner("", "text\r\n"), "message/rfc822; name=\"two.eml\""), false, nullptr},
        {"nameless parts compared by name are compared by their bytes", kNamesOnly, nameless("one", false),
         nameless("two", false), false, nullptr},
        {"nameless enclosed messages compared by name are compared by what they say", kNamesOnly,
         Forwarding(Inner("", "one\r\n")), Forwarding(Inner("", "two\r\n")), false, nullptr},
        // Copies.
        {"the name in the Content-Type and in the disposition", kNamesOnly,
         Attachment("", "application/octet-stream; name=\"caf\xC3\xA9.txt\""), named("caf\xC3\xA9.txt"), true, nullptr},
        {"one name in both fields and in one", kNamesOnly,
         Attachment("filename=\"a.txt\"", "application/octet-stream; name=\"a.txt\""), named("a.txt"), true, nullptr},
        {"a name in RFC 2047 and in RFC 2231", kNamesOnly, named("=?utf-8?b?Y2Fmw6kudHh0?="),
         Attachment("filename*=utf-8''caf%C3%A9.txt"), true, nullptr},
        {"a nameless part at another place of the tree", kNamesOnly, nameless("one", false), nameless("one", true), true,
         nullptr},
    };
    CheckPairs(cases);

    // The key of a long name does not depend on where the temporary folder is.
    STR_KEY_SETTINGS shallow = Defaults();
    STR_KEY_SETTINGS deep = Defaults();
    // Three runs of 40, 60 and 60 characters joined by slashes, 162 characters of folder before
    // m_scratch.Text is applied, against the default folder kept in shallow.
    deep.m_strTempFolder = m_scratch.Text(std::string(40, 'd') + "/" + std::string(60, 'e') + "/" + std::string(60, 'f'));
    const std::string message = named(tail + "a.txt");
    const Keyed first = Key(shallow, message);
    const Keyed second = Key(deep, message);
    ASSERT_TRUE(first.ok);
    ASSERT_TRUE(second.ok);
    // The 240-character name must key alike under both folders.
    EXPECT_TRUE(SameKey(first.item, second.item));
}

// The attachment-name lists find a name as the message writes it, without regard to case in any
// script (Unicode's full case folding); a name the reader made for a nameless part is in no list.
TEST_F(KeyKeepsDifferencesTest, AttachmentListsFindNamesAsWritten)
{
    // Each row pairs a list entry with a name: case folds fully, so "STRASSE.TXT" finds the name
    // with the sharp s, whose full folding is "ss", but a letter is not stripped of its mark, a
    // colon stays, and "a.txt" does not find the 7-unit name that goes on after a NUL.
    const struct
    {
        std::u16string entry;
        std::u16string name;
        bool found;
    } names[] = {
        {u"report:v2.txt", u"report:v2.txt", true},  {u"\u00E4rger.pdf", u"\u00C4rger.pdf", true},
        {u"\u043E\u0442\u0447\u0451\u0442.pdf", u"\u041E\u0442\u0447\u0451\u0442.pdf", true},
        {u"STRASSE.TXT", u"stra\u00DFe.txt", true},  {u"NOTE.TXT", u"note.txt", true},
        {u"arger.pdf", u"\u00C4rger.pdf", false},    {u"reportv2.txt", u"report:v2.txt", false},
        {u"a.txt", std::u16string(u"a.txt\0b", 7), false},
    };
    // The list always holds "other.txt" first, so a match must come from the second entry; the
    // name is narrowed to bytes only for the failure message.
    for (const auto& test : names)
        EXPECT_EQ(IsAttachmentInList({u"other.txt", test.entry}, test.name), test.found)
            << std::string(test.name.begin(), test.name.end());

    // only and allBut return a settings step that holds its own copy of the name, so the step
    // stays usable after these lambdas return; only sets m_nAttachmentsCompare to 2 and allBut to
    // 1, each with the name as the one list entry.
    const auto only = [](std::u16string name) {
        return [name](STR_KEY_SETTINGS& s) {
            s.m_nAttachmentsCompare = 2;
            s.m_AttachmentNames = {name};
        };
    };
    const auto allBut = [](std::u16string name) {
        return [name](STR_KEY_SETTINGS& s) {
            s.m_nAttachmentsCompare = 1;
            s.m_AttachmentNames = {name};
        };
    };
    const auto file = [](const std::string& parameters, const std::string& content,
                         const std::string& type = "application/octet-stream") {
        return Attachment(parameters, type, content);
    };
    const auto nameless = [](const std::string& content) {
        return Mixed("Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64(content));
    };
    // Under only, pairs differing in the listed attachment's bytes get two keys, which shows the
    // entry matched; the third case lists the disposition's name two.txt beside a Content-Type
    // name one.txt. Under allBut, the made name "part3.dat" keeps the nameless part compared,
    // while the lower-case entry leaves out the name written with a capital, so that pair is a
    // copy.
    const PairCase cases[] = {
        {"only a name with a colon", only(u"report:v2.txt"), file("filename=\"report:v2.txt\"", "one"),
         file("filename=\"report:v2.txt\"", "two"), false, nullptr},
        {"only a name in other case", only(u"\u00E4rger.pdf"), file("filename*=utf-8''%C3%84rger.pdf", "one"),
         file("filename*=utf-8''%C3%84rger.pdf", "two"), false, nullptr},
        {"only the disposition's name", only(u"two.txt"), file("filename=two.txt", "one", "text/x-a; name=one.txt"),
         file("filename=two.txt", "two", "text/x-a; name=one.txt"), false, nullptr},
        {"all but the made name of a nameless part", allBut(u"part3.dat"), nameless("one"), nameless("two"), false,
         nullptr},
        {"all but a name in other case leaves it out", allBut(u"\u043E\u0442\u0447\u0451\u0442.pdf"),
         file("filename*=utf-8''%D0%9E%D1%82%D1%87%D1%91%D1%82.pdf", "one"),
         file("filename*=utf-8''%D0%9E%D1%82%D1%87%D1%91%D1%82.pdf", "two"), true, nullptr},
    };
    CheckPairs(cases);
}

// A NUL in a compared text ends nothing: the text's fingerprint takes what follows it too.
TEST_F(KeyKeepsDifferencesTest, TextsThatDifferAfterANul)
{
    // Lengths 4 and 7 keep the byte after the NUL; each text goes Base64-encoded through
    // TextParts, so the NUL reaches the reader intact.
    const PairCase cases[] = {
        {"plain texts", kDefaults, TextParts({std::string("ab\0c", 4)}), TextParts({std::string("ab\0d", 4)}), false,
         nullptr},
        {"HTML texts", kDefaults, TextParts({std::string("<p>ab\0c", 7)}, "text/html"),
         TextParts({std::string("<p>ab\0d", 7)}, "text/html"), false, nullptr},
    };
    CheckPairs(cases);
}
