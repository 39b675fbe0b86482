// Trimming, cutting and affixes.
#include <gtest/gtest.h>

#include "text/trim.h"

using namespace std::string_literals;

TEST(Cutting, LeftAndRight)
{
    EXPECT_EQ(LeftA("abc", 5), "abc");
    EXPECT_EQ(LeftA("abc", 0), "");
    EXPECT_EQ(LeftA("abc", 2), "ab");
    EXPECT_EQ(RightA("abc", 2), "bc");
    EXPECT_EQ(RightA("abc", 3), "abc");
    EXPECT_EQ(RightA("abc", 0), "");
    EXPECT_EQ(LeftW(u"\u00E9tat", 1), u"\u00E9");
    EXPECT_EQ(RightW(u"abc", 99), u"abc");
    EXPECT_EQ(RightW(u"", 1), u"");

    // CutAtFirstSpace ends the buffer at its first space. Text without a space is left as is, and
    // null is accepted without effect.
    char16_t buffer[] = u"ab cd";
    CutAtFirstSpace(buffer);
    EXPECT_EQ(std::u16string(buffer), u"ab");
    char16_t noSpace[] = u"abcd";
    CutAtFirstSpace(noSpace);
    EXPECT_EQ(std::u16string(noSpace), u"abcd");
    CutAtFirstSpace(nullptr);
}

TEST(TrimBySet, CopiesAndInPlace)
{
    // A one-sided trim removes any run of characters from the set, in any order: "\n\r" still
    // takes "\r\n\r\n". It works only on its own side, and an empty set removes nothing.
    EXPECT_EQ(TrimLeftA("   ", " "), "");
    EXPECT_EQ(TrimRightA("   ", " "), "");
    EXPECT_EQ(TrimRightA("ab\r\n", "\r\n"), "ab");
    EXPECT_EQ(TrimLeftA("\r\n\r\nab\r\n", "\n\r"), "ab\r\n");
    EXPECT_EQ(TrimLeftA("ab", ""), "ab");
    EXPECT_EQ(TrimLeftW(u"<<a<", u"<"), u"a<");
    EXPECT_EQ(TrimRightW(u"<a<<", u"<"), u"<a");
    EXPECT_EQ(TrimRightW(u"\u00A0\u00A0", u"\u00A0"), u"");

    std::string text = "   ";
    TrimSetA(text, " ");
    // Unlike the one-sided trims, TrimSetA leaves text made only of set characters untouched.
    // Otherwise it trims both sides.
    EXPECT_EQ(text, "   "); // only set characters: unchanged
    text = " \t a b \t";
    TrimSetA(text, " \t");
    EXPECT_EQ(text, "a b");
}

TEST(TrimBySet, AnsiWalkKeepsMultibyteCharactersWhole)
{
    std::string text = "\xC3\xA9\xC3\xA9x\xC3\xA9";
    // The two-byte sequence in the set is matched as one whole character, so runs of it come off
    // the ends while "x" stays.
    TrimLeftSetInPlaceA(text, "\xC3\xA9");
    EXPECT_EQ(text, "x\xC3\xA9");
    TrimRightSetInPlaceA(text, "\xC3\xA9");
    EXPECT_EQ(text, "x");

    // A set holding only the first byte of a character does not cut it apart.
    text = "\xC3\xA9x\xC3\xA9";
    // A set holding only the leading byte matches no whole character here, so nothing is cut.
    TrimLeftSetInPlaceA(text, "\xC3");
    TrimRightSetInPlaceA(text, "\xC3");
    EXPECT_EQ(text, "\xC3\xA9x\xC3\xA9");

    text = "  a  ";
    TrimLeftSetInPlaceA(text, "");
    TrimRightSetInPlaceA(text, "");
    EXPECT_EQ(text, "  a  ");
    TrimLeftSetInPlaceA(text, " ");
    EXPECT_EQ(text, "a  ");
    TrimRightSetInPlaceA(text, " ");
    EXPECT_EQ(text, "a");
    text = "   ";
    // Right-trimming text made only of set characters leaves it empty.
    TrimRightSetInPlaceA(text, " ");
    EXPECT_EQ(text, "");
}

