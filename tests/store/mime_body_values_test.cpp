// Part bodies and field values taken a faster way than the general helpers, compared with them.
#include "store/mime_base64.h"
#include "store/mime_message.h"
#include "store/mime_syntax.h"

#include "text/base64.h"
#include "text/header_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The body decoder against the general decoder: the same bytes and count for every input, with
// each choice of vector instructions (those the processor lacks fall back to narrower ones). A
// NUL ends nothing in a body (it is skipped like every other character outside the alphabet,
// as Python's email decodes a body), where the general decoder stops at one: the general
// decoder is given the input without its NULs.
void ExpectSameAsGeneral(const std::string& chars)
{
    std::string withoutNuls = chars;
    std::erase(withoutNuls, '\0');
    std::string general = "stale";
    const std::size_t generalCount = Base64DecodeToString(withoutNuls.data(), withoutNuls.size(), general);
    std::string body = "stale";
    const std::size_t bodyCount = DecodeBase64Body(chars, body);
    EXPECT_EQ(bodyCount, generalCount);
    EXPECT_EQ(body, general);
    for (const Base64Instructions instructions :
         {Base64Instructions::Plain, Base64Instructions::Avx2, Base64Instructions::Avx512})
    {
        std::string with = "stale";
        EXPECT_EQ(DecodeBase64BodyWith(instructions, chars, with), generalCount) << static_cast<int>(instructions);
        EXPECT_EQ(with, general) << static_cast<int>(instructions);
    }
}

TEST(MimeBase64Body, DecodesAsTheGeneralDecoderOverATable)
{
    const std::vector<std::string> cases = {
        "",
        "QQ==",
        "QUI=",
        "QUJD",
        "QUJDRA==",
        "QUJDREVG",
        "Q",            // one character: no byte
        "QU",           // unfinished groups of two and three
        "QUJ",
        "QUJDR",
        "QUJDREU",
        "QU\r\nJD\r\n",  // breaks inside groups
        "QUJD\r\nREVG\r\n",
        " Q U J D ",
        "QU=JD",        // padding inside a group is skipped
        "QUJD====REVG",
        "QU*JD!",       // characters outside the alphabet
        "QUJD\xE9\xFFREVG",
        std::string("QUJD\0REVG", 9),  // a NUL where a group starts is skipped
        std::string("QU\0JDREVG", 9),  // and inside a group
        std::string("\0QUJD", 5),
        std::string("QUJDREVGSElKS0xNTk9QUVJTVFVWV1hZWmFiY2RlZmdoaWprbG1u\0b3BxcnN0dXZ3eHl6MDEyMzQ1Njc4OSsv"
                    "QUJDREVGSElKS0xNTk9QUVJTVFVWV1hZWmFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6MDEyMzQ1Njc4OSsv", 169),
        "////++++AAAAzzzz0000",
        "aGVsbG8gd29ybGQ=\r\n",
    };
    for (const std::string& chars : cases)
    {
        SCOPED_TRACE(testing::PrintToString(chars));
        ExpectSameAsGeneral(chars);
    }
}

TEST(MimeBase64Body, DecodesAsTheGeneralDecoderOverMixedBodies)
{
    // Bodies drawn from the alphabet with a few breaks, pads, blanks, strays and NULs mixed in,
    // of every length up to a few groups and some long ones, so that runs of whole groups stop
    // and start at every offset.
    const std::string pool =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
        "\r\n= -*\xC3";
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 400; ++round)
    {
        const std::size_t length = round < 200 ? static_cast<std::size_t>(round % 40) : 100 + next() % 3000;
        std::string chars;
        for (std::size_t i = 0; i < length; ++i)
        {
            const std::uint32_t pick = next();
            chars.push_back(pick % 997 == 0 ? '\0' : pool[pick % pool.size()]);
        }
        SCOPED_TRACE(round);
        ExpectSameAsGeneral(chars);
    }

    // Encoded bytes with line breaks, as message bodies carry them.
    std::string bytes;
    for (int i = 0; i < 40000; ++i)
        bytes.push_back(static_cast<char>(next()));
    for (const std::size_t size : {0u, 1u, 2u, 3u, 57u, 4096u, 5000u, 40000u})
    {
        const std::string encoded = Base64EncodeText(bytes.substr(0, size), 0);
        std::string decoded;
        EXPECT_EQ(DecodeBase64Body(encoded, decoded), size);
        EXPECT_EQ(decoded, bytes.substr(0, size));
        ExpectSameAsGeneral(encoded);
    }
}

