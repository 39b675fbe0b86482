/*
 * Tests the free text helpers behind the rich edit control: line-end conversion between CR LF text
 * and the box's LF text, zoom ratios, the word walk, the list entry around a caret, line
 * alignment, list markers and paragraph spans. Each test runs a table of cases or direct calls
 * against literal results. Spans are half-open UTF-16 offsets, which Cut slices out so results
 * compare as strings.
 */
#include "controls/rich_edit_text.h"

#include <gtest/gtest.h>

namespace {

// Returns text[start, end): the span {6, 17} of "first\nsecond line\nthird" gives "second line".
std::u16string Cut(std::u16string_view text, TextSpan span)
{
    return std::u16string(text.substr(static_cast<size_t>(span.start), static_cast<size_t>(span.end - span.start)));
}

std::vector<std::u16string> Words(std::u16string_view text, int start, int end, WordPass pass)
{
    std::vector<std::u16string> words;
    // Keeps the order WalkWords yields, so the wrap-around order can be compared as a list.
    for (const TextSpan& span : WalkWords(text, start, end, pass)) words.push_back(Cut(text, span));
    return words;
}

} // namespace

TEST(RichEditText, LineEndsBetweenTheProgramAndTheBox)
{
    struct Case
    {
        std::u16string given;
        std::u16string box;
        std::u16string back;
    } cases[] = {
        {u"one\r\ntwo", u"one\ntwo", u"one\r\ntwo"},
        {u"one\r\ntwo\r\n", u"one\ntwo\n", u"one\r\ntwo\r\n"},
        {u"a\nb\rc", u"a\nb\nc", u"a\r\nb\r\nc"}, // a lone LF or CR ends a paragraph too
        {u"\r\n\r\n", u"\n\n", u"\r\n\r\n"},
        {u"no\u00A0break", u"no\u00A0break", u"no\u00A0break"},
        {u"", u"", u""},
    };
    // Each case goes both ways: into the box form, then back to CR LF, which shows that a lone CR
    // or LF returns as CR LF.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.given.begin(), c.given.end()));
        EXPECT_EQ(ToBoxText(c.given), c.box);
        EXPECT_EQ(ToCrLfText(c.box), c.back);
    }
    // The paragraph separator U+2029 and the line separator U+2028 both become CR LF, and ToCrText
    // turns LF and U+2029 into a single CR.
    EXPECT_EQ(ToCrLfText(u"a\u2029b\u2028c"), u"a\r\nb\r\nc");
    EXPECT_EQ(ToCrText(u"a\nb\u2029"), u"a\rb\r");
}

TEST(RichEditText, ZoomTable)
{
    struct Case
    {
        int percent;
        std::optional<ZoomRatio> zoom;
    } cases[] = {
        {150, ZoomRatio{76, 51}}, {5, ZoomRatio{5, 100}},   {99, ZoomRatio{99, 100}}, {100, ZoomRatio{0, 0}},
        {101, ZoomRatio{51, 51}}, {500, ZoomRatio{255, 51}}, {4, std::nullopt},        {501, std::nullopt},
        {0, std::nullopt},        {-150, std::nullopt},
    };
    // Above 100 the numerator is percent times 51 over 100, cut down: 150 gives 76.5, kept as
    // 76/51, and 500 gives 255/51. From 5 to 99 the ratio is percent over 100, exactly 100 gives
    // {0, 0}, and anything below 5 or above 500 gives no ratio.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(ZoomForPercent(c.percent), c.zoom);
    }
}

TEST(RichEditText, WordPassesTrimSeparatorsAndDigitsAndWrapOnce)
{
    // Offsets: "alpha" 0–5, "beta2" 7–12, "gamma" 14–19, "42" 21–23, "delta" 24–29. Digits are
    // trimmed off words, and "42" is dropped whole.
    const std::u16string text = u"alpha, beta2 (gamma) 42 delta";
    EXPECT_EQ(Words(text, 0, 0, WordPass::FromSelection),
              (std::vector<std::u16string>{u"alpha", u"beta", u"gamma", u"delta"}));
    // From the caret's word to the end, then from the beginning up to that word.
    EXPECT_EQ(Words(text, 8, 8, WordPass::FromSelection),
              (std::vector<std::u16string>{u"beta", u"gamma", u"delta", u"alpha"}));
    // A selection stops the pass at its end.
    EXPECT_EQ(Words(text, 7, 12, WordPass::FromSelection), (std::vector<std::u16string>{u"beta"}));
    // After the selection: from its end round to it.
    EXPECT_EQ(Words(text, 0, 5, WordPass::AfterSelection),
              (std::vector<std::u16string>{u"beta", u"gamma", u"delta", u"alpha"}));
    EXPECT_TRUE(Words(u"", 0, 0, WordPass::FromSelection).empty());
    // A text of only digits and separators yields no word.
    EXPECT_TRUE(Words(u"12 ,; 3", 0, 0, WordPass::FromSelection).empty());
    // Paragraph ends and letters beyond ASCII.
    EXPECT_EQ(Words(u"Grüße\nwelt", 0, 0, WordPass::FromSelection), (std::vector<std::u16string>{u"Grüße", u"welt"}));
}

