// The string hash of the comparison key.
#include <gtest/gtest.h>

#include "text/stringhash.h"

#include <cstdint>
#include <string>

namespace {

// The hash as described: eight shift-and-reduce steps per character.
int ReferenceHash(const std::u16string& text, bool foldCase)
{
    const std::uint32_t m = 2147483629;
    std::uint32_t n = 0;
    for (char16_t unit : text) {
        if (foldCase && unit >= u'A' && unit <= u'Z')
            unit = static_cast<char16_t>(unit + 32);
        const unsigned c = unit & 0xFF;
        for (int bit = 7; bit >= 0; --bit) {
            n *= 2;
            if (n >= m)
                n -= m;
            n += (c >> bit) & 1;
            if (n >= m)
                n -= m;
        }
    }
    return static_cast<int>(n + 1);
}

} // namespace

TEST(StringHash, WorkedValues)
{
    EXPECT_EQ(HashStringA("", false), 1);
    EXPECT_EQ(HashStringW(u"", false), 1);
    EXPECT_EQ(HashStringA(nullptr, false), 1);
    EXPECT_EQ(HashStringA("abc", false), 6382180);
    EXPECT_EQ(HashStringW(u"abc", false), 6382180);
    EXPECT_EQ(HashStringW(u"\u0141x", false), 16761);
    EXPECT_EQ(HashStringA("Ax", false), 16761);
    // High bytes of wide units are ignored; a unit with a zero low byte still counts.
    EXPECT_EQ(HashStringW(u"\u4161\u7F62", false), HashStringA("ab", false));
    EXPECT_EQ(HashStringW(u"a\u0100b", false), 0x610062 + 1);
    // A value of exactly the modulus reduces to 0: bytes 7F FF FF ED.
    EXPECT_EQ(HashStringA("\x7F\xFF\xFF\xED", false), 1);
    EXPECT_EQ(HashStringW(u"\x7F\xFF\xFF\xED", false), 1);
}

TEST(StringHash, LongRunsOfTheHighestBytesAgreeWithBitwiseDefinition)
{
    // The remainder and every byte as large as they come, over lengths around the eight-byte steps.
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string narrow(length, '\xFF');
        EXPECT_EQ(HashStringA(narrow.c_str(), false), ReferenceHash(std::u16string(length, u'\xFF'), false)) << length;
        const std::string nearModulus = std::string(length, '\xFF') + "\x7F\xFF\xFF\xEC" + std::string(length, '\xFE');
        EXPECT_EQ(HashStringA(nearModulus.c_str(), false),
                  ReferenceHash(std::u16string(nearModulus.begin(), nearModulus.end()), false)) << length;
    }
}

TEST(StringHash, FoldCaseOnlyForAsciiLetters)
{
    EXPECT_EQ(HashStringA("ABC", true), HashStringA("abc", false));
    EXPECT_NE(HashStringA("ABC", false), HashStringA("abc", false));
    EXPECT_EQ(HashStringW(u"ABC", true), HashStringW(u"abc", true));
    EXPECT_EQ(HashStringW(u"I\u00C0", true), HashStringA("i\xC0", false)); // U+00C0 is not folded
    EXPECT_EQ(HashStringW(u"\u0141", true), HashStringA("A", false));      // folded as a unit, not a byte
}

TEST(StringHash, AgreesWithBitwiseDefinition)
{
    std::uint32_t state = 12345;
    for (int length = 0; length < 64; ++length) {
        std::u16string wide;
        std::string narrow;
        for (int i = 0; i < length; ++i) {
            state = state * 1103515245u + 12345u;
            auto unit = static_cast<char16_t>((state >> 8) & 0xFFFF);
            if ((unit & 0xFF) == 0)
                unit = static_cast<char16_t>(unit | 0x5A);
            wide.push_back(unit);
            narrow.push_back(static_cast<char>(unit & 0xFF));
        }
        for (bool fold : {false, true}) {
            const int expected = ReferenceHash(wide, fold);
            EXPECT_EQ(HashStringW(wide.c_str(), fold), expected) << length;
            EXPECT_EQ(HashStringA(narrow.c_str(), fold), ReferenceHash(std::u16string(narrow.begin(),
                narrow.end()), fold)) << length;
            EXPECT_GE(expected, 1);
            EXPECT_LE(expected, 2147483629);
        }
    }
}

// The forms of known length take every character, a NUL too (a zero byte of the number), and
// give the C-string forms' hash for a text without NUL.
TEST(StringHash, KnownLengthTakesEveryCharacter)
{
    std::uint32_t state = 777;
    for (int length = 0; length < 48; ++length) {
        std::u16string wide;
        for (int i = 0; i < length; ++i) {
            state = state * 1103515245u + 12345u;
            // About one unit in eight has a zero low byte, one in sixteen is zero as a whole.
            const auto unit = static_cast<char16_t>((state >> 8) % 16 == 0 ? 0 : (state >> 8) & 0xFFFF);
            wide.push_back((state >> 12) % 8 == 0 ? static_cast<char16_t>(unit & 0xFF00) : unit);
        }
        const std::string narrow(wide.begin(), wide.end());
        for (bool fold : {false, true}) {
            const int expected = ReferenceHash(wide, fold);
            EXPECT_EQ(HashTextW(wide, fold), expected) << length;
            EXPECT_EQ(HashTextA(narrow, fold), ReferenceHash(std::u16string(narrow.begin(), narrow.end()), fold))
                << length;
        }
        if (wide.find(u'\0') == std::u16string::npos) {
            EXPECT_EQ(HashTextW(wide, false), HashStringW(wide.c_str(), false)) << length;
        }
    }
    EXPECT_NE(HashTextA(std::string("a\0b", 3), false), HashTextA(std::string("a\0c", 3), false));
    EXPECT_NE(HashTextA(std::string("ab\0", 3), false), HashTextA("ab", false));
    EXPECT_EQ(HashTextA("", false), 1);
}
