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

namespace {

// The occurrences of a text as the reader finds them in the rendered text of the unchanged body,
// written plainly: blanks as shown (a no-break space as a blank), none across a line's edge or an
// image, none overlapping the one before it; those from the place to the end first, then those
// from the start up to the place. Each as the indexes of its first and last rendered unit.
std::vector<std::pair<size_t, size_t>> OccurrencesAsShown(const HtmlRenderedText& shown, long origin,
                                                         const std::u16string& text, bool matchCase, bool wholeWord)
{
    const auto& units = shown.units;
    const auto character = [&](size_t unit) -> int {
        return units[unit].text.size() == 1 ? static_cast<int>(units[unit].text[0]) : -1;
    };
    const auto fold = [matchCase](int c) {
        if (c == 0xA0)
            return int{u' '};
        return !matchCase && c >= u'A' && c <= u'Z' ? c + 32 : c;
    };
    const auto isWord = [&](size_t unit) {
        const int c = character(unit);
        if (c < 0)
            return false;
        if (c >= 0x80)
            return c != 0xA0 && !(c >= 0x2000 && c <= 0x206F) && c != 0x3000;
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    };
    const auto matchesAt = [&](size_t at) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (character(at + i) < 0 || fold(character(at + i)) != fold(text[i]))
                return false;
        }
        const size_t end = at + text.size();
        return !wholeWord || !((at > 0 && isWord(at - 1) && isWord(at)) ||
                               (end < units.size() && isWord(end) && isWord(end - 1)));
    };
    std::vector<std::pair<size_t, size_t>> found;
    const auto find = [&](size_t begin, size_t end) {
        for (size_t at = begin; !text.empty() && at + text.size() <= end;) {
            if (!matchesAt(at)) {
                ++at;
                continue;
            }
            found.emplace_back(at, at + text.size() - 1);
            at += text.size();
        }
    };
    size_t firstAfter = 0, endBefore = 0;
    while (firstAfter < units.size() && units[firstAfter].start < origin)
        ++firstAfter;
    while (endBefore < units.size() && units[endBefore].end <= origin)
        ++endBefore;
    find(firstAfter, units.size());
    find(0, endBefore);
    return found;
}

} // namespace

// Every occurrence is wrapped where the reader sees it, from every place, over bodies of
// marked-up words, collapsed blanks and no-break spaces, line breaks, images, preformatted and
// hidden text: each item's pointers and positions stand at the first and last unit of an
// occurrence, in the order the plain search finds them, and the body still reads as before.
TEST(WordOperations, AllOccurrencesAreWrappedWhereTheReaderFindsThem)
{
    const char16_t* const bodies[] = {
        u"<div>ab ab<b>a</b>b xab abx</div><div>AB&nbsp;ab  ab</div>",
        u"<div>a b<br>a&nbsp;b a<i> </i>b</div><div>a<img src=x.png>b ab<img src=y.png>ab</div>",
        u"<pre>ab\r\nab  a b</pre><div>x<script>ab ab</script>ab<!-- ab -->ab</div><p> ab </p>",
        u"loose ab<div><blockquote>ab <u>a</u><u>b</u>ab</blockquote></div><div>aab_ab ab's ab\u2014ab</div>",
    };
    const char16_t* const texts[] = {u"ab", u"a b", u"b", u"AB", u"bab"};
    for (const char16_t* body : bodies) {
        HtmlFixture plain(std::u16string(u"<body>") + body + u"</body>");
        const HtmlRenderedTextPtr shownBefore = RenderedTextOf(plain.Body());
        const size_t characters = HtmlTextRange::Create(plain.Document())->Text().size();
        for (const char16_t* text : texts) {
            for (const int flags : {0, 1, 2, 3}) {
                const bool matchCase = (flags & 1) != 0;
                const bool wholeWord = (flags & 2) != 0;
                for (long offset = 0; offset <= static_cast<long>(characters); offset += 3) {
                    SCOPED_TRACE(testing::Message() << "body " << (&body - bodies) << ", text " << (&text - texts)
                                                    << ", flags " << flags << ", offset " << offset);
                    HtmlFixture html(std::u16string(u"<body>") + body + u"</body>");
                    const HtmlTextRangePtr from = CaretAt(html, offset);
                    const auto expected = OccurrencesAsShown(*shownBefore, from->Start().MarkupPosition(), text,
                                                             matchCase, wholeWord);
                    std::vector<STR_WORD_ITEM> found;
                    EXPECT_EQ(WrapAllOccurrences(html.Document(), from->Start(), text, found, matchCase, wholeWord,
                                                 true),
                              static_cast<int>(expected.size()));
                    ASSERT_EQ(found.size(), expected.size());
                    const HtmlRenderedTextPtr shown = RenderedTextOf(html.Body());
                    ASSERT_EQ(shown->text, shownBefore->text);
                    for (size_t i = 0; i < found.size(); ++i) {
                        ASSERT_TRUE(found[i].start && found[i].end && found[i].element);
                        EXPECT_EQ(found[i].startPosition, found[i].start->MarkupPosition());
                        EXPECT_EQ(found[i].endPosition, found[i].end->MarkupPosition());
                        EXPECT_EQ(found[i].element->TagName(), u"SPAN");
                        size_t first = 0, endAt = 0;
                        while (first < shown->units.size() && shown->units[first].start < found[i].startPosition)
                            ++first;
                        while (endAt < shown->units.size() && shown->units[endAt].end <= found[i].endPosition)
                            ++endAt;
                        EXPECT_EQ(first, expected[i].first) << "occurrence " << i;
                        EXPECT_EQ(endAt, expected[i].second + 1) << "occurrence " << i;
                    }
                }
            }
        }
    }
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
