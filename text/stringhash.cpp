// The string hash: a big-endian base-256 number modulo 2^31 - 19.
#include "text/stringhash.h"

#include "text/nocase.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

constexpr std::uint64_t kModulus = 2147483629; // 0x7FFFFFED

template <typename Char>
std::uint32_t LowByte(Char c, bool foldCase)
{
    auto unit = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(c));
    if (foldCase)
        unit = LowerAscii(unit);
    return unit & 0xFF;
}

// The remainder is below 2^31, so shifting it by four bytes and adding four more stays below 2^63: one
// reduction per four characters gives the same value as one per bit.
template <typename Char>
int Hash(const Char* text, std::size_t length, bool foldCase)
{
    std::uint64_t n = 0;
    std::size_t i = 0;
    if constexpr (sizeof(Char) == 1) {
        if (!foldCase) {
            // Eight bytes at a time: 2^32 is 38 and 2^64 is 38 * 38 modulo 2^31 - 19, so shifting
            // the remainder by eight bytes and adding them is n * 1444 + high * 38 + low, below 2^43.
            for (; i + 8 <= length; i += 8) {
                std::uint64_t bytes = 0;
                std::memcpy(&bytes, text + i, sizeof bytes);
                if constexpr (std::endian::native == std::endian::little)
                    bytes = __builtin_bswap64(bytes);
                n = (n * 1444 + (bytes >> 32) * 38 + (bytes & 0xFFFFFFFFu)) % kModulus;
            }
        }
    }
    for (; i + 4 <= length; i += 4) {
        const std::uint32_t chunk = LowByte(text[i], foldCase) << 24 | LowByte(text[i + 1], foldCase) << 16 |
                                    LowByte(text[i + 2], foldCase) << 8 | LowByte(text[i + 3], foldCase);
        n = ((n << 32) | chunk) % kModulus;
    }
    for (; i < length; ++i)
        n = ((n << 8) | LowByte(text[i], foldCase)) % kModulus;
    return static_cast<int>(n + 1);
}

} // namespace

int HashStringA(const char* text, bool foldCase)
{
    return text == nullptr ? 1 : Hash(text, std::char_traits<char>::length(text), foldCase);
}

int HashStringW(const char16_t* text, bool foldCase)
{
    return text == nullptr ? 1 : Hash(text, std::char_traits<char16_t>::length(text), foldCase);
}

int HashTextA(std::string_view text, bool foldCase)
{
    return Hash(text.data(), text.size(), foldCase);
}

int HashTextW(std::u16string_view text, bool foldCase)
{
    return Hash(text.data(), text.size(), foldCase);
}
