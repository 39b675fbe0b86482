// The reader over the forms in which servers, relays and clients write the same message: each
// table holds one message in several forms and asks for one reading of all of them, the
// reading Python's email package (policy.default) gives, or the RFC's where a row says so.
#include "store/mime_message.h"
#include "tests/store/message_fixtures.h"
#include "tests/support/scratch_folder.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

struct FormPart
{
    int kind = 0;
    int encoding = 0;
    int disposition = 0;
};

struct FormFile
{
    std::string name;  // the part's name as the list shows it (UTF-8)
    std::string bytes; // the file saved for it
};

// What the scan and the display read of a message.
struct FormReading
{
    std::u16string plain;
    std::u16string html;
    std::vector<FormPart> leaves; // the parts that are no multipart, in file order
    std::vector<FormFile> files;  // attachments, then embedded files
};

void CollectFormLeaves(const CMimePart& part, std::vector<FormPart>& leaves)
{
    if (part.children.empty())
        leaves.push_back(FormPart{part.kind, part.transferEncoding, part.disposition});
    for (const CMimePart& child : part.children)
        CollectFormLeaves(child, leaves);
}

// The message read as the scan reads it (from a file, texts left as bytes, parts in memory),
// with the same reading from its text in memory asked of it too.
FormReading ReadForm(const std::string& text)
{
    ScratchFolder folder;
    const std::string path = folder.Path() + "/m.eml";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    CMimeMessage byFile;
    EXPECT_TRUE(byFile.LoadFromFile(Wide(path), folder.Text(), 0, 0, MimeLoadScan,
                                    kMimeReadPlainRecords | kMimeReadRegularFileOnly | kMimeReadPartsInMemory |
                                        kMimeReadTextsUnmade));
    FormReading read;
    read.plain = byFile.MakeTextFromParts(false);
    read.html = byFile.MakeTextFromParts(true);
    CollectFormLeaves(byFile, read.leaves);
    for (const auto* files : {&byFile.attachments, &byFile.embedded})
    {
        for (const STR_FILE_INFO& file : *files)
        {
            const std::string* bytes = byFile.FindSavedContent(file.path);
            read.files.push_back(FormFile{Utf8(file.partName), bytes != nullptr ? *bytes : std::string()});
        }
    }
    CMimeMessage byText;
    EXPECT_TRUE(byText.LoadFromText(text.c_str(), folder.Text(), MimeLoadScan, kMimeReadPlainRecords | kMimeReadPartsInMemory));
    EXPECT_EQ(Utf8(byText.plainText), Utf8(read.plain));
    EXPECT_EQ(Utf8(byText.htmlText), Utf8(read.html));
    return read;
}

std::string FormTextMessage(const std::string& contentType, const std::string& encoding, const std::string& body)
{
    std::string text = "From: a@example.com\r\nSubject: s\r\nMIME-Version: 1.0\r\n";
    if (!contentType.empty())
        text += "Content-Type:" + contentType + "\r\n";
    if (!encoding.empty())
        text += "Content-Transfer-Encoding:" + encoding + "\r\n";
    return text + "\r\n" + body;
}

