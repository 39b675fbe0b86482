/*
 * Checks the Base64 helpers against known texts and against each other. The helpers are a lenient
 * decoder that skips characters outside the alphabet, and a strict in-place decoder that leaves
 * its text unchanged when it refuses it. There is also a chunked decoder with an error code and a
 * reset, a streaming encoder that breaks lines, and buffer and string encoders shaped by flags.
 * Small helpers in the anonymous namespace build test bytes and wrap calls so a test can see
 * whether output was written. The last test encodes with each flag value and decodes the result
 * both ways.
 */
#include "text/base64.h"
#include "text/base64_coder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Byte i is (i * 37 + 11) mod 256, e.g. 11, 48, 85 for i = 0, 1, 2. Since 37 is odd, any 256 bytes
// in a row take every value once, so the 1000-byte cases cover NUL and all bytes above 0x7F.
std::string Bytes(std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    }
    return bytes;
}

std::string Lenient(const std::string& text)
{
    // A non-empty sentinel lets a test tell a call that wrote an empty result (empty input) from
    // one that left the string alone.
    std::string out = "untouched";
    Base64DecodeToString(text.data(), text.size(), out);
    return out;
}

std::string Stream(const std::string& bytes)
{
    // Twice the input plus 16 exceeds the encoded length with its breaks and NUL for these sizes.
    // The 'x' fill shows whether the encoder wrote the NUL at index n.
    std::vector<char> buffer(bytes.size() * 2 + 16, 'x');
    const std::size_t n = StreamBase64Encode(bytes.data(), bytes.size(), buffer.data(), buffer.size());
    EXPECT_EQ(buffer[n], '\0');
    return std::string(buffer.data(), n);
}

} // namespace

TEST(Base64DecodeToString, SkipsEverythingOutsideTheAlphabet)
{
    EXPECT_EQ(Lenient("QQ=="), "A");
    // '-' is outside the alphabet and skipped, so what remains reads as "QQ=" and still decodes to
    // one byte.
    EXPECT_EQ(Lenient("QQ-="), "A");
    EXPECT_EQ(Lenient("QQ"), "A");
    // One character carries only 6 bits, less than a byte, so nothing comes out; three characters
    // carry 18 bits, enough for two bytes.
    EXPECT_EQ(Lenient("Q"), "");
    EXPECT_EQ(Lenient("QUI"), "AB");
    // CR, LF, tab, space and dots are all skipped, leaving eight alphabet characters for four
    // bytes.
    EXPECT_EQ(Lenient("QU\r\nJD\t ..RA=="), "ABCD");
    EXPECT_EQ(Lenient("AAEC"), std::string("\0\1\2", 3)); // zero bytes are kept
    EXPECT_EQ(Lenient(""), "");
}

TEST(Base64DecodeToString, NulEndsTheInputOnlyWhereAGroupStarts)
{
    // The NUL comes right after a complete group, so it ends the input and the second group is
    // never read.
    EXPECT_EQ(Lenient(std::string("QUJD\0QUJD", 9)), "ABC");
    // Here the NUL falls inside a group and is skipped like any other character outside the
    // alphabet.
    EXPECT_EQ(Lenient(std::string("QU\0JD", 5)), "ABC");
}

TEST(Base64DecodeToString, NullPointerLeavesTheOutputUntouched)
{
    std::string out = "kept";
    // A null input returns 0 without writing, unlike empty input, which empties the output.
    EXPECT_EQ(Base64DecodeToString(nullptr, 4, out), 0u);
    EXPECT_EQ(out, "kept");
}

TEST(DecodeBase64String, StrictDecoding)
{
    struct Case {
        std::string input;
        std::size_t count;
        std::string output;
    };
    // A count of 0 marks a refusal, and the text is then left exactly as it was, which is why
    // refused rows repeat their input. Blanks and line ends are skipped, but any other foreign
    // character refuses the whole text.
    const std::vector<Case> cases = {
        {"QQ==", 1, "A"},
        {"QQ", 1, "A"},
        {"QU\tJ\r\nD ", 3, "ABC"},
        {"QQ==QQ", 0, "QQ==QQ"},  // data after padding
        {"QQ-=", 0, "QQ-="},
        {"QQ.=", 0, "QQ.="},
        {"QQ\xC3\xA9", 0, "QQ\xC3\xA9"},
        {"", 0, ""},
        {"====", 0, "===="},      // nothing to decode
        {"Q", 0, "Q"},            // an unfinished group gives no byte
        {std::string("QUJD\0!!", 7), 3, "ABC"}, // ends at the first NUL
    };
    for (const auto& c : cases) {
        std::string text = c.input;
        // Decoding is in place: on success text is replaced by the decoded bytes.
        EXPECT_EQ(DecodeBase64String(text), c.count) << c.input;
        EXPECT_EQ(text, c.output) << c.input;
    }
}

