/*
 * Converts file names between the program's UTF-16 paths and the file system's bytes, so that a
 * name which is not valid UTF-8 survives the round trip. FromNativePath walks the bytes with
 * ValidSequence, decodes each well-formed sequence and turns every other byte into the unit U+DC00
 * + byte. ToNativePath encodes with AppendUtf8 and turns each unit that IsNameByteUnit accepts
 * back into its one byte. Both copy the leading ASCII run unit for unit and return at once when
 * that run covers the whole path.
 */
#include "text/native_path.h"

namespace {

// Encodes one code point in one to four bytes, chosen by its range. U+00E9 gives 0xC3 (0xC0 | 0xE9
// >> 6), then 0xA9 (0x80 | 0x29). ToNativePath never passes a surrogate or anything past U+10FFFF.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The length of the valid UTF-8 sequence at the start of text (the well-formed byte sequences
// of the Unicode standard: no overlong forms, no surrogates, nothing past U+10FFFF), its code
// point in code; 0 when the bytes there begin none.
size_t ValidSequence(std::string_view text, char32_t& code)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        // Narrowing the second byte rejects overlong forms after E0 and F0, and code points past
        // U+10FFFF after F4. After ED it rejects surrogates: ED A0 80 would be U+D800.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not valid; the caller then carries its lead
    // byte alone.
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    return length;
}

} // namespace

std::string ToNativePath(const std::u16string& path)
{
    // The leading run of units below 0x80 (most paths are all of one) is their bytes.
    size_t ascii = 0;
    while (ascii < path.size() && path[ascii] < 0x80)
        ++ascii;
    std::string out(ascii, '\0');
    for (size_t i = 0; i < ascii; ++i)
        out[i] = static_cast<char>(path[i]);
    if (ascii == path.size())
        return out;
    // Every remaining unit takes at most three bytes, and a surrogate pair takes four for two
    // units, so two extra bytes per non-ASCII unit is enough.
    out.reserve(path.size() + (path.size() - ascii) * 2);
    for (size_t i = ascii; i < path.size(); ++i) {
        const char16_t unit = path[i];
        // A high surrogate followed by a low one is one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10 | 0x200) = U+1F600. This test comes first, so a low surrogate after a high
        // one is never read as a name byte.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit - 0xD800) << 10) | (path[i + 1] - 0xDC00)));
            ++i;
        } else if (IsNameByteUnit(unit)) {
            out.push_back(static_cast<char>(unit - 0xDC00));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string FromNativePath(const std::string& path)
{
    // The leading run of bytes below 0x80 is its units.
    size_t ascii = 0;
    while (ascii < path.size() && static_cast<unsigned char>(path[ascii]) < 0x80)
        ++ascii;
    std::u16string out(ascii, u'\0');
    for (size_t i = 0; i < ascii; ++i)
        out[i] = static_cast<char16_t>(path[i]);
    if (ascii == path.size())
        return out;
    out.reserve(path.size());
    std::string_view rest = std::string_view(path).substr(ascii);
    while (!rest.empty()) {
        char32_t code = 0;
        const size_t length = ValidSequence(rest, code);
        // Only the first byte is carried as a unit, and the scan goes on from the next byte, which
        // may begin a valid sequence: C3 28 gives U+DCC3, then '('.
        if (length == 0) {
            out.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(rest[0])));
            rest.remove_prefix(1);
            continue;
        }
        if (code >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        rest.remove_prefix(length);
    }
    return out;
}