TEST(MimeBase64Body, DecodesAsTheGeneralDecoderWithEveryByteAnywhereInALongRun)
{
    // Runs of whole groups are taken many characters at a time: every byte value, at every
    // place of a run that holds every alphabet character at several places, is classed and
    // valued as the general decoder does.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string run = alphabet + alphabet.substr(7) + alphabet.substr(0, 7) + "QUJD";
    for (std::size_t place = 0; place < run.size(); ++place)
        for (int value = 0; value < 256; ++value)
        {
            std::string chars = run;
            chars[place] = static_cast<char>(value);
            SCOPED_TRACE(testing::Message() << "place " << place << ", byte " << value);
            ExpectSameAsGeneral(chars);
            ExpectSameAsGeneral("QU" + chars);
        }
}

TEST(MimeBase64Body, DecodesCharactersHeldInTheOutputItself)
{
    std::string text = "QUJD\r\nREVG";
    EXPECT_EQ(DecodeBase64Body(text, text), 6u);
    EXPECT_EQ(text, "ABCDEF");
    // Long enough that the output is written over before all of the characters are read.
    std::string longer(3000, 'Q');
    std::string general;
    Base64DecodeToString(longer.data() + 1, longer.size() - 1, general);
    EXPECT_EQ(DecodeBase64Body(std::string_view(longer).substr(1), longer), general.size());
    EXPECT_EQ(longer, general);
}

} // namespace

namespace {

// The reading of a field value against the mail library's whole reading of it: the plain form
// the reader splits itself reads as the library reads it.
void ExpectSameAsLibrary(const std::string& value)
{
    for (const MimeFieldKind kind : {MimeFieldKind::ContentType, MimeFieldKind::ContentDisposition})
    {
        const MimeFieldValue read = ReadMimeFieldValue(value, kind);
        const MimeFieldValue library = ReadMimeFieldValueWithLibrary(value, kind);
        EXPECT_EQ(read.type, library.type) << testing::PrintToString(value);
        ASSERT_EQ(read.parameters.size(), library.parameters.size()) << testing::PrintToString(value);
        for (std::size_t i = 0; i < read.parameters.size(); ++i)
        {
            EXPECT_EQ(read.parameters[i].name, library.parameters[i].name) << testing::PrintToString(value);
            EXPECT_EQ(read.parameters[i].value, library.parameters[i].value) << testing::PrintToString(value);
        }
    }
}

// The main value of a field as the library reads it, over a table of values.
TEST(MimeFieldValues, MainValueReadsAsTheLibraryReadsIt)
{
    const std::vector<std::string> values = {
        "",
        "text/plain",
        "text/plain; charset=\"utf-8\"",
        "multipart/mixed;\r\n\tboundary=\"b1\"",
        "attachment; filename=\"a b.txt\"",
        "base64 ",
        " base64",
        "quoted-printable\r\n",
        "a\rb;c",
        "a\nb c",
        ";",
        "x;y z\r\n",
        "text/plain;",
        "caf\xC3\xA9; x",      // non-ASCII values take the general way
        "caf\xE9; x",          // not UTF-8
        "\xC3\xA9 text",
        std::string("text\0plain; x", 13),
        std::string("\0", 1),
        "inline",
        // A byte outside plain ASCII, or a NUL, in the middle of a long value.
        "multipart/alternative\xE9; boundary=x",
        "abcdefghijklmnop\x80q",
        std::string("abcdefghijklm\0nop; x", 21),
    };
    for (const std::string& value : values)
        ExpectSameAsLibrary(value);
}

} // namespace

