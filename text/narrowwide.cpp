// Conversions between bytes in a code page and UTF-16, with their fallbacks, and the ANSI forms.
#include "text/codepage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

template <typename String>
void CutAtNul(String& text)
{
    const auto nul = text.find(typename String::value_type{0});
    if (nul != String::npos)
        text.resize(nul);
}

template <typename View>
View UpToNul(View text)
{
    const auto nul = text.find(typename View::value_type{0});
    return nul == View::npos ? text : text.substr(0, nul);
}

// What the C locale's multibyte conversion makes of bytes that no code page converted: each byte as the
// unit of the same value, unless a NUL stops it early; then each byte is widened as a signed value.
std::u16string RuntimeWiden(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    if (bytes.find('\0') == std::string_view::npos) {
        for (char b : bytes)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(b)));
    } else {
        for (char b : bytes)
            out.push_back(static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(b))));
    }
    return out;
}

std::string LowBytes(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t unit : text)
        out.push_back(static_cast<char>(unit & 0xFF));
    return out;
}

} // namespace

std::u16string NarrowToWide(std::string_view bytes, int codePage, int fallbackCodePage)
{
    if (bytes.empty())
        return {};
    if (!IsValidCodePage(codePage))
        codePage = fallbackCodePage;
    std::u16string out;
    if (DecodeCodePage(codePage, bytes, out) && !out.empty()) {
        // From UTF-8 only a zero byte gives a zero unit, so bytes without one need no search.
        if (codePage != kCodePageUtf8 || bytes.find('\0') != std::string_view::npos)
            CutAtNul(out);
        return out;
    }
    return RuntimeWiden(bytes);
}

std::u16string NarrowToWideKeepingBytes(std::string_view bytes, int codePage, int fallbackCodePage)
{
    if (bytes.empty())
        return {};
    if (!IsValidCodePage(codePage))
        codePage = fallbackCodePage;
    std::u16string out;
    if (DecodeCodePageKeepingBytes(codePage, bytes, out))
        return out;
    out.clear();
    out.reserve(bytes.size());
    for (char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        out.push_back(byte < 0x80 ? static_cast<char16_t>(byte) : static_cast<char16_t>(kKeptByteBase + byte));
    }
    return out;
}

std::string WideToNarrow(std::u16string_view text, int codePage, int fallbackCodePage)
{
    if (text.empty())
        return {};
    if (!IsValidCodePage(codePage))
        codePage = fallbackCodePage;
    // Cutting the text at its first NUL ends the bytes at the NUL character's bytes, also for the
    // UTF-16 and UTF-32 code pages, whose other characters can hold zero bytes.
    std::string out;
    if (EncodeCodePage(codePage, UpToNul(text), out))
        return out;
    return LowBytes(text);
}

std::string WideToUtf8KeepingUnits(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        char32_t c = text[at];
        if (c >= 0xD800 && c <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++at] - 0xDC00);
        if (c == 0) {
            out += "\xC0\x80";
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // A lone surrogate takes the same three bytes as any other unit of its size.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string Utf8KeepingUnitsToWide(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    const auto continues = [&](std::size_t at, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return at < size && in[at] >= low && in[at] <= high;
    };
    for (std::size_t at = 0; at < size;) {
        const unsigned char lead = in[at];
        char32_t c = 0;
        std::size_t length = 0;
        if (lead < 0x80) {
            c = lead;
            length = 1;
        } else if (lead == 0xC0 && continues(at + 1, 0x80, 0x80)) {
            length = 2; // a NUL
        } else if (lead >= 0xC2 && lead <= 0xDF && continues(at + 1)) {
            c = ((lead & 0x1Fu) << 6) | (in[at + 1] & 0x3Fu);
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && continues(at + 1, lead == 0xE0 ? 0xA0 : 0x80) && continues(at + 2)) {
            // Surrogates (after ED A0..BF) are read as the units they were written from.
            c = ((lead & 0x0Fu) << 12) | ((in[at + 1] & 0x3Fu) << 6) | (in[at + 2] & 0x3Fu);
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4 &&
                   continues(at + 1, lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF) && continues(at + 2) &&
                   continues(at + 3)) {
            c = ((lead & 0x07u) << 18) | ((in[at + 1] & 0x3Fu) << 12) | ((in[at + 2] & 0x3Fu) << 6) | (in[at + 3] & 0x3Fu);
            length = 4;
        }
        if (length == 0) {
            out.push_back(static_cast<char16_t>(kKeptByteBase + lead));
            ++at;
            continue;
        }
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        at += length;
    }
    return out;
}

bool NarrowBufferToWide(const char* bytes, std::size_t byteCount, int codePage, std::u16string& out)
{
    if (bytes == nullptr || byteCount == 0 || bytes[0] == '\0')
        return false;
    if (!IsValidCodePage(codePage))
        codePage = kCodePageUtf8;
    const std::string_view view(bytes, byteCount);
    std::u16string converted;
    if (DecodeCodePage(codePage, view, converted) && !converted.empty()) {
        CutAtNul(converted);
        out = std::move(converted);
        return true;
    }
    out = NarrowToWide(view, codePage, kCodePageUtf8);
    return false;
}

std::u16string RedecodeText(const std::u16string& text, int codePage)
{
    if (codePage == 0)
        codePage = kCodePageUtf8;
    std::string bytes;
    if (!EncodeCodePage(GetACP(), text, bytes))
        return {};
    std::u16string out;
    if (!DecodeCodePage(codePage, UpToNul(std::string_view(bytes)), out))
        return {};
    return out;
}

std::u16string ReencodeAsAnsiText(const std::u16string& text, int codePage)
{
    if (codePage == 0)
        codePage = kCodePageUtf8;
    std::string bytes;
    if (!EncodeCodePage(codePage, UpToNul(std::u16string_view(text)), bytes))
        return {};
    std::u16string out;
    if (!DecodeCodePage(GetACP(), UpToNul(std::string_view(bytes)), out))
        return {};
    return out;
}

void CStringToByteArray(const std::u16string& text, std::vector<std::uint8_t>& out)
{
    std::string ansi;
    // A text that cannot be converted gives zero bytes, as an empty one does.
    if (!EncodeCodePage(GetACP(), text, ansi))
        ansi.clear();
    out.assign(text.size(), 0);
    std::memcpy(out.data(), ansi.data(), std::min(ansi.size(), out.size()));
}

char* WideToRuntimeNarrow(const char16_t* text)
{
    std::string narrow;
    for (const char16_t* p = text; p != nullptr && *p != 0; ++p) {
        if (*p > 0xFF) {
            narrow.clear();
            break;
        }
        narrow.push_back(static_cast<char>(*p));
    }
    auto* out = static_cast<char*>(std::malloc(narrow.size() + 1));
    if (out != nullptr)
        std::memcpy(out, narrow.c_str(), narrow.size() + 1);
    return out;
}

const char16_t* CStringToWidePointer(const std::u16string& text)
{
    return text.c_str();
}
