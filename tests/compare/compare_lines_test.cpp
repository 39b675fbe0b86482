#include "compare/compare_lines.h"

#include "support/hostile_texts.h"
#include "support/scratch_folder.h"
#include "text/codepage.h"
#include "text/nocase.h"

#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::u16string> Texts(const std::vector<STR_LINE>& lines)
{
    std::vector<std::u16string> texts;
    for (const STR_LINE& line : lines)
        texts.push_back(line.strText);
    return texts;
}

// Lines "l0", "l1", ... of the given count.
std::u16string Numbered(int count)
{
    std::u16string text;
    for (int i = 0; i < count; ++i)
        text += (i > 0 ? u"\r\n" : u"") + std::u16string(u"l") + std::u16string(1, static_cast<char16_t>(u'a' + i));
    return text;
}

std::string Narrow(const std::u16string& text) { return WideToNarrow(text, kCodePageUtf8, kCodePageUtf8); }

} // namespace

TEST(SplitIntoLines, CutsOnlyAtCrLfAndWritesTabsAsBlanks)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<std::u16string> lines;
    };
    const std::vector<Case> cases = {
        {"empty text", u"", {}},
        {"tab", u"A\tB", {u"A    B"}},
        {"trailing CR LF", u"one\r\ntwo\r\n", {u"one", u"two", u""}},
        {"empty pieces kept", u"\r\n\r\nbody", {u"", u"", u"body"}},
        {"lone CR and LF stay", u"a\rb\nc\r\nd", {u"a\rb\nc", u"d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<STR_LINE> lines(3); // replaced, not appended to
        SplitIntoLines(c.text, lines);
        EXPECT_EQ(Texts(lines), c.lines);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].nNumber, static_cast<int32_t>(i + 1));
            EXPECT_EQ(lines[i].nDifferent, 0);
            EXPECT_EQ(lines[i].nCurrent, 0);
        }
    }
}

TEST(SplitIntoLines, CutsLongPiecesWithoutPartingASurrogatePair)
{
    std::vector<STR_LINE> lines;
    SplitIntoLines(std::u16string(600, u'x') + u"\r\n" + std::u16string(250, u'y'), lines);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0].strText.size(), 250U);
    EXPECT_EQ(lines[1].strText.size(), 250U);
    EXPECT_EQ(lines[2].strText.size(), 100U);
    EXPECT_EQ(lines[3].strText, std::u16string(250, u'y'));
    EXPECT_EQ(lines[3].nNumber, 4);

    // A pair at units 250 and 251 moves whole to the second line.
    const std::u16string pair = u"\U0001F600";
    SplitIntoLines(std::u16string(249, u'a') + pair + u"b", lines);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].strText, std::u16string(249, u'a'));
    EXPECT_EQ(lines[1].strText, pair + u"b");

    // Tabs count after they became blanks.
    SplitIntoLines(std::u16string(63, u'\t') + u"zz", lines);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[1].strText, u"  zz");
}

