#pragma once
// Message fixtures of the store tests and the UTF-8 forms of program texts.

#include "text/codepage.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline std::string Utf8(const std::u16string& text)
{
    return WideToNarrow(text, 65001, 65001);
}

inline std::u16string Wide(const std::string& text)
{
    return NarrowToWide(text, 65001, 65001);
}

inline std::string FixturePath(const std::string& name)
{
    return std::string(PRVX_TEST_DATA_DIR) + "/store/" + name;
}

// The bytes in Base64 (RFC 4648), in lines of 76 characters ended by CR LF.
inline std::string Base64Lines(const std::string& bytes)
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
