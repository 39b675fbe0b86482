// Text bodies declared UTF-16 or UTF-32, in every form mail carries them: generated texts written
// with and without a byte-order mark in either byte order, sent 8bit, quoted-printable or Base64,
// alone or in a multipart, each read back as the text written. The answer is the generated text
// itself, put into bytes here by the code units' definitions (RFC 2781 for UTF-16: big-endian
// where no mark says otherwise; the same for UTF-32). PRVX_WIDE_BODY_SEED runs another seed, e.g.
//   PRVX_WIDE_BODY_SEED=7 test_store --gtest_filter='WideCharsetBodies.*'
#include "store/mime_message.h"
#include "tests/store/message_fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_seed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

enum class Order { Big, Little };

struct WideForm {
    const char* label;   // the charset parameter
    int unitBytes;       // 2 or 4
    Order order;         // the byte order written
    bool mark;           // a byte-order mark first
};

constexpr WideForm kForms[] = {
    {"utf-16", 2, Order::Little, true}, {"utf-16", 2, Order::Big, true},    {"utf-16", 2, Order::Big, false},
    {"UTF-16LE", 2, Order::Little, false}, {"utf-16le", 2, Order::Little, true}, {"utf-16be", 2, Order::Big, false},
    {"utf-16be", 2, Order::Big, true},   {"utf-32", 4, Order::Little, true}, {"utf-32", 4, Order::Big, true},
    {"utf-32", 4, Order::Big, false},    {"utf-32le", 4, Order::Little, false}, {"UTF-32BE", 4, Order::Big, false},
};

void PutUnit(std::uint32_t unit, int bytes, Order order, std::string& out)
{
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (order == Order::Big ? bytes - 1 - i : i);
        out.push_back(static_cast<char>((unit >> shift) & 0xFF));
    }
}

// The text in the form's bytes: UTF-32 one unit per code point, UTF-16 a surrogate pair beyond
// the basic plane.
std::string Encode(const std::u16string& text, const WideForm& form)
{
    std::string out;
    if (form.mark)
        PutUnit(0xFEFF, form.unitBytes, form.order, out);
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t unit = text[i];
        if (form.unitBytes == 4 && unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        PutUnit(unit, form.unitBytes, form.order, out);
    }
    return out;
}

// Every byte that is no printable ASCII (and "=") as "=XX", lines cut by soft breaks; the last
// line ends in one too (a line break of the encoded text is one of the text).
std::string QuotedPrintableLines(const std::string& bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t inLine = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        std::string piece(1, c);
        if (byte < 0x21 || byte > 0x7E || c == '=')
            piece = std::string("=") + kHex[byte >> 4] + kHex[byte & 0xF];
        if (inLine + piece.size() > 72) {
            out += "=\r\n";
            inLine = 0;
        }
        out += piece;
        inLine += piece.size();
    }
    return out + "=\r\n";
}

std::u16string RandomText(std::mt19937& random)
{
    static const char16_t* const kPieces[] = {
        u"Gr\u00FC\u00DFe",       u"aus",          u"K\u00F6ln",   u"\u2014",      u"ein",   u"Test.",
        u"\u65E5\u672C\u8A9E",    u"\U0001F600",   u"\u0416\u0438\u0437\u043D\u044C", u"\u00A0", u"na\u00EFve",
        u"\u20AC 12",             u"\u0A0D\u0D0A", u"\u0100\u010A", u"\u0A00",    u"line",  u"\r\n"};
    std::u16string text = u"Start";
    const std::size_t pieces = random() % 24;
    for (std::size_t i = 0; i < pieces; ++i) {
        text += random() % 3 == 0 ? u"\r\n" : u" ";
        text += kPieces[random() % std::size(kPieces)];
    }
    return text + u" end.";
}

std::string Message(const std::string& charset, const std::string& encoding, const std::string& body, bool multipart)
{
    const std::string part =
        "Content-Type: text/plain; charset=" + charset + "\r\nContent-Transfer-Encoding: " + encoding + "\r\n\r\n";
    std::string text = "From: a@example.com\r\nTo: b@example.com\r\nSubject: Wide\r\nMIME-Version: 1.0\r\n";
    if (!multipart)
        return text + part + body;
    return text + "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n" + part + body +
           "\r\n--b1\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\nAAEC\r\n--b1--\r\n";
}

} // namespace

