#include "text/quoted_printable.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr std::uint8_t kNoHexDigit = 0xFF;

// Upper-case hex digits only: lower-case letters and bytes 128 to 255 are no digits.
constexpr std::array<std::uint8_t, 256> kHexDigits = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(kNoHexDigit);
    for (int i = 0; i < 10; ++i) {
        table['0' + i] = static_cast<std::uint8_t>(i);
    }
    for (int i = 0; i < 6; ++i) {
        table['A' + i] = static_cast<std::uint8_t>(10 + i);
    }
    return table;
}();

std::uint8_t HexDigit(char c)
{
    return kHexDigits[static_cast<unsigned char>(c)];
}

} // namespace

std::size_t QuotedPrintableDecoder::Decode(std::string_view input, std::string& output, bool qWords)
{
    const std::size_t end = std::min(input.find('\0'), input.size());
    output.assign(end + 1, '\0');
    const char* in = input.data();
    char* out = output.data();
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < end) {
        const char c = in[i];
        if (c != '=') {
            out[count++] = (qWords && c == '_') ? ' ' : c;
            ++i;
            continue;
        }
        if (end - i < 3) {
            break; // "=" with fewer than two bytes after it ends the text
        }
        const char first = in[i + 1];
        const char second = in[i + 2];
        const std::uint8_t high = HexDigit(first);
        const std::uint8_t low = HexDigit(second);
        if (high != kNoHexDigit && low != kNoHexDigit) {
            out[count++] = static_cast<char>((high << 4) | low);
            i += 3;
        } else if (qWords && first == '3' && second == 'd') {
            out[count++] = '=';
            i += 3;
        } else if (qWords && first == '3' && second == 'f') {
            out[count++] = '?';
            i += 3;
        } else if (qWords && first == '5' && second == 'f') {
            out[count++] = '_';
            i += 3;
        } else if (first == '\r' && second == '\n') {
            i += 3; // soft line break
        } else if (first == '\r' && second == '\r') {
            // A soft line break whose line end a store wrote with one CR too many ("=" CR CR LF)
            // is one all the same: the CRs up to the LF go with it.
            std::size_t at = i + 2;
            while (at < end && in[at] == '\r') {
                ++at;
            }
            i = at < end && in[at] == '\n' ? at + 1 : at;
        } else if (second == '\r' && end - i >= 4 && in[i + 3] == '\n') {
            i += 3; // "=", one byte and the CR are dropped; the LF is read as it is
        } else {
            i += 1; // only the "=" is dropped
        }
    }
    return count;
}

std::size_t DecodeQuotedPrintable(std::string& text, bool qWords)
{
    const std::string work(text.c_str());
    text.clear();
    return QuotedPrintableDecoder::Decode(work, text, qWords);
}