TEST(Base64Decoder, StreamsAcrossChunksAndResets)
{
    Base64Decoder decoder;
    char out[16] = {};
    std::size_t n = 0;
    // "QU" carries 12 bits, so one byte comes out at once and the other 4 bits wait in the
    // decoder. "JD" then completes the group and gives two more. n counts only what that call
    // wrote.
    EXPECT_EQ(decoder.Decode("QU", 2, out, n), 0);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(decoder.Decode("JD", 2, out + 1, n), 0);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(std::string(out, 3), "ABC");
    // "QQ=" after a complete group is accepted. The next call's '=' is the second pad, and data
    // after it makes that call return 2.
    EXPECT_EQ(decoder.Decode("QQ=", 3, out, n), 0);
    EXPECT_EQ(decoder.Decode("=Q", 2, out, n), 2); // two pads followed by data
    // Reset returns 0 and clears the failed state, so the next group decodes normally.
    EXPECT_EQ(decoder.Reset(), 0);
    EXPECT_EQ(decoder.Decode("QUJD", 4, out, n), 0);
    EXPECT_EQ(std::string(out, n), "ABC");
}

TEST(StreamBase64Encode, BreaksLinesAfter76Characters)
{
    EXPECT_EQ(Stream(""), "");
    EXPECT_EQ(Stream("A"), "QQ==");
    EXPECT_EQ(Stream("AB"), "QUI=");
    EXPECT_EQ(Stream("ABC"), "QUJD");
    // 57 bytes are 19 groups of 3, exactly 76 characters, and no break follows a last full line.
    const std::string line57 = Stream(Bytes(57));
    EXPECT_EQ(line57.size(), 76u);
    EXPECT_EQ(line57.find('\r'), std::string::npos);
    // One more byte starts a second line: CR LF at 76, then the byte's two characters and "==" at
    // 80.
    const std::string line58 = Stream(Bytes(58));
    ASSERT_EQ(line58.size(), 76u + 2 + 4);
    EXPECT_EQ(line58.substr(76, 2), "\r\n");
    EXPECT_EQ(line58.substr(80, 2), "==");
}

TEST(StreamBase64Encode, RefusesABufferThatIsTooSmall)
{
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // Six bytes need 8 characters and a NUL, 9 in all. With 8 the call returns 0 and clears the
    // whole buffer rather than leaving partial text.
    EXPECT_EQ(StreamBase64Encode("ABCDEF", 6, buffer, 8), 0u); // 8 characters and a NUL do not fit
    EXPECT_EQ(std::string(buffer, 8), std::string(8, '\0'));
    EXPECT_EQ(StreamBase64Encode("ABCDEF", 6, buffer, 9 - 1 + 0), 0u);
    char exact[9];
    // With exactly 9 the text and its NUL fit.
    EXPECT_EQ(StreamBase64Encode("ABCDEF", 6, exact, 9), 8u);
    EXPECT_STREQ(exact, "QUJDREVG");
}

TEST(Base64Encoder, EncodesAcrossChunks)
{
    const std::string bytes = Bytes(200);
    // Chunks of 1, 2 and 4 leave one or two bytes over after most calls, which the encoder must
    // carry into the next call. 57 is whole groups, and 200 is the whole input at once.
    for (std::size_t chunk : {1u, 2u, 4u, 57u, 200u}) {
        Base64Encoder encoder;
        std::vector<char> out(400);
        std::size_t length = 0;
        std::size_t n = 0;
        // Start comes first and Finish after the last Encode. Finish writes the 200 mod 3 = 2
        // carried bytes as the final group with its pad.
        encoder.Start(out.data(), n, Base64Encoder::kNoLineBreaks);
        for (std::size_t i = 0; i < bytes.size(); i += chunk) {
            encoder.Encode(bytes.data() + i, std::min(chunk, bytes.size() - i), out.data() + length, n);
            length += n;
        }
        encoder.Finish(out.data() + length, n);
        length += n;
        EXPECT_EQ(std::string(out.data(), length), Base64EncodeText(bytes, kBase64NoLineBreaks)) << chunk;
    }
}

