/*
 * Escapes text for XML, undoes the %-escapes of URLs and Content-IDs, trims URL ends, and measures
 * or rewrites the characters of UTF-16 text. The URL decoders work alike: EscapeAt finds each %XX,
 * the plain runs between escapes are turned into UTF-8, the escaped bytes are appended as they
 * are, and the whole byte string is read back as UTF-8. An escape of NUL stops the decoding and
 * keeps the input. DecodeUrlText first finds the path with FindUrlPath and normalises it with
 * RemoveDotSegments, all on a copy, so that stopping leaves the caller's text as it was.
 */
#include "text/escaping.h"

#include "text/codepage.h"
#include "text/hex_digit.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

// The value of a %XX escape at position i, -1 when there is none.
int EscapeAt(const std::u16string& text, std::size_t i)
{
    // i must be below text.size(); an escape needs two more units after the percent sign, so "%4"
    // at the end gives -1.
    if (text[i] != u'%' || i + 2 >= text.size()) {
        return -1;
    }
    const int high = HexDigitValue(text[i + 1]);
    const int low = HexDigitValue(text[i + 2]);
    // Either digit not hex gives -1; "%2F" gives 2 * 16 + 15 = 47.
    return (high < 0 || low < 0) ? -1 : high * 16 + low;
}


bool IsSchemeChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
           c == u'-' || c == u'.';
}

// The path of a hierarchical URL ("scheme://authority/path?query#fragment") as start and end
// positions; false for any other text.
bool FindUrlPath(const std::u16string& text, std::size_t& start, std::size_t& end)
{
    const std::size_t marker = text.find(u"://");
    if (marker == std::u16string::npos || marker == 0) {
        return false;
    }
    for (std::size_t i = 0; i < marker; ++i) {
        if (!IsSchemeChar(text[i])) {
            return false;
        }
    }
    start = text.find_first_of(u"/?#", marker + 3);
    // The path starts at the first "/" after the authority; if "?" or "#" comes first, or nothing
    // does, the URL has no path to normalise.
    if (start == std::u16string::npos || text[start] != u'/') {
        return false;
    }
    end = std::min(text.find_first_of(u"?#", start), text.size());
    return true;
}

// Removes the "." and ".." segments of an absolute path.
std::u16string RemoveDotSegments(std::u16string_view input)
{
    std::u16string output;
    while (!input.empty()) {
        if (input.starts_with(u"../")) {
            input.remove_prefix(3);
        } else if (input.starts_with(u"./")) {
            input.remove_prefix(2);
        } else if (input.starts_with(u"/./")) {
            input.remove_prefix(2);
        } else if (input == u"/.") {
            input = u"/";
        } else if (input.starts_with(u"/../") || input == u"/..") {
            // A ".." segment drops the last segment written so far: "/a/b/../c" writes "/a" and
            // "/b", then cuts output back to "/a" and goes on with "/c", giving "/a/c".
            input = input.size() == 3 ? std::u16string_view(u"/") : input.substr(3);
            const std::size_t slash = output.rfind(u'/');
            output.resize(slash == std::u16string::npos ? 0 : slash);
        } else if (input == u"." || input == u"..") {
            input = {};
        } else {
            // Any other segment is copied up to, but not including, the next "/", which starts the
            // next round.
            const std::size_t next = input.find(u'/', 1);
            const std::size_t length = next == std::u16string_view::npos ? input.size() : next;
            output.append(input.substr(0, length));
            input.remove_prefix(length);
        }
    }
    return output;
}

} // namespace