TEST(RichEditText, ListEntryAroundTheSelection)
{
    struct Case
    {
        std::u16string text;
        int start;
        int end;
        std::u16string entry;
        bool only;
    } cases[] = {
        {u"From, To; Subject", 0, 0, u"From", false},
        {u"From, To; Subject", 7, 7, u"To", false},
        {u"From, To; Subject", 12, 12, u"Subject", false},
        {u"From, To; Subject", 5, 5, u"To", false}, // caret right after the comma
        {u"From, To; Subject", 4, 4, u"From", false}, // caret right before it
        {u"  Received  ", 4, 4, u"Received", true},
        {u"", 0, 0, u"", true},
    };
    // The span is trimmed of separators and blanks. onlyEntry is true where the text holds no
    // comma or semicolon, including empty text.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " @" + std::to_string(c.start));
        const ListEntry entry = EntryAtSelection(c.text, c.start, c.end);
        EXPECT_EQ(Cut(c.text, entry.span), c.entry);
        EXPECT_EQ(entry.onlyEntry, c.only);
    }
}

TEST(RichEditText, LinesAlignmentAndLists)
{
    // The second argument picks the placement, as the cases show: 1 pads after, 2 splits the
    // padding, 3 pads before, and 0 only trims. Blanks are trimmed first, and a line wider than
    // the width gives no result.
    EXPECT_EQ(AlignedLine(u" ab ", 1, 6), u"ab    ");
    EXPECT_EQ(AlignedLine(u"ab", 2, 7), u"  ab  "); // an odd missing count loses one space
    EXPECT_EQ(AlignedLine(u"ab", 3, 5), u"   ab");
    EXPECT_EQ(AlignedLine(u"  ab", 0, 5), u"ab");
    EXPECT_EQ(AlignedLine(u"abcdef", 1, 6), std::nullopt);

    // Mode 0 prefixes a middle dot, 1 numbers from 1, 3 adds a tab, 4 drops one leading tab per
    // line and 5 drops all of them. An empty text still gets a marker, but mode 7 gives nothing.
    EXPECT_EQ(MakeListText(u"one\r\ntwo", 0), u"\u00B7 one\r\n\u00B7 two");
    EXPECT_EQ(MakeListText(u"one\r\ntwo\r\nthree", 1), u"1. one\r\n2. two\r\n3. three");
    EXPECT_EQ(MakeListText(u"\t\tone\r\n\ttwo", 4), u"\tone\r\ntwo");
    EXPECT_EQ(MakeListText(u"\t\tone\r\n\ttwo", 5), u"one\r\ntwo");
    EXPECT_EQ(MakeListText(u"one", 3), u"\tone");
    EXPECT_EQ(MakeListText(u"", 0), u"\u00B7 ");
    EXPECT_EQ(MakeListText(u"", 1), u"1. ");
    EXPECT_EQ(MakeListText(u"", 7), u"");

    const std::u16string text = u"first\nsecond line\nthird";
    // The LFs sit at 5 and 17, so {9, 10} widens to the second line, 6–17 without its LF, and {2,
    // 8} covers the first two lines.
    EXPECT_EQ(ExpandToLines(text, {9, 10}), (TextSpan{6, 17}));
    EXPECT_EQ(ExpandToLines(text, {2, 8}), (TextSpan{0, 17}));
    const std::vector<ParagraphSpan> meeting = ParagraphsMeeting(text, 3, 8, false);
    ASSERT_EQ(meeting.size(), 2u);
    EXPECT_EQ(meeting[1].span, (TextSpan{6, 17}));
    EXPECT_EQ(meeting[1].index, 1);
    EXPECT_EQ(ParagraphsMeeting(text, 0, 6, false).size(), 1u); // ending at a line's start leaves it out
    // With the last argument true, an empty range at 0 yields all three paragraphs.
    EXPECT_EQ(ParagraphsMeeting(text, 0, 0, true).size(), 3u);
}