// A long piece is cut between two user-perceived characters: a letter keeps its marks, a flag its
// two regional indicators, an emoji sequence its joiners.
TEST(SplitIntoLines, CutsLongPiecesBetweenUserPerceivedCharacters)
{
    const std::u16string a249(249, u'a');
    const std::u16string family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const struct {
        const char* name;
        std::u16string text;
        std::vector<std::u16string> lines;
    } rows[] = {
        {"combining acute after unit 250", a249 + u"e\u0301x", {a249, u"e\u0301x"}},
        {"acute at unit 251", std::u16string(250, u'a') + u"\u0301tail",
         {std::u16string(249, u'a'), u"a\u0301tail"}},
        {"flag across the cut", std::u16string(248, u'a') + u"\U0001F1E9\U0001F1EA" + u"b",
         {std::u16string(248, u'a'), u"\U0001F1E9\U0001F1EA" u"b"}},
        {"family across the cut", std::u16string(245, u'a') + family + u"c",
         {std::u16string(245, u'a'), family + u"c"}},
        {"CR LF is no cut here", std::u16string(249, u'a') + u"\r\n" + u"z", {std::u16string(249, u'a'), u"z"}},
        {"a cluster longer than a line", u"e" + std::u16string(300, u'\u0301'),
         {u"e" + std::u16string(249, u'\u0301'), std::u16string(51, u'\u0301')}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<STR_LINE> lines;
        SplitIntoLines(row.text, lines);
        EXPECT_EQ(Texts(lines), row.lines);
    }
}

// Random pieces (no CR LF) of letters, marks, joiners, emoji, Hangul jamo and lone halves, cut as another implementation of the
// break rules (Qt's) sees the clusters: every cut lies on a boundary unless one cluster is longer
// than a line, no line is longer than 250 units, and no line could have taken the next cluster.
// PRVX_SEED chooses another run. (Indic conjuncts and flags are left to the table above: the other
// implementation follows an older conjunct rule and parts a flag after an emoji.)
TEST(SplitIntoLines, RandomPiecesAreCutOnClusterBoundaries)
{
    const char* seedText = std::getenv("PRVX_SEED");
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 95U;
    std::mt19937 random(seed);
    const std::u16string parts[] = {u"a",         u"b",      u" ",      u"\u0301", u"\u0308",
                                    u"\u200D",    u"\U0001F468", u"\u1100", u"\u1161", u"\uAC00",
                                    u"\U0001F3FB", u"\uFE0F", u"\r",      std::u16string(1, static_cast<char16_t>(0xD800))};
    for (int round = 0; round < 3000; ++round) {
        std::u16string piece;
        const int length = 200 + static_cast<int>(random() % 500);
        while (static_cast<int>(piece.size()) < length)
            piece += parts[random() % std::size(parts)];
        std::vector<STR_LINE> lines;
        SplitIntoLines(piece, lines);
        const QString whole = QString::fromStdU16String(piece);
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, whole);
        std::u16string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::u16string& text = lines[i].strText;
            ASSERT_LE(text.size(), 250U) << "seed " << seed << " round " << round;
            joined += text;
            if (i + 1 == lines.size())
                break;
            clusters.setPosition(static_cast<qsizetype>(joined.size()));
            const qsizetype next = clusters.toNextBoundary();
            clusters.setPosition(static_cast<qsizetype>(joined.size()));
            const bool onBoundary = clusters.isAtBoundary();
            const qsizetype lineStart = static_cast<qsizetype>(joined.size() - text.size());
            clusters.setPosition(static_cast<qsizetype>(joined.size()));
            const qsizetype previous = clusters.toPreviousBoundary();
            const bool clusterLongerThanALine = previous <= lineStart;
            EXPECT_TRUE(onBoundary || clusterLongerThanALine)
                << "seed " << seed << " round " << round << " line " << i << " cut at " << joined.size();
            if (onBoundary) {
                EXPECT_GT(next - lineStart, 250) << "seed " << seed << " round " << round << " line " << i;
            }
        }
        ASSERT_EQ(joined, piece) << "seed " << seed << " round " << round;
    }
}

TEST(PanelText, HeadersTwoBreaksThenTheChosenBody)
{
    EXPECT_EQ(BuildPanelText("Subject: Gr\xC3\xBC\xC3\x9F" "e\r\n", u"plain", u"<p>html</p>", false),
              u"Subject: Grüße\r\n\r\n\r\nplain");
    EXPECT_EQ(BuildPanelText("", u"plain", u"<p>html</p>", true), u"\r\n\r\n<p>html</p>");
    STR_LINE line;
    line.nNumber = 7;
    line.strText = u"text";
    EXPECT_EQ(LineDisplayText(line, true), u"7: text");
    EXPECT_EQ(LineDisplayText(line, false), u"text");
    // Characters that would turn the text around, or hide a difference, are shown by their code;
    // the line keeps them for the marking and for copying.
    const struct {
        std::u16string text, shown;
    } rows[] = {
        {u"From: \u202Etxt.exe\u202C <x@example.com>", u"From: <U+202E>txt.exe<U+202C> <x@example.com>"},
        {u"\u2066a\u2069 \u2067b\u2069 \u2068c\u2069", u"<U+2066>a<U+2069> <U+2067>b<U+2069> <U+2068>c<U+2069>"},
        {u"\u202A\u202B\u202D", u"<U+202A><U+202B><U+202D>"},
        {u"\u200F\u05E9\u05DC\u05D5\u05DD\u200E", u"<U+200F>\u05E9\u05DC\u05D5\u05DD<U+200E>"},
        {u"12\u200B34 a\u00A0b", u"12<U+200B>34 a\u00A0b"}, // unmarked: a blank of another kind as it is
        // A line separator, a paragraph separator or a lone line end would end the row where it stands.
        {u"sep\u2028after\u2029end\rcr\nlf", u"sep<U+2028>after<U+2029>end<U+000D>cr<U+000A>lf"},
    };
    for (const auto& row : rows) {
        line.strText = row.text;
        EXPECT_EQ(LineDisplayText(line, false), row.shown);
        EXPECT_EQ(LineDisplayText(line, true), u"7: " + row.shown);
        EXPECT_EQ(line.strText, row.text);
    }
}

