// Word walks read in one pass over the body's text find what the walks made of the range's own
// moves find: the same words in the same order, with positions and pointers at the same places,
// and leave the range where those leave it; the case change and the corrections built on them
// give the same text, selection, undo and redo. Over bodies of marked-up words, quotes, lists,
// tables, scripts beyond Latin, character clusters, images, line breaks and empty texts, from
// selections whose ends stand at every kind of place (in a text, beside a tag, in the body).
#include "htmledit/rendered_units.h"
#include "htmledit/word_operations.h"
#include "htmledit/word_scan.h"

#include "editor_scenario.h"
#include "htmledit_fixture.h"

#include "text/nocase.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace htmledit;

namespace {

// The words of a range as the range's own moves find them, word by word: the walk the one-pass
// reading must match.
std::vector<STR_WORD_ITEM> WordsByMoves(const HtmlTextRange& range)
{
    std::vector<STR_WORD_ITEM> words;
    const HtmlTextRangePtr walk = range.Duplicate();
    const HtmlMarkupPointerPtr last = PointerAt(range.End());
    TrimRangeToWord(*walk);
    walk->Collapse(true);
    while (walk->MoveEnd(HtmlTextUnit::Word, 1) != 0) {
        TrimRangeToWord(*walk);
        STR_WORD_ITEM item;
        item.start = PointerAt(walk->Start());
        item.end = PointerAt(walk->End());
        if (item.end->IsRightOf(*last))
            break;
        const std::u16string text = walk->Text();
        if (text.empty()) {
            walk->Collapse(true);
            walk->Move(HtmlTextUnit::Character, 1);
        } else if (text.size() > 1) {
            item.word = text;
            item.startPosition = item.start->MarkupPosition();
            item.endPosition = item.end->MarkupPosition();
            words.push_back(std::move(item));
        }
        walk->Collapse(false);
    }
    return words;
}

const char16_t* const kBodies[] = {
    // words across inline elements, a word cut by a format, a link
    u"<DIV>plain <B>bold</B> and <I>it</I>alic, <A href=\"http://x.example/\">a link</A> tail</DIV>",
    // quotes, nested lines and a text directly in the body
    u"loose text<DIV><BLOCKQUOTE>quoted <B>line</B> here</BLOCKQUOTE></DIV><DIV>one<DIV>two three</DIV>four five</DIV>",
    // lists and a table
    u"<UL><LI>one item</LI><LI>second <B>item</B></LI></UL><OL><LI>third</LI></OL>"
    u"<TABLE><TR><TD>cell one</TD><TD>cell <B>two</B></TD></TR></TABLE>",
    // scripts beyond Latin
    u"<DIV>\u03b1\u03bb\u03c6\u03b1 \u0431\u0443\u043a\u0432\u0430 \u05e2\u05d1\u05e8\u05d9\u05ea "
    u"\u65e5\u672c\u8a9e \u30c6\u30ad\u30b9\u30c8 \u0639\u0631\u0628\u064a stra\u00dfe</DIV>",
    // clusters: combining marks, an emoji sequence, a flag, a skin tone, a character beyond the BMP
    u"<DIV>e\u0301te\u0301 \U0001F469\u200D\U0001F469\u200D\U0001F467 family \U0001F1E9\U0001F1EA flag "
    u"\U0001F44D\U0001F3FD ok \U0001F600ok</DIV>",
    // digits, separators, apostrophes, blanks of every kind, line breaks
    u"<DIV>a1b 42 (2abc3, 'twas don't x y</DIV><DIV>one&nbsp;two   three<BR>four\tfive<BR><BR>six</DIV>",
    // images, punctuation the separators do not hold, curly quotes
    u"<DIV>ab.<IMG src=\"x.png\">cd e <IMG src=\"y.png\"> fgh</DIV>"
    u"<DIV>word\u2014word \u2026 \u201cquoted\u201d \u2018single\u2019 end</DIV>",
    // preformatted text, a comment, a hidden element, a span with a style
    u"<PRE>pre  formatted\r\nlines here</PRE><DIV>before<!-- note -->after <SPAN style=\"color:red\">span</SPAN>"
    u"<SCRIPT>hidden words</SCRIPT> last</DIV>",
    // line breaks in preformatted text, a rule, blanks at lines' edges
    u"<XMP>a\r\nb\rc\nd  e</XMP><HR><DIV>  lead and trail  </DIV><HR><P> para<BR> </P>",
    // words split by markup on both sides of a line edge
    u"<DIV>wo<B>rd</B></DIV><DIV><I>sp</I>lit<B>ted</B> <U>x</U>yz</DIV>",
    // runs of nothing but digits and separators, words ending in digits, a one-letter word
    u"<DIV>12 345 ,,, !! a1 b22c 7x x7 ab12, (x) -- ab_ _cd 'q' a</DIV><DIV>99</DIV><DIV>, ab</DIV>",
    // blanks of every kind between and around words, markup between a word and its blanks
    u"<DIV>&nbsp;&nbsp;ab&nbsp;cd  <B>ef</B> <I> </I> gh<B> </B>&nbsp;<U>ij</U>,<B>,</B> kl</DIV>",
    // characters beyond the BMP at a word's edges, beside separators and digits
    u"<DIV>😀, x😀. 9😀 😀😀 ab😀cd …😀”</DIV>",
    // line breaks followed by blanks, breaks next to words and separators, an image between
    u"<PRE>ab\n  cd\n\n,\n 1</PRE><DIV>ef<BR>  gh<BR>,<BR><IMG src=\"z.png\">ij <IMG src=\"z.png\">, kl</DIV>",
};

// Places of every kind in the body: beside and inside each element, at each text's edges and
// in its middle.
std::vector<HtmlMarkupPointerPtr> PlacesIn(const HtmlElementPtr& body)
{
    std::vector<HtmlMarkupPointerPtr> places;
    const auto add = [&](const auto& move) {
        auto pointer = HtmlMarkupPointer::Create();
        if (move(*pointer))
            places.push_back(pointer);
    };
    std::vector<HtmlNodePtr> pending{body};
    while (!pending.empty()) {
        const HtmlNodePtr node = pending.back();
        pending.pop_back();
        if (node->Kind() == HtmlNodeKind::Text) {
            const size_t size = node->Data().size();
            for (const size_t offset : {size_t{0}, size / 2, size})
                add([&](HtmlMarkupPointer& p) { return p.MoveTo(node, offset); });
            continue;
        }
        if (!node->IsElement())
            continue;
        const auto element = std::static_pointer_cast<HtmlElement>(node);
        if (element != body) {
            add([&](HtmlMarkupPointer& p) { return p.MoveAdjacentToElement(element, HtmlAdjacency::BeforeBegin); });
            add([&](HtmlMarkupPointer& p) { return p.MoveAdjacentToElement(element, HtmlAdjacency::AfterEnd); });
        }
        if (!IsNoScope(*element)) {
            add([&](HtmlMarkupPointer& p) { return p.MoveToContent(element, true); });
            add([&](HtmlMarkupPointer& p) { return p.MoveToContent(element, false); });
        }
        for (auto child = element->ChildNodes().rbegin(); child != element->ChildNodes().rend(); ++child)
            pending.push_back(*child);
    }
    return places;
}

// The ranges to walk: the whole body, carets and stretches between the places.
std::vector<HtmlTextRangePtr> RangesIn(const HtmlDocumentPtr& document)
{
    std::vector<HtmlTextRangePtr> ranges{HtmlTextRange::Create(document)};
    const std::vector<HtmlMarkupPointerPtr> places = PlacesIn(document->Body());
    for (size_t i = 0; i < places.size(); ++i) {
        for (size_t j = i; j < places.size(); j += 1 + (j - i) % 3) {
            const HtmlTextRangePtr range = HtmlTextRange::Create(document);
            if (range->MoveToPointers(*places[i], *places[j]))
                ranges.push_back(range);
        }
    }
    return ranges;
}

// A pointer's place told by the child indexes down from the document to its node, and its
// offset there: the same in two documents loaded alike.
std::vector<size_t> PlaceKey(const HtmlMarkupPointer& pointer)
{
    std::vector<size_t> key{pointer.Offset()};
    for (HtmlNodePtr node = pointer.Node(); node && node->Parent(); node = node->Parent())
        key.insert(key.begin(), node->IndexInParent());
    return key;
}

bool SamePlace(const HtmlMarkupPointer& a, const HtmlMarkupPointer& b)
{
    return PlaceKey(a) == PlaceKey(b);
}

std::string Describe(const std::u16string& body, const HtmlTextRange& range)
{
    return "body " + EditorScenario::Utf8(body) + "\nrange " + std::to_string(range.Start().MarkupPosition()) + "-" +
           std::to_string(range.End().MarkupPosition()) + " (" + EditorScenario::Utf8(range.Text()) + ")";
}

void ExpectSameWords(const std::vector<STR_WORD_ITEM>& got, const std::vector<STR_WORD_ITEM>& want,
                     const std::string& context)
{
    ASSERT_EQ(got.size(), want.size()) << context;
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("word " + std::to_string(i) + " " + EditorScenario::Utf8(want[i].word));
        EXPECT_EQ(got[i].word, want[i].word) << context;
        EXPECT_EQ(got[i].startPosition, want[i].startPosition) << context;
        EXPECT_EQ(got[i].endPosition, want[i].endPosition) << context;
        EXPECT_TRUE(SamePlace(*got[i].start, *want[i].start)) << context;
        EXPECT_TRUE(SamePlace(*got[i].end, *want[i].end)) << context;
    }
}