namespace {

// A field's parameters as the library reads them, over a table of values.
TEST(MimeFieldValues, ParametersReadAsTheLibraryReadsThem)
{
    const std::vector<std::string> values = {
        "",
        "text/plain; charset=utf-8",
        "text/plain; Charset=utf-8",
        "multipart/mixed;\r\n\tBOUNDARY=\"----=_Part_1\"",
        "attachment; filename=\"report.pdf\"",
        "application/pdf; filename=a.pdf; name=b.pdf",
        "attachment; filename=\"a; name=b.txt\"; name=\"c.txt\"",
        "attachment; filename=\"a; b.txt\"",
        "attachment; filename=\"say \\\"hi\\\".txt\"",
        "attachment; filename=\"C:\\dir\\file.txt\"",
        "attachment; filename=\"end\\\\\"",
        "attachment; filename=\"open\\",
        "text/plain; charset=utf-8 ; format=flowed",
        "text/plain; name=\"half.txt",
        "text/plain; name=odd.txt\"",
        "text/plain; name=\"\"\"",
        "text/plain; name=\"",
        "text/plain; name=",
        "text/plain; charset = \"utf-8\"",
        "text/plain charset=iso-8859-2",
        "text/plain; charset=a; charset=b",
        "text/plain",
        "text/plain; xcharset=utf-8",
        "x; =y; name=z",
        "x; name\t=\r\n\t\"q\"",
        "a=b=c; name=d",
        ";;;name=e;;",
        "text/plain; NAME=caf\xC3\xA9.txt",   // non-ASCII values take the general way
        "text/plain; name=\"\xE9t\xE9\"",
        std::string("text/plain; name=a\0b", 20),
        "text/plain; name=\"abcdefgh\xE9ijklmn.txt\"",
        std::string("text/plain; name=\"abcdefghij\0kl.txt\"", 35),
        "multipart/mixed; boundary=\"----=_NextPart_000_0001_01D0\x7F\"",
    };
    for (const std::string& value : values)
        ExpectSameAsLibrary(value);
}

} // namespace

namespace {

// A part's kind from its Content-Type: whole types without regard to case, then types that
// hold a known name anywhere (also without regard to case), else a file.
TEST(MimeFieldValues, KindsFromContentTypes)
{
    struct Case
    {
        const char* type;
        MimePartKind kind;
    };
    const Case cases[] = {
        {"text/plain", MimeKindPlainText},
        {"TEXT/HTML", MimeKindHtml},
        {"Multipart/Alternative; boundary=b", MimeKindAlternative},
        {"multipart/MIXED; boundary=b", MimeKindMixed},
        {"multipart/related; boundary=b", MimeKindRelated},
        {"multipart/report; boundary=b", MimeKindReport},
        {"multipart/signed; boundary=b", MimeKindMultipart},
        {"X-MULTIPART/whatever; boundary=b", MimeKindMultipart},
        {"MESSAGE/RFC822", MimeKindMessage},
        {"application/x-message/rfc822-copy", MimeKindMessage},
        {"Message/Disposition-Notification", MimeKindNotification},
        {"message/delivery-status", MimeKindPlainText},
        {"message/delivery-statu", MimeKindFile},
        {"message/rfc82", MimeKindFile},
        {"multipar/mixed", MimeKindFile},
        {"application/octet-stream; name=a.bin", MimeKindFile},
        {"text/plainer", MimeKindFile},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        CMimeMessage message;
        const std::string text = std::string("Content-Type: ") + c.type + "\r\nSubject: s\r\n\r\nbody\r\n";
        ASSERT_TRUE(message.LoadFromText(text.c_str(), u"", MimeLoadHeaders));
        EXPECT_EQ(message.kind, c.kind);
    }
}

} // namespace