// In a marked line every character that draws nothing, or looks like another, is shown by its
// code: two marked lines that differ only by one no longer look the same.
TEST(PanelText, MarkedLinesShowUnseenCharactersByTheirCode)
{
    const struct {
        std::u16string text, shown;
    } rows[] = {
        {u"12\u200B34", u"12<U+200B>34"},
        {u"plain\u00A0line", u"plain<U+00A0>line"},
        {u"exam\u00ADple", u"exam<U+00AD>ple"},
        {u"plain\u2060 line", u"plain<U+2060> line"},
        {u"same text here\uFEFF", u"same text here<U+FEFF>"},
        {u"a\u2009b\u3000c\u202Fd", u"a<U+2009>b<U+3000>c<U+202F>d"},   // thin, ideographic, narrow blanks
        {u"\u200F\u05E9\u200E", u"<U+200F>\u05E9<U+200E>"},              // direction marks
        {u"x\u034Fy\u3164z\uFE0F", u"x<U+034F>y<U+3164>z<U+FE0F>"},       // default-ignorables
        {u"tag\U000E0041\U000E007F", u"tag<U+E0041><U+E007F>"},             // beyond U+FFFF, by code point
        {u"a\rb\nc\x01" u"d\u0085e\u2028f", u"a<U+000D>b<U+000A>c<U+0001>d<U+0085>e<U+2028>f"},
        {u"lone " + std::u16string(1, static_cast<char16_t>(0xD800)) + u" half", u"lone <U+D800> half"},
        {u"From: \u202Etxt", u"From: <U+202E>txt"},
        {u"plain words, \u00E9t\u00E9 \U0001F600", u"plain words, \u00E9t\u00E9 \U0001F600"},
    };
    STR_LINE line;
    line.nNumber = 3;
    line.nDifferent = 1;
    for (const auto& row : rows) {
        line.strText = row.text;
        EXPECT_EQ(LineDisplayText(line, false), row.shown);
        EXPECT_EQ(LineDisplayText(line, true), u"3: " + row.shown);
    }
}

// Two marked lines that differ by a trailing blank, an accent composed or written apart, a
// letter of another script or a blank-looking character show where they differ: the differing
// characters by their code.
TEST(PanelText, MarkedLinesShowTheirDifferingCharactersByTheirCode)
{
    const struct {
        std::u16string first, second, firstShown, secondShown;
    } rows[] = {
        {u"caf\u00E9 au lait", u"cafe\u0301 au lait", u"caf<U+00E9> au lait", u"cafe<U+0301> au lait"},
        {u"pay to account", u"p\u0430y to account", u"pay to account", u"p<U+0430>y to account"},
        {u"trailing blank", u"trailing blank ", u"trailing blank", u"trailing blank<U+0020>"},
        {u"two words", u"two\u2800words", u"two words", u"two<U+2800>words"},
        {u"no\u00A0break", u"no break", u"no<U+00A0>break", u"no break"},
        {u"\u05E9\u05DC\u05D5\u05DD 10", u"\u05E9\u05DC\u05D5\u05DD 1O", u"\u05E9\u05DC\u05D5\u05DD 10", u"\u05E9\u05DC\u05D5\u05DD 1O"},
        {u"na\u00EFve \U0001F600", u"nai\u0308ve \U0001F600", u"na<U+00EF>ve \U0001F600", u"nai<U+0308>ve \U0001F600"},
        {u"x\U0001F600", u"x\U0001F601", u"x<U+1F600>", u"x<U+1F601>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.first.begin(), row.first.end()));
        STR_LINE first;
        STR_LINE second;
        first.nDifferent = second.nDifferent = 1;
        first.strText = row.first;
        second.strText = row.second;
        EXPECT_EQ(LineDisplayText(first, false, &second), row.firstShown);
        EXPECT_EQ(LineDisplayText(second, false, &first), row.secondShown);
        EXPECT_NE(LineDisplayText(first, false, &second), LineDisplayText(second, false, &first));
    }
}

// Generated pairs of lines: whenever two lines differ other than by the case of A-Z, their marked
// rows differ, and each row reads back as its line (nothing hidden).
TEST(PanelText, GeneratedMarkedPairsNeverLookTheSame)
{
    const uint32_t seed = HostileTextSeed(1215);
    CXorShiftRandom random(seed);
    for (int round = 0; round < 2000; ++round) {
        std::u16string base = HostileText(random).substr(0, 120);
        std::u16string changed = base;
        const std::u16string inserted = HostileText(random).substr(0, 3);
        changed.insert(random.Below(static_cast<uint32_t>(changed.size() + 1)), inserted);
        std::vector<STR_LINE> lines[2];
        SplitIntoLines(base, lines[0]);
        SplitIntoLines(changed, lines[1]);
        if (lines[0].size() != 1 || lines[1].size() != 1 || EqualsNoCaseW(base, changed))
            continue;
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
        lines[0][0].nDifferent = lines[1][0].nDifferent = 1;
        const std::u16string shown[2] = {LineDisplayText(lines[0][0], false, &lines[1][0]),
                                         LineDisplayText(lines[1][0], false, &lines[0][0])};
        EXPECT_NE(shown[0], shown[1]);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(ReadShownText(shown[i]), lines[i][0].strText);
        }
    }
}

