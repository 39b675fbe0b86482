// Words of text ranges: trimming to a word, collecting words with their pointers, and the
// caret's surroundings.
#include "htmledit/word_ranges.h"

#include "htmledit_fixture.h"

#include <gtest/gtest.h>

using namespace htmledit;

namespace {

// A range over the first occurrence of the text.
HtmlTextRangePtr RangeOver(const HtmlFixture& html, const std::u16string& text)
{
    HtmlTextRangePtr range = HtmlTextRange::Create(html.Document());
    range->Collapse(true);
    EXPECT_TRUE(range->FindText(text));
    return range;
}

// A caret at the rendered offset.
HtmlTextRangePtr CaretAt(const HtmlFixture& html, long offset)
{
    HtmlTextRangePtr range = HtmlTextRange::Create(html.Document());
    range->Collapse(true);
    range->Move(HtmlTextUnit::Character, offset);
    return range;
}

} // namespace

TEST(WordRanges, TrimmingDropsDigitsAndSeparatorsButKeepsApostrophes)
{
    HtmlFixture html(u"<body><div>x (2abc3, y 'twas, z</div></body>");
    HtmlTextRangePtr range = RangeOver(html, u"(2abc3,");
    TrimRangeToWord(*range);
    EXPECT_EQ(range->Text(), u"abc");

    range = RangeOver(html, u"'twas,");
    TrimRangeToWord(*range);
    EXPECT_EQ(range->Text(), u"'twas");

    range = RangeOver(html, u", y ");
    TrimRangeToWord(*range);
    EXPECT_EQ(range->Text(), u"y");

    range = RangeOver(html, u"2");   // nothing but a digit: trimmed to nothing
    TrimRangeToWord(*range);
    EXPECT_EQ(range->Text(), u"");
}

TEST(WordRanges, CollectingKeepsWordsOfTwoLettersOrMoreWithTheirPlaces)
{
    HtmlFixture html(u"<body><div>A cat, 42 dogs;</div><div>and <b>one</b>-eyed 'twas x</div></body>");
    HtmlTextRangePtr all = HtmlTextRange::Create(html.Document());
    std::vector<STR_WORD_ITEM> words;
    CollectWordsInRange(words, all.get());
    std::vector<std::u16string> texts;
    for (const auto& word : words)
        texts.push_back(word.word);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"cat", u"dogs", u"and", u"one", u"eyed", u"'twas"}));

    // Each word's pointers and positions enclose exactly its text.
    for (const auto& word : words) {
        SCOPED_TRACE(std::string(word.word.begin(), word.word.end()));
        HtmlTextRangePtr check = HtmlTextRange::Create(html.Document());
        ASSERT_TRUE(check->MoveToPointers(*word.start, *word.end));
        EXPECT_EQ(check->Text(), word.word);
        EXPECT_EQ(word.start->MarkupPosition(), word.startPosition);
        EXPECT_EQ(word.end->MarkupPosition(), word.endPosition);
    }

    // A part of the text: words cut by the end are left out.
    words.clear();
    CollectWordsInRange(words, RangeOver(html, u"cat, 42 do").get());
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].word, u"cat");

    words.clear();
    CollectWordsInRange(words, nullptr);
    EXPECT_TRUE(words.empty());
}

TEST(WordRanges, CaretContextAtEdgesBlanksAndInsideWords)
{
    HtmlFixture html(u"<body><div>ab  cd</div></body>");
    struct Case {
        long offset;
        STR_CARET_CONTEXT expected;
    };
    // offsets: a0 b1 ' '2 c3 d4 (the two blanks render as one)
    const Case cases[] = {
        {0, {1, 0, 1, 0, 1, 0}},   // document start
        {1, {0, 0, 0, 0, 0, 0}},   // inside a word
        {2, {0, 0, 0, 0, 0, 1}},   // after the word, before the blank
        {3, {0, 0, 0, 0, 1, 0}},   // after the blank
        {5, {0, 1, 0, 1, 0, 1}},   // document end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        STR_CARET_CONTEXT context;
        context.breakAfter = 7;   // cleared first
        ReadCaretContext(CaretAt(html, c.offset).get(), context);
        EXPECT_EQ(context.atDocumentStart, c.expected.atDocumentStart);
        EXPECT_EQ(context.atDocumentEnd, c.expected.atDocumentEnd);
        EXPECT_EQ(context.nothingBefore, c.expected.nothingBefore);
        EXPECT_EQ(context.nothingAfter, c.expected.nothingAfter);
        EXPECT_EQ(context.breakBefore, c.expected.breakBefore);
        EXPECT_EQ(context.breakAfter, c.expected.breakAfter);
    }

    // Between two blanks of preformatted text both sides are breaks.
    HtmlFixture pre(u"<body><pre>ab  cd</pre></body>");
    STR_CARET_CONTEXT context;
    ReadCaretContext(CaretAt(pre, 3).get(), context);
    EXPECT_EQ(context.breakBefore, 1);
    EXPECT_EQ(context.breakAfter, 1);
}