// Empty texts put before and after the texts of the body (as edits can leave them): they
// share a position with the places beside them.
void AddEmptyTexts(const HtmlElementPtr& body)
{
    std::vector<HtmlNodePtr> texts;
    std::vector<HtmlNodePtr> pending{body};
    while (!pending.empty()) {
        const HtmlNodePtr node = pending.back();
        pending.pop_back();
        for (const HtmlNodePtr& child : node->ChildNodes()) {
            if (child->Kind() == HtmlNodeKind::Text)
                texts.push_back(child);
            else if (child->IsElement())
                pending.push_back(child);
        }
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        const HtmlNodePtr parent = texts[i]->Parent();
        const size_t index = texts[i]->IndexInParent();
        ASSERT_TRUE(HtmlMutation::Insert(parent, i % 2 ? index + 1 : index, HtmlNode::CreateText(u"")));
    }
}

} // namespace

// The body's units read into plain arrays are the document's rendered units: the same
// characters, line breaks and images at the same positions, and every text that renders.
TEST(WordScan, BodyUnitsAreTheRenderedUnits)
{
    for (const bool emptyTexts : {false, true}) {
        for (const char16_t* body : kBodies) {
            SCOPED_TRACE(EditorScenario::Utf8(body));
            HtmlFixture html(std::u16string(u"<html><body>") + body + u"</body></html>");
            if (emptyTexts)
                AddEmptyTexts(html.Body());
            auto start = HtmlMarkupPointer::Create();
            ASSERT_TRUE(start->MoveToContent(html.Body(), true));
            BodyUnits units;
            units.texts.push_back({});   // an earlier reading's units go first
            ReadBodyUnits(html.Body(), start->MarkupPosition(), units);
            const std::vector<HtmlRenderedUnit> rendered = RenderedUnits(html.Body());
            ASSERT_EQ(units.Size(), static_cast<long>(rendered.size()));
            for (size_t i = 0; i < rendered.size(); ++i) {
                SCOPED_TRACE("unit " + std::to_string(i));
                const BodyUnit& unit = units.units[i];
                EXPECT_EQ(unit.start, rendered[i].start);
                EXPECT_EQ(unit.end, rendered[i].end);
                switch (unit.kind) {
                case UnitKind::Character:
                    EXPECT_EQ(std::u16string(1, unit.character), rendered[i].text);
                    break;
                case UnitKind::LineBreak:
                    EXPECT_EQ(rendered[i].text, u"\r\n");
                    break;
                case UnitKind::Image:
                    EXPECT_TRUE(rendered[i].text.empty() && rendered[i].image);
                    break;
                }
            }
            for (const BodyText& text : units.texts) {
                auto at = HtmlMarkupPointer::Create();
                ASSERT_TRUE(at->MoveTo(text.node->shared_from_this(), 0));
                EXPECT_EQ(at->MarkupPosition(), text.start);
                EXPECT_EQ(text.parent->ChildNodes()[text.index].get(), text.node);
            }
            auto end = HtmlMarkupPointer::Create();
            ASSERT_TRUE(end->MoveToContent(html.Body(), false));
            EXPECT_EQ(units.contentEnd, end->MarkupPosition());
        }
    }
}

