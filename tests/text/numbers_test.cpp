// Numbers as text and text as numbers.
#include <gtest/gtest.h>

#include "text/numbers.h"

#include <climits>
#include <cmath>
#include <limits>

// The table shows how decimal text is read: leading blanks are skipped, reading stops at the first
// character that is not a digit, and text with no digits gives 0. A sign must touch its digits,
// and values outside int are clamped to INT_MAX or INT_MIN rather than wrapped.
TEST(TextToNumber, IntTable)
{
    const std::pair<std::u16string, int> cases[] = {
        {u"", 0},           {u" \t\r\n ", 0},     {u" 42abc", 42},   {u"abc", 0},
        {u"-5", -5},        {u"+7", 7},           {u"- 5", 0},       {u"0012", 12},
        {u"1.9", 1},        {u"\u0663", 0},       {u"99999999999", INT_MAX},
        {u"-99999999999", INT_MIN},               {u"2147483647", INT_MAX},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TextToInt(text), expected);
    // A true second argument gives the absolute value. A clamped INT_MIN has no positive int, so
    // its magnitude is given as INT_MAX.
    EXPECT_EQ(TextToInt(u"-5", true), 5);
    EXPECT_EQ(TextToInt(u"-99999999999", true), INT_MAX);
    EXPECT_EQ(TextToIntA("  -12  ", false), -12);
    EXPECT_EQ(TextToIntA("  -12  ", true), 12);
    EXPECT_EQ(TextToIntA("\t12", false), 12);
    // The long form keeps -3000000000, which an int would clamp.
    EXPECT_EQ(TextToLong(u" -3000000000 ", false), -3000000000L);
    EXPECT_EQ(TextToLong(u"-3", true), 3L);
    EXPECT_EQ(TextToLongA(" 77 ", false), 77L);
    EXPECT_EQ(TextToLongA("x77", false), 0L);
}

TEST(TextToNumber, UnsignedTable)
{
    // Unsigned short reads wrap modulo 65536, so "-1" gives 65535 and 70000 gives 4464.
    EXPECT_EQ(TextToUShort(u"-1"), 65535);
    EXPECT_EQ(TextToUShort(u"-1", true), 1);
    EXPECT_EQ(TextToUShort(u" 3 "), 3);
    EXPECT_EQ(TextToUShort(u"70000"), 70000 % 65536);
    EXPECT_EQ(TextToUShort(u"x"), 0);
    EXPECT_EQ(TextToUShort(u""), 0);
    EXPECT_EQ(TextToULong(u"4000000000"), 4000000000UL);
    EXPECT_EQ(TextToULong(u"-1"), std::numeric_limits<unsigned long>::max());
    // A negative beyond every range clamps to the type's maximum instead of wrapping.
    EXPECT_EQ(TextToULong(u"-99999999999999999999999"), std::numeric_limits<unsigned long>::max());
    EXPECT_EQ(TextToUShort(u"-99999999999999999999999"), 65535);
    EXPECT_EQ(TextToUInt(u"-1"), UINT_MAX);
    // Unlike the unsigned short, the unsigned int clamps a too-large positive value to UINT_MAX.
    EXPECT_EQ(TextToUInt(u"99999999999"), UINT_MAX);
    EXPECT_EQ(TextToUInt(u"12x"), 12u);
}

