// Conversions with the code page fixed to UTF-8, into callers' buffers.
#include "text/codepage.h"

#include <algorithm>
#include <cstring>
#include <string>

bool WideToUtf8Buffer(const char16_t* text, char* buffer, std::size_t bufferSize)
{
    // On any false return the buffer is left unwritten.
    if (text == nullptr || buffer == nullptr)
        return false;
    std::string bytes;
    if (!EncodeCodePage(kCodePageUtf8, std::u16string_view(text, std::char_traits<char16_t>::length(text)), bytes))
        return false;
    // The size must include the NUL: 3 bytes need a bufferSize of at least 4.
    if (bytes.size() + 1 > bufferSize)
        return false;
    // Copies the bytes together with the terminating NUL of the std::string.
    std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
    return true;
}

bool Utf8ToWideBuffer(const char* text, char16_t* buffer, std::size_t bufferSize)
{
    if (text == nullptr || buffer == nullptr)
        return false;
    std::u16string units;
    if (!DecodeCodePage(kCodePageUtf8, std::string_view(text), units))
        return false;
    // As above, one unit is reserved for the terminating NUL, which the copy includes.
    if (units.size() + 1 > bufferSize)
        return false;
    std::copy(units.c_str(), units.c_str() + units.size() + 1, buffer);
    return true;
}

int Utf8ByteCount(const std::u16string& text)
{
    // Only the units before the first NUL are encoded, because the length comes from c_str.
    std::string bytes;
    // A text that cannot be converted counts as an empty one.
    if (!EncodeCodePage(kCodePageUtf8, std::u16string_view(text.c_str(), std::char_traits<char16_t>::length(text.c_str())),
                        bytes))
        bytes.clear();
    // The +1 counts a terminating NUL, so an empty text gives 1 and "é" (C3 A9) gives 3.
    return static_cast<int>(bytes.size()) + 1;
}

std::string CodePointToUtf8(int codePoint)
{
    const auto cp = static_cast<unsigned>(codePoint);
    std::string out;
    // Example: 0xE9 gives C3 A9 (0xC0 | 3, 0x80 | 0x29). 0x20AC gives E2 82 AC.
    if (codePoint <= 0x7F) {
        out.push_back(static_cast<char>(cp & 0xFF));
    } else if (cp <= 0x7FF) {
        out.push_back(static_cast<char>(0xC0 | ((cp >> 6) & 0x1F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp <= 0xFFFF) {
        out.push_back(static_cast<char>(0xE0 | ((cp >> 12) & 0x0F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | ((cp >> 18) & 0x07)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

void WideBufferToCString(const char16_t* units, int byteLength, std::u16string& out)
{
    constexpr std::size_t kBufferBytes = 260;
    out.clear();
    // Fewer than 2 bytes hold no whole unit, so out stays empty.
    if (units == nullptr || byteLength < 2)
        return;
    std::string bytes;
    // byteLength / 2 units are read, so an odd final byte is dropped. A text that fails to encode,
    // or needs more than 260 bytes, leaves out empty.
    if (!EncodeCodePage(kCodePageUtf8, std::u16string_view(units, static_cast<std::size_t>(byteLength / 2)),
                        bytes) ||
        bytes.size() > kBufferBytes)
        return;
    // Otherwise out is the text decoded again by NarrowToWide from those UTF-8 bytes.
    out = NarrowToWide(bytes, kCodePageUtf8, kCodePageUtf8);
}
