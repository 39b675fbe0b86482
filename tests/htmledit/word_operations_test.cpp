// Word operations: every occurrence wrapped from the middle of the document, the word at a
// caret, and walks over the words that collect or correct them.
#include "htmledit/word_operations.h"

#include "htmledit_fixture.h"

#include <gtest/gtest.h>

using namespace htmledit;

namespace {

HtmlTextRangePtr CaretAt(const HtmlFixture& html, long offset)
{
    HtmlTextRangePtr range = HtmlTextRange::Create(html.Document());
    range->Collapse(true);
    range->Move(HtmlTextUnit::Character, offset);
    return range;
}

HtmlTextRangePtr RangeOver(const HtmlFixture& html, const std::u16string& text)
{
    HtmlTextRangePtr range = HtmlTextRange::Create(html.Document());
    range->Collapse(true);
    EXPECT_TRUE(range->FindText(text));
    return range;
}

std::vector<std::u16string> Texts(const std::vector<STR_WORD_ITEM>& words)
{
    std::vector<std::u16string> texts;
    for (const auto& word : words)
        texts.push_back(word.word);
    return texts;
}

} // namespace

TEST(WordOperations, AllOccurrencesWrapFromTheMiddleToTheEndThenFromTheStart)
{
    HtmlFixture html(u"<body><div id=a>cat one</div><div id=b>cat two Cat</div><div id=c>cat three</div></body>");
    // The place: the start of the second line.
    HtmlTextRangePtr from = RangeOver(html, u"cat two");
    from->Collapse(true);
    std::vector<STR_WORD_ITEM> found;
    EXPECT_EQ(WrapAllOccurrences(html.Document(), from->Start(), u"cat", found, false, false, true), 4);
    ASSERT_EQ(found.size(), 4u);
    // Order: the second line's two, the third line's, then the first line's.
    EXPECT_EQ(found[0].element->ParentElement(), html[u"b"]);
    EXPECT_EQ(found[1].element->ParentElement(), html[u"b"]);
    EXPECT_EQ(found[2].element->ParentElement(), html[u"c"]);
    EXPECT_EQ(found[3].element->ParentElement(), html[u"a"]);
    EXPECT_EQ(html[u"b"]->InnerHtml(), u"<SPAN class=highlight>cat</SPAN> two <SPAN class=highlight>Cat</SPAN>");
    EXPECT_EQ(html[u"a"]->InnerHtml(), u"<SPAN class=highlight>cat</SPAN> one");
    for (const auto& item : found) {
        HtmlTextRangePtr check = HtmlTextRange::Create(html.Document());
        ASSERT_TRUE(check->MoveToPointers(*item.start, *item.end));
        EXPECT_EQ(check->Text().size(), 3u);
    }
}

TEST(WordOperations, AllOccurrencesByCaseWholeWordsAndWithoutClass)
{
    HtmlFixture html(u"<body><div id=d>Cat cat concat cats</div></body>");
    std::vector<STR_WORD_ITEM> found;
    HtmlTextRangePtr start = CaretAt(html, 0);
    EXPECT_EQ(WrapAllOccurrences(html.Document(), start->Start(), u"cat", found, true, true, false), 1);
    EXPECT_EQ(html[u"d"]->InnerHtml(), u"Cat <SPAN>cat</SPAN> concat cats");
    EXPECT_EQ(WrapAllOccurrences(html.Document(), start->Start(), u"", found, false, false, false), 0);
    // A single letter found next to itself is wrapped once per occurrence.
    HtmlFixture letters(u"<body><div id=d>aa</div></body>");
    found.clear();
    EXPECT_EQ(WrapAllOccurrences(letters.Document(), CaretAt(letters, 1)->Start(), u"a", found, false, false, false), 2);
    EXPECT_EQ(letters[u"d"]->InnerHtml(), u"<SPAN>a</SPAN><SPAN>a</SPAN>");
}

TEST(WordOperations, WordAtTheCaret)
{
    HtmlFixture html(u"<body><div>alpha  beta, 42 x</div></body>");
    struct Case {
        long offset;
        const char16_t* word;   // null: no word
    };
    // a0 l1 p2 h3 a4 ' '5 b6 e7 t8 a9 ,10 ' '11 4 12 2 13 ' '14 x15
    const Case cases[] = {
        {0, u"alpha"}, {3, u"alpha"}, {5, u"alpha"}, {6, u"beta"}, {8, u"beta"},
        {13, nullptr}, {16, nullptr},   // inside a number; a one-letter word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        HtmlTextRangePtr range = CaretAt(html, c.offset);
        STR_WORD_ITEM item;
        const bool found = FindWordAtCaret(*range, item);
        EXPECT_EQ(found, c.word != nullptr);
        if (found && c.word) {
            EXPECT_EQ(item.word, c.word);
            EXPECT_EQ(range->Text(), c.word);
            EXPECT_EQ(item.start->MarkupPosition(), item.startPosition);
        }
    }
    // A caret between two blanks has no word.
    HtmlFixture pre(u"<body><pre>ab  cd</pre></body>");
    STR_WORD_ITEM item;
    EXPECT_FALSE(FindWordAtCaret(*CaretAt(pre, 3), item));
}

TEST(WordOperations, WalksCollectFromTheCaretAroundAndCorrectByCase)
{
    HtmlFixture html(u"<body><div>one two</div><div>three four</div></body>");
    std::vector<STR_WORD_ITEM> words;
    HtmlTextRangePtr caret = RangeOver(html, u"three");
    caret->Collapse(true);
    caret->Move(HtmlTextUnit::Character, 2);   // inside "three"
    WalkWords(*caret, words);
    EXPECT_EQ(Texts(words), (std::vector<std::u16string>{u"three", u"four", u"one", u"two"}));

    // A selection is walked to its end only, also when it reaches the document's end.
    words.clear();
    WalkWords(*RangeOver(html, u"two"), words);
    EXPECT_EQ(Texts(words), (std::vector<std::u16string>{u"two"}));
    words.clear();
    WalkWords(*RangeOver(html, u"four"), words);
    EXPECT_EQ(Texts(words), (std::vector<std::u16string>{u"four"}));

    HtmlFixture typos(u"<body><div id=d>teh Teh cat a teh</div></body>");
    const std::map<std::u16string, std::u16string> table{{u"teh", u"the"}};
    int count = 0;
    words.clear();
    WalkWords(*CaretAt(typos, 0), words, &table, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(typos[u"d"]->InnerText(), u"the Teh cat a the");
    EXPECT_EQ(Texts(words), (std::vector<std::u16string>{u"Teh", u"cat"}));
}
