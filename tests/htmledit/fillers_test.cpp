/*
 * Table-driven tests for the string helpers. They cover filling blank content with a placeholder,
 * spotting a lone LRM, wrapping content in an end tag, counting and removing characters, scaling
 * by a percentage with saturation, and cleaning C strings in place.
 */
#include "htmledit/fillers.h"

#include <gtest/gtest.h>

#include <string>

TEST(Fillers, FillBlankContentTable)
{
    struct Case {
        std::u16string text;
        std::u16string result;
        bool changed;
    };
    // Each space of blank content becomes the filler, and a lone LRM is replaced by it. A tab is
    // kept but still reports a change, while any visible character leaves the text unchanged and
    // reports false.
    const Case cases[] = {
        {u"", u"&nbsp;", true},
        {u"   ", u"&nbsp;&nbsp;&nbsp;", true},
        {u"\t", u"\t", true},
        {u" \r\n", u"&nbsp;\r\n", true},
        {u"\u200E", u"&nbsp;", true},
        {u"x", u"x", false},
        {u" x ", u" x ", false},
    };
    for (const Case& c : cases) {
        std::u16string text = c.text;
        EXPECT_EQ(FillBlankContent(text, u"&nbsp;"), c.changed) << ::testing::PrintToString(c.text);
        EXPECT_EQ(text, c.result) << ::testing::PrintToString(c.text);
    }
}

TEST(Fillers, LrmAndWrapping)
{
    EXPECT_TRUE(IsEmptyOrLrm(u""));
    EXPECT_TRUE(IsEmptyOrLrm(u"\u200E"));
    EXPECT_FALSE(IsEmptyOrLrm(u"\u200E\u200E"));
    std::u16string text = u"x";
    EXPECT_FALSE(SetLrmIfEmpty(text));
    EXPECT_EQ(text, u"x");
    text.clear();
    EXPECT_TRUE(SetLrmIfEmpty(text));
    // The entity text "&lrm;" is written, not the character.
    EXPECT_EQ(text, u"&lrm;");
    // Empty content gets "&nbsp;", and the end tag takes only the start tag's name, without its
    // attributes.
    EXPECT_EQ(WrapInEndTag(u"", u"<DIV class=x>"), u"<DIV class=x>&nbsp;</DIV>");
    EXPECT_EQ(WrapInEndTag(u"a", u"<BLOCKQUOTE>"), u"<BLOCKQUOTE>a</BLOCKQUOTE>");
}

TEST(Fillers, CharacterCounts)
{
    EXPECT_EQ(RemoveCharacter(u"a\u200Eb\u200E", 0x200E), u"ab");
    EXPECT_EQ(CountCharacter(u"a,b,,c", u','), 3);
    // CountOtherCharacters counts characters that differ: "a,b,,c" has 3 commas and 3 others.
    EXPECT_EQ(CountOtherCharacters(u"a,b,,c", u','), 3);
    EXPECT_EQ(CountCharacter(u"", u','), 0);
}

TEST(Fillers, AdjustByPercent)
{
    // Each row is value, percent and expected result. 200 at 150 gives 500, 9 at 100 stays 9, and
    // 2000000000 at 200 stops at 2147483647.
    const int cases[][3] = {{200, 150, 500}, {200, 25, 150}, {7, 50, 4}, {-7, 150, -17}, {9, 100, 9},
                            {2000000000, 200, 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(AdjustByPercent(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST(Fillers, ByteClean)
{
    std::string text = "a\xA0" "b\xA0";
    // Each 0xA0 byte is replaced by a space in place.
    ReplaceNbspBytes(text.data());
    EXPECT_EQ(text, "a b ");
    struct Case {
        std::string in;
        std::string out;
    };
    // Two CRLF pairs are kept, three shrink to two, and four or five shrink to three. LF-CR order
    // and the empty string are left alone.
    const Case cases[] = {
        {"a\r\n\r\nb", "a\r\n\r\nb"},
        {"a\r\n\r\n\r\nb", "a\r\n\r\nb"},
        {"a\r\n\r\n\r\n\r\nb", "a\r\n\r\n\r\nb"},
        {"a\r\n\r\n\r\n\r\n\r\nb", "a\r\n\r\n\r\nb"},
        {"\n\r\n\r", "\n\r\n\r"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string buffer = c.in;
        CollapseBlankLines(buffer.data());
        // The buffer keeps its size, so the result is read up to the terminator the call writes in
        // place.
        EXPECT_EQ(std::string(buffer.c_str()), c.out) << ::testing::PrintToString(c.in);
    }
    // Null buffers are passed to both functions, and the test expects them to return without
    // effect.
    ReplaceNbspBytes(nullptr);
    CollapseBlankLines(nullptr);
}
