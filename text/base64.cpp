/*
 * Decodes Base64 text in three ways and encodes bytes in two. Base64DecodeToString runs its own
 * loop over the character classes of base64_alphabet.h. DecodeBase64InPlace and DecodeBase64String
 * hand the work to a Base64Decoder and differ only in where the bytes go. StreamBase64Encode
 * drives a Base64Encoder through Start, Encode and Finish, while Base64EncodeBuffer encodes in one
 * loop whose output size EncodedBufferLength works out beforehand.
 */
#include "text/base64.h"

#include "text/base64_alphabet.h"
#include "text/base64_coder.h"

#include <cstring>

std::size_t Base64DecodeToString(const char* chars, std::size_t count, std::string& output)
{
    if (chars == nullptr) {
        return 0;
    }
    std::string bytes;
    // Four characters give at most three bytes and a last group of three gives two, so count / 4 *
    // 3 + 3 always holds the result: for 6 characters 6 bytes are reserved and at most 4 are used.
    bytes.resize(count / 4 * 3 + 3);
    std::size_t written = 0;
    std::uint32_t group = 0;
    int taken = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = chars[i];
        // A NUL inside a group, like "=" anywhere, is only skipped, so data after padding goes on
        // being decoded.
        if (c == '\0' && taken == 0) {
            break;
        }
        const std::uint8_t value = Base64Class(c);
        if (value >= 64) {
            continue;
        }
        group = (group << 6) | value;
        if (++taken == 4) {
            bytes[written++] = static_cast<char>(group >> 16);
            bytes[written++] = static_cast<char>(group >> 8);
            bytes[written++] = static_cast<char>(group);
            group = 0;
            taken = 0;
        }
    }
    // An unfinished group of n characters gives n * 6 / 8 bytes.
    if (taken == 2) {
        // Two characters hold 12 bits, of which the top 8 are the byte: "QQ" gives 1040, and
        // shifted by 4 that is 65.
        bytes[written++] = static_cast<char>(group >> 4);
    } else if (taken == 3) {
        bytes[written++] = static_cast<char>(group >> 10);
        bytes[written++] = static_cast<char>(group >> 2);
    }
    bytes.resize(written);
    output = std::move(bytes);
    return written;
}

std::size_t DecodeBase64InPlace(char* buffer)
{
    if (buffer == nullptr) {
        return 0;
    }
    Base64Decoder decoder;
    decoder.Reset();
    std::size_t decoded = 0;
    // The decoder writes into the buffer it reads, so even when bad characters make the result 0
    // the buffer has already been written over.
    const int bad = decoder.Decode(buffer, std::strlen(buffer), buffer, decoded);
    return bad == 0 ? decoded : 0;
}

std::size_t DecodeBase64String(std::string& text)
{
    // Decodes into a second buffer, so that a text with a bad character stays as it was.
    const std::size_t length = std::strlen(text.c_str());
    std::string bytes(length / 4 * 3 + 3, '\0');
    Base64Decoder decoder;
    std::size_t decoded = 0;
    if (decoder.Decode(text.data(), length, bytes.data(), decoded) != 0 || decoded == 0) {
        return 0;
    }
    bytes.resize(decoded);
    text = std::move(bytes);
    return decoded;
}

std::size_t StreamBase64Encode(const char* bytes, std::size_t count, char* output, std::size_t outputSize)
{
    if (output == nullptr || outputSize == 0) {
        return 0;
    }
    std::memset(output, 0, outputSize);
    if (bytes == nullptr && count > 0) {
        return 0;
    }
    // EncodedLength counts the CR LF pairs, and one more character holds the NUL.
    if (Base64Encoder::EncodedLength(count, true) + 1 > outputSize) {
        return 0;
    }
    Base64Encoder encoder;
    std::size_t length = 0;
    std::size_t n = 0;
    encoder.Start(output, n, 0);
    encoder.Encode(bytes, count, output, n);
    length += n;
    encoder.Finish(output + length, n);
    length += n;
    output[length] = '\0';
    return length;
}

namespace {

std::size_t EncodedBufferLength(std::size_t count, int flags)
{
    std::size_t characters = count / 3 * 4;
    if (count % 3 != 0) {
        // Without padding, one byte left gives two characters and two bytes give three.
        characters += (flags & kBase64NoPadding) != 0 ? count % 3 + 1 : 4;
    }
    if ((flags & kBase64NoLineBreaks) == 0) {
        // One CR LF is counted per complete line of 76, even after the last, as put writes it: 57
        // bytes give 76 characters plus 2.
        characters += characters / 76 * 2;
    }
    return characters;
}

} // namespace

std::size_t Base64EncodeBuffer(const char* bytes, std::size_t count, char* output, std::size_t capacity, int flags)
{
    if (output == nullptr || capacity == 0) {
        return 0;
    }
    output[0] = '\0';
    if ((bytes == nullptr && count > 0) || EncodedBufferLength(count, flags) + 1 > capacity) {
        return 0;
    }
    const bool lineBreaks = (flags & kBase64NoLineBreaks) == 0;
    const bool padding = (flags & kBase64NoPadding) == 0;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t n = 0;
    std::size_t line = 0;
    auto put = [&](char c) {
        output[n++] = c;
        if (lineBreaks && ++line == 76) {
            output[n++] = '\r';
            output[n++] = '\n';
            line = 0;
        }
    };
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const std::uint32_t group = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        put(kBase64Alphabet[(group >> 18) & 63]);
        put(kBase64Alphabet[(group >> 12) & 63]);
        put(kBase64Alphabet[(group >> 6) & 63]);
        put(kBase64Alphabet[group & 63]);
    }
    const std::size_t rest = count - i;
    if (rest > 0) {
        const std::uint32_t group = (std::uint32_t{in[i]} << 16) | (rest == 2 ? std::uint32_t{in[i + 1]} << 8 : 0);
        put(kBase64Alphabet[(group >> 18) & 63]);
        put(kBase64Alphabet[(group >> 12) & 63]);
        // For the one byte "M" the group gives "TQ" and padding adds "=="; two bytes give three
        // characters and one "=".
        if (rest == 2) {
            put(kBase64Alphabet[(group >> 6) & 63]);
        } else if (padding) {
            put('=');
        }
        if (padding) {
            put('=');
        }
    }
    output[n] = '\0';
    return n;
}

std::string Base64EncodeText(const std::string& bytes, int flags)
{
    std::string text(EncodedBufferLength(bytes.size(), flags) + 1, '\0');
    // The buffer is sized exactly, and the resize drops the NUL; an empty input gives an empty
    // string.
    text.resize(Base64EncodeBuffer(bytes.data(), bytes.size(), text.data(), text.size(), flags));
    return text;
}