TEST(TrimSpaces, BlanksAndWhiteSpace)
{
    std::u16string wide = u"  x  ";
    // TrimBlanksW trims in place. TrimBlanks returns its result, and both remove only the space
    // character, so tabs shield the spaces inside them.
    TrimBlanksW(wide);
    EXPECT_EQ(wide, u"x");
    wide = u"\t x \t";
    EXPECT_EQ(TrimBlanks(wide), u"\t x \t"); // spaces only
    wide = u"    ";
    EXPECT_EQ(TrimBlanks(wide), u"");
    std::string narrow = "  a b  ";
    TrimBlanksA(narrow);
    EXPECT_EQ(narrow, "a b");

    char spaces[] = " \t \t ";
    // TrimSpaceInPlaceA trims ASCII space, tab, CR, LF, VT and FF from both ends and returns the
    // same pointer. Text of white space only becomes empty.
    EXPECT_EQ(TrimSpaceInPlaceA(spaces), spaces);
    EXPECT_STREQ(spaces, "");
    char mixed[] = "\r\n\t a b\v\f ";
    TrimSpaceInPlaceA(mixed);
    EXPECT_STREQ(mixed, "a b");
    // Bytes above 0x7F, such as 0xA0, are not white space to the narrow form.
    char keepsHighBytes[] = "\xA0x\xA0";
    TrimSpaceInPlaceA(keepsHighBytes);
    EXPECT_STREQ(keepsHighBytes, "\xA0x\xA0");
    EXPECT_EQ(TrimSpaceInPlaceA(nullptr), nullptr);
    char16_t wideBuffer[] = u"\t\u00E9 \u00E9\r\n";
    // The wide form strips the outer tab, CR and LF but keeps the inner space and the non-ASCII
    // letters.
    TrimSpaceInPlaceW(wideBuffer);
    EXPECT_EQ(std::u16string(wideBuffer), u"\u00E9 \u00E9");
}

// The wide class takes the ASCII white space and the Unicode spaces, and stops at the units
// beside its ranges: the zero-width space and joiners, the other C1 controls, the letters.
TEST(TrimSpaces, WideWhiteSpaceClass)
{
    // Each unit is paired with the answer IsWideWhiteSpaceChar must give. The table probes both
    // edges of its ranges, for example 0x2000 and 0x200A in, and 0x1FFF and 0x200B out.
    const struct {
        char16_t unit;
        bool white;
    } cases[] = {{u'\t', true},     {u'\r', true},     {u' ', true},       {u'x', false},     {0x001F, false},
                 {0x0080, false},   {0x0085, true},     {0x00A0, true},     {0x00A1, false},   {0x1680, true},
                 {0x1FFF, false},   {0x2000, true},     {0x200A, true},     {0x200B, false},   {0x200D, false},
                 {0x2028, true},    {0x2029, true},     {0x202F, true},     {0x205F, true},    {0x2060, false},
                 {0x3000, true},    {0xFEFF, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsWideWhiteSpaceChar(c.unit), c.white) << std::hex << static_cast<int>(c.unit);
}

TEST(Affixes, CountAndStrip)
{
    // An empty affix counts 0, and text made wholly of the affix counts its full length.
    EXPECT_EQ(CountLeading(u"   x", u" "), 3);
    EXPECT_EQ(CountTrailing(u"x  ", u" "), 2);
    EXPECT_EQ(CountLeading(u"   x", u""), 0);
    EXPECT_EQ(CountTrailing(u"x  ", u""), 0);
    EXPECT_EQ(CountLeading(u"", u" "), 0);
    EXPECT_EQ(CountLeading(u"    ", u" "), 4);
    EXPECT_EQ(CountLeading(u"aaaa", u"aa"), 3);
    EXPECT_EQ(CountTrailing(u"aaaa", u"aa"), 0);

    std::u16string text = u"abababc";
    // StripLeading removes whole repeats of the affix, so "abababc" loses three "ab" and leaves
    // "c". Trailing "ab" twice leaves "abab" empty, and an empty affix changes nothing.
    StripLeading(text, u"ab");
    EXPECT_EQ(text, u"c");
    text = u"xyz";
    StripTrailing(text, u"q");
    EXPECT_EQ(text, u"xyz");
    text = u"x--";
    StripTrailing(text, u"-");
    EXPECT_EQ(text, u"x");
    text = u"abab";
    StripTrailing(text, u"ab");
    EXPECT_EQ(text, u"");
    text = u"aa";
    StripLeading(text, u"");
    StripTrailing(text, u"");
    EXPECT_EQ(text, u"aa");
}