// Header lines that the key tells apart by one raw byte (one that is no UTF-8, or one after a
// NUL) stay apart in the panels: the byte is a unit of its own, shown by its code as the bodies
// show it, and the line is marked.
TEST(DifferenceMarks, HeaderLinesDifferingInOneRawByteAreMarked)
{
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string first, second; // the differing header line's bytes
        std::u16string firstShown, secondShown;
    } rows[] = {
        {"Latin-1 byte in a value", "Subject: Caf\xE9 menu", "Subject: Caf\xE8 menu", u"Subject: Caf<U+DCE9> menu",
         u"Subject: Caf<U+DCE8> menu"},
        {"Latin-1 byte against its UTF-8 form", "Subject: Caf\xE9 menu", "Subject: Caf\xC3\xA9 menu",
         u"Subject: Caf<U+DCE9> menu", u"Subject: Caf<U+00E9> menu"},
        {"byte in a field name", "X-T\xE9st: same", "X-T\xE8st: same", u"X-T<U+DCE9>st: same", u"X-T<U+DCE8>st: same"},
        {"lone lead bytes", "Subject: \xC3 x", "Subject: \xC4 x", u"Subject: <U+DCC3> x", u"Subject: <U+DCC4> x"},
        {"continuation bytes", "Subject: \x80", "Subject: \x81", u"Subject: <U+DC80>", u"Subject: <U+DC81>"},
        {"byte after a NUL", "From: a\0b@example.com"s, "From: a\0c@example.com"s, u"From: a<U+0000>b@example.com",
         u"From: a<U+0000>c@example.com"},
        {"NUL against none", "From: a\0b@example.com"s, "From: ab@example.com", u"From: a<U+0000>b@example.com",
         u"From: ab@example.com"},
    };
    const std::string before = "From: x@example.com\r\n";
    const std::string after = "\r\nTo: y@example.com\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\n";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CCompareLines lines;
        lines.SetLoaded(ComparePanel::First, BuildPanelText(before + row.first + after, u"Same body.", u"", false), CTime());
        lines.SetLoaded(ComparePanel::Second, BuildPanelText(before + row.second + after, u"Same body.", u"", false), CTime());
        EXPECT_EQ(lines.MarkDifferentLines(true, true), u"One different lines marked.");
        const std::vector<STR_LINE>& first = lines.Panel(ComparePanel::First).lines;
        const std::vector<STR_LINE>& second = lines.Panel(ComparePanel::Second).lines;
        // Every line is there (a NUL cuts nothing), and only the differing one is marked.
        ASSERT_EQ(first.size(), 7U);
        ASSERT_EQ(second.size(), 7U);
        for (std::size_t i = 0; i < first.size(); ++i)
            EXPECT_EQ(first[i].nDifferent, i == 1 ? 1 : 0) << "line " << i;
        EXPECT_EQ(first[2].strText, u"To: y@example.com");
        EXPECT_EQ(LineDisplayText(first[1], false, &second[1]), row.firstShown);
        EXPECT_EQ(LineDisplayText(second[1], false, &first[1]), row.secondShown);

        // The same bytes on both sides mark nothing.
        lines.SetLoaded(ComparePanel::Second, BuildPanelText(before + row.first + after, u"Same body.", u"", false), CTime());
        EXPECT_EQ(lines.MarkDifferentLines(true, true), u"Zero different lines marked.");
    }
}