TEST(TextToNumber, FloatingPointIgnoresLocale)
{
    EXPECT_DOUBLE_EQ(TextToDouble(u"2.5"), 2.5);
    EXPECT_DOUBLE_EQ(TextToDouble(u"  -2.5e2xyz"), -250.0);
    EXPECT_DOUBLE_EQ(TextToDouble(u"+.5"), 0.5);
    EXPECT_DOUBLE_EQ(TextToDouble(u"-2.5", true), 2.5);
    EXPECT_DOUBLE_EQ(TextToDouble(u"2,5"), 2.0); // the comma is no decimal separator
    EXPECT_DOUBLE_EQ(TextToDouble(u"abc"), 0.0);
    // Overflow gives plus or minus HUGE_VAL, and underflow gives 0.0 rather than failing.
    EXPECT_DOUBLE_EQ(TextToDouble(u"1e999"), HUGE_VAL);
    EXPECT_DOUBLE_EQ(TextToDouble(u"-1e999"), -HUGE_VAL);
    EXPECT_DOUBLE_EQ(TextToDouble(u"1e-999"), 0.0);
    EXPECT_DOUBLE_EQ(TextToDouble(u"0.00001e-999"), 0.0);
    EXPECT_TRUE(std::isinf(TextToDouble(u"inf")));
    EXPECT_FLOAT_EQ(TextToFloatA(" 1.25", false), 1.25f);
    EXPECT_FLOAT_EQ(TextToFloatA("-1.25", true), 1.25f);
    EXPECT_TRUE(std::isinf(TextToFloatA("1e300", false)));
    // The non-ASCII letter ends the number the same way an ASCII one would.
    EXPECT_FLOAT_EQ(TextToFloatW(u"3.5\u00E9", false), 3.5f);
}

