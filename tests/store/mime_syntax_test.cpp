// The syntax of MIME fields and bodies as the reader takes it from the mail library, against
// Python's email package (policy.default) and the RFCs where a row says so.
#include "store/mime_syntax.h"

#include "tests/support/test_seed.h"
#include "tests/support/xorshift_random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Content-Type values as servers and clients write them: white space, folds and comments
// around every token, quoted pairs, RFC 2231 continuations and charsets.
TEST(MimeSyntax, ContentTypeValues)
{
    struct Case
    {
        std::string value;
        std::string type;
        std::string charset;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"text/plain; charset=iso-8859-2 (Polish)", "text/plain", "iso-8859-2", ""},
        {"text/plain; charset=us-ascii (Plain text)", "text/plain", "us-ascii", ""},
        {"  \ttext/plain; charset=\"utf-8\"", "text/plain", "utf-8", ""},
        {"\r\n  text/plain;\r\n\tcharset=utf-8", "text/plain", "utf-8", ""},
        {"(a comment) text/html (another) ; charset = utf-8 (x)", "text/html", "utf-8", ""},
        {"text/plain; (before) charset=\"koi8-r\" (after)", "text/plain", "koi8-r", ""},
        {"text/plain; charset=utf-8; name=\"a \\\"quoted\\\" name.txt\"", "text/plain", "utf-8", "a \"quoted\" name.txt"},
        {"application/pdf; name*=utf-8''R%C3%A9sum%C3%A9.pdf", "application/pdf", "", "R\xC3\xA9sum\xC3\xA9.pdf"},
        {"application/pdf; name*=iso-8859-1'fr'R%E9sum%E9.pdf", "application/pdf", "", "R\xC3\xA9sum\xC3\xA9.pdf"},
        {"application/pdf; name*0*=utf-8''R%C3%A9; name*1=\"sum\"; name*2=.pdf", "application/pdf", "", "R\xC3\xA9sum.pdf"},
        {"application/pdf; name*1=\"sum.pdf\"; name*0=\"re\"", "application/pdf", "", "resum.pdf"},
        // A continuation without its first segment names nothing (Python reads no name).
        {"application/pdf; name*1=\"b.pdf\"", "application/pdf", "", ""},
        // RFC 2047 words stay for the reader's own decoder, as written.
        {"application/pdf; name=\"=?UTF-8?B?w6k=?= =?UTF-8?B?w6k=?=.pdf\"", "application/pdf", "",
         "=?UTF-8?B?w6k=?= =?UTF-8?B?w6k=?=.pdf"},
        {"application/pdf; name==?utf-8?Q?a?=", "application/pdf", "", "=?utf-8?Q?a?="},
        // As mailers write them against RFC 2045: read as they meant them.
        {"application/pdf; name=My File.pdf", "application/pdf", "", "My File.pdf"},
        {"application/pdf; name=report(1).pdf", "application/pdf", "", "report(1).pdf"},
        {"text/plain(a comment); charset=utf-8 (another)", "text/plain", "utf-8", ""},
        {"multipart/mixed; boundary=----=_Part_1", "multipart/mixed", "", ""},
        {"TEXT/HTML; CHARSET=UTF-8", "TEXT/HTML", "UTF-8", ""},
        {"text / html ; charset=utf-8", "text/html", "utf-8", ""},
        {"text/ html(the markup)", "text/html", "", ""},
        // A value that names no type: none (RFC 2045 reads it as text/plain).
        {"", "", "", ""},
        {"garbage", "", "", ""},
        {"; charset=utf-8", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.value));
        const MimeFieldValue read = ReadMimeFieldValue(c.value, MimeFieldKind::ContentType);
        EXPECT_EQ(read.type, c.type);
        const std::string* charset = read.Parameter("charset");
        EXPECT_EQ(charset != nullptr ? *charset : std::string(), c.charset);
        const std::string* name = read.Parameter("NAME");
        EXPECT_EQ(name != nullptr ? *name : std::string(), c.name);
    }
    const MimeFieldValue boundary = ReadMimeFieldValue("multipart/mixed; boundary=----=_Part_1", MimeFieldKind::ContentType);
    ASSERT_NE(boundary.Parameter("boundary"), nullptr);
    EXPECT_EQ(*boundary.Parameter("boundary"), "----=_Part_1");
}