// A charset parameter is read without the blanks and the comments around it (RFC 2045 writes
// its own example so: "charset=us-ascii (Plain text)"): three charsets over one body read as
// three texts, whatever the form.
TEST(MimeReaderForms, CharsetWithCommentsAndBlanksAround)
{
    const std::string bytes = "Za\xBF\xF3\xB3\xE6 g\xEA\xB6l\xB1 ja\xBC\xF1 \xA1\xA3\r\n";
    struct Charset
    {
        const char* name;
        std::u16string text;
    };
    const Charset charsets[] = {
        {"iso-8859-2", u"Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144 \u0104\u0141\r\n"},
        {"iso-8859-1", u"Za\u00BF\u00F3\u00B3\u00E6 g\u00EA\u00B6l\u00B1 ja\u00BC\u00F1 \u00A1\u00A3\r\n"},
        {"windows-1251", u"Za\u0457\u0443\u0456\u0436 g\u043A\u00B6l\u00B1 ja\u0458\u0441 \u040E\u0408\r\n"},
    };
    const std::vector<std::string> forms = {
        " text/plain; charset=%",
        " text/plain; charset=\"%\"",
        " text/plain; charset=% ",
        " text/plain; charset=%\t",
        " text/plain; charset=% (Polish)",
        " text/plain; charset=%(Polish)",
        " text/plain; charset=\"%\" (Western)",
        " text/plain; charset=% (Cyrillic) ; format=flowed",
        " text/plain; (the charset) charset = %",
        " text/plain; charset=% (a (nested) comment)",
        " text/plain;\r\n charset=%\r\n (Polish)",
    };
    for (const Charset& charset : charsets)
    {
        for (std::string form : forms)
        {
            form.replace(form.find('%'), 1, charset.name);
            SCOPED_TRACE(form);
            EXPECT_EQ(Utf8(ReadForm(FormTextMessage(form, " 8bit", bytes)).plain), Utf8(charset.text));
        }
    }
}

std::string FormMultipart(const std::string& parts)
{
    return "From: a@example.com\r\nSubject: s\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n" +
           parts + "--b--\r\n";
}

// A file sent as binary is the bytes sent: its LF, CR and CR LF bytes stay as they are, so that
// two files that differ only in them stay two files (RFC 2045 section 2.9).
TEST(MimeReaderForms, BinaryFileIsTheBytesSent)
{
    for (const std::string& bytes : {std::string("a\nb\r\nc\rd\n"), std::string("a\r\nb\r\nc\rd\r\n"),
                                     std::string("\n\n\r\r\x01\x80\xFF")})
    {
        const FormReading read = ReadForm(FormMultipart("--b\r\nContent-Type: text/plain\r\n\r\nt\r\n"
                                                       "--b\r\nContent-Type: application/octet-stream; name=\"f.bin\"\r\n"
                                                       "Content-Transfer-Encoding: binary\r\n\r\n" +
                                                       bytes + "\r\n"));
        ASSERT_EQ(read.files.size(), 1u);
        EXPECT_EQ(read.files[0].name, "f.bin");
        EXPECT_EQ(read.files[0].bytes, bytes) << testing::PrintToString(bytes);
    }
}

// A field's value after any white space and folds reads as after one blank (RFC 5322 sections
// 2.2.3 and 3.2.2): the same type, transfer encoding, disposition, text and file.
TEST(MimeReaderForms, ValuesAfterAnyWhiteSpace)
{
    const std::vector<std::string> spaces = {" ",       "  ",         "\t",         " \t",          "",
                                             "\r\n ",   "\r\n  ",     "\r\n\t",     " \r\n\t ",      "\t\r\n \t"};
    const auto message = [](const std::string& type, const std::string& encoding, const std::string& disposition) {
        return FormMultipart("--b\r\nContent-Type:" + type + "text/plain; charset=utf-8\r\nContent-Transfer-Encoding:" +
                                encoding + "base64\r\n\r\nR3LDvMOfZSBhdXMgS8O2bG4=\r\n"
                                           "--b\r\nContent-Type: application/pdf\r\nContent-Disposition:" +
                                disposition + "attachment; filename=\"r.pdf\"\r\n\r\n%PDF\r\n");
    };
    const FormReading expected = ReadForm(message(" ", " ", " "));
    ASSERT_EQ(Utf8(expected.plain), "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln");
    ASSERT_EQ(expected.files.size(), 1u);
    ASSERT_EQ(expected.files[0].name, "r.pdf");
    for (const std::string& space : spaces)
    {
        for (int field = 0; field < 3; ++field)
        {
            SCOPED_TRACE(testing::PrintToString(space) + " before field " + std::to_string(field));
            const FormReading read =
                ReadForm(message(field == 0 ? space : " ", field == 1 ? space : " ", field == 2 ? space : " "));
            EXPECT_EQ(Utf8(read.plain), Utf8(expected.plain));
            ASSERT_EQ(read.leaves.size(), expected.leaves.size());
            for (std::size_t i = 0; i < read.leaves.size(); ++i)
            {
                EXPECT_EQ(read.leaves[i].kind, expected.leaves[i].kind) << i;
                EXPECT_EQ(read.leaves[i].encoding, expected.leaves[i].encoding) << i;
                EXPECT_EQ(read.leaves[i].disposition, expected.leaves[i].disposition) << i;
            }
            ASSERT_EQ(read.files.size(), 1u);
            EXPECT_EQ(read.files[0].name, "r.pdf");
        }
    }
}

