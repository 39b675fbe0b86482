/*
 * Converts between bytes and quoted-printable text. QuotedPrintableEncodeBytes follows the
 * standard line rules and takes option flags. EncodeQuotedPrintableText is a simpler encoder with
 * its own table of safe bytes and breaks at 72 columns. QuotedPrintableDecodeBytes undoes either
 * encoding. The UTF-16 wrappers convert text to bytes, run the byte functions and convert the
 * result back; only the constant tables are shared.
 */
#include "mailclient/quoted_printable_text.h"

#include "text/codepage.h"
#include "text/hex_digit.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

// Writes "=" and the two upper-case hex digits, high nibble first, so 0x3D becomes "=3D".
void AppendEscape(std::string& out, unsigned char byte)
{
    out += '=';
    out += kUpperHex[byte >> 4];
    out += kUpperHex[byte & 15];
}

// Bytes that the program's own encoder writes as they are: LF, CR, blank, "%" to "<", ">",
// "?", the letters, the digits and the underscore.
constexpr std::array<bool, 256> kPlainSafe = [] {
    std::array<bool, 256> table{};
    table['\n'] = true;
    table['\r'] = true;
    table[' '] = true;
    for (int c = 37; c <= 60; ++c) {
        table[c] = true;
    }
    table['>'] = true;
    table['?'] = true;
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[c] = true;
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        table[c] = true;
    }
    table['_'] = true;
    return table;
}();

} // namespace

std::size_t QuotedPrintableEncodeBytes(const char* bytes, std::size_t count, std::string& output, int flags)
{
    if (bytes == nullptr && count > 0) {
        return 0;
    }
    constexpr std::size_t kMaxContent = 75; // a soft line break's "=" makes 76
    std::string out;
    out.reserve(count + count / 8);
    std::size_t line = 0;
    for (std::size_t i = 0; i < count;) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Only a CR followed directly by LF counts as a line break. A lone CR or LF fails the
        // printable test below and is written escaped, as =0D or =0A.
        if (byte == '\r' && i + 1 < count && bytes[i + 1] == '\n') {
            out += "\r\n";
            line = 0;
            i += 2;
            continue;
        }
        // True when the byte is the last one or comes directly before CR LF. Reading bytes[i + 1]
        // is only reached when i + 1 < count.
        const bool lineEndFollows = i + 1 == count || (bytes[i + 1] == '\r' && i + 2 < count && bytes[i + 2] == '\n');
        auto plain = [&] {
            if (byte == ' ' || byte == '\t') {
                return !lineEndFollows;
            }
            // With kQpEncodeDot, a "." at column 0 is escaped as "=2E".
            if (byte == '.' && line == 0 && (flags & kQpEncodeDot) != 0) {
                return false;
            }
            return byte >= 33 && byte <= 126 && byte != '=';
        };
        // A soft break comes before anything that would push the line past 75 characters. At 73,
        // an escape (3) would make 76, so "=" CR LF is written first; at 75, even one plain byte
        // breaks.
        if (line + (plain() ? 1 : 3) > kMaxContent) {
            out += "=\r\n";
            line = 0;
        }
        // plain() is evaluated again because a soft break may have just reset line to 0. That
        // changes the answer for a "." that now starts a line.
        if (plain()) {
            out += static_cast<char>(byte);
            line += 1;
        } else {
            AppendEscape(out, byte);
            line += 3;
        }
        ++i;
    }
    // The trailing soft break is added only when output exists and does not already end in a hard
    // line break, so empty input stays empty.
    if ((flags & kQpEncodeTrailingSoft) != 0 && !out.empty() && !out.ends_with("\r\n")) {
        out += "=\r\n";
    }
    output = std::move(out);
    return output.size();
}

std::size_t QuotedPrintableDecodeBytes(const char* bytes, std::size_t count, std::string& output, int /*flags*/)
{
    if (bytes == nullptr && count > 0) {
        return 0;
    }
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count;) {
        if (bytes[i] != '=') {
            out += bytes[i++];
            continue;
        }
        // A soft line break ("=" CR LF or "=" LF) is dropped together with its line end, which
        // joins the two lines.
        if (i + 2 < count && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') {
            i += 3;
        } else if (i + 1 < count && bytes[i + 1] == '\n') {
            i += 2;
        } else if (i + 2 < count && HexDigitValue(bytes[i + 1]) >= 0 && HexDigitValue(bytes[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(bytes[i + 1]) * 16 + HexDigitValue(bytes[i + 2]));
            i += 3;
        } else {
            out += bytes[i++];
        }
    }
    output = std::move(out);
    return output.size();
}

std::u16string EncodeQuotedPrintableUtf8(const std::u16string& text, int flags)
{
    const std::string bytes = WideToNarrow(text, kCodePageUtf8, kCodePageUtf8);
    std::string encoded;
    if (QuotedPrintableEncodeBytes(bytes.data(), bytes.size(), encoded, flags) == 0 && !bytes.empty()) {
        return text;
    }
    return NarrowToWide(encoded, kCodePageUtf8, kCodePageUtf8);
}

std::u16string DecodeQuotedPrintableUtf8(const std::u16string& text)
{
    const std::string bytes = WideToNarrow(text, GetACP(), kCodePageUtf8);
    // A text can decode to nothing (soft line breaks only): an empty result is a result.
    std::string decoded;
    QuotedPrintableDecodeBytes(bytes.data(), bytes.size(), decoded, 0);
    return NarrowToWide(decoded, kCodePageUtf8, kCodePageUtf8);
}

std::string EncodeQuotedPrintableText(const std::string& bytes)
{
    const std::size_t length = std::strlen(bytes.c_str());
    std::string out;
    out.reserve(length + length / 4);
    std::size_t line = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // The column count is reset before the check below, so an LF never triggers a soft break;
        // the LF itself then counts as 1.
        if (byte == '\n') {
            line = 0;
        }
        // The check runs before the byte is written, so a line can pass 72. At 71, an escape
        // brings it to 74 before the next byte breaks it.
        if (line >= 72) {
            out += "=\r\n";
            line = 0;
        }
        // A blank that would end an encoded line is escaped: mail transports may strip blanks at
        // the ends of lines, and the text would then lose it.
        const bool endsLine = byte == ' ' && (i + 1 == length || bytes[i + 1] == '\r' || bytes[i + 1] == '\n');
        // A tab and every other byte missing from the table is escaped, so a tab becomes "=09".
        if (kPlainSafe[byte] && !endsLine) {
            out += static_cast<char>(byte);
            line += 1;
        } else {
            AppendEscape(out, byte);
            line += 3;
        }
    }
    return out;
}

void EncodeQuotedPrintableInPlace(std::string& text)
{
    text = EncodeQuotedPrintableText(text);
}
