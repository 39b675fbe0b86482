/*
 * Tests DecompressEseValue on 7-bit and Xpress-compressed values, and SplitEseMultiValue on values
 * holding several items. SevenBit builds packed values with their one-byte header, and Widened
 * gives the expected output of scheme 2. Hand-written byte strings cover the Xpress literals and
 * match lengths. Each value passes through ExactCopy, so the address sanitizer catches any read
 * past its end. The damaged cases and every cut of a valid value check that failure gives an error
 * code and an empty output, never an overread.
 */
#include "platform/esevalue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each int is truncated to a char, so values such as 0xff give single raw bytes.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

// A copy on the heap of exactly the value's size, so that a read past its end is caught by the
// address sanitizer (a std::string may have room behind its last byte).
struct ExactCopy
{
    // An empty value still gets a one-byte allocation, so data is never null, while View reports
    // size 0.
    explicit ExactCopy(const std::string& bytes)
        : size(bytes.size()), data(new char[bytes.size() ? bytes.size() : 1])
    {
        std::copy(bytes.begin(), bytes.end(), data.get());
    }
    std::string_view View() const { return {data.get(), size}; }
    size_t size;
    std::unique_ptr<char[]> data;
};

EseDecodeResult Decompress(const std::string& stored, std::string& plain)
{
    // The copy lives until the return, which keeps the view valid for the whole decode.
    ExactCopy copy(stored);
    return DecompressEseValue(copy.View(), plain);
}

// Packs text as 7-bit values, lowest bits first, behind the header of the scheme.
std::string SevenBit(const std::string& text, int scheme)
{
    std::string packed;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        // Each character adds its low 7 bits above the bits already held. For "AB", buffer becomes
        // 0x41 | 0x42<<7 = 0x2141 with 14 bits.
        buffer |= static_cast<uint32_t>(c & 0x7f) << bits;
        bits += 7;
        // Whole bytes are emitted from the bottom. For "AB", 0x41 goes out and 0x21 is left with 6
        // bits.
        while (bits >= 8) {
            packed += static_cast<char>(buffer & 0xff);
            buffer >>= 8;
            bits -= 8;
        }
    }
    // 8 means the last byte is full. For example, eight characters give 56 bits, exactly 7 bytes,
    // with nothing left over.
    int lastBits = 8;
    if (bits > 0) {
        packed += static_cast<char>(buffer & 0xff);
        lastBits = bits;
    }
    // The header keeps lastBits − 1 (0 to 7) in its low three bits and the scheme above them. For
    // scheme 1 and one character, lastBits is 7 and the header is 8 | 6 = 0x0e.
    return static_cast<char>((scheme << 3) | (lastBits - 1)) + packed;
}