std::u16string EscapeXmlText(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case u'"':
            out += u"&quot;";
            break;
        case u'&':
            out += u"&amp;";
            break;
        case u'\'':
            out += u"&apos;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

namespace {

template <typename View>
View WithoutUrlEndSpacesOf(View url)
{
    // The cast makes a char byte of 0x80 or more (negative where char is signed) a large value, so
    // only C0 controls and the blank are trimmed in both widths.
    const auto isSpace = [](auto c) { return static_cast<std::uint32_t>(c) <= 0x20; };
    while (!url.empty() && isSpace(url.front()))
        url.remove_prefix(1);
    while (!url.empty() && isSpace(url.back()))
        url.remove_suffix(1);
    return url;
}

} // namespace

std::u16string_view WithoutUrlEndSpaces(std::u16string_view url)
{
    return WithoutUrlEndSpacesOf(url);
}

std::string_view WithoutUrlEndSpacesA(std::string_view url)
{
    return WithoutUrlEndSpacesOf(url);
}

std::u16string ContentIdOfCidUrl(std::u16string_view url)
{
    // Without a percent sign there is nothing to undo, and the URL is returned as it is.
    if (url.find(u'%') == std::u16string_view::npos)
        return std::u16string(url);
    const std::u16string text(url);
    std::string bytes;
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size();) {
        const int value = EscapeAt(text, i);
        if (value < 0) {
            ++i;
            continue;
        }
        if (value == 0)
            return text;
        bytes += WideToNarrow(std::u16string_view(text).substr(plainStart, i - plainStart), kCodePageUtf8, kCodePageUtf8);
        bytes += static_cast<char>(value);
        i += 3;
        plainStart = i;
    }
    bytes += WideToNarrow(std::u16string_view(text).substr(plainStart), kCodePageUtf8, kCodePageUtf8);
    std::u16string id;
    // Bytes that are not well-formed UTF-8 make the whole escape-free reading fail, and the URL
    // comes back unchanged; "a%C3%A9" becomes "aé".
    if (!DecodeCodePage(kCodePageUtf8, bytes, id))
        return text;
    return id;
}

void DecodeUrlText(std::u16string& text)
{
    if (text.find(u'\0') != std::u16string::npos) {
        return;
    }
    // Dot segments are removed before the escapes are undone, so an escaped "%2E%2E" is not taken
    // for ".." and survives as ".." in the result.
    std::u16string url = text;
    std::size_t pathStart = 0;
    std::size_t pathEnd = 0;
    if (FindUrlPath(url, pathStart, pathEnd)) {
        url = url.substr(0, pathStart) +
              RemoveDotSegments(std::u16string_view(url).substr(pathStart, pathEnd - pathStart)) +
              url.substr(pathEnd);
    }
    // The escaped bytes and the UTF-8 form of everything else, read back as UTF-8.
    std::string bytes;
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < url.size();) {
        const int value = EscapeAt(url, i);
        if (value < 0) {
            ++i;
            continue;
        }
        if (value == 0) {
            return; // a NUL cannot be part of the text
        }
        bytes += WideToNarrow(std::u16string_view(url).substr(plainStart, i - plainStart), kCodePageUtf8,
                              kCodePageUtf8);
        bytes += static_cast<char>(value);
        i += 3;
        plainStart = i;
    }
    bytes += WideToNarrow(std::u16string_view(url).substr(plainStart), kCodePageUtf8, kCodePageUtf8);
    text = NarrowToWide(bytes, kCodePageUtf8, kCodePageUtf8);
}

void UnescapeUrlInPlace(std::u16string& text)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size();) {
        const int value = EscapeAt(text, i);
        if (value >= 0) {
            // Each escape becomes one unit with the byte's value; no UTF-8 is read, so "%C3%A9"
            // gives U+00C3 U+00A9, and "%00" gives NUL. Writing in place works because out never
            // passes i.
            text[out++] = static_cast<char16_t>(value);
            i += 3;
        } else {
            text[out++] = text[i++];
        }
    }
    text.resize(out);
}

std::u16string RemoveVariationSelectors(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0xFE00 || c > 0xFE0F) {
            out += c;
        }
    }
    return out;
}

int CountNonAscii(const std::u16string& text)
{
    int count = 0;
    for (char16_t c : text) {
        // DEL (U+007F) counts, and each UTF-16 unit counts alone, so a character outside the first
        // plane counts twice.
        if (c >= 0x7F) {
            ++count;
        }
    }
    return count;
}

bool IsUrlUnsafeChar(char16_t c)
{
    constexpr std::u16string_view unsafe = u"\t\n\r \"#%<>[\\]^`{|}~";
    return unsafe.find(c) != std::u16string_view::npos;
}

std::u16string LineSafeText(std::u16string_view text)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        // A well-formed surrogate pair is copied whole before the checks below, so its low half is
        // never taken for a lone surrogate or a kept byte.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c >= 0xDC80 && c <= 0xDCFF) {
            out += u"\\x";
            // Only the low byte of the unit is written: U+DCFF gives "\xFF".
            out += kDigits[(c >> 4) & 15];
            out += kDigits[c & 15];
            continue;
        }
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
        if (!control && !(c >= 0xD800 && c <= 0xDFFF)) {
            out += c;
            continue;
        }
        out += u"\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += kDigits[(c >> shift) & 15];
    }
    return out;
}