// One attachment's name, written as an RFC 2047 word, in RFC 2231's form or plainly, in every
// transfer encoding and beside a first text part in UTF-8, UTF-16 or KOI8-R: one name, read as
// Python's email reads it.
TEST(MimeReaderForms, PartNamesReadOneWayWhateverTheEncoding)
{
    struct Name
    {
        const char* type;        // Content-Type parameters of the attachment
        const char* disposition; // Content-Disposition parameters
        const char* shown;
    };
    const Name names[] = {
        {"; name=\"=?UTF-8?B?UsOpc3Vtw6kudHh0?=\"", "; filename*=UTF-8''R%C3%A9sum%C3%A9.txt", "R\xC3\xA9sum\xC3\xA9.txt"},
        {"; name=\"=?UTF-8?B?UsOpc3U=?= =?UTF-8?B?bcOpLnR4dA==?=\"", "", "R\xC3\xA9sum\xC3\xA9.txt"},
        {"; name=\"=?iso-8859-1?Q?R=E9sum=E9?=.txt\"", "", "R\xC3\xA9sum\xC3\xA9.txt"},
        {"", "; filename*=utf-8''n%C3%B6tes.txt", "n\xC3\xB6tes.txt"},
        {"; name*=iso-8859-1''n%F6tes.txt", "", "n\xC3\xB6tes.txt"},
        {"; name*0*=utf-8''n%C3%B6; name*1=tes.txt", "", "n\xC3\xB6tes.txt"},
        {"; name=\"report.csv\"", "", "report.csv"},
        {"; name=report.csv (the report)", "", "report.csv"},
        {"", "; filename=\"report.csv\"", "report.csv"},
    };
    struct FirstText
    {
        const char* header;
        const char* body;
    };
    const FirstText firstTexts[] = {
        {"Content-Type: text/plain; charset=utf-8\r\n\r\n", "hello\r\n"},
        {"Content-Type: text/plain; charset=utf-16\r\nContent-Transfer-Encoding: base64\r\n\r\n", "//5oAGkADQAKAA==\r\n"},
        {"Content-Type: text/plain; charset=koi8-r\r\n\r\n", "\xF0\xD2\xC9\xD7\xC5\xD4\r\n"},
    };
    struct Encoding
    {
        const char* name;
        const char* body;
    };
    const Encoding encodings[] = {
        {"7bit", "a,b\r\n\r\n"}, {"8bit", "a,b\r\n\r\n"}, {"quoted-printable", "a,=\r\nb\r\n\r\n"}, {"base64", "YSxiDQo=\r\n"}};
    for (const Name& name : names)
    {
        for (const FirstText& first : firstTexts)
        {
            for (const Encoding& encoding : encodings)
            {
                SCOPED_TRACE(std::string(name.type) + " | " + name.disposition + " | " + first.header + encoding.name);
                const FormReading read = ReadForm(FormMultipart(
                    std::string("--b\r\n") + first.header + first.body + "--b\r\nContent-Type: text/csv" + name.type +
                    "\r\nContent-Disposition: attachment" + name.disposition + "\r\nContent-Transfer-Encoding: " +
                    encoding.name + "\r\n\r\n" + encoding.body));
                ASSERT_EQ(read.files.size(), 1u);
                EXPECT_EQ(read.files[0].name, name.shown);
                EXPECT_EQ(read.files[0].bytes, "a,b\r\n");
            }
        }
    }
}