TEST(MimeSyntax, ContentDispositionValues)
{
    struct Case
    {
        std::string value;
        std::string type;
        std::string fileName;
    };
    const std::vector<Case> cases = {
        {"attachment; filename=\"r.pdf\"", "attachment", "r.pdf"},
        {"  attachment; filename*=utf-8''n%C3%B6tes.txt", "attachment", "n\xC3\xB6tes.txt"},
        {"attachment (a file); filename=\"a b.pdf\" (the file)", "attachment", "a b.pdf"},
        {"\r\n\tinline", "inline", ""},
        {"INLINE ; FILENAME=x.png", "INLINE", "x.png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.value));
        const MimeFieldValue read = ReadMimeFieldValue(c.value, MimeFieldKind::ContentDisposition);
        EXPECT_EQ(read.type, c.type);
        const std::string* fileName = read.Parameter("filename");
        EXPECT_EQ(fileName != nullptr ? *fileName : std::string(), c.fileName);
    }
}

TEST(MimeSyntax, TransferEncodingTokens)
{
    struct Case
    {
        std::string value;
        MimeTransferEncoding encoding;
    };
    const std::vector<Case> cases = {
        {"base64", MimeEncodingBase64},
        {"  BASE64", MimeEncodingBase64},
        {"\r\n\tbase64 (a comment)", MimeEncodingBase64},
        {"(comment) quoted-printable", MimeEncodingQuotedPrintable},
        {"Quoted-Printable\t", MimeEncodingQuotedPrintable},
        {"8bit", MimeEncoding8Bit},
        {"binary", MimeEncodingBinary},
        {"7bit", MimeEncoding7Bit},
        {"x-unknown", MimeEncoding7Bit},
        {"base64x", MimeEncoding7Bit},
        {"quoted", MimeEncoding7Bit},
        {"", MimeEncoding7Bit},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadTransferEncoding(c.value), c.encoding) << testing::PrintToString(c.value);
}

// Quoted-printable bodies: escapes and soft line breaks as Python's quopri reads them, and the
// white space at the end of an encoded line taken off first (RFC 2045 section 6.7, rule 3),
// where Python's email keeps it.
TEST(MimeSyntax, QuotedPrintableBodies)
{
    struct Case
    {
        std::string encoded;
        std::string decoded;
    };
    const std::vector<Case> cases = {
        {"abc=\r\ndef", "abcdef"},
        {"abc=\ndef", "abcdef"},
        {"a=3Db=3d", "a=b="},
        {"a=zzb", "a=zzb"},
        {"caf=C3=A9\r\n", "caf\xC3\xA9\r\n"},
        {"x=C3=\r\n=A9 y", "x\xC3\xA9 y"},
        {"line one=0Dstill\r\n", "line one\rstill\r\n"},
        // An "=" that begins no escape stays, as Python keeps it, also where a soft line break
        // splits an escape.
        {"a=\"b\"", "a=\"b\""},
        {"=0=\r\n9<meta", "=09<meta"},
        {"x=4", "x=4"},
        {"end=", "end"},
        // Transport padding.
        {"abc=  \r\ndef", "abcdef"},
        {"abc \r\ndef\t\r\n", "abc\r\ndef\r\n"},
        {"=C3=  \r\n=A9", "\xC3\xA9"},
        {"abc=\t \ndef", "abcdef"},
        {"keep=20\r\n", "keep \r\n"},
        {"end  ", "end"},
        {"a\rb \r\n", "a\rb\r\n"},
        // A soft line break with one CR too many is one still; a CR of the text stays.
        {"ab=\r\r\ncd", "abcd"},
        {"ab=\r \r\ncd", "abcd"},
        {"ab\r\r\ncd", "ab\r\r\ncd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeQuotedPrintableBody(c.encoded), c.decoded) << testing::PrintToString(c.encoded);
}

// Generated values of the plain form (printable ASCII, token and quoted parameters, blanks and
// folds between them) read as the library reads them, so that the reader's own split of that
// form changes nothing. PRVX_MIME_SYNTAX_SEED picks another seed.
TEST(MimeSyntax, GeneratedPlainValuesReadAsTheLibraryReadsThem)
{
    const std::uint32_t seed = TestSeed("PRVX_MIME_SYNTAX_SEED", 20261216u);
    CXorShiftRandom random(seed);
    const std::vector<std::string> types = {"text/plain", "TEXT/HTML", "multipart/mixed", "application/pdf",
                                            "image/png", "attachment", "inline", "message/rfc822", "text/x-vcard"};
    const std::vector<std::string> names = {"charset", "name", "filename", "boundary", "format", "delsp", "CHARSET",
                                            "x-mac-type", "size", "type"};
    const std::string tokenChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.!#$%&'+^`{|}~";
    const std::string quotedChars = tokenChars + " ;=/,:@[]?()<>";
    const std::vector<std::string> blanks = {"", " ", "  ", "\t", "\r\n\t", "\r\n "};
    for (int round = 0; round < 3000; ++round)
    {
        std::string value = blanks[random.Next() % blanks.size()] + types[random.Next() % types.size()];
        const int count = static_cast<int>(random.Next() % 5);
        for (int i = 0; i < count; ++i)
        {
            value += blanks[random.Next() % blanks.size()] + ";" + blanks[random.Next() % blanks.size()];
            value += names[random.Next() % names.size()] + blanks[random.Next() % 2] + "=" + blanks[random.Next() % 2];
            const bool quoted = random.Next() % 2 == 0;
            const std::string& chars = quoted ? quotedChars : tokenChars;
            std::string text;
            const std::size_t length = (quoted ? 0 : 1) + random.Next() % 12;
            for (std::size_t k = 0; k < length; ++k)
                text += chars[random.Next() % chars.size()];
            value += quoted ? "\"" + text + "\"" : text;
        }
        if (random.Next() % 4 == 0)
            value += blanks[random.Next() % blanks.size()] + ";";
        for (const MimeFieldKind kind : {MimeFieldKind::ContentType, MimeFieldKind::ContentDisposition})
        {
            const MimeFieldValue read = ReadMimeFieldValue(value, kind);
            const MimeFieldValue library = ReadMimeFieldValueWithLibrary(value, kind);
            ASSERT_EQ(read.type, library.type) << "seed " << seed << " round " << round << ": " << testing::PrintToString(value);
            ASSERT_EQ(read.parameters.size(), library.parameters.size())
                << "round " << round << ": " << testing::PrintToString(value);
            for (std::size_t i = 0; i < read.parameters.size(); ++i)
            {
                ASSERT_EQ(read.parameters[i].name, library.parameters[i].name) << testing::PrintToString(value);
                ASSERT_EQ(read.parameters[i].value, library.parameters[i].value) << testing::PrintToString(value);
            }
        }
    }
}

} // namespace
