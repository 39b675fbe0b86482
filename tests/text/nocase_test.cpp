// Case-insensitive search, replace and comparison.
#include <gtest/gtest.h>

#include "text/nocase.h"

#include <cstdint>
#include <string>
#include <tuple>

using namespace std::string_literals;

namespace {
// Reduces a comparison result to -1, 0 or 1, so only its sign is checked.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}
} // namespace

TEST(FindNoCase, Table)
{
    struct Case
    {
        std::u16string text;
        std::u16string part;
        int start;
        int expected;
    };
    // The third field is the start index: a match that begins before it is not found, and a start
    // below 0 or past the end gives -1. An empty part at start 3 of "abc" gives 3, the start
    // itself.
    const Case cases[] = {
        {u"xxabcxx", u"ABC", 0, 2},
        {u"xxabcxx", u"ABC", 2, 2},
        {u"xxabcxx", u"ABC", 3, -1},
        {u"xx\u00C0", u"\u00E0", 0, -1}, // only ASCII letters fold
        {u"xxIx", u"i", 0, 2},
        {u"\u0130", u"i", 0, -1},       // dotted capital I is not i
        {u"\u0131", u"I", 0, -1},       // nor is dotless i
        {u"abc", u"a", -1, -1},
        {u"abc", u"a", 4, -1},
        {u"abc", u"", 3, 3},
        {u"abc", u"c", 3, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindNoCase(c.text, c.part, c.start), c.expected);

    // The A and W forms take no start and search from index 0.
    EXPECT_EQ(FindNoCaseA("Content-TYPE: text/HTML", "text/html"), 14);
    EXPECT_EQ(FindNoCaseA("<HtMl>", "<html"), 0);
    EXPECT_EQ(FindNoCaseA("abc", "abcd"), -1);
    EXPECT_EQ(FindNoCaseW(u"xBODY", u"body"), 1);
    EXPECT_EQ(FindNoCaseW(u"x", u"y"), -1);
}

TEST(ReverseFindNoCase, Table)
{
    // Gives the index of the last match; unlike FindNoCase, an empty part gives -1.
    EXPECT_EQ(ReverseFindNoCase(u"abcxc", u"bc"), 1);
    EXPECT_EQ(ReverseFindNoCase(u"aBcBC", u"bc"), 3);
    EXPECT_EQ(ReverseFindNoCase(u"abc", u""), -1);
    EXPECT_EQ(ReverseFindNoCase(u"abc", u"x"), -1);
}

TEST(Counting, Table)
{
    // Matches are counted without overlap, so "aaaa" holds "aa" twice. A true third argument makes
    // the count case-sensitive, and "aAaA" then has no "aa".
    EXPECT_EQ(CountOccurrences(u"aaaa", u"aa", false), 2);
    EXPECT_EQ(CountOccurrences(u"aAaA", u"aa", false), 2);
    EXPECT_EQ(CountOccurrences(u"aAaA", u"aa", true), 0);
    EXPECT_EQ(CountOccurrences(u"a", u"aa", false), 0);
    EXPECT_EQ(CountOccurrences(u"a", u"", false), 0);
    // Counts overlapping matches: "aaaa" holds "aa" at 0, 1 and 2. An empty or null part gives 0.
    EXPECT_EQ(CountOverlapping(u"aaaa", u"aa"), 3);
    EXPECT_EQ(CountOverlapping(u"aaaa", u""), 0);
    EXPECT_EQ(CountOverlapping(u"aaaa", nullptr), 0);
    EXPECT_EQ(CountOverlapping(u"", u"a"), 0);
    EXPECT_EQ(CountSubstringA("abcabcab", "abc"), 2);
    EXPECT_EQ(CountSubstringA("abc", ""), 0);
    // CountSubstring counts exact matches: "ABab" matches "ab" only once.
    EXPECT_EQ(CountSubstring(u"ABab", u"ab"), 1);
    // Counts letters shared between the two texts, each as often as the scarcer side has it: "aab"
    // and "aaab" share two a and one b, giving 3. Bytes above 0x7F count as well.
    EXPECT_EQ(CountCommonChars("hello", "world"), 2);
    EXPECT_EQ(CountCommonChars("aab", "aaab"), 3);
    EXPECT_EQ(CountCommonChars("\xFF\xFF", "\xFF"), 1);
    EXPECT_EQ(CountCommonChars("", "abc"), 0);
}

TEST(Replace, NoCaseAndExact)
{
    std::u16string text = u"Cat cAT";
    ReplaceNoCase(text, u"cat", u"dog");
    EXPECT_EQ(text, u"dog dog");
    text = u"aaa";
    // Scanning goes on after the inserted text, so "a" to "aa" doubles each letter once and does
    // not loop.
    ReplaceNoCase(text, u"a", u"aa");
    EXPECT_EQ(text, u"aaaaaa");
    text = u"aXbxc";
    ReplaceNoCase(text, u"x", u"");
    EXPECT_EQ(text, u"abc");
    text = u"abc";
    ReplaceNoCase(text, u"", u"z");
    EXPECT_EQ(text, u"abc");

    std::string bytes = "a\nb\nc";
    ReplaceAllA(bytes, "\n", "\r\n");
    EXPECT_EQ(bytes, "a\r\nb\r\nc");
    bytes = "aaa";
    ReplaceAllA(bytes, "a", "aa");
    EXPECT_EQ(bytes, "aaaaaa");
    // ReplaceAllA is case-sensitive, so "Ab" keeps its capital A.
    bytes = "Ab";
    ReplaceAllA(bytes, "a", "x");
    EXPECT_EQ(bytes, "Ab");
    std::u16string wide = u"x--y--";
    ReplaceAllW(wide, u"--", u"-");
    EXPECT_EQ(wide, u"x-y-");
}

TEST(Replace, EmptySearchTextChangesNothing)
{
    std::string bytes = "abc";
    ReplaceAllA(bytes, "", "x");
    EraseAllA(bytes, "");
    EXPECT_EQ(bytes, "abc");
    std::u16string wide = u"abc";
    ReplaceAllW(wide, u"", u"x");
    EraseAllW(wide, u"");
    EXPECT_EQ(wide, u"abc");
}

TEST(Erase, RemovesWhatRemovalBringsTogether)
{
    // Each one-element row is a text and its result; the remove text is "\r\n" when the text holds
    // a CR, otherwise "ab". For "aabb", removing the middle "ab" joins a new "ab", which also
    // goes.
    const std::pair<std::string, std::string> cases[][1] = {
        {{"aabb", ""}},
        {{"aaabbb", ""}},
        {{"xabyab", "xy"}},
        {{"a\r\n\tb", "a\tb"}},
        {{"ababa", "a"}},
    };
    for (const auto& c : cases) {
        std::string text = c[0].first;
        EraseAllA(text, text.find('\r') != std::string::npos ? "\r\n" : "ab");
        EXPECT_EQ(text, c[0].second);
    }
    // Removing the middle CR LF of "\r\r\n\n" joins the outer CR and LF, which are removed as
    // well.
    std::u16string wide = u"\r\r\n\n";
    EraseAllW(wide, u"\r\n");
    EXPECT_EQ(wide, u"");
    std::string three = "aabcbc";
    EraseAllA(three, "abc");
    EXPECT_EQ(three, "");
}

TEST(Erase, OnePassGivesWhatErasingTheFirstOccurrenceAgainAndAgainGives)
{
    // The reference result: find the first occurrence, erase it, and search again from the start
    // until none is left.
    const auto eraseOneByOne = [](std::string text, const std::string& remove) {
        for (auto at = text.find(remove); at != std::string::npos; at = text.find(remove))
            text.erase(at, remove.size());
        return text;
    };
    // Every text of up to 12 letters a and b, against texts that overlap themselves in each way.
    const std::string removes[] = {"a", "ab", "aa", "aba", "aab", "abb", "abab", "aaba", "abaab"};
    for (std::size_t length = 0; length <= 12; ++length) {
        // Bit i of bits chooses b or a for letter i, so each length from 0 to 12 covers all
        // 2^length texts, 8191 in all.
        for (std::uint32_t bits = 0; bits < (1u << length); ++bits) {
            std::string text;
            for (std::size_t i = 0; i < length; ++i)
                text += (bits >> i & 1u) != 0 ? 'b' : 'a';
            for (const std::string& remove : removes) {
                std::string erased = text;
                EraseAllA(erased, remove);
                ASSERT_EQ(erased, eraseOneByOne(text, remove)) << text << " without " << remove;
            }
        }
    }
}

TEST(Erase, LongRuns)
{
    // A megabyte of zero bytes (a mailbox padded after a crash), and nested pairs.
    std::string zeros(1 << 20, '\0');
    // The zero bytes are erased as one-character searches, leaving only the trailing "end".
    zeros += "end";
    EraseAllA(zeros, std::string(1, '\0'));
    EXPECT_EQ(zeros, "end");
    // 2^19 a followed by 2^19 b: each removed "ab" joins the next a and b into another pair, so
    // all of them go and only "!" remains.
    std::string nested = std::string(1 << 19, 'a') + std::string(1 << 19, 'b') + "!";
    EraseAllA(nested, "ab");
    EXPECT_EQ(nested, "!");
    std::u16string lines(1 << 20, u'\r');
    EraseAllW(lines, u"\r");
    EXPECT_EQ(lines, u"");
}

// Folding A-Z to lower case comes first; the folded units are then compared by value, with bytes
// taken as unsigned, so 0xC0 sorts after 'z'.
TEST(Compare, OrdinalAfterFolding)
{
    EXPECT_EQ(CompareNoCaseA("Subject", "SUBJECT"), 0);
    EXPECT_LT(CompareNoCaseA("abc", "abcd"), 0);
    EXPECT_GT(CompareNoCaseA("b", "A"), 0);
    EXPECT_LT(CompareNoCaseA("z", "\xC0"), 0); // bytes compare unsigned
    EXPECT_NE(CompareNoCaseA("\xC0", "\xE0"), 0);
    EXPECT_EQ(CompareNoCaseW(u"FROM", u"from"), 0);
    EXPECT_NE(CompareNoCaseW(u"\u0130", u"i"), 0);
    EXPECT_LT(CompareNoCaseW(u"z", u"\u00E9"), 0);
    EXPECT_TRUE(EqualsNoCaseW(u"Message-Id", u"MESSAGE-ID"));
    EXPECT_FALSE(EqualsNoCaseW(u"Message-Id", u"Message-Ids"));
    EXPECT_FALSE(EqualsNoCaseW(u"\u00C9", u"\u00E9"));  // only A-Z fold
    EXPECT_TRUE(EqualsNoCaseW(u"", u""));
    // "[" lies between the upper- and lower-case letters: folding to lower case decides its order.
    EXPECT_LT(Sign(CompareNoCaseA("[", "a")), 0);
    EXPECT_LT(Sign(CompareNoCaseA("[", "A")), 0);

    // The code page tells how the bytes are read; only ASCII letters fold, so 0xC9 and 0xE9 differ
    // in code page 1252, and code page 0 still folds ASCII.
    EXPECT_EQ(CompareEncodedNoCase("CAF\xE9", "caf\xE9", 1252), 0);
    EXPECT_NE(CompareEncodedNoCase("caf\xC9", "caf\xE9", 1252), 0); // E-acute is not folded
    EXPECT_EQ(CompareEncodedNoCase("A\xC3\x89", "a\xC3\x89", 65001), 0);
    EXPECT_EQ(CompareEncodedNoCase("ABC", "abc", 0), 0);
    // The last argument makes the comparison case-sensitive; the encoded side ends at its first
    // zero byte, so "ab\0cd" equals "ab".
    EXPECT_EQ(CompareWithEncodedText(u"<ID@x>", "<id@X>", 65001, false), 0);
    EXPECT_NE(CompareWithEncodedText(u"<ID@x>", "<id@X>", 65001, true), 0);
    EXPECT_EQ(CompareWithEncodedText(u"ab", "ab\0cd"s, 65001, true), 0);
    EXPECT_EQ(CompareWithEncodedText(u"\u00E9", "\xE9", 28591, true), 0);
}

TEST(Affix, StartsAndEndsWithNoCase)
{
    // Blank space around both the text and the prefix is ignored, so a prefix of spaces only
    // matches any text.
    EXPECT_TRUE(StartsWithNoCase(u"Re: hello", u"RE:"));
    EXPECT_TRUE(StartsWithNoCase(u"  Re: hello", u" re: "));
    EXPECT_TRUE(StartsWithNoCase(u"ab", u"   "));
    EXPECT_FALSE(StartsWithNoCase(u"ab", u"abc"));
    EXPECT_FALSE(StartsWithNoCase(u"xab", u"ab"));
    // Trailing blank space on the text is ignored; a text shorter than the suffix never matches.
    EXPECT_TRUE(EndsWithNoCase(u"photo.JPG \t", u".jpg"));
    EXPECT_FALSE(EndsWithNoCase(u"jpg", u".jpg"));
    EXPECT_TRUE(EndsWithNoCase(u"", u""));
}

// The fold of one character, for every unit type the program folds: the neighbours of the two letter
// ranges, bytes of UTF-8 sequences (negative as char) and wider units stay as they are.
TEST(CaseChanges, OneCharacterFoldsOnlyAsciiLetters)
{
    // Each row is a character, its lower-case and its upper-case form. '@' and '[' border A-Z, '`'
    // and '{' border a-z, and 0xC3 is a UTF-8 lead byte, which is negative as char.
    const std::tuple<char, char, char> bytes[] = {
        {'A', 'a', 'A'}, {'Z', 'z', 'Z'}, {'a', 'a', 'A'}, {'z', 'z', 'Z'}, {'@', '@', '@'}, {'[', '[', '['},
        {'`', '`', '`'}, {'{', '{', '{'}, {'5', '5', '5'}, {'\xC3', '\xC3', '\xC3'}, {'\0', '\0', '\0'},
    };
    for (const auto& [c, lower, upper] : bytes) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_EQ(LowerAscii(c), lower);
        EXPECT_EQ(UpperAscii(c), upper);
    }
    // Both folds are constexpr for char16_t, so they can be checked at compile time.
    static_assert(LowerAscii(u'Q') == u'q' && UpperAscii(u'q') == u'Q');
    EXPECT_EQ(LowerAscii(u'\u00C9'), u'\u00C9');
    EXPECT_EQ(UpperAscii(u'\u00E9'), u'\u00E9');
    EXPECT_EQ(UpperAscii(u'\u0131'), u'\u0131');
    // Only the value 0x41 to 0x5A folds: 0x10041 has 'A' in its low byte but stays as it is.
    EXPECT_EQ(LowerAscii(std::uint32_t{0x10041}), std::uint32_t{0x10041}); // 'A' in the low byte only
    EXPECT_EQ(LowerAscii(std::uint32_t{'M'}), std::uint32_t{'m'});

    EXPECT_TRUE(EqualsNoCaseA("Content-TYPE", "content-type"));
    EXPECT_TRUE(EqualsNoCaseA("", ""));
    EXPECT_FALSE(EqualsNoCaseA("type", "types"));
    // '@' and '`' differ by 0x20, as the letter pairs do, but are not letters and do not fold.
    EXPECT_FALSE(EqualsNoCaseA("@", "`"));
    EXPECT_FALSE(EqualsNoCaseA("\xC3\x89", "\xC3\xA9"));
}