// White space at the end of a quoted-printable line was added by a transport and is no part of
// the text (RFC 2045 section 6.7, rule 3; Python's email keeps it): a padded copy reads as the
// text sent 8bit, its soft line breaks still soft, a character split over one still whole.
TEST(MimeReaderForms, QuotedPrintablePaddingIsNoPartOfTheText)
{
    const std::string text = "Attached for review by the team. \xE4\xB8\x96\xE7\x95\x8C\r\nSecond line.\r\n";
    const std::u16string expected = ReadForm(FormTextMessage(" text/plain; charset=utf-8", " 8bit", text)).plain;
    ASSERT_EQ(Utf8(expected), text);
    for (const std::string& body : {
             std::string("Attached for rev=\r\niew by the team. =E4=B8=96=E7=95=8C\r\nSecond line.\r\n"),
             std::string("Attached for rev=  \r\niew by the team. =E4=B8=\t\r\n=96=E7=95=8C \r\nSecond line.\t \r\n"),
             std::string("Attached for rev= \niew by the team.=20= \n=E4=B8=96=E7=95=8C\nSecond line. \n"),
         })
    {
        SCOPED_TRACE(testing::PrintToString(body));
        EXPECT_EQ(Utf8(ReadForm(FormTextMessage(" text/plain; charset=utf-8", " quoted-printable", body)).plain), text);
    }
}

// A text that names no charset is read from its decoded bytes, whatever transfer encoding
// carried them: the copy a relay re-encoded reads as the message sent 8bit.
TEST(MimeReaderForms, UndeclaredTextReadsAlikeWhateverTheEncoding)
{
    struct Body
    {
        std::string bytes;
        std::u16string text;
    };
    const std::u16string french = u"Bonjour Andr\u00E9, le caf\u00E9 est pr\u00EAt \u00E0 midi. "
                                  u"Nous avons re\u00E7u la facture, merci beaucoup.\r\n";
    const std::u16string russian = u"\u0414\u043E\u0431\u0440\u044B\u0439 \u0434\u0435\u043D\u044C! \u0412\u044B\u0441\u044B"
                                   u"\u043B\u0430\u044E \u0432\u0430\u043C \u043E\u0442\u0447\u0451\u0442 \u0437\u0430 "
                                   u"\u043F\u0440\u043E\u0448\u043B\u044B\u0439 \u043C\u0435\u0441\u044F\u0446. "
                                   u"\u041F\u0440\u043E\u0448\u0443 \u043F\u043E\u0434\u0442\u0432\u0435\u0440\u0434\u0438\u0442"
                                   u"\u044C \u043F\u043E\u043B\u0443\u0447\u0435\u043D\u0438\u0435.\r\n";
    const std::u16string chinese = u"\u4F60\u597D\uFF0C\u8FD9\u662F\u4E00\u5C01\u6CA1\u6709\u58F0\u660E\u5B57\u7B26\u96C6"
                                   u"\u7684\u4E2D\u6587\u90AE\u4EF6\uFF0C\u8BF7\u67E5\u6536\u9644\u4EF6\u3002\r\n";
    const Body bodies[] = {
        {WideToNarrow(french, 1252, 65001), french},
        {WideToNarrow(russian, 1251, 65001), russian},
        {WideToNarrow(russian, 20866, 65001), russian},
        {WideToNarrow(chinese, 936, 65001), chinese},
        {WideToNarrow(french, 65001, 65001), french},
    };
    for (const Body& body : bodies)
    {
        std::string qp;
        for (const char c : body.bytes)
        {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x80 || c == '=')
            {
                static const char kHex[] = "0123456789ABCDEF";
                qp += '=';
                qp += kHex[byte >> 4];
                qp += kHex[byte & 15];
            }
            else
                qp += c;
        }
        const std::string base64 = [&body] {
            static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            std::string out;
            const std::string& in = body.bytes;
            for (std::size_t i = 0; i < in.size(); i += 3)
            {
                const auto byte = [&in](std::size_t at) { return at < in.size() ? static_cast<unsigned char>(in[at]) : 0u; };
                const unsigned group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
                out += kAlphabet[group >> 18 & 63];
                out += kAlphabet[group >> 12 & 63];
                out += i + 1 < in.size() ? kAlphabet[group >> 6 & 63] : '=';
                out += i + 2 < in.size() ? kAlphabet[group & 63] : '=';
                if (out.size() % 78 == 76)
                    out += "\r\n";
            }
            return out + "\r\n";
        }();
        for (const auto& [encoding, sent] : {std::pair<std::string, std::string>{" 8bit", body.bytes},
                                             {" quoted-printable", qp}, {" base64", base64}})
        {
            SCOPED_TRACE(Utf8(body.text) + encoding);
            EXPECT_EQ(Utf8(ReadForm(FormTextMessage(" text/plain", encoding, sent)).plain), Utf8(body.text));
        }
    }
}

