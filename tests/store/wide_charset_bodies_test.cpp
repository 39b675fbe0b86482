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

std::string Base64Lines(const std::string& bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t inLine = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        std::uint32_t group = static_cast<unsigned char>(bytes[at]) << 16;
        if (at + 1 < bytes.size())
            group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
        if (at + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[at + 2]);
        for (std::size_t k = 0; k < 4; ++k)
            out += at + k <= bytes.size() ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
        if ((inLine += 4) >= 76) {
            out += "\r\n";
            inLine = 0;
        }
    }
    return out + "\r\n";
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