std::string Widened(const std::string& text)
{
    std::string wide;
    for (char c : text) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

TEST(EseValueTest, SevenBitValuesOfEveryLastByteLength)
{
    // Lengths 1 to 16 use each count of bits in the last byte at least once.
    const std::string source = "Folder name: Inbox/Projects 2024";
    // Since 7·length mod 8 falls by one per character, lengths 1 to 8 leave 7, 6, … 1 bits and
    // then a full byte, and 9 to 16 repeat them.
    for (size_t length = 1; length <= 16; ++length) {
        const std::string text = source.substr(0, length);
        std::string plain;
        EXPECT_EQ(Decompress(SevenBit(text, 1), plain), EseDecodeResult::Ok) << length;
        EXPECT_EQ(plain, text);
        EXPECT_EQ(Decompress(SevenBit(text, 2), plain), EseDecodeResult::Ok) << length;
        EXPECT_EQ(plain, Widened(text));
    }
}

TEST(EseValueTest, XpressValueOfTheEngine)
{
    // A long value's segment as the engine wrote it: 28 literals, then one match of 1023 bytes
    // at distance 1 whose length takes every continuation up to 16 bits.
    const std::string stored = Bytes({0x18, 0x1b, 0x04, 0x0f, 0x00, 0x00, 0x00}) +
                               "Long compressed ASCII text a" + Bytes({0x07, 0x00, 0x0f, 0xff, 0xfc, 0x03});
    std::string plain;
    ASSERT_EQ(Decompress(stored, plain), EseDecodeResult::Ok);
    // The 27 characters before it plus the literal 'a' are the 28 literals. The match at distance
    // 1 reads each byte just written, so the 1023 copies give 1024 'a's in all.
    EXPECT_EQ(plain, "Long compressed ASCII text " + std::string(1024, 'a'));
}

TEST(EseValueTest, XpressMatchLengthsInEachForm)
{
    const std::string flags1 = Bytes({0x00, 0x00, 0x00, 0x40}); // a literal, then a match
    struct Case
    {
        const char* name;
        std::string stored;
        std::string expected;
    } cases[] = {
        {"length in the match", Bytes({0x18, 12, 0, 0x00, 0x00, 0x00, 0x10}) + "abc" + Bytes({0x16, 0x00}),
         "abcabcabcabc"},
        {"two lengths sharing a half byte",
         Bytes({0x18, 35, 0, 0x00, 0x00, 0x00, 0x60, 'a', 0x07, 0x00, 0xe0, 0x07, 0x00}),
         std::string(35, 'a')},
        {"length in a byte", Bytes({0x18, 126, 0}) + flags1 + Bytes({'a', 0x07, 0x00, 0x0f, 100}),
         std::string(126, 'a')},
        {"length in 16 bits",
         Bytes({0x18, 0xe9, 0x03}) + flags1 + Bytes({'a', 0x07, 0x00, 0x0f, 0xff, 0xe5, 0x03}),
         std::string(1001, 'a')},
        {"length in 32 bits",
         Bytes({0x18, 0xd1, 0x07}) + flags1 +
             Bytes({'a', 0x07, 0x00, 0x0f, 0xff, 0x00, 0x00, 0xcd, 0x07, 0x00, 0x00}),
         std::string(2001, 'a')},
    };
    for (const Case& c : cases) {
        std::string plain;
        EXPECT_EQ(Decompress(c.stored, plain), EseDecodeResult::Ok) << c.name;
        EXPECT_EQ(plain, c.expected) << c.name;
    }
}

TEST(EseValueTest, DamagedAndUnknownHeadersNeverReadPastTheValue)
{
    const std::string flags1 = Bytes({0x00, 0x00, 0x00, 0x40});
    struct Case
    {
        const char* name;
        std::string stored;
        EseDecodeResult expected;
    } cases[] = {
        {"empty", "", EseDecodeResult::Damaged},
        {"7-bit header alone", Bytes({0x0e}), EseDecodeResult::Damaged},
        {"7-bit bits that leave a partial value", Bytes({0x0f, 'A'}), EseDecodeResult::Damaged},
        {"7-bit Unicode bits that leave a partial value", Bytes({0x12, 'A', 'B'}), EseDecodeResult::Damaged},
        {"Xpress without its size", Bytes({0x18, 0x05}), EseDecodeResult::Damaged},
        {"Xpress without flags", Bytes({0x18, 0x05, 0x00}), EseDecodeResult::Damaged},
        {"Xpress with part of the flags", Bytes({0x18, 0x05, 0x00, 0x00, 0x00}), EseDecodeResult::Damaged},
        {"Xpress with fewer literals than its size", Bytes({0x18, 0x05, 0x00, 0, 0, 0, 0, 'a', 'b'}),
         EseDecodeResult::Damaged},
        {"match before any output", Bytes({0x18, 0x05, 0x00, 0, 0, 0, 0x80, 0x00, 0x00}),
         EseDecodeResult::Damaged},
        {"match further back than the output", Bytes({0x18, 0x0a, 0x00}) + flags1 + Bytes({'a', 0x08, 0x00}),
         EseDecodeResult::Damaged},
        {"match longer than the declared size", Bytes({0x18, 0x05, 0x00}) + flags1 + Bytes({'a', 0x06, 0x00}),
         EseDecodeResult::Damaged},
        {"match cut short", Bytes({0x18, 0x05, 0x00}) + flags1 + Bytes({'a', 0x00}),
         EseDecodeResult::Damaged},
        {"half byte missing", Bytes({0x18, 0x20, 0x00}) + flags1 + Bytes({'a', 0x07, 0x00}),
         EseDecodeResult::Damaged},
        {"length byte missing", Bytes({0x18, 0x40, 0x00}) + flags1 + Bytes({'a', 0x07, 0x00, 0x0f}),
         EseDecodeResult::Damaged},
        {"16-bit length cut short",
         Bytes({0x18, 0xe9, 0x03}) + flags1 + Bytes({'a', 0x07, 0x00, 0x0f, 0xff, 0xe5}),
         EseDecodeResult::Damaged},
        {"16-bit length below its minimum",
         Bytes({0x18, 0xe9, 0x03}) + flags1 + Bytes({'a', 0x07, 0x00, 0x0f, 0xff, 0x05, 0x00}),
         EseDecodeResult::Damaged},
        {"32-bit length cut short",
         Bytes({0x18, 0xd1, 0x07}) + flags1 + Bytes({'a', 0x07, 0x00, 0x0f, 0xff, 0x00, 0x00, 0xcd, 0x07}),
         EseDecodeResult::Damaged},
        {"32-bit length beyond the declared size",
         Bytes({0x18, 0xd1, 0x07}) + flags1 +
             Bytes({'a', 0x07, 0x00, 0x0f, 0xff, 0x00, 0x00, 0xff, 0xff, 0xff, 0x7f}),
         EseDecodeResult::Damaged},
        {"no compression", Bytes({0x00, 'a', 'b'}), EseDecodeResult::UnknownCompression},
        {"Xpress header with other low bits", Bytes({0x19, 0x01, 0x00, 0, 0, 0, 0, 'a'}),
         EseDecodeResult::UnknownCompression},
        {"a later scheme", Bytes({0x20, 0x01, 0x00}), EseDecodeResult::UnknownCompression},
        {"the highest scheme", Bytes({0xf8, 0x01, 0x00}), EseDecodeResult::UnknownCompression},
    };
    for (const Case& c : cases) {
        // The seed shows that failure clears the output instead of leaving old or partial content.
        std::string plain = "left over";
        EXPECT_EQ(Decompress(c.stored, plain), c.expected) << c.name;
        EXPECT_EQ(plain, "") << c.name;
    }
}

TEST(EseValueTest, EveryCutOfAValidValueFailsOrGivesAPrefix)
{
    const std::string text = "Some folder name that is long enough";
    const std::string values[] = {
        SevenBit(text, 1),
        SevenBit(text, 2),
        Bytes({0x18, 0x1b, 0x04, 0x0f, 0x00, 0x00, 0x00}) + "Long compressed ASCII text a" +
            Bytes({0x07, 0x00, 0x0f, 0xff, 0xfc, 0x03}),
    };
    for (const std::string& value : values) {
        std::string full;
        ASSERT_EQ(Decompress(value, full), EseDecodeResult::Ok);
        // Every strictly shorter cut, including the empty one, must either fail or decode to the
        // start of the full result, never to different bytes.
        for (size_t length = 0; length < value.size(); ++length) {
            std::string plain;
            if (Decompress(value.substr(0, length), plain) == EseDecodeResult::Ok) {
                EXPECT_EQ(full.compare(0, plain.size(), plain), 0) << length;
            }
        }
    }
}

TEST(EseValueTest, SplitsMultiValues)
{
    std::vector<STR_ESE_MULTI_ITEM> items;
    // The first offset, 6, also gives the array size, three 16-bit entries. The items run from
    // each offset to the next: 6–8 "ab", 8–9 "c", and 9 to the end "def".
    const std::string three = Bytes({6, 0, 8, 0, 9, 0}) + "abcdef";
    ASSERT_TRUE(SplitEseMultiValue(three, EseMultiLayout::Offsets, items));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].bytes, "ab");
    EXPECT_EQ(items[1].bytes, "c");
    EXPECT_EQ(items[2].bytes, "def");
    EXPECT_FALSE(items[0].separated);

    // Values kept in the long-value tree: their offsets carry the high bit.
    const std::string separated = Bytes({4, 0x80, 8, 0x80, 1, 0, 0, 0, 2, 0, 0, 0});
    ASSERT_TRUE(SplitEseMultiValue(separated, EseMultiLayout::Offsets, items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].separated && items[1].separated);
    EXPECT_EQ(items[1].bytes, Bytes({2, 0, 0, 0}));

    // The first byte gives the first item's length, and the rest is the second item. A length of 5
    // with two bytes left is damaged.
    const std::string two = Bytes({1, 0x00, 0xff});
    ASSERT_TRUE(SplitEseMultiValue(two, EseMultiLayout::TwoValues, items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].bytes, Bytes({0x00}));
    EXPECT_EQ(items[1].bytes, Bytes({0xff}));

    // For Offsets, an odd first offset, a zero one, decreasing offsets, or one past the end or
    // inside the array are all rejected.
    const std::pair<std::string, EseMultiLayout> damaged[] = {
        {"", EseMultiLayout::Offsets},
        {Bytes({6}), EseMultiLayout::Offsets},
        {Bytes({5, 0, 8, 0, 9, 0}) + "abcdef", EseMultiLayout::Offsets},  // odd array size
        {Bytes({0, 0}), EseMultiLayout::Offsets},                         // no values
        {Bytes({6, 0, 9, 0, 8, 0}) + "abcdef", EseMultiLayout::Offsets},  // offsets going back
        {Bytes({6, 0, 8, 0, 40, 0}) + "abcdef", EseMultiLayout::Offsets}, // offset past the end
        {Bytes({20, 0, 8, 0, 9, 0}) + "abcdef", EseMultiLayout::Offsets}, // array past the end
        {Bytes({4, 0, 2, 0}) + "ab", EseMultiLayout::Offsets},            // offset inside the array
        {"", EseMultiLayout::TwoValues},
        {Bytes({5, 'a', 'b'}), EseMultiLayout::TwoValues},
    };
    for (const auto& [stored, layout] : damaged) {
        ExactCopy copy(stored);
        // items still holds two entries from the call before, so the empty check shows failure
        // clears it.
        EXPECT_FALSE(SplitEseMultiValue(copy.View(), layout, items)) << stored.size();
        EXPECT_TRUE(items.empty());
    }
}

} // namespace
