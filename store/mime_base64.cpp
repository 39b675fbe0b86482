#include "store/mime_base64.h"

#include "text/base64_alphabet.h"

#include <cstdint>

std::size_t DecodeBase64Body(std::string_view chars, std::string& output)
{
    std::string bytes;
    bytes.resize(chars.size() / 4 * 3 + 3);
    char* out = bytes.data();
    std::size_t written = 0;
    std::uint32_t group = 0;
    int taken = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(chars.data());
    const std::size_t count = chars.size();
    std::size_t i = 0;
    while (i < count)
    {
        if (taken == 0)
        {
            // Four alphabet characters in a row make three bytes; any other character (its
            // class is 64 or more) ends the run and is taken one by one below.
            while (count - i >= 4)
            {
                const std::uint32_t a = kBase64Classes[in[i]];
                const std::uint32_t b = kBase64Classes[in[i + 1]];
                const std::uint32_t c = kBase64Classes[in[i + 2]];
                const std::uint32_t d = kBase64Classes[in[i + 3]];
                if (((a | b | c | d) & ~std::uint32_t{63}) != 0)
                    break;
                const std::uint32_t whole = a << 18 | b << 12 | c << 6 | d;
                out[written] = static_cast<char>(whole >> 16);
                out[written + 1] = static_cast<char>(whole >> 8);
                out[written + 2] = static_cast<char>(whole);
                written += 3;
                i += 4;
            }
            if (i == count)
                break;
        }
        const unsigned char c = in[i++];
        if (c == 0 && taken == 0)
            break;
        const std::uint8_t value = kBase64Classes[c];
        if (value >= 64)
            continue;
        group = (group << 6) | value;
        if (++taken == 4)
        {
            out[written++] = static_cast<char>(group >> 16);
            out[written++] = static_cast<char>(group >> 8);
            out[written++] = static_cast<char>(group);
            group = 0;
            taken = 0;
        }
    }
    // An unfinished group of n characters gives n * 6 / 8 bytes.
    if (taken == 2)
        out[written++] = static_cast<char>(group >> 4);
    else if (taken == 3)
    {
        out[written++] = static_cast<char>(group >> 10);
        out[written++] = static_cast<char>(group >> 2);
    }
    bytes.resize(written);
    output = std::move(bytes);
    return written;
}