TEST(WideCharsetBodies, EveryFormReadsAsTheTextWritten)
{
    const std::uint32_t seed = TestSeed("PRVX_WIDE_BODY_SEED", 20261215);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    ScratchFolder folder;
    const std::string path = folder.Path() + "/wide.eml";
    int wrong = 0;
    for (int round = 0; round < 240 && wrong < 5; ++round) {
        const WideForm& form = kForms[random() % std::size(kForms)];
        const std::u16string text = RandomText(random);
        const std::string bytes = Encode(text, form);
        const int encoding = static_cast<int>(random() % 3);
        const bool multipart = random() % 2 == 0;
        // An 8bit body ends where the file ends, or before its boundary line's line break.
        const std::string body = encoding == 0   ? bytes
                                 : encoding == 1 ? QuotedPrintableLines(bytes)
                                                 : Base64Lines(bytes);
        std::string message = Message(form.label, encoding == 0 ? "8bit" : encoding == 1 ? "quoted-printable" : "base64",
                                      body, multipart);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << message;
        for (const MimeReadOptions options : {kMimeReadDefault, kMimeReadTextsUnmade | kMimeReadPartsInMemory}) {
            CMimeMessage loaded;
            ASSERT_TRUE(loaded.LoadFromFile(Wide(path), folder.Text(), 0, 0, MimeLoadScan, options));
            const std::u16string read = options == kMimeReadDefault ? loaded.plainText : loaded.MakeTextFromParts(false);
            if (read != text) {
                ++wrong;
                ADD_FAILURE() << "round " << round << ", " << form.label << (form.mark ? " with mark" : "")
                              << (form.order == Order::Big ? " big-endian" : " little-endian") << ", encoding "
                              << encoding << (multipart ? ", in a multipart" : "") << ", options " << options
                              << ":\n  written " << Utf8(text) << "\n  read    " << Utf8(read);
            }
        }
    }
}

// A body that names no charset but begins with a UTF-16 byte-order mark is found to be UTF-16
// and read from its bytes as written, before its line ends are touched (an LF byte of a unit
// made CR LF would shift every unit after it).
TEST(WideCharsetBodies, AnUndeclaredBodyWithAByteOrderMarkIsReadAsWritten)
{
    const std::u16string text = u"Gr\u00FC\u00DFe aus K\u00F6ln\r\n\u0A0D\u0D0A \u010A\u0100 Ende.";
    ScratchFolder folder;
    const std::string path = folder.Path() + "/undeclared.eml";
    for (const WideForm& form : {WideForm{"", 2, Order::Little, true}, WideForm{"", 2, Order::Big, true}}) {
        for (const char* lineEnd : {"\r\n", "\n"}) {
            const std::string head = std::string("From: a@example.com") + lineEnd + "Subject: No charset" + lineEnd +
                                     "Content-Type: text/plain" + lineEnd + lineEnd;
            std::ofstream(path, std::ios::binary | std::ios::trunc) << head + Encode(text, form);
            for (const MimeReadOptions options : {kMimeReadDefault, kMimeReadTextsUnmade | kMimeReadPartsInMemory}) {
                SCOPED_TRACE(std::string(form.order == Order::Big ? "big-endian" : "little-endian") +
                             (lineEnd[0] == '\n' ? ", LF" : ", CR LF") + ", options " + std::to_string(options));
                CMimeMessage loaded;
                ASSERT_TRUE(loaded.LoadFromFile(Wide(path), folder.Text(), 0, 0, MimeLoadScan, options));
                EXPECT_EQ(Utf8(options == kMimeReadDefault ? loaded.plainText : loaded.MakeTextFromParts(false)),
                          Utf8(text));
            }
        }
    }
}

