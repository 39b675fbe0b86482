// Line endings made uniform, NUL bytes removed, lines counted and cut.
#include "text/line_endings.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// Widens each byte to one UTF-16 unit, so one table of ASCII cases serves both the byte and the
// wide functions.
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

} // namespace

TEST(LineEndings, NormalizeMakesEveryLineEndCrLf)
{
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"a\nb\r\nc", "a\r\nb\r\nc"},
        {"a\rb\r\nc", "a\r\nb\r\nc"},
        {"a\rb\nc", "ab\r\nc"},           // one lone CR, one lone LF: the CR goes
        {"a\r", "a\r\n"},                 // a lone CR at the end is completed
        {"abc\r\r", "abc\r\n\r\n"},
        {"\n", ""},
        {"\nx", "x"},
        {"", ""},
        {"no line ends", "no line ends"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\n\nb\n", "a\r\n\r\nb\r\n"},
        {"a\r\rb\n", "a\r\n\r\nb"},       // more CRs: the LF goes
        {"\r\n\n", "\r\n\r\n"},
    };
    // The byte and the UTF-16 versions must give the same result for each case.
    for (const auto& c : cases) {
        std::string bytes = c.in;
        NormalizeLineEndingsA(bytes);
        EXPECT_EQ(bytes, c.out) << c.in;
        std::u16string text = U16(c.in);
        NormalizeLineEndings(text);
        EXPECT_EQ(text, U16(c.out)) << c.in;
    }
}

TEST(LineEndings, EndLinesWithCrLfTouchesOnlyBareLf)
{
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"a\r\nb\nc\rd\r\n", "a\r\nb\r\nc\rd\r\n"},
        {"\r\r\n\n", "\r\r\n\r\n"},
        {"x\0\ny"s, "x\0\r\ny"s},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        EndLinesWithCrLf(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(LineEndings, CountLineEndingsTakesTheCensus)
{
    struct Case {
        std::string text;
        int result;
    } cases[] = {
        {"", 2}, {"plain", 2}, {"a\r\nb", 2}, {"a\nb", 1}, {"a\rb\nc", 1}, {"a\rb", 0}, {"a\r\n\rb", 0}, {"a\r\n\nb", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountLineEndingsA(c.text), c.result) << c.text;
        EXPECT_EQ(CountLineEndings(U16(c.text)), c.result) << c.text;
    }
}

TEST(LineEndings, RemoveNulChars)
{
    std::string text = "a\0\0b"s;
    RemoveNulCharsA(text);
    EXPECT_EQ(text, "ab");
    text = "\0\0\0"s;
    RemoveNulCharsA(text);
    EXPECT_EQ(text, "");
}

TEST(LineEndings, CountLines)
{
    // Lines are counted as the number of CR LF pairs plus one, and empty text has none.
    EXPECT_EQ(CountLines(u""), 0);
    EXPECT_EQ(CountLines(u"one"), 1);
    EXPECT_EQ(CountLines(u"a\nb\rc"), 1);  // lone CR or LF start no line
    EXPECT_EQ(CountLines(u"a\r\nb"), 2);
    EXPECT_EQ(CountLines(u"a\r\nb\r\n"), 3);
    EXPECT_EQ(CountLines(u"\r\n\r\n"), 3);
}

TEST(LineEndings, CuttingLines)
{
    // Leading blanks are trimmed; trailing blanks are trimmed only where a line break follows.
    EXPECT_EQ(FirstLine(u"  abc  "), u"abc  ");
    EXPECT_EQ(FirstLine(u"  abc  \r\n def"), u"abc");
    EXPECT_EQ(FirstLine(u"ab\rcd\ref"), u"ab");  // CR breaks when there is no LF
    EXPECT_EQ(LastLine(u"x\n  y\n\n"), u"y");
    EXPECT_EQ(LastLine(u"  abc  "), u"  abc");
    EXPECT_EQ(LastLine(u"a\r\nb\r\n"), u"b");
    EXPECT_EQ(AfterFirstLine(u"abc\rdef\nghi"), u"ghi");  // the LF is the break
    EXPECT_EQ(AfterFirstLine(u"\r\n abc\r\ndef"), u"def");
    EXPECT_EQ(AfterFirstLine(u" abc "), u"abc ");
    // The cut keeps the break before the last line, and with a single line the trailing CR LF
    // goes.
    EXPECT_EQ(UpToLastLineBreak(u"a\r\nb\r\nc  \r\n"), u"a\r\nb\r\n");
    EXPECT_EQ(UpToLastLineBreak(u"abc\r\n"), u"abc");
    EXPECT_EQ(AfterFirstLineA("\t first\nsecond\nthird"), "second\nthird");
    EXPECT_EQ(AfterFirstLineA("  only  "), "only  ");
    EXPECT_EQ(UpToLastLineBreakA("a\nb\n \t"), "a\n");
    EXPECT_EQ(LastLineA("x\n  y\n\n"), "  y");
    EXPECT_EQ(LastLineA("a\rb\r"), "b");
    EXPECT_EQ(LastLineA(""), "");
}
