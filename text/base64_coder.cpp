/*
 * Holds the state behind the Base64 helpers. Base64Decoder keeps, across calls, its place in a
 * group of four (phase_), the bits still waiting for a byte (partial_) and a count of "=" seen
 * (pendingPadding_), so after one Reset its input may arrive in pieces. Base64Encoder keeps up to
 * two bytes not yet encoded and the current line length; Start sets these, Encode feeds them, and
 * Finish flushes them with padding. The Decoder and Encoder methods defined here write nothing and
 * return 0.
 */
#include "text/base64_coder.h"

#include "text/base64_alphabet.h"

int Decoder::Reset()
{
    return 0;
}

int Decoder::Finish(char* /*output*/, std::size_t& outputCount)
{
    outputCount = 0;
    return 0;
}

int Encoder::Begin(char* /*output*/, std::size_t& outputCount)
{
    outputCount = 0;
    return 0;
}

int Encoder::Finish(char* /*output*/, std::size_t& outputCount)
{
    outputCount = 0;
    return 0;
}

int Base64Decoder::Decode(const char* input, std::size_t count, char* output, std::size_t& outputCount)
{
    int bad = 0;
    std::size_t written = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Whole groups of four alphabet characters take the short road.
        while (phase_ == 0 && pendingPadding_ == 0 && i + 4 <= count) {
            const std::uint8_t v0 = Base64Class(input[i]);
            const std::uint8_t v1 = Base64Class(input[i + 1]);
            const std::uint8_t v2 = Base64Class(input[i + 2]);
            const std::uint8_t v3 = Base64Class(input[i + 3]);
            // Classes of alphabet characters fit in six bits while every other class is 64 or
            // more, so one OR tests all four.
            if ((v0 | v1 | v2 | v3) >= 64) {
                break;
            }
            const std::uint32_t group = (std::uint32_t{v0} << 18) | (std::uint32_t{v1} << 12) | (v2 << 6) | v3;
            output[written++] = static_cast<char>(group >> 16);
            output[written++] = static_cast<char>(group >> 8);
            output[written++] = static_cast<char>(group);
            i += 4;
        }
        if (i >= count) {
            break;
        }
        const std::uint8_t value = Base64Class(input[i]);
        if (value < 64) {
            // Padding followed by a data character counts each "=" as bad; padding with nothing
            // after it is not an error.
            if (pendingPadding_ != 0) {
                bad += pendingPadding_; // padding followed by more data
                pendingPadding_ = 0;
            }
            switch (phase_) {
            case 0:
                // Tracing "TQ==": T (19) stores 76; Q (16) writes 76 | 1 = 77, the byte "M"; the
                // two "=" only raise pendingPadding_. Bits of an unfinished group stay in partial_
                // for the next call.
                partial_ = static_cast<unsigned char>(value << 2);
                break;
            case 1:
                output[written++] = static_cast<char>(partial_ | (value >> 4));
                partial_ = static_cast<unsigned char>((value & 15) << 4);
                break;
            case 2:
                output[written++] = static_cast<char>(partial_ | (value >> 2));
                partial_ = static_cast<unsigned char>((value & 3) << 6);
                break;
            default:
                output[written++] = static_cast<char>(partial_ | value);
                break;
            }
            phase_ = (phase_ + 1) & 3;
        } else if (value == kBase64Pad) {
            ++pendingPadding_;
        } else if (value == kBase64Invalid) {
            ++bad;
        }
    }
    outputCount = written;
    return bad;
}

int Base64Decoder::Reset()
{
    // partial_ is left as it is, since phase 0 overwrites it before it is read.
    phase_ = 0;
    pendingPadding_ = 0;
    return 0;
}

int Base64Encoder::Start(char* /*output*/, std::size_t& outputCount, unsigned options)
{
    outputCount = 0;
    pendingCount_ = 0;
    lineLength_ = 0;
    lineBreaks_ = (options & kNoLineBreaks) == 0;
    return 0;
}

std::size_t Base64Encoder::EncodeGroup(unsigned char b0, unsigned char b1, unsigned char b2, char* output)
{
    std::size_t n = 0;
    // The break comes before a group once a line holds 76 characters, so lines are exactly 76 long
    // and no CR LF follows the last group; output must hold six characters.
    if (lineBreaks_ && lineLength_ >= 76) {
        output[n++] = '\r';
        output[n++] = '\n';
        lineLength_ = 0;
    }
    output[n++] = kBase64Alphabet[b0 >> 2];
    output[n++] = kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
    output[n++] = kBase64Alphabet[((b1 & 15) << 2) | (b2 >> 6)];
    output[n++] = kBase64Alphabet[b2 & 63];
    lineLength_ += 4;
    return n;
}

int Base64Encoder::Encode(const char* input, std::size_t count, char* output, std::size_t& outputCount)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(input);
    std::size_t written = 0;
    std::size_t i = 0;
    if (pendingCount_ > 0) {
        // Bytes left over from the last call are topped up to three with new input; pendingCount_
        // is at most 2 when the call returns.
        while (pendingCount_ < 2 && i < count) {
            pending_[pendingCount_++] = bytes[i++];
        }
        if (pendingCount_ == 2 && i < count) {
            written += EncodeGroup(pending_[0], pending_[1], bytes[i++], output + written);
            pendingCount_ = 0;
        }
    }
    for (; i + 3 <= count; i += 3) {
        written += EncodeGroup(bytes[i], bytes[i + 1], bytes[i + 2], output + written);
    }
    for (; i < count; ++i) {
        pending_[pendingCount_++] = bytes[i];
    }
    outputCount = written;
    return 0;
}

int Base64Encoder::Finish(char* output, std::size_t& outputCount)
{
    outputCount = 0;
    if (pendingCount_ == 0) {
        return 0;
    }
    const unsigned char b1 = pendingCount_ == 2 ? pending_[1] : 0;
    std::size_t n = EncodeGroup(pending_[0], b1, 0, output);
    // The zero bytes filled in give the last one or two characters, which are replaced by "="; n
    // counts any CR LF placed first, so n - 1 and n - 2 still lie within the group.
    output[n - 1] = '=';
    if (pendingCount_ == 1) {
        output[n - 2] = '=';
    }
    pendingCount_ = 0;
    outputCount = n;
    return 0;
}

std::size_t Base64Encoder::EncodedLength(std::size_t count, bool lineBreaks)
{
    const std::size_t groups = count / 3 + (count % 3 != 0 ? 1 : 0);
    const std::size_t characters = groups * 4;
    // A break comes before every group that starts on a full line: one per full line
    // except the last.
    const std::size_t breaks = (lineBreaks && characters > 0) ? (characters - 1) / 76 : 0;
    // 58 bytes give 20 groups, 80 characters and (80 - 1) / 76 = 1 break, so 82 in all; 57 bytes
    // give 76 characters and no break.
    return characters + breaks * 2;
}
