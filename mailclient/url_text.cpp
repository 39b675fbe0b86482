/*
 * Converts between text and URL escapes. EscapeUrlUtf8 and UnescapeUrlUtf8 work on the text's
 * UTF-8 bytes and give up with an empty result at 2047 units. PercentEscapeText escapes each
 * UTF-16 unit on its own, with no length limit.
 */
#include "mailclient/url_text.h"

#include "text/codepage.h"
#include "text/hex_digit.h"

#include <string_view>

namespace {

// Both escaping directions return empty as soon as their output reaches this length, not only when
// they go past it.
constexpr std::size_t kMaxUrlLength = 2047;

bool IsAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsUrlSafeByte(unsigned char c)
{
    constexpr std::string_view marks = "!'()*-./:_~";
    return IsAsciiLetterOrDigit(c) || marks.find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

std::u16string EscapeUrlUtf8(const std::u16string& text)
{
    constexpr char kLowerHex[] = "0123456789abcdef";
    // The text is turned into UTF-8 bytes before escaping, so "é" becomes the bytes C3 A9 and then
    // "%c3%a9".
    const std::string bytes = WideToNarrow(text, kCodePageUtf8, kCodePageUtf8);
    std::u16string out;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsUrlSafeByte(byte)) {
            out += static_cast<char16_t>(byte);
        } else {
            out += u'%';
            out += static_cast<char16_t>(kLowerHex[byte >> 4]);
            out += static_cast<char16_t>(kLowerHex[byte & 15]);
        }
        // This check runs after each byte. For example, 683 unsafe ASCII characters give 682 × 3 =
        // 2046 units, then 2049 at the last one, so the result is empty.
        if (out.size() >= kMaxUrlLength) {
            return {};
        }
    }
    return out;
}

std::u16string UnescapeUrlUtf8(const std::u16string& text)
{
    const std::string chars = WideToNarrow(text, GetACP(), kCodePageUtf8);
    std::string bytes;
    for (std::size_t i = 0; i < chars.size();) {
        if (chars[i] != '%') {
            bytes += chars[i++];
        } else if (i + 2 < chars.size() && HexDigitValue(chars[i + 1]) >= 0 && HexDigitValue(chars[i + 2]) >= 0) {
            bytes += static_cast<char>(HexDigitValue(chars[i + 1]) * 16 + HexDigitValue(chars[i + 2]));
            i += 3;
        } else {
            return {};
        }
        if (bytes.size() >= kMaxUrlLength) {
            return {};
        }
    }
    return NarrowToWide(bytes, kCodePageUtf8, kCodePageUtf8);
}

std::u16string PercentEscapeText(const std::u16string& text)
{
    constexpr char16_t kUpperHex[] = u"0123456789ABCDEF";
    std::u16string out;
    for (char16_t c : text) {
        if (IsAsciiLetterOrDigit(c)) {
            out += c;
            continue;
        }
        out += u'%';
        std::u16string digits;
        // The do-while writes at least one digit, and digits are put in front as they are
        // produced. So '.' gives "%2E", a tab "%9", a NUL "%0", and U+00E9 "%E9". A surrogate pair
        // gives two escapes.
        unsigned value = c;
        do {
            digits.insert(digits.begin(), kUpperHex[value & 15]);
            value >>= 4;
        } while (value != 0);
        out += digits;
    }
    return out;
}