// A message without Content-Type is text/plain in US-ASCII (RFC 2045 section 5.2): it reads as
// the copy a relay made by writing that default out, and only a body that is an HTML document
// from its start is HTML.
TEST(MimeReaderForms, MessageWithoutContentTypeIsPlainText)
{
    struct Body
    {
        const char* text;
        bool html;
    };
    const Body bodies[] = {
        {"First line.\r\nThe archive: <http://example.org/a/>\r\nLast line.\r\n", false},
        {"First line.\r\nThe archive: <http://example.org/a>\r\nLast line.\r\n", false},
        {"List-Archive: <http://mail.python.org/pipermail/mailman-users/>\r\nFrom: <a@b.c>\r\n", false},
        {"a </b> c\r\n", false},
        {"Use <br/> for a line break\r\n", false},
        {"<http://example.org/a/> is the archive, </b> ends bold\r\n", false},
        {"<p>Hello</p>\r\n", true},
        {"Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\r\n", false},
        {"<html><body><p>Hello</p></body></html>\r\n", true},
        {"\r\n  <!DOCTYPE html>\r\n<html><p>Hello</p></html>\r\n", true},
    };
    for (const Body& body : bodies)
    {
        SCOPED_TRACE(body.text);
        const FormReading bare = ReadForm(FormTextMessage("", "", body.text));
        EXPECT_EQ(bare.html.empty(), !body.html);
        EXPECT_EQ(bare.plain.empty(), body.html);
        if (body.html)
            continue;
        EXPECT_EQ(Utf8(bare.plain), body.text);
        const FormReading defaulted = ReadForm(FormTextMessage(" text/plain; charset=us-ascii", "", body.text));
        EXPECT_EQ(Utf8(defaulted.plain), Utf8(bare.plain));
        EXPECT_EQ(Utf8(defaulted.html), Utf8(bare.html));
    }
}

// A CR alone in a text is a character of it, whatever transfer encoding carried it and whether
// the file ends its lines with CR LF or LF: one text, as Python's email reads it (its line ends
// made CR LF).
TEST(MimeReaderForms, LoneCarriageReturnIsOneTextInEveryEncoding)
{
    const std::string expected = "line one\rstill one\r\nline two\r\n";
    const std::vector<std::pair<std::string, std::string>> forms = {
        {" 8bit", "line one\rstill one\r\nline two\r\n"},
        {" quoted-printable", "line one=0Dstill one\r\nline two\r\n"},
        {" base64", "bGluZSBvbmUNc3RpbGwgb25lDQpsaW5lIHR3bw0K\r\n"},
        {" base64", "bGluZSBvbmUNc3RpbGwgb25lCmxpbmUgdHdvCg==\r\n"},
    };
    for (const auto& [encoding, body] : forms)
    {
        for (const bool lf : {false, true})
        {
            std::string text = FormTextMessage(" text/plain; charset=utf-8", encoding, body);
            if (lf)
            {
                // The file's line ends made LF; the CR the text holds alone stays.
                std::string file;
                for (std::size_t i = 0; i < text.size(); ++i)
                {
                    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
                        file += text[i];
                }
                text = file;
            }
            SCOPED_TRACE(encoding + (lf ? " LF" : " CR LF") + " " + testing::PrintToString(body));
            EXPECT_EQ(Utf8(ReadForm(text).plain), expected);
        }
    }
}

