// The Base64 alphabet and the class of every byte when decoding.
#pragma once

#include <array>
#include <cstdint>

inline constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Classes above the 64 character values.
inline constexpr std::uint8_t kBase64Skip = 64;    // TAB, LF, CR, blank
inline constexpr std::uint8_t kBase64Pad = 65;     // "="
inline constexpr std::uint8_t kBase64Invalid = 66; // everything else, bytes 128 to 255 included

inline constexpr std::array<std::uint8_t, 256> kBase64Classes = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(kBase64Invalid);
    for (std::uint8_t value = 0; value < 64; ++value) {
        table[static_cast<unsigned char>(kBase64Alphabet[value])] = value;
    }
    table['\t'] = kBase64Skip;
    table['\n'] = kBase64Skip;
    table['\r'] = kBase64Skip;
    table[' '] = kBase64Skip;
    table['='] = kBase64Pad;
    return table;
}();

inline std::uint8_t Base64Class(char c)
{
    return kBase64Classes[static_cast<unsigned char>(c)];
}