TEST(TextToNumber, Hexadecimal)
{
    // 77 marks an untouched value. Empty or null text returns false and leaves it unchanged, while
    // text with no hex digit also returns false but sets it to 0.
    int value = 77;
    EXPECT_FALSE(HexTextToInt(u"", value));
    EXPECT_EQ(value, 77);
    EXPECT_FALSE(HexTextToInt(nullptr, value));
    EXPECT_EQ(value, 77);
    EXPECT_FALSE(HexTextToInt(u"zz", value));
    EXPECT_EQ(value, 0);

    // A leading blank and a "0x" or "0X" prefix are skipped, and reading stops at the first
    // non-hex character. More than eight digits keep only the low 32 bits, so "123456789" gives
    // 0x23456789. "FFFFFFFF" becomes -1, and a bare "0x" succeeds with 0.
    const std::pair<std::u16string, int> cases[] = {
        {u"0000ABCD", 43981}, {u"abcd.eml", 43981}, {u" 0x1f", 31},   {u"0X1F", 31},
        {u"FFFFFFFF", -1},    {u"123456789", 0x23456789},             {u"0x", 0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_TRUE(HexTextToInt(text.c_str(), value));
        EXPECT_EQ(value, expected);
    }

    EXPECT_EQ(HexTextToChar(u"41"), u"A");
    EXPECT_EQ(HexTextToChar(u" 20AC "), u"\u20AC");
    // Text that is not hex still yields one unit, a NUL.
    EXPECT_EQ(HexTextToChar(u"x"), std::u16string(1, u'\0'));

    std::string hex;
    EXPECT_EQ(BinaryTextToInt("1010", hex), 10);
    EXPECT_EQ(hex, "0x000a");
    // A character other than '1' counts as a 0 bit in its place, so "1x1" reads as 101, which is
    // 5.
    EXPECT_EQ(BinaryTextToInt("1x1", hex), 5);
    EXPECT_EQ(hex, "0x0005");
    // The hex form is lower case, zero-padded to at least four digits, and grows past four when
    // needed.
    EXPECT_EQ(BinaryTextToInt("11111111111111111111", hex), 0xFFFFF);
    EXPECT_EQ(hex, "0xfffff");
    EXPECT_EQ(BinaryTextToInt("", hex), 0);
    EXPECT_EQ(hex, "0x0000");
}

TEST(NumberToText, SpelledDigits)
{
    // Digits are spelled only for 0 to 9, and the third argument capitalises the word. 12 and -7
    // stay numerals.
    EXPECT_EQ(IntToText(7, true, true), u"Seven");
    EXPECT_EQ(IntToText(7, true, false), u"seven");
    EXPECT_EQ(IntToText(0, true, true), u"Zero");
    EXPECT_EQ(IntToText(12, true, true), u"12");
    EXPECT_EQ(IntToText(-7, true, true), u"-7");
    EXPECT_EQ(IntToText(7), u"7");
    EXPECT_EQ(IntToText(INT_MIN), u"-2147483648");
    EXPECT_EQ(IntToText(1234567), u"1234567"); // no grouping
    EXPECT_EQ(ShortToText(-32768), u"-32768");
    EXPECT_EQ(LongToText(9, true, false), u"nine");
    EXPECT_EQ(UIntToText(4000000000u), u"4000000000");
    EXPECT_EQ(ULongToText(3, true, true), u"Three");
    EXPECT_EQ(IntToTextA(5, true, true), "Five");
    EXPECT_EQ(IntToTextA(-42), "-42");
    EXPECT_EQ(LongToTextA(123), "123");
    EXPECT_EQ(UShortToTextA(65535), "65535");
}

TEST(NumberToText, DoublesAndHex)
{
    // A decimals count of 9 or -1 falls back to two places, while 8 is honoured. With 0 places 2.5
    // gives "2" and 3.5 gives "4": exact halves round to even. 1e20 is written in full, with no
    // exponent.
    const std::tuple<double, short, std::u16string> cases[] = {
        {2.5, 2, u"2.50"},     {2.5, 9, u"2.50"},       {2.5, -1, u"2.50"},  {2.5, 0, u"2"},
        {3.5, 0, u"4"},        {1.0 / 3, 8, u"0.33333333"},                  {1.0 / 3, 1, u"0.3"},
        {-0.125, 3, u"-0.125"}, {1234567.891, 2, u"1234567.89"},             {0.0, 4, u"0.0000"},
        {1e20, 0, u"100000000000000000000"},
    };
    for (const auto& [value, decimals, expected] : cases)
        EXPECT_EQ(DoubleToText(value, decimals), expected) << value << " " << decimals;

    EXPECT_EQ(IntToHexA(255), "FF");
    EXPECT_EQ(IntToHexA(0), "0");
    // -1 shows its 32-bit two's-complement pattern.
    EXPECT_EQ(IntToHexA(-1), "FFFFFFFF");
    EXPECT_EQ(IntToHexW(0xABC), u"ABC");

    // The output string is replaced, not appended to. Negative input writes its magnitude's bits,
    // so INT_MIN gives 1 followed by 31 zeros.
    std::string bits = "old";
    IntToBinaryTextA(6, bits);
    EXPECT_EQ(bits, "110");
    IntToBinaryTextA(0, bits);
    EXPECT_EQ(bits, "");
    IntToBinaryTextA(-6, bits);
    EXPECT_EQ(bits, "110");
    IntToBinaryTextA(INT_MIN, bits);
    EXPECT_EQ(bits, "1" + std::string(31, '0'));
}

TEST(BitsAndBytes, Table)
{
    // Bits are written least significant first: 6, which is 00000110, becomes "01100000".
    EXPECT_EQ(ByteToBitText(6), u"01100000");
    EXPECT_EQ(ByteToBitText(0x80), u"00000001");
    BitFlagArray flags{};
    ByteToBitFlags(0xA5, flags);
    EXPECT_EQ(BitFlagsToText(flags), u"10100101");
    EXPECT_EQ(BitFlagsToByte(flags), 0xA5);
    // Bit 1 of 0xA5 was clear, so the unchanged byte shows a flag of 2 counts as clear.
    flags[1] = 2; // only 1 counts as set
    EXPECT_EQ(BitFlagsToText(flags), u"10100101");
    EXPECT_EQ(BitFlagsToByte(flags), 0xA5);
    FillBitFlags(flags, true);
    EXPECT_EQ(BitFlagsToByte(flags), 0xFF);
    FillBitFlags(flags, false);
    EXPECT_EQ(BitFlagsToText(flags), u"00000000");

    EXPECT_EQ(SwapBytes32(0x11223344u), 0x44332211u);
    // Only the low 16 bits, 0x1122, are swapped.
    EXPECT_EQ(SwapBytes16(0xAABB1122u), 0x2211);
    EXPECT_TRUE(IsEven(0));
    EXPECT_TRUE(IsEven(-4));
    EXPECT_FALSE(IsEven(-3));
    EXPECT_FALSE(IsEven(INT_MAX));
}
