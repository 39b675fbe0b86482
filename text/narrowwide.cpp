// Conversions between bytes in a code page and UTF-16, with their fallbacks, and the ANSI forms.
#include "text/codepage.h"
#include "text/native_path.h"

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
        // A lone surrogate takes the same three bytes as any other unit of its size.
        if (c == 0)
            out += "\xC0\x80";
        else if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else
            out += CodePointToUtf8(static_cast<int>(c));
    }
    return out;
}

std::u16string Utf8KeepingUnitsToWide(std::string_view bytes)
{
    // C0 80 and ED A0..BF 80..BF are no UTF-8 (C0 and ED begin such bytes only): between them the
    // bytes are read as a file name's, valid UTF-8 decoded and every other byte kept.
    std::u16string out;
    out.reserve(bytes.size());
    const auto byte = [&bytes](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    std::size_t run = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t length = 0;
        char16_t unit = 0;
        if (byte(at) == 0xC0 && at + 1 < bytes.size() && byte(at + 1) == 0x80) {
            length = 2;
        } else if (byte(at) == 0xED && at + 2 < bytes.size() && byte(at + 1) >= 0xA0 && byte(at + 1) <= 0xBF &&
                   byte(at + 2) >= 0x80 && byte(at + 2) <= 0xBF) {
            length = 3;
            unit = static_cast<char16_t>(0xD000 | ((byte(at + 1) & 0x3F) << 6) | (byte(at + 2) & 0x3F));
        }
        if (length == 0) {
            ++at;
            continue;
        }
        out += FromNativePath(std::string(bytes.substr(run, at - run)));
        out.push_back(unit);
        at += length;
        run = at;
    }
    out += FromNativePath(std::string(bytes.substr(run)));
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