// Base64 lines may begin or end with blanks or TABs, which a decoder passes over (RFC 2045
// section 6.8): the whole body is data.
TEST(MimeReaderForms, IndentedBase64LinesAreData)
{
    for (const std::string& body : {std::string("Y1Zh\r\n w6lh\r\n"), std::string("Y1Zh\r\n\tw6lh\r\n"),
                                    std::string(" Y1Zh \r\n  w6lh\t\r\n"), std::string("Y1Zhw6lh\r\n")})
    {
        SCOPED_TRACE(testing::PrintToString(body));
        EXPECT_EQ(Utf8(ReadForm(FormTextMessage(" text/plain; charset=utf-8", " base64", body)).plain), "cVa\xC3\xA9" "a");
        const FormReading multipart = ReadForm(FormMultipart(
            "--b\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" + body));
        EXPECT_EQ(Utf8(multipart.plain), "cVa\xC3\xA9" "a");
    }
    // A body of blanks alone decodes to nothing, as Python's email decodes it.
    EXPECT_EQ(Utf8(ReadForm(FormTextMessage(" text/plain; charset=utf-8", " base64", " \t\r\n")).plain), "");
}

} // namespace

namespace {

// The first part of a container whose header is given (a header block without Content-Type)
// and whose body follows; a signature part after it.
std::string UntypedFirstPart(const std::string& containerType, const std::string& header, const std::string& body)
{
    return "From: a@example.com\r\nSubject: s\r\nMIME-Version: 1.0\r\nContent-Type: " + containerType +
           "; boundary=\"b\"\r\n\r\n--b\r\n" + header + "\r\n" + body +
           "\r\n--b\r\nContent-Type: application/pgp-signature\r\n\r\nSIG\r\n--b--\r\n";
}

} // namespace

// A part without Content-Type is text/plain in US-ASCII (RFC 2045 section 5.2), in a digest an
// enclosed message (RFC 2046 section 5.1.5), whatever other fields it has (a mail client signs
// mail with a first part that carries only its transfer encoding): its text is read and compared
// as a text, not kept as a nameless file. The texts are Python's email's (policy.default,
// get_content()), their line ends made CR LF.
TEST(MimeReaderForms, PartsWithoutContentTypeAreTextPlain)
{
    const std::string text = "The whole text of the message is here.\r\nSecond line.\r\n";
    struct Form
    {
        const char* what;
        std::string header;
        std::string body;
        std::string python; // get_content() of the part
    };
    const Form forms[] = {
        {"no header", "", text, text},
        {"7bit", "Content-Transfer-Encoding: 7bit\r\n", text, text},
        {"quoted-printable", "Content-Transfer-Encoding: quoted-printable\r\n",
         "The whole text of the message is here, and it goes on past the =\r\nline.\r\nSecond line.\r\n",
         "The whole text of the message is here, and it goes on past the line.\r\nSecond line.\r\n"},
        {"base64", "Content-Transfer-Encoding: base64\r\n", "QmFzZTY0IHRleHQuClNlY29uZCBsaW5lLgo=\r\n",
         "Base64 text.\nSecond line.\n"},
        {"inline", "Content-Disposition: inline\r\n", text, text},
    };
    for (const char* container : {"multipart/mixed", "multipart/alternative",
                                  "multipart/signed; micalg=pgp-sha1; protocol=\"application/pgp-signature\""})
    {
        for (const Form& form : forms)
        {
            SCOPED_TRACE(std::string(container) + ", " + form.what);
            const FormReading read = ReadForm(UntypedFirstPart(container, form.header, form.body));
            ASSERT_EQ(read.leaves.size(), 2u);
            EXPECT_EQ(read.leaves[0].kind, MimeKindPlainText);
            std::string python = form.python;
            for (std::size_t at = python.find('\n'); at != std::string::npos; at = python.find('\n', at + 2))
                if (at == 0 || python[at - 1] != '\r')
                    python.insert(at, 1, '\r');
            EXPECT_EQ(Utf8(read.plain), python);
            // The signature is the only file.
            ASSERT_EQ(read.files.size(), 1u);
            EXPECT_EQ(read.files[0].bytes, "SIG");
        }
    }
    // In a digest such a part is an enclosed message: the one file, the signature aside.
    for (const Form& form : {forms[0], forms[1], forms[4]})
    {
        SCOPED_TRACE(std::string("digest, ") + form.what);
        const std::string inner = "From: Inner <inner@example.org>\r\nSubject: inner\r\n\r\nInner text.\r\n";
        const FormReading read = ReadForm(UntypedFirstPart("multipart/digest", form.header, inner));
        ASSERT_EQ(read.leaves.size(), 2u);
        EXPECT_EQ(read.leaves[0].kind, MimeKindMessage);
        EXPECT_TRUE(read.plain.empty());
        ASSERT_EQ(read.files.size(), 2u);
        EXPECT_EQ(read.files[0].bytes, inner);
    }
}