// A UTF-16 or UTF-32 text with a unit that does not decode (an unpaired surrogate, an odd last
// byte, a UTF-32 unit past U+10FFFF) keeps that unit's bytes as units of their own, in every
// transfer encoding and in a multipart: two texts that differ only there read differently (one
// U+FFFD for both would make them one), and as the bytes read with Python's "surrogateescape".
TEST(WideCharsetBodies, UnitsThatDoNotDecodeStayApart)
{
    struct Pair {
        const char* what;
        const char* charset;
        std::string first, second;
        std::u16string firstText, secondText;
    } pairs[] = {
        {"unpaired surrogate", "utf-16le", std::string("h\0\0\xD8i\0", 6), std::string("h\0\x01\xD8i\0", 6),
         u"h\xDC00\xDCD8i", u"h\xDC01\xDCD8i"},
        {"lone low surrogate", "utf-16be", std::string("\0h\xDC\0\0i", 6), std::string("\0h\xDD\0\0i", 6),
         u"h\xDCDC\xDC00i", u"h\xDCDD\xDC00i"},
        {"odd last byte", "utf-16le", std::string("h\0i\0a", 5), std::string("h\0i\0b", 5), u"hi\xDC61", u"hi\xDC62"},
        {"UTF-32 unit past U+10FFFF", "utf-32le", std::string("h\0\0\0\0\0\x11\0", 8),
         std::string("h\0\0\0\0\0\x12\0", 8), u"h\xDC00\xDC00\xDC11\xDC00", u"h\xDC00\xDC00\xDC12\xDC00"},
    };
    ScratchFolder folder;
    const std::string path = folder.Path() + "/broken.eml";
    for (const Pair& pair : pairs) {
        for (int encoding = 0; encoding < 3; ++encoding) {
            for (const bool multipart : {false, true}) {
                SCOPED_TRACE(std::string(pair.what) + ", encoding " + std::to_string(encoding) +
                             (multipart ? ", in a multipart" : ""));
                std::u16string read[2];
                for (int i = 0; i < 2; ++i) {
                    const std::string& bytes = i == 0 ? pair.first : pair.second;
                    const std::string body = encoding == 0   ? bytes
                                             : encoding == 1 ? QuotedPrintableLines(bytes)
                                                             : Base64Lines(bytes);
                    std::ofstream(path, std::ios::binary | std::ios::trunc)
                        << Message(pair.charset, encoding == 0 ? "8bit" : encoding == 1 ? "quoted-printable" : "base64",
                                   body, multipart);
                    for (const MimeReadOptions options : {kMimeReadDefault, kMimeReadTextsUnmade | kMimeReadPartsInMemory}) {
                        CMimeMessage loaded;
                        ASSERT_TRUE(loaded.LoadFromFile(Wide(path), folder.Text(), 0, 0, MimeLoadScan, options));
                        const std::u16string text =
                            options == kMimeReadDefault ? loaded.plainText : loaded.MakeTextFromParts(false);
                        EXPECT_EQ(text, i == 0 ? pair.firstText : pair.secondText) << "options " << options;
                        read[i] = text;
                    }
                }
                EXPECT_NE(read[0], read[1]);
            }
        }
    }
}

// A charset name that no table and no converter knows ("unknown-8bit", "x-user-defined", a
// misspelt "iso-8859-99") names none: the text is read in the code page found from its bytes, as
// a text that names no charset is, so that its letters read (not every 8-bit letter as a byte of
// its own), and two texts that differ in a letter stay different.
TEST(WideCharsetBodies, TextsInUnknownCharsetsReadAsUndeclaredTexts)
{
    struct Row {
        const char* label;
        std::string bytes;
        std::u16string text;
    } rows[] = {
        {"unknown-8bit", "Caf\xE9 cr\xE8me, tr\xE8s bien.\r\n", u"Caf\u00E9 cr\u00E8me, tr\u00E8s bien.\r\n"},
        {"x-user-defined", "Gr\xFC\xDF" "e aus K\xF6ln.\r\n", u"Gr\u00FC\u00DF" u"e aus K\u00F6ln.\r\n"},
        {"iso-8859-99", "Caf\xE8 cr\xE8me, tr\xE8s bien.\r\n", u"Caf\u00E8 cr\u00E8me, tr\u00E8s bien.\r\n"},
        {"x-unknown", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln.\r\n", u"Gr\u00FC\u00DF" u"e aus K\u00F6ln.\r\n"},
    };
    ScratchFolder folder;
    const std::string path = folder.Path() + "/unknown.eml";
    for (const Row& row : rows) {
        for (const char* encoding : {"8bit", "quoted-printable", "base64"}) {
            SCOPED_TRACE(std::string(row.label) + ", " + encoding);
            const std::string body = std::string(encoding) == "8bit" ? row.bytes
                                     : std::string(encoding) == "base64" ? Base64Lines(row.bytes)
                                                                         : QuotedPrintableLines(row.bytes);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << Message(row.label, encoding, body, false);
            for (const MimeReadOptions options : {kMimeReadDefault, kMimeReadTextsUnmade | kMimeReadPartsInMemory}) {
                CMimeMessage loaded;
                ASSERT_TRUE(loaded.LoadFromFile(Wide(path), folder.Text(), 0, 0, MimeLoadScan, options));
                EXPECT_EQ(Utf8(options == kMimeReadDefault ? loaded.plainText : loaded.MakeTextFromParts(false)),
                          Utf8(row.text))
                    << "options " << options;
            }
        }
    }
}