TEST(DifferenceMarks, CountsCaseBlindlyAndMarksLinesBeyondTheShorterPanel)
{
    CCompareLines lines;
    std::u16string second = Numbered(12);
    second[second.find(u"lc")] = u'L'; // only the case of line 3 differs
    lines.SetLoaded(ComparePanel::First, Numbered(10), CTime());
    lines.SetLoaded(ComparePanel::Second, second, CTime());

    EXPECT_EQ(lines.MarkDifferentLines(true, true), u"Two different lines marked.");
    const auto& first = lines.Panel(ComparePanel::First).lines;
    const auto& other = lines.Panel(ComparePanel::Second).lines;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(first[static_cast<std::size_t>(i)].nDifferent, 0) << i;
        EXPECT_EQ(other[static_cast<std::size_t>(i)].nDifferent, 0) << i;
    }
    EXPECT_EQ(other[10].nDifferent, 1);
    EXPECT_EQ(other[11].nDifferent, 1);

    // A trailing blank is a difference; digits from ten up.
    lines.SetLoaded(ComparePanel::First, Numbered(12) + u" ", CTime());
    lines.SetLoaded(ComparePanel::Second, Numbered(12), CTime());
    EXPECT_EQ(lines.MarkDifferentLines(true, true), u"One different lines marked.");
    lines.SetLoaded(ComparePanel::First, u"", CTime());
    EXPECT_EQ(lines.MarkDifferentLines(true, true), u"12 different lines marked.");
    lines.SetLoaded(ComparePanel::First, Numbered(12), CTime());
    EXPECT_EQ(lines.MarkDifferentLines(true, true), u"Zero different lines marked.");
}

TEST(DifferenceMarks, MissingOrUnreadableFilesClearTheMarksInsteadOfCounting)
{
    CCompareLines lines;
    lines.SetLoaded(ComparePanel::First, u"a\r\nb", CTime());
    lines.SetLoaded(ComparePanel::Second, u"a\r\nc", CTime());
    ASSERT_EQ(lines.MarkDifferentLines(true, true), u"One different lines marked.");
    EXPECT_EQ(lines.MarkDifferentLines(true, false), u"Ready.");
    EXPECT_EQ(lines.Panel(ComparePanel::First).lines[1].nDifferent, 0);
    EXPECT_EQ(lines.Differences(), 0);

    lines.SetFailed(ComparePanel::Second, u"Cannot open the file.", CTime());
    EXPECT_TRUE(lines.Panel(ComparePanel::Second).lines.empty());
    EXPECT_TRUE(lines.Panel(ComparePanel::Second).bLoaded);
    EXPECT_EQ(lines.MarkDifferentLines(true, true), u"The second file could not be read: Cannot open the file.");
    EXPECT_EQ(lines.Differences(), 0);
}

TEST(DifferenceMarks, LoadingOnePanelClearsTheOthersMarks)
{
    CCompareLines lines;
    lines.SetLoaded(ComparePanel::First, u"a\r\nb", CTime());
    lines.SetLoaded(ComparePanel::Second, u"x\r\nb", CTime());
    lines.MarkDifferentLines(true, true);
    ASSERT_EQ(lines.Panel(ComparePanel::First).lines[0].nDifferent, 1);
    lines.SetLoaded(ComparePanel::Second, u"y\r\nb", CTime());
    EXPECT_EQ(lines.Panel(ComparePanel::First).lines[0].nDifferent, 0);
    lines.MarkDifferentLines(true, true);
    lines.CloseFile(ComparePanel::Second);
    EXPECT_EQ(lines.Panel(ComparePanel::First).lines[0].nDifferent, 0);
    EXPECT_FALSE(lines.Panel(ComparePanel::Second).bLoaded);
}

