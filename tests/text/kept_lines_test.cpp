// The line reader of the files the program keeps: CR LF, LF and a lone CR each end a line, as
// Python's bytes.splitlines() splits them (the table's answers are its own), whole or fed in pieces
// cut anywhere, a CR LF cut between two pieces included.
#include "text/kept_lines.h"

#include "support/xorshift_random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Whole(std::string_view text)
{
    std::vector<std::string> lines;
    ForEachKeptLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::vector<std::string> InPieces(std::string_view text, const std::vector<std::size_t>& cuts)
{
    std::vector<std::string> lines;
    const auto take = [&lines](std::string_view line) { lines.emplace_back(line); };
    CKeptLineSplitter<char> splitter;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        splitter.Feed(text.substr(from, cut - from), take);
        from = cut;
    }
    splitter.Feed(text.substr(from), take);
    splitter.Finish(take);
    return lines;
}

struct STR_LINES_CASE {
    std::string text;
    std::vector<std::string> lines; // bytes.splitlines() of the text
};

const std::vector<STR_LINES_CASE> kCases = {
    {"", {}},
    {"a", {"a"}},
    {"a\r\nb\r\n", {"a", "b"}},
    {"a\nb\n", {"a", "b"}},
    {"a\rb\r", {"a", "b"}},
    {"a\rb", {"a", "b"}},
    {"a\r\rb", {"a", "", "b"}},
    {"a\n\rb", {"a", "", "b"}},
    {"a\r\n\r\nb", {"a", "", "b"}},
    {"\r\n", {""}},
    {"\n\n", {"", ""}},
    {"a\vb\fc\x1c" "d", {"a\vb\fc\x1c" "d"}}, // VT, FF and the separators end no line of a kept file
    {std::string("a\0b\r", 4), {std::string("a\0b", 3)}},
    {"x=1\r\ny=2\rz=3\n", {"x=1", "y=2", "z=3"}},
};

} // namespace

TEST(KeptLines, CrLfLfAndALoneCrEachEndALineWholeOrInPiecesCutAnywhere)
{
    for (const STR_LINES_CASE& test : kCases) {
        SCOPED_TRACE(::testing::PrintToString(test.text));
        EXPECT_EQ(Whole(test.text), test.lines);
        for (std::size_t cut = 0; cut <= test.text.size(); ++cut)
            EXPECT_EQ(InPieces(test.text, {cut}), test.lines) << "cut at " << cut;
    }
}

// Texts of random line ends and bytes, fed in random pieces: the same lines as read whole, and
// those lines joined again by one kind of line end give the text's content back.
TEST(KeptLines, RandomTextsReadTheSameInAnyPieces)
{
    CXorShiftRandom random(1108);
    const char kBytes[] = {'a', 'b', '\r', '\n', ' ', '\v', '\0'};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const uint32_t length = random.Below(40);
        for (uint32_t i = 0; i < length; ++i)
            text += kBytes[random.Below(sizeof kBytes)];
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; at < text.size(); ++at)
            if (random.Below(4) == 0)
                cuts.push_back(at);
        SCOPED_TRACE(::testing::PrintToString(text));
        const std::vector<std::string> lines = Whole(text);
        EXPECT_EQ(InPieces(text, cuts), lines);
        std::string without;
        for (char c : text)
            if (c != '\r' && c != '\n')
                without += c;
        std::string joined;
        for (const std::string& line : lines)
            joined += line;
        EXPECT_EQ(joined, without);
    }
}

TEST(KeptLines, TheNextLineStartsAfterAnyLineEnd)
{
    EXPECT_EQ(NextKeptLineStart("abc", 0), std::string_view::npos);
    EXPECT_EQ(NextKeptLineStart("ab\r\ncd", 0), 4u);
    EXPECT_EQ(NextKeptLineStart("ab\rcd", 0), 3u);
    EXPECT_EQ(NextKeptLineStart("ab\ncd", 0), 3u);
    EXPECT_EQ(NextKeptLineStart("\ncd", 0), 1u);
    // The LF of a CR LF whose CR came before: the same line end.
    EXPECT_EQ(NextKeptLineStart("ab\r\ncd\n", 3), 7u);
    EXPECT_TRUE(IsBlankRest(" \t "));
    EXPECT_TRUE(IsBlankRest(""));
    EXPECT_FALSE(IsBlankRest(" \"B\"=\"2\""));
    EXPECT_FALSE(IsBlankRest(std::string_view("\0", 1)));
    EXPECT_FALSE(IsBlankRest(u"\v"));
}