TEST(Base64EncodeBuffer, FlagsShapeTheText)
{
    struct Case {
        std::string bytes;
        int flags;
        std::string text;
    };
    // kBase64NoPadding drops the '=' characters. Texts shorter than one line get no CR LF even
    // with flags 0.
    const std::vector<Case> cases = {
        {"A", kBase64NoLineBreaks, "QQ=="},
        {"A", kBase64NoLineBreaks | kBase64NoPadding, "QQ"},
        {"AB", kBase64NoPadding, "QUI"},
        {"ABC", 0, "QUJD"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64EncodeText(c.bytes, c.flags), c.text) << c.bytes << " " << c.flags;
    }
    // A CR LF follows every complete line of 76 characters, a shorter last line has none.
    const std::string full = Base64EncodeText(Bytes(57), 0);
    // 57 bytes fill one 76-character line, and this encoder ends it with CR LF, 78 in all, where
    // the streaming encoder gives 76.
    EXPECT_EQ(full.size(), 78u);
    EXPECT_EQ(full.substr(76), "\r\n");
    // 60 bytes make 80 characters, so the break follows the first 76 and the last 4 stand alone.
    const std::string longer = Base64EncodeText(Bytes(60), 0);
    EXPECT_EQ(longer.size(), 76u + 2 + 4);
    EXPECT_EQ(longer.substr(76, 2), "\r\n");
    EXPECT_EQ(Base64EncodeText(Bytes(60), kBase64NoLineBreaks).size(), 80u);
}

TEST(Base64EncodeBuffer, TooSmallABufferGivesZeroAndAnEmptyBuffer)
{
    char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
    // "ABCD" needs 8 characters and a NUL, more than 5. The call returns 0 and writes a NUL at
    // buffer[0], so the buffer reads as an empty string.
    EXPECT_EQ(Base64EncodeBuffer("ABCD", 4, buffer, 5, kBase64NoLineBreaks), 0u);
    EXPECT_EQ(buffer[0], '\0');
    // Three bytes make 4 characters, and with the NUL they exactly fill the 5-byte buffer.
    EXPECT_EQ(Base64EncodeBuffer("ABC", 3, buffer, 5, kBase64NoLineBreaks), 4u);
    EXPECT_STREQ(buffer, "QUJD");
    EXPECT_EQ(Base64EncodeBuffer(nullptr, 3, buffer, 5, 0), 0u);
    EXPECT_EQ(Base64EncodeBuffer("ABC", 3, nullptr, 5, 0), 0u);
}

TEST(Base64, RoundTripsWithEveryFlag)
{
    // Each flags value from 0 to 3 is tried on sizes leaving 0, 1 and 2 bytes over, on either side
    // of one 57-byte line, and on many lines.
    for (int flags = 0; flags <= 3; ++flags) {
        for (std::size_t size : {0u, 1u, 2u, 3u, 56u, 57u, 58u, 1000u}) {
            const std::string bytes = Bytes(size);
            const std::string text = Base64EncodeText(bytes, flags);
            std::string lenient;
            Base64DecodeToString(text.data(), text.size(), lenient);
            EXPECT_EQ(lenient, bytes) << flags << " " << size;
            std::string strict = text;
            EXPECT_EQ(DecodeBase64String(strict), size) << flags << " " << size;
            // With size 0 the count is 0 either way, so only non-empty inputs show whether the
            // text became the bytes.
            if (size > 0) {
                EXPECT_EQ(strict, bytes);
            }
            // The streaming encoder adds no break after its last line, so its output must equal
            // the flags-0 text cut to its length. For 57 bytes that cut drops only the trailing CR
            // LF.
            EXPECT_EQ(Stream(bytes), Base64EncodeText(bytes, 0).substr(0, Stream(bytes).size()));
        }
    }
}