// Runs the check on each body (as written, and with empty texts added) from each range to walk,
// until one fails.
template <class Check>
void ForEachBodyAndRange(const Check& check)
{
    for (const bool emptyTexts : {false, true}) {
        for (const char16_t* body : kBodies) {
            HtmlFixture html(std::u16string(u"<html><body>") + body + u"</body></html>");
            if (emptyTexts)
                AddEmptyTexts(html.Body());
            for (const HtmlTextRangePtr& range : RangesIn(html.Document())) {
                check(*range, Describe(body, *range) + (emptyTexts ? " (empty texts)" : ""));
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
}

TEST(WordScan, CollectsTheWordsTheRangeMovesFind)
{
    ForEachBodyAndRange([](const HtmlTextRange& range, const std::string& context) {
        std::vector<STR_WORD_ITEM> words;
        CollectWordsInRange(words, &range);
        ExpectSameWords(words, WordsByMoves(range), context);
    });
}

// The walk from the caret round the document (or through a selection) finds the words and stops
// where the walk of the range's own moves does: that walk with a table that corrects nothing.
TEST(WordScan, WalksAsTheRangeMovesWalk)
{
    const std::map<std::u16string, std::u16string> noCorrections;
    ForEachBodyAndRange([&](const HtmlTextRange& range, const std::string& context) {
        const HtmlTextRangePtr read = range.Duplicate();
        const HtmlTextRangePtr moved = range.Duplicate();
        std::vector<STR_WORD_ITEM> words, expected;
        int count = 0;
        WalkWords(*read, words);
        WalkWords(*moved, expected, &noCorrections, &count);
        ExpectSameWords(words, expected, context);
        EXPECT_TRUE(SamePlace(read->Start(), moved->Start())) << context;
        EXPECT_TRUE(SamePlace(read->End(), moved->End())) << context;
    });
}

// Corrections made after one reading give what correcting each word as the walk passes it gives.
TEST(WordScan, CorrectsAsTheWalkThatCorrectsAsItGoes)
{
    const std::map<std::u16string, std::u16string> table{
        {u"item", u"ITEM"}, {u"line", u"ln"}, {u"one", u"uno"}, {u"\u0431\u0443\u043a\u0432\u0430", u"\u0431"},
        {u"family", u"families"}, {u"two", u"2"}, {u"cd", u"CDs"}, {u"lit", u"LIT"}, {u"span", u"spans"}};
    for (const char16_t* body : kBodies) {
        HtmlFixture fast(std::u16string(u"<html><body>") + body + u"</body></html>");
        HtmlFixture expected(std::u16string(u"<html><body>") + body + u"</body></html>");
        const std::vector<HtmlTextRangePtr> fastRanges = RangesIn(fast.Document());
        const std::vector<HtmlTextRangePtr> expectedRanges = RangesIn(expected.Document());
        ASSERT_EQ(fastRanges.size(), expectedRanges.size());
        // Each correction changes the document: a few ranges, each on its own copy.
        for (size_t r = 0; r < fastRanges.size(); r += 1 + fastRanges.size() / 12) {
            HtmlFixture fastCopy(std::u16string(u"<html><body>") + body + u"</body></html>");
            HtmlFixture expectedCopy(std::u16string(u"<html><body>") + body + u"</body></html>");
            const HtmlTextRangePtr fastRange = RangesIn(fastCopy.Document())[r];
            const HtmlTextRangePtr expectedRange = RangesIn(expectedCopy.Document())[r];
            const std::string context = Describe(body, *expectedRange);
            std::vector<STR_WORD_ITEM> fastUnknown, expectedUnknown;
            int fastCount = 0, expectedCount = 0;
            long startAfter = -1, endAfter = -1;
            WordScan scan(fastCopy.Document());
            CorrectWords(scan, *fastRange, fastUnknown, table, fastCount, startAfter, endAfter);
            WalkWords(*expectedRange, expectedUnknown, &table, &expectedCount);
            if (startAfter >= 0 || endAfter >= 0) {   // told where the range ends: told right
                EXPECT_EQ(startAfter, fastRange->Start().MarkupPosition()) << context;
                EXPECT_EQ(endAfter, fastRange->End().MarkupPosition()) << context;
            }
            ASSERT_EQ(fastCopy.Body()->InnerHtml(), expectedCopy.Body()->InnerHtml()) << context;
            // The reading followed the corrections: it is the reading of the corrected body.
            const WordScan fresh(fastCopy.Document());
            const BodyUnits& followed = scan.Units();
            ASSERT_EQ(followed.Size(), fresh.Units().Size()) << context;
            for (size_t i = 0; i < followed.units.size(); ++i) {
                const BodyUnit& got = followed.units[i];
                const BodyUnit& want = fresh.Units().units[i];
                EXPECT_TRUE(got.start == want.start && got.end == want.end && got.kind == want.kind &&
                            got.character == want.character)
                    << context << "\nunit " << i;
            }
            ASSERT_EQ(followed.texts.size(), fresh.Units().texts.size()) << context;
            for (size_t i = 0; i < followed.texts.size(); ++i) {
                EXPECT_EQ(followed.texts[i].start, fresh.Units().texts[i].start) << context << "\ntext " << i;
                EXPECT_EQ(followed.texts[i].size, fresh.Units().texts[i].size) << context << "\ntext " << i;
            }
            EXPECT_EQ(followed.contentEnd, fresh.Units().contentEnd) << context;
            EXPECT_EQ(fastCount, expectedCount) << context;
            EXPECT_EQ(fastRange->Start().MarkupPosition(), expectedRange->Start().MarkupPosition()) << context;
            EXPECT_EQ(fastRange->End().MarkupPosition(), expectedRange->End().MarkupPosition()) << context;
            ASSERT_EQ(fastUnknown.size(), expectedUnknown.size()) << context;
            for (size_t i = 0; i < fastUnknown.size(); ++i) {
                EXPECT_EQ(fastUnknown[i].word, expectedUnknown[i].word) << context;
                EXPECT_EQ(fastUnknown[i].startPosition, expectedUnknown[i].startPosition) << context;
                EXPECT_EQ(fastUnknown[i].endPosition, expectedUnknown[i].endPosition) << context;
                EXPECT_EQ(fastUnknown[i].start->MarkupPosition(), expectedUnknown[i].start->MarkupPosition())
                    << context;
                EXPECT_EQ(fastUnknown[i].end->MarkupPosition(), expectedUnknown[i].end->MarkupPosition()) << context;
            }
            if (HasFailure())
                return;
        }
    }
}

// Through the editor: the case of the selected words is what the words found by the range's
// moves give when each that lies in one text takes its case there and the others are put over
// as text; the selection stands at the markup positions it had (which a word put over as text
// can shift or take out of the body), and undo and redo give the body before and after.
TEST(WordScan, CaseChangeAsTheWordsFoundByMovesTakeTheirCase)
{
    for (const char16_t* body : kBodies) {
        EditorScenario probe;
        probe.Load(body);
        const size_t rangeCount = RangesIn(probe.Document()).size();
        for (size_t r = 0; r < rangeCount; r += 1 + rangeCount / 10) {
            const int mode = static_cast<int>(r % 4);
            EditorScenario changed, expected;
            changed.Load(body);
            expected.Load(body);
            const std::u16string before = changed.Body();
            changed.Editor().View().Selection().SelectText(*RangesIn(changed.Document())[r]);
            const HtmlTextRangePtr range = RangesIn(expected.Document())[r];
            const std::string context = Describe(body, *range) + " mode " + std::to_string(mode);
            const long selectionStart = range->Start().MarkupPosition();
            const long selectionEnd = range->End().MarkupPosition();

            changed.Editor().ChangeCaseOfWords(mode);

            std::vector<STR_WORD_ITEM> words = WordsByMoves(*range);
            std::vector<std::pair<const STR_WORD_ITEM*, std::u16string>> putOver;
            for (auto word = words.rbegin(); word != words.rend(); ++word) {
                std::u16string text = word->word;
                ChangeCase(text, mode);
                HtmlNodePtr node;
                size_t from = 0;
                if (text == word->word)
                    continue;
                if (WordInOneText(*word, node, from))
                    HtmlMutation::SpliceData(node, from, word->word.size(), text);
                else
                    putOver.emplace(putOver.begin(), &*word, std::move(text));
            }
            for (const auto& [word, text] : putOver) {
                if (range->MoveToPointers(*word->start, *word->end))
                    range->PutText(text);
            }
            const std::u16string after = changed.Body();
            ASSERT_EQ(after, expected.Body()) << context;
            if (words.empty())
                continue;
            auto first = HtmlMarkupPointer::Create(), last = HtmlMarkupPointer::Create();
            if (first->MoveToMarkupPosition(expected.Document(), selectionStart) &&
                last->MoveToMarkupPosition(expected.Document(), selectionEnd) && range->MoveToPointers(*first, *last)) {
                EXPECT_EQ(changed.SelectionOffsets(),
                          std::to_string(range->StartOffset()) + "-" + std::to_string(range->EndOffset()))
                    << context;
            }
            changed.Editor().Undo();
            EXPECT_EQ(changed.Body(), before) << context;
            changed.Editor().Redo();
            EXPECT_EQ(changed.Body(), after) << context;
        }
    }
}

// Through the editor the walks from the selection leave it where the caret's nudge by the
// range's own moves leaves it: after the walk of those moves, and after the corrections (made
// in place, so on a text of the same shape).
TEST(WordScan, WalksThroughTheEditorLeaveTheSelectionAsTheRangeMovesDo)
{
    const std::map<std::u16string, std::u16string> noCorrections;
    const std::map<std::u16string, std::u16string> table{{u"item", u"ITEM"}, {u"line", u"ln"}, {u"tail", u"tails"},
                                                          {u"one", u"uno"}, {u"lines", u"LINES"}};
    for (const char16_t* body : kBodies) {
        EditorScenario probe;
        probe.Load(body);
        const size_t rangeCount = RangesIn(probe.Document()).size();
        for (size_t r = 0; r < rangeCount; r += 1 + rangeCount / 10) {
            for (const bool correcting : {false, true}) {
                EditorScenario scanned, moved;
                scanned.Load(body);
                moved.Load(body);
                scanned.Editor().View().Selection().SelectText(*RangesIn(scanned.Document())[r]);
                const HtmlTextRangePtr walk = RangesIn(moved.Document())[r];
                moved.Editor().View().Selection().SelectText(*walk);
                const std::string context = Describe(body, *walk) + (correcting ? " correcting" : " collecting");

                std::vector<STR_WORD_ITEM> words, expected;
                int count = 0, expectedCount = 0;
                if (correcting) {
                    scanned.Editor().AutoCorrectWords(words, table, count);
                    CorrectWords(*walk, expected, table, expectedCount);
                } else {
                    scanned.Editor().CollectWordsFromSelection(words);
                    WalkWords(*walk, expected, &noCorrections, &expectedCount);
                }
                moved.Editor().NudgeCaret(*walk);

                ASSERT_EQ(scanned.Body(), moved.Body()) << context;
                EXPECT_EQ(count, expectedCount) << context;
                ExpectSameWords(words, expected, context);
                const HtmlTextRangePtr selection = scanned.Editor().View().Selection().CreateRange();
                const HtmlTextRangePtr expectedSelection = moved.Editor().View().Selection().CreateRange();
                ASSERT_TRUE(selection && expectedSelection) << context;
                EXPECT_EQ(selection->Start().MarkupPosition(), expectedSelection->Start().MarkupPosition()) << context;
                EXPECT_EQ(selection->End().MarkupPosition(), expectedSelection->End().MarkupPosition()) << context;
                EXPECT_TRUE(SamePlace(selection->Start(), expectedSelection->Start())) << context;
                EXPECT_TRUE(SamePlace(selection->End(), expectedSelection->End())) << context;
                if (HasFailure())
                    return;
            }
        }
    }
}