TEST(DifferenceMarks, NextAndPreviousWalkTheMarksWithoutWrapping)
{
    CCompareLines lines;
    std::u16string second = Numbered(10);
    for (const char16_t* line : {u"la", u"le", u"lj"})
        second.replace(second.find(line), 2, u"zz");
    lines.SetLoaded(ComparePanel::First, Numbered(10), CTime());
    lines.SetLoaded(ComparePanel::Second, second, CTime());
    lines.MarkDifferentLines(true, true);

    // Next stops at a mark on the very first line too.
    EXPECT_EQ(lines.GoToNextDifference(), 0);
    EXPECT_EQ(lines.GoToNextDifference(), 4);
    EXPECT_EQ(lines.GoToNextDifference(), 9);
    EXPECT_EQ(lines.GoToNextDifference(), -1);
    EXPECT_EQ(lines.CurrentDifference(), 9);
    EXPECT_EQ(lines.GoToPreviousDifference(), 4);
    EXPECT_EQ(lines.GoToPreviousDifference(), 0);
    EXPECT_EQ(lines.GoToPreviousDifference(), -1);
    const auto& first = lines.Panel(ComparePanel::First).lines;
    EXPECT_EQ(first[0].nCurrent, 1);
    EXPECT_EQ(first[4].nCurrent, 0);
    EXPECT_EQ(lines.Panel(ComparePanel::Second).lines[0].nCurrent, 1);

    // Marking again leaves the yellow line, and Previous before any step starts at the end.
    lines.MarkDifferentLines(true, true);
    EXPECT_EQ(first[0].nCurrent, 1);
    EXPECT_EQ(lines.GoToPreviousDifference(), 9);

    // Clearing the marks leaves nothing to go to.
    lines.ClearDifferenceMarks(ComparePanel::First);
    lines.ClearDifferenceMarks(ComparePanel::Second);
    EXPECT_EQ(lines.GoToNextDifference(), -1);
}

TEST(DifferenceMarks, AStepReachesMarksBeyondTheShorterPanel)
{
    CCompareLines lines;
    lines.SetLoaded(ComparePanel::First, u"a", CTime());
    lines.SetLoaded(ComparePanel::Second, u"a\r\nb\r\nc", CTime());
    ASSERT_EQ(lines.MarkDifferentLines(true, true), u"Two different lines marked.");
    EXPECT_EQ(lines.GoToNextDifference(), 1);
    EXPECT_EQ(lines.Panel(ComparePanel::Second).lines[1].nCurrent, 1);
    EXPECT_EQ(lines.GoToNextDifference(), 2);
}

TEST(ComparePanels, TheSameFileIsNotShownTwice)
{
    ScratchFolder scratch;
    scratch.Write("mail/a.eml", "first");
    scratch.Write("mail/A.eml", "second, another file");
    std::filesystem::create_symlink(scratch.Native("mail/a.eml"), scratch.Native("link.eml"));

    struct Case {
        std::u16string second;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {scratch.Text("mail/a.eml"), false},        // the very path
        {scratch.Text("mail/../mail/a.eml"), false}, // another way to the same file
        {scratch.Text("link.eml"), false},          // a link to it
        {scratch.Text("mail/A.eml"), true},         // only the case differs: another file
        {scratch.Text("mail/other.eml"), true},     // a file not (yet) there
    };
    for (const Case& c : cases) {
        CCompareLines lines;
        ASSERT_TRUE(lines.AcceptPath(ComparePanel::First, scratch.Text("mail/a.eml")));
        EXPECT_EQ(lines.AcceptPath(ComparePanel::Second, c.second), c.accepted) << Narrow(c.second);
        EXPECT_EQ(lines.Panel(ComparePanel::Second).strPath, c.accepted ? c.second : u"") << Narrow(c.second);
    }
    // Two empty panels count as one file.
    EXPECT_TRUE(SamePanelFile(u"", u""));
    EXPECT_FALSE(SamePanelFile(u"", scratch.Text("mail/a.eml")));
}

TEST(ComparePanels, CopiesSelectedLinesInOrderWithoutNumbers)
{
    CCompareLines lines;
    lines.SetLoaded(ComparePanel::First, u"one\r\ntwo  \r\nthree\r\n", CTime());
    EXPECT_EQ(lines.SelectedLinesText(ComparePanel::First, {2, 0}), u"one\r\nthree");
    EXPECT_EQ(lines.SelectedLinesText(ComparePanel::First, {1}), u"two");
    EXPECT_EQ(lines.SelectedLinesText(ComparePanel::First, {}), u"");
    EXPECT_EQ(lines.SelectedLinesText(ComparePanel::First, {99}), u"");
}
