// Wrapping at a width with line prefixes, and counting and removing prefixes.
#include "text/wrapping.h"

#include <gtest/gtest.h>

#include <string>

TEST(Wrapping, HardWrapCutsEveryWidthCharacters)
{
    EXPECT_EQ(HardWrapA("abcdefg", 3), "abc\r\ndef\r\ng");
    EXPECT_EQ(HardWrapA("abc", 3), "abc");
    EXPECT_EQ(HardWrapA("abcdef", 3), "abc\r\ndef");
    EXPECT_EQ(HardWrapA("", 3), "");
    EXPECT_EQ(HardWrapA("a\r\nb", 2), "a\r\r\n\nb");  // its own line ends are characters
    EXPECT_EQ(HardWrapA("abc", 0), "abc");
}

TEST(Wrapping, WrapWithPrefix)
{
    struct Case {
        std::u16string text;
        int width;
        std::u16string prefix;
        std::u16string result;
    } cases[] = {
        {u"hello world", 5, u"> ", u"> hello \r\n> world"},
        {u"hello worldwide web", 10, u"", u"hello worldwide \r\nweb"},
        {u"abcdefghij klm", 4, u"", u"abcdefghij \r\nklm"},
        {u"a\r\nb\r\n", 10, u">", u">a\r\n>b\r\n>"},   // a trailing empty line keeps its prefix
        {u"a\r\n\r\nb", 10, u">", u">a\r\n>\r\n>b"},
        {u"", 10, u"> ", u"> "},
        {u"short", 10, u"> ", u"> short"},
        {u"ab cdefghij", 6, u"", u"ab \r\ncdefgh\r\nij"},   // the line's word part moves down
        {u"abcdefgh", 3, u"", u"abc\r\ndef\r\ngh"},           // no blank anywhere: cut at the width
        {u"ab\tcdefgh ij", 5, u"", u"ab\t\r\ncdefgh \r\nij"},
        {u"a\nb c", 3, u"", u"a\nb \r\nc"},                   // a lone LF stays inside its line
        {u"one two", 0, u"> ", u"> one two"},
        // a character beyond the first plane (two units) is never cut in two
        {u"\U0001F600\U0001F600\U0001F600", 3, u"", u"\U0001F600\r\n\U0001F600\r\n\U0001F600"},
        {u"ab\U0001F600cd", 3, u"", u"ab\r\n\U0001F600c\r\nd"},
        {u"\U0001F600\U0001F600", 1, u"", u"\U0001F600\r\n\U0001F600"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrapWithPrefix(c.text, c.width, c.prefix), c.result)
            << std::string(c.text.begin(), c.text.end()) << " / " << c.width;
}

TEST(Wrapping, WrapWithPrefixBytesMovesWordsOnlyBetweenBlanks)
{
    EXPECT_EQ(WrapWithPrefixA("abcdefghij klm", 4, ""), "abcd\r\nefgh\r\nij k\r\nlm");
    EXPECT_EQ(WrapWithPrefixA("hello world", 5, "> "), "> hello \r\n> world");
    EXPECT_EQ(WrapWithPrefixA("hello worldwide web", 10, ""), "hello worldwide \r\nweb");
    EXPECT_EQ(WrapWithPrefixA("a\r\nb\r\n", 10, ">"), ">a\r\n>b\r\n>");
    EXPECT_EQ(WrapWithPrefixA("", 10, "> "), "> ");
}

TEST(Wrapping, PrefixesCountedAndRemoved)
{
    EXPECT_EQ(CountPrefixRepeats(u">>x", u">"), 2);
    EXPECT_EQ(CountPrefixRepeats(u">>x", u">>"), 1);
    EXPECT_EQ(CountPrefixRepeats(u">>>>", u">>"), 2);
    EXPECT_EQ(CountPrefixRepeats(u"x>", u">"), 0);
    EXPECT_EQ(CountPrefixRepeats(u">>", u""), 0);
    EXPECT_EQ(RemoveLinePrefix(u"> a\r\n> b\r\n> c", u"> "), u"a\r\nb\r\nc");
    EXPECT_EQ(RemoveLinePrefix(u"> > a\r\n> b", u"> "), u"> a\r\nb");  // one level only
    EXPECT_EQ(RemoveLinePrefix(u"a\r\n> b\n> c", u"> "), u"a\r\nb\n> c");
    EXPECT_EQ(RemoveLinePrefix(u"> a", u""), u"> a");
    EXPECT_EQ(LineBreak, u"\r\n");
}

TEST(Wrapping, LongLinesComeBackWholeFromTheirPieces)
{
    // Long lines of one word, of words shorter than the width and of words longer than it, with
    // blanks and tabs: taken apart at the line ends again, the pieces give the line back.
    std::u16string words;
    for (int i = 0; words.size() < 50000; ++i)
        words += std::u16string(static_cast<std::size_t>(i % 97), u'w') + (i % 5 == 0 ? u"\t" : u" ");
    const std::u16string lines[] = {std::u16string(50000, u'x'), words};
    for (const std::u16string& line : lines) {
        for (int width : {1, 7, 78}) {
            const std::u16string wrapped = WrapWithPrefix(line, width, u"> ");
            std::u16string joined;
            std::size_t from = 0;
            for (std::size_t end = wrapped.find(LineBreak); from <= wrapped.size(); end = wrapped.find(LineBreak, from)) {
                const std::u16string piece = wrapped.substr(from, end == std::u16string::npos ? end : end - from);
                ASSERT_EQ(piece.compare(0, 2, u"> "), 0) << width;
                joined += piece.substr(2);
                if (end == std::u16string::npos)
                    break;
                from = end + LineBreak.size();
            }
            EXPECT_EQ(joined, line) << width;
            const std::string bytes(line.begin(), line.end());
            std::string joinedBytes = WrapWithPrefixA(bytes, static_cast<unsigned>(width), "");
            std::erase(joinedBytes, '\r');
            std::erase(joinedBytes, '\n');
            EXPECT_EQ(joinedBytes, bytes) << width;
        }
    }
}