// A mailbox's envelope line on top of a message ("From sender date", "From sender", with one
// blank or two) is no part of it: the header fields after it are read as Python's email reads
// them (it takes the line as the envelope). A first line "From " with text after it, and no
// field, is the text's first line.
TEST(MimeReaderForms, MailboxEnvelopeLineOnTopIsNoField)
{
    const std::string fields = "Date: Sun, 21 Oct 2007 19:38:13 +1000\r\nFrom: Mikel <mikel@nowhere.com>\r\n"
                               "Message-Id: <009601c813c6@mikel091a>\r\nSubject: Testing\r\n\r\nHello Mikel\r\n";
    for (const std::string first : {"From mike@nowhere.com", "From mike@nowhere.com Sun Oct 21 19:38:13 2007",
                                    "From  mike@nowhere.com", "From - Sun Oct 21 19:38:13 2007",
                                    "From MAILER-DAEMON Mon Jan  1 00:00:00 2024", "From ", "From"})
    {
        SCOPED_TRACE(first);
        for (const char* lineEnd : {"\r\n", "\n"})
        {
            std::string message = first + lineEnd + fields;
            if (std::string(lineEnd) == "\n")
                std::erase(message, '\r');
            ScratchFolder folder;
            folder.Write("m.eml", message);
            CMimeMessage read;
            ASSERT_TRUE(read.LoadFromFile(Wide(folder.Path() + "/m.eml"), folder.Text(), 0, 0, MimeLoadScan));
            std::vector<std::string> names;
            for (const STR_MIME_HEADER& field : read.headerList)
                names.push_back(field.name);
            if (first == "From")
            {
                // No blank after it: a line without colon on top, which ends the header at once.
                EXPECT_TRUE(names.empty());
                continue;
            }
            EXPECT_EQ(names, (std::vector<std::string>{"Date", "From", "Message-Id", "Subject"}));
            EXPECT_EQ(Utf8(read.plainText), "Hello Mikel\r\n");
            const std::string* id = CMimeMessage::FindFieldValue(read, "Message-Id");
            ASSERT_NE(id, nullptr);
            EXPECT_EQ(*id, "<009601c813c6@mikel091a>");
        }
    }
    // A field, or text, after it: "From: " is a field; a "From " line that text follows is text.
    const FormReading field = ReadForm("From: a@example.com\r\nSubject: s\r\n\r\nBody.\r\n");
    EXPECT_EQ(Utf8(field.plain), "Body.\r\n");
    CMimeMessage text;
    ScratchFolder folder;
    ASSERT_TRUE(text.LoadFromText("From the desk of Ann\r\nDear all,\r\nthe minutes follow.\r\n", folder.Text(),
                                  MimeLoadScan));
    EXPECT_TRUE(text.headerList.empty());
    EXPECT_EQ(Utf8(text.plainText), "From the desk of Ann\r\nDear all,\r\nthe minutes follow.\r\n");
}