TEST(CaseChanges, AsciiOnly)
{
    EXPECT_EQ(ToLowerA("Content-Type: \xC3\x89T\xC3\x89"), "content-type: \xC3\x89t\xC3\x89");
    EXPECT_EQ(ToLowerA("I"), "i");
    EXPECT_EQ(ToLowerW(u"I\u0130\u00C9Z"), u"i\u0130\u00C9z");
    EXPECT_EQ(ToUpperChar(u'i'), u'I');
    EXPECT_EQ(ToUpperChar(u'\u0131'), u'\u0131');
    EXPECT_EQ(ToUpperChar(u'\u00E9'), u'\u00E9');
    EXPECT_TRUE(IsUpperCase(u""));
    EXPECT_TRUE(IsUpperCase(u"123"));
    EXPECT_TRUE(IsUpperCase(u"AB\u00E9"));
    EXPECT_FALSE(IsUpperCase(u"Ab"));
    EXPECT_TRUE(IsLowerCase(u"ab\u00C9"));
    EXPECT_FALSE(IsLowerCase(u"aB"));

    const std::tuple<std::u16string, int, std::u16string> cases[] = {
        {u"hELLO wORLD", 0, u"HELLO WORLD"},
        {u"hELLO wORLD", 1, u"hello world"},
        {u"hELLO wORLD", 2, u"Hello World"},
        {u"hELLO wORLD", 3, u"Hello world"},
        {u"", 3, u""},
        {u"\u00E9A", 2, u"\u00E9a"},
        {u"iI", 0, u"II"},
        {u"iI", 4, u"iI"},
        {u"iI", -1, u"iI"},
    };
    for (const auto& [input, mode, expected] : cases) {
        std::u16string text = input;
        ChangeCase(text, mode);
        EXPECT_EQ(text, expected) << mode;
    }
}

TEST(BeginsWithNoCase, PrefixesWithoutTrimming)
{
    // Unlike StartsWithNoCase, nothing is trimmed, so a leading space fails to match; an empty
    // prefix matches any text.
    EXPECT_TRUE(BeginsWithNoCaseW(u"Subject: x", u"SUBJECT"));
    EXPECT_TRUE(BeginsWithNoCaseW(u"abc", u""));
    EXPECT_FALSE(BeginsWithNoCaseW(u"ab", u"abc"));
    EXPECT_FALSE(BeginsWithNoCaseW(u" abc", u"abc"));
    EXPECT_TRUE(BeginsWithNoCaseA("x-Mailer: y", "X-MAILER: "));
    EXPECT_FALSE(BeginsWithNoCaseA("\xC3\xA9", "\xC3\x89"));
}
