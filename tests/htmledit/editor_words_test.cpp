// Words in the editor: typed words checked with a fake parent and marked, marks removed,
// the word at the caret, the case of words, corrections, every occurrence marked from the
// middle of the document, and class marks through the editor.
#include "htmledit/html_editor.h"

#include "editor_scenario.h"

#include <gtest/gtest.h>

#include "htmledit/word_operations.h"
#include "text/nocase.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

using htmledit::STR_WORD_ITEM;

namespace {

// A parent window that knows a few words and answers "uiWordUnknown" for the others.
class FakeSpellingParent {
public:
    explicit FakeSpellingParent(std::set<std::u16string> known) : known_(std::move(known)) {}
    std::intptr_t operator()(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
    {
        if (message != HtmlEditor::WordUnknownMessage() || lParam != -1)
            return 0;
        const auto* word = reinterpret_cast<const STR_WORD_ITEM*>(wParam);
        asked.push_back(word->word);
        return known_.count(word->word) ? 0 : 1;
    }
    std::vector<std::u16string> asked;

private:
    std::set<std::u16string> known_;
};

// Hands the "uiMarkWord" messages posted so far to the editor, as its window would.
int DispatchMarkWords(EditorScenario& scenario)
{
    int count = 0;
    auto messages = std::move(scenario.Host().messages);
    scenario.Host().messages.clear();
    for (const auto& message : messages) {
        std::intptr_t result = 0;
        if (scenario.Editor().HandleWordMessage(message.message, message.wParam, message.lParam, result)) {
            EXPECT_EQ(result, 1);
            ++count;
        }
    }
    return count;
}

std::vector<std::u16string> MarkedTexts(EditorScenario& scenario)
{
    std::vector<std::u16string> texts;
    for (const auto& segment : scenario.Editor().m_highlightSegments) {
        const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
        auto start = HtmlMarkupPointer::Create();
        auto end = HtmlMarkupPointer::Create();
        EXPECT_TRUE(segment->GetPointers(*start, *end));
        range->MoveToPointers(*start, *end);
        texts.push_back(range->Text());
    }
    return texts;
}

} // namespace

TEST(EditorWords, TypedWordsOfTheCaretsLineAreCheckedAndTheUnknownOnesMarked)
{
    EditorScenario scenario;
    HtmlEditor& editor = scenario.Editor();
    scenario.Load(u"<DIV>teh cat sat on</DIV><DIV>dgo runs</DIV>");
    auto parent = std::make_shared<FakeSpellingParent>(std::set<std::u16string>{u"cat", u"sat", u"runs"});
    editor.m_sendToParent = [parent](unsigned m, std::uintptr_t w, std::intptr_t l) { return (*parent)(m, w, l); };
    EXPECT_NE(HtmlEditor::WordUnknownMessage(), HtmlEditor::MarkWordMessage());
    EXPECT_GE(HtmlEditor::UnmarkWordMessage(), 0xC000u);

    scenario.Select(5, 5);   // in "cat"
    editor.CheckTypedWords(0);
    // The one-letter-free words of the first line only, in order.
    EXPECT_EQ(parent->asked, (std::vector<std::u16string>{u"teh", u"cat", u"sat", u"on"}));
    EXPECT_EQ(DispatchMarkWords(scenario), 2);
    EXPECT_EQ(MarkedTexts(scenario), (std::vector<std::u16string>{u"teh", u"on"}));
    EXPECT_EQ(scenario.Body(), u"<DIV>teh cat sat on</DIV>\r\n<DIV>dgo runs</DIV>");   // marks are no markup

    // Checking the line again replaces its marks; Enter checks the line just left.
    editor.CheckTypedWords(0);
    EXPECT_EQ(DispatchMarkWords(scenario), 2);
    EXPECT_EQ(MarkedTexts(scenario).size(), 2u);
    scenario.Select(15, 15);   // start of the second line
    parent->asked.clear();
    editor.CheckTypedWords(-1);
    EXPECT_EQ(parent->asked.front(), u"teh");
    EXPECT_EQ(DispatchMarkWords(scenario), 2);
    editor.CheckTypedWords(0);
    EXPECT_EQ(DispatchMarkWords(scenario), 1);   // "dgo"
    EXPECT_EQ(MarkedTexts(scenario), (std::vector<std::u16string>{u"teh", u"on", u"dgo"}));

    // Unmarking the selected word takes its mark away; removing all takes the rest.
    scenario.Select(15, 18);
    editor.MarkSelectedWord(true, 11);
    EXPECT_EQ(MarkedTexts(scenario), (std::vector<std::u16string>{u"teh", u"on"}));
    EXPECT_EQ(editor.m_highlightRendering.Segments().size(), 2u);
    editor.RemoveAllHighlightSegments();
    EXPECT_TRUE(editor.m_highlightSegments.empty());
    EXPECT_TRUE(editor.m_highlightRendering.Segments().empty());

    // Without a parent no word is unknown.
    editor.m_sendToParent = nullptr;
    editor.CheckTypedWords(0);
    EXPECT_EQ(DispatchMarkWords(scenario), 0);
}

TEST(EditorWords, MarksFollowEditsAndUnmarkingAnUnmarkedWordWritesItPlain)
{
    EditorScenario scenario;
    HtmlEditor& editor = scenario.Editor();
    scenario.Load(u"<DIV>x a<B>bc</B>d yy</DIV>");
    scenario.Select(7, 9);   // "yy"
    editor.MarkSelectedWord(false, 6);
    EXPECT_EQ(scenario.SelectionOffsets(), "9-9");
    scenario.Select(2, 2);
    scenario.Type(u"zz");
    EXPECT_EQ(MarkedTexts(scenario), (std::vector<std::u16string>{u"yy"}));

    scenario.Select(4, 8);   // "abcd", not marked
    editor.MarkSelectedWord(true, 5);
    EXPECT_EQ(scenario.Body(), u"<DIV>x zzabcd yy</DIV>") << scenario.Dump();
    EXPECT_EQ(scenario.SelectionOffsets(), "8-8");

    // A word already plain is not written again: no step that changes nothing.
    const std::vector<std::u16string> titles = scenario.UndoTitles();
    scenario.Select(9, 11);   // "yy"
    editor.RemoveAllHighlightSegments();
    editor.MarkSelectedWord(true, 5);
    EXPECT_EQ(scenario.Body(), u"<DIV>x zzabcd yy</DIV>");
    EXPECT_EQ(scenario.UndoTitles(), titles);
}

// Unmarking a stretch over several lines takes off the marks in it and nothing else: no line,
// quote, cell or format is rewritten, marked or not.
TEST(EditorWords, UnmarkingOverSeveralLinesKeepsTheirMarkup)
{
    const char16_t* const body =
        u"<DIV>x a<B>bc</B>d yy</DIV><DIV><BLOCKQUOTE>quoted <I>it</I> <A href=\"http://x.example/\">link</A>"
        u"</BLOCKQUOTE></DIV><TABLE><TBODY><TR><TD>c<B>el</B>l</TD><TD>o<U>th</U>er</TD></TR></TBODY></TABLE>";
    struct Case {
        long start;
        long end;
        bool marked;   // words of the stretch marked first
    };
    // "x abcd yy" 0-9, "quoted it link" 10-24, "cell" 25-29, "other" 30-35
    const Case cases[] = {{0, 35, true}, {0, 35, false}, {2, 16, true}, {4, 12, false}, {26, 33, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end) + (c.marked ? " marked" : ""));
        EditorScenario scenario;
        HtmlEditor& editor = scenario.Editor();
        scenario.Load(body);
        const std::u16string loaded = scenario.Body();
        if (c.marked) {
            for (const auto& [from, to] : {std::pair{2L, 6L}, std::pair{10L, 16L}, std::pair{20L, 24L}}) {
                scenario.Select(from, to);
                editor.MarkSelectedWord(false, 11);
            }
            ASSERT_EQ(MarkedTexts(scenario).size(), 3u);
        }
        const std::vector<std::u16string> titles = scenario.UndoTitles();
        scenario.Select(c.start, c.end);
        editor.MarkSelectedWord(true, 11);
        EXPECT_EQ(scenario.Body(), loaded);
        EXPECT_EQ(scenario.UndoTitles(), titles);
        if (c.marked) {
            EXPECT_EQ(MarkedTexts(scenario), c.start == 0 ? std::vector<std::u16string>{}
                                                          : std::vector<std::u16string>{u"link"});   // outside
        }
    }
}

TEST(EditorWords, WordAtTheCaretCaseChangesAndCorrections)
{
    EditorScenario scenario;
    HtmlEditor& editor = scenario.Editor();
    scenario.Load(u"<DIV>x teh Teh word</DIV>");
    scenario.Select(13, 13);   // in "word"
    STR_WORD_ITEM item;
    ASSERT_TRUE(editor.SelectWordAtCaret(item, 0));
    EXPECT_EQ(item.word, u"word");
    EXPECT_EQ(scenario.SelectionOffsets(), "10-14");
    editor.ChangeCaseOfWords(0);
    EXPECT_EQ(scenario.Body(), u"<DIV>x teh Teh WORD</DIV>");
    EXPECT_EQ(scenario.SelectionOffsets(), "10-14");
    EXPECT_EQ(scenario.UndoTitles().front(), u"Format");

    scenario.Select(6, 6);
    editor.SelectWordItem(item, 5);
    EXPECT_EQ(scenario.SelectionOffsets(), "10-10");

    std::vector<STR_WORD_ITEM> unknown;
    int count = 0;
    scenario.Select(2, 2);
    editor.AutoCorrectWords(unknown, {{u"teh", u"the"}}, count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(scenario.Body(), u"<DIV>x the Teh WORD</DIV>") << scenario.Dump();
    ASSERT_EQ(unknown.size(), 2u);
    EXPECT_EQ(unknown[0].word, u"Teh");
    EXPECT_EQ(unknown[1].word, u"WORD");

    std::vector<STR_WORD_ITEM> words;
    scenario.Select(6, 14);
    editor.CollectWordsFromSelection(words);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].word, u"Teh");
}

// A word right after an image is a word like any other: collected, walked, cased and corrected.
TEST(EditorWords, WordsRightAfterImagesAreFound)
{
    struct Case {
        const char16_t* body;
        std::vector<std::u16string> words;
    };
    const Case cases[] = {
        {u"<DIV>ab.<IMG src=\"x.png\">cd ef</DIV>", {u"ab", u"cd", u"ef"}},
        {u"<DIV><IMG src=\"x.png\">cd ef</DIV>", {u"cd", u"ef"}},
        {u"<DIV>ab<IMG src=\"x.png\">cd</DIV>", {u"ab", u"cd"}},
        {u"<DIV>ab <IMG src=\"x.png\">cd <IMG src=\"y.png\"><IMG src=\"z.png\">ef</DIV>", {u"ab", u"cd", u"ef"}},
        {u"<DIV>12<IMG src=\"x.png\">cd, <B><IMG src=\"y.png\">gh</B></DIV><DIV><IMG src=\"z.png\">ij</DIV>",
         {u"cd", u"gh", u"ij"}},
    };
    const auto texts = [](const std::vector<STR_WORD_ITEM>& items) {
        std::vector<std::u16string> out;
        for (const STR_WORD_ITEM& item : items)
            out.push_back(item.word);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EditorScenario::Utf8(c.body));
        EditorScenario scenario;
        HtmlEditor& editor = scenario.Editor();
        scenario.Load(c.body);
        const std::u16string loaded = scenario.Body();

        std::vector<STR_WORD_ITEM> words;
        editor.CollectWordsInRange(words, HtmlTextRange::Create(scenario.Document()).get());
        EXPECT_EQ(texts(words), c.words);
        words.clear();
        scenario.SelectAllText();
        editor.CollectWordsFromSelection(words);
        EXPECT_EQ(texts(words), c.words);

        // Every letter of these bodies is in a word: all of them take the new case.
        const std::u16string text = HtmlTextRange::Create(scenario.Document())->Text();
        std::u16string upper = text;
        ChangeCase(upper, 0);
        scenario.SelectAllText();
        editor.ChangeCaseOfWords(0);
        EXPECT_EQ(HtmlTextRange::Create(scenario.Document())->Text(), upper) << scenario.Dump();
        editor.Undo();
        EXPECT_EQ(scenario.Body(), loaded);

        std::map<std::u16string, std::u16string> table;
        for (const std::u16string& word : c.words) {
            std::u16string corrected = word;
            ChangeCase(corrected, 0);
            table[word] = corrected;
        }
        std::vector<STR_WORD_ITEM> unknown;
        int count = 0;
        scenario.SelectAllText();
        editor.AutoCorrectWords(unknown, table, count);
        EXPECT_EQ(count, static_cast<int>(c.words.size()));
        EXPECT_TRUE(unknown.empty());
        EXPECT_EQ(HtmlTextRange::Create(scenario.Document())->Text(), upper) << scenario.Dump();
    }
}

TEST(EditorWords, AllOccurrencesWrapFromTheMiddleAndUnwrapAgain)
{
    EditorScenario scenario;
    HtmlEditor& editor = scenario.Editor();
    scenario.Load(u"<DIV>cat one</DIV><DIV>two cat</DIV><DIV>cat three</DIV>");
    scenario.Select(12, 15);   // the middle "cat"
    std::vector<STR_WORD_ITEM> found;
    editor.MarkAllOccurrences(u"CAT", found, true, false, true, true);
    ASSERT_EQ(found.size(), 3u) << scenario.Dump();
    // After the selection's end first: the third line, then from the start up to it.
    EXPECT_EQ(found[0].element->ParentElement()->InnerText(), u"cat three");
    EXPECT_EQ(found[1].element->ParentElement()->InnerText(), u"cat one");
    EXPECT_EQ(found[2].element->ParentElement()->InnerText(), u"two cat");
    EXPECT_TRUE(editor.IsModified());

    editor.UnwrapElementsOfCode(HtmlTagSpan, u"highlight");
    EXPECT_EQ(scenario.Body(), u"<DIV>cat one</DIV>\r\n<DIV>two cat</DIV>\r\n<DIV>cat three</DIV>");
    found.clear();
    editor.MarkAllOccurrences(u"", found, false, false, false, false);
    EXPECT_TRUE(found.empty());
}

TEST(EditorClassMarks, AppliedTestedAndRemovedThroughTheEditor)
{
    EditorScenario scenario;
    HtmlEditor& editor = scenario.Editor();
    scenario.Load(u"<DIV>one two three</DIV>");
    scenario.Select(4, 7);
    editor.ApplyClassMark(HtmlTagSpan, u"mark", false, 0);
    EXPECT_EQ(scenario.Body(), u"<DIV>one <SPAN class=mark>two</SPAN> three</DIV>");
    EXPECT_TRUE(editor.IsModified());
    EXPECT_EQ(scenario.UndoTitles(), std::vector<std::u16string>{u"Mark"});

    editor.RefreshSelectionRange();
    EXPECT_TRUE(editor.HasMarkedParent(&editor.m_selectionRange->Start(), &editor.m_selectionRange->End(), HtmlTagSpan,
                                       u"Mark"));
    std::u16string text;
    EXPECT_TRUE(editor.SelectMarkedParent(text, u"SPAN", u"mark", 6));
    EXPECT_EQ(text, u"two");
    EXPECT_EQ(scenario.SelectionOffsets(), "7-7");
    scenario.Select(0, 5);
    EXPECT_TRUE(editor.SelectMarkedElementInSelection(text, u"span", u"MARK", 0));
    EXPECT_EQ(scenario.SelectionOffsets(), "4-7");

    editor.ApplyClassMark(HtmlTagSpan, u"mark", true, 0);
    EXPECT_EQ(scenario.Body(), u"<DIV>one two three</DIV>");
    EXPECT_EQ(scenario.SelectionOffsets(), "4-7");
    EXPECT_EQ(scenario.UndoTitles(), (std::vector<std::u16string>{u"Mark", u"Mark"}));

    // contentEditable on all elements is no edit to undo; an unknown mode changes nothing.
    const auto undoCount = scenario.UndoTitles().size();
    editor.SetContentEditableAll(true, false, 0);
    EXPECT_EQ(scenario.Body(), u"<DIV contentEditable=false>one two three</DIV>");
    editor.SetContentEditableAll(false, false, 2);
    EXPECT_EQ(scenario.Body(), u"<DIV contentEditable=false>one two three</DIV>");
    EXPECT_EQ(scenario.UndoTitles().size(), undoCount);

    // A mark put at a caret with the selection left alone leaves a caret: the keys after it
    // take the character beside it, not the mark's tags.
    for (const HtmlTagCode code : {HtmlTagSpan, HtmlTagFont}) {
        for (const int key : {VkBack, VkDelete}) {
            for (const bool quoted : {false, true}) {
                EditorScenario keys;
                keys.Load(quoted ? u"<DIV><BLOCKQUOTE>abc def</BLOCKQUOTE></DIV><DIV>x</DIV>" : u"<DIV>abc def</DIV><DIV>x</DIV>");
                keys.Select(3, 3);
                keys.Editor().ApplyClassMark(code, u"mark", false, 11);
                EXPECT_EQ(keys.SelectionOffsets(), "3-3");
                keys.KeyDown(key);
                const std::u16string shown = keys.Document()->Body()->InnerText();
                EXPECT_NE(shown.find(key == VkBack ? u"ab def" : u"abcdef"), std::u16string::npos)
                    << EditorScenario::Utf8(keys.Body());
            }
        }
    }
}

TEST(EditorCollections, ScrollsToAnElementByIdOrName)
{
    EditorScenario scenario;
    std::u16string body;
    for (int i = 0; i < 30; ++i)
        body += i == 20 ? u"<DIV><A name=target>here</A></DIV>" : i == 25 ? u"<DIV id=last>end</DIV>" : u"<DIV>x</DIV>";
    scenario.Load(body);
    HtmlEditor& editor = scenario.Editor();
    editor.ScrollToElementById(u"TARGET");
    EXPECT_EQ(editor.View().ScrollTop(), 20 * kLineHeight);
    editor.ScrollToElementById(u"last");
    EXPECT_EQ(editor.View().ScrollTop(), 25 * kLineHeight);
    editor.ScrollToElementById(u"nothing");
    editor.ScrollToElementById(u"");
    EXPECT_EQ(editor.View().ScrollTop(), 25 * kLineHeight);

    std::vector<STR_HTML_NODE> nodes;
    const int count = editor.CollectAllElements(nodes);
    EXPECT_EQ(count, static_cast<int>(nodes.size()));
    EXPECT_EQ(std::count_if(nodes.begin(), nodes.end(), [](const STR_HTML_NODE& n) { return n.code == HtmlTagDiv; }),
              30);
    nodes.clear();
    editor.CollectElementsOfCode(nodes, HtmlTagA);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].ancestry.size(), 1u);
}

TEST(EditorWords, MarkingAllStaysWithinLinesAndUnmarkingGivesTheDocumentBack)
{
    struct Case {
        const char* name;
        const char16_t* body;
        const char16_t* text;
        bool wholeWord;
        size_t count;
        const char16_t* marked;   // the body's markup while marked (null: not checked)
    };
    const Case cases[] = {
        {"never across a line", u"<DIV>alpha gamma</DIV><DIV><BLOCKQUOTE>beta one</BLOCKQUOTE></DIV>", u"gammabeta",
         false, 0, u"<DIV>alpha gamma</DIV><DIV><BLOCKQUOTE>beta one</BLOCKQUOTE></DIV>"},
        {"a line break is no blank", u"<DIV>one<BR>two</DIV>", u"onetwo", false, 0, nullptr},
        {"whole words at the lines' edges", u"<DIV>gamma</DIV><DIV>beta betas BETA</DIV><DIV>tail beta</DIV>",
         u"beta", true, 3, nullptr},
        {"overlapping occurrences", u"<DIV>aaaaa</DIV>", u"aa", false, 2,
         u"<DIV><SPAN class=highlight>aa</SPAN><SPAN class=highlight>aa</SPAN>a</DIV>"},
        {"across an inline element", u"<DIV>x<I>ab</I>a</DIV>", u"ba", false, 1,
         u"<DIV>x<I>a<SPAN class=highlight>b</SPAN></I><SPAN class=highlight>a</SPAN></DIV>"},
        // The text is searched as it is shown: blanks collapsed, a no-break space as a blank.
        {"across collapsed blanks", u"<DIV>alpha   beta</DIV>", u"alpha beta", true, 1,
         u"<DIV><SPAN class=highlight>alpha   beta</SPAN></DIV>"},
        {"across a source line break", u"<DIV>one\r\ntwo</DIV><DIV>one <B> two</B></DIV>", u"one two", false, 2,
         u"<DIV><SPAN class=highlight>onetwo</SPAN></DIV>"   // (compared without line ends)
         u"<DIV><SPAN class=highlight>one </SPAN><B> <SPAN class=highlight>two</SPAN></B></DIV>"},
        {"a no-break space as a blank", u"<DIV>line x&nbsp;one</DIV>", u"X ONE", false, 1, nullptr},
        {"a line break finds nothing between lines", u"<DIV>one</DIV>\r\n<DIV>two</DIV>", u"\n", false, 0,
         u"<DIV>one</DIV><DIV>two</DIV>"},
        {"nor does a blank", u"<DIV>one</DIV>\r\n<DIV>two</DIV>", u" ", false, 0, u"<DIV>one</DIV><DIV>two</DIV>"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EditorScenario scenario;
        HtmlEditor& editor = scenario.Editor();
        scenario.Load(each.body);
        const std::u16string before = scenario.Body();
        scenario.Select(0, 0);
        std::vector<STR_WORD_ITEM> found;
        editor.MarkAllOccurrences(each.text, found, false, false, each.wholeWord, true);
        EXPECT_EQ(found.size(), each.count) << scenario.Dump();
        for (const STR_WORD_ITEM& item : found) {
            EXPECT_TRUE(item.element->GetElementsByTagName(u"*").Items().empty()) << scenario.Dump();
            EXPECT_EQ(item.startPosition, item.start->MarkupPosition());
            EXPECT_EQ(item.endPosition, item.end->MarkupPosition());
        }
        if (each.marked != nullptr) {
            EXPECT_EQ(scenario.Lines(), each.marked);
        }
        editor.UnwrapElementsOfCode(HtmlTagSpan, u"highlight");
        EXPECT_EQ(scenario.Body(), before) << scenario.Dump();
    }
}

namespace {

// A body of a few lines of words in mixed case, some inside formats and links, some cut by a
// format in the middle, with runs of blanks, no-break spaces, digits, punctuation, line breaks,
// quotes and a few characters beyond ASCII.
std::u16string GeneratedWordsBody(std::mt19937& random)
{
    static const std::u16string kWords[] = {u"teh",  u"Teh", u"word", u"WORD", u"aBc", u"x",    u"don't",
                                            u"\u00e9t\u00e9", u"stra\u00dfe", u"a1b", u"42",  u"tail", u"TaIl",
                                            u"\U0001F600ok"};
    static const std::u16string kGaps[] = {u" ", u"  ", u"&nbsp;", u", ", u". ", u" - ", u"<BR>", u"(", u") "};
    const auto pick = [&random](const auto& list) {
        return list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(random)];
    };
    std::u16string body;
    const int lines = std::uniform_int_distribution<int>(1, 5)(random);
    for (int line = 0; line < lines; ++line) {
        const bool quoted = random() % 3 == 0;
        body += quoted ? u"<DIV><BLOCKQUOTE>" : u"<DIV>";
        const int words = std::uniform_int_distribution<int>(1, 8)(random);
        for (int w = 0; w < words; ++w) {
            if (w > 0)
                body += pick(kGaps);
            const std::u16string word = pick(kWords);
            switch (random() % 6) {
            case 0:
                body += u"<B>" + word + u"</B>";
                break;
            case 1:
                body += u"<A href=\"http://x.example/\">" + word + u"</A>";
                break;
            case 2:   // a format that cuts the word
                body += word.substr(0, word.size() / 2) + u"<I>" + word.substr(word.size() / 2) + u"</I>";
                break;
            default:
                body += word;
            }
        }
        body += quoted ? u"</BLOCKQUOTE></DIV>" : u"</DIV>";
    }
    return body;
}

// Selects a random stretch of the body (or all of it, or a caret).
void SelectSomewhere(EditorScenario& scenario, std::mt19937& random)
{
    const long size = static_cast<long>(HtmlTextRange::Create(scenario.Document())->Text().size());
    if (random() % 3 == 0 || size == 0) {
        scenario.SelectAllText();
        return;
    }
    long start = std::uniform_int_distribution<long>(0, size)(random);
    long end = std::uniform_int_distribution<long>(0, size)(random);
    if (start > end)
        std::swap(start, end);
    const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
    range->Collapse(true);
    range->MoveEnd(HtmlTextUnit::Character, end);
    range->MoveStart(HtmlTextUnit::Character, start);
    scenario.Editor().View().Selection().SelectText(*range);
}

} // namespace

// The case of each word put over it as text, word by word, is what changing the case of the
// selected words gives: over generated bodies and selections, in every mode, and undo gives the
// body back.
TEST(EditorWords, CaseChangesAsPuttingEachWordOverItself)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        const std::u16string body = GeneratedWordsBody(random);
        const int mode = static_cast<int>(seed % 4);
        EditorScenario changed, expected;
        changed.Load(body);
        expected.Load(body);
        const std::mt19937 place = random;
        std::mt19937 first = place, second = place;
        SelectSomewhere(changed, first);
        SelectSomewhere(expected, second);
        const std::u16string before = changed.Body();
        const std::string selection = changed.SelectionOffsets();

        changed.Editor().ChangeCaseOfWords(mode);

        const HtmlTextRangePtr range = expected.Editor().View().Selection().CreateRange();
        ASSERT_TRUE(range);
        std::vector<STR_WORD_ITEM> words;
        htmledit::CollectWordsInRange(words, range.get());
        for (const STR_WORD_ITEM& word : words) {
            std::u16string text = word.word;
            ChangeCase(text, mode);
            if (text != word.word && range->MoveToPointers(*word.start, *word.end))
                range->PutText(text);
        }
        ASSERT_EQ(changed.Body(), expected.Body()) << "seed " << seed << " mode " << mode << "\n" << changed.Dump();
        if (!words.empty()) {
            EXPECT_EQ(changed.SelectionOffsets(), selection) << "seed " << seed;
            changed.Editor().Undo();
        }
        EXPECT_EQ(changed.Body(), before) << "seed " << seed;
    }
}

// Correcting the words found first and then all at once gives what correcting each word as the
// walk passes it gives: the texts, the unknown words with their pointers and positions, the
// count and where the walk stopped; over generated bodies and selections (a caret walks the
// whole body round from its word), with new texts longer and shorter than the words, and with
// ones that blank out or split a word, which are corrected as the walk passes them.
TEST(EditorWords, CorrectionsAsMadeWordByWord)
{
    const std::map<std::u16string, std::u16string> plainTable{
        {u"teh", u"the"}, {u"Teh", u"The"}, {u"tail", u"TAILS"}, {u"word", u"wd"}, {u"don't", u"dont"}};
    std::map<std::u16string, std::u16string> splittingTable = plainTable;
    splittingTable[u"aBc"] = u"a bc";
    splittingTable[u"TaIl"] = u"";
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        const std::u16string body = GeneratedWordsBody(random);
        const auto& table = seed % 3 == 0 ? splittingTable : plainTable;
        EditorScenario fast, expected;
        fast.Load(body);
        expected.Load(body);
        std::mt19937 first = random, second = random;
        SelectSomewhere(fast, first);
        SelectSomewhere(expected, second);
        if (seed % 2 == 0) {   // a caret at the selection's start
            for (EditorScenario* scenario : {&fast, &expected}) {
                const HtmlTextRangePtr caret = scenario->Editor().View().Selection().CreateRange();
                caret->Collapse(true);
                scenario->Editor().View().Selection().SelectText(*caret);
            }
        }
        const HtmlTextRangePtr fastRange = fast.Editor().View().Selection().CreateRange();
        const HtmlTextRangePtr expectedRange = expected.Editor().View().Selection().CreateRange();
        ASSERT_TRUE(fastRange && expectedRange);
        std::vector<STR_WORD_ITEM> fastUnknown, expectedUnknown;
        int fastCount = 0, expectedCount = 0;
        htmledit::CorrectWords(*fastRange, fastUnknown, table, fastCount);
        htmledit::WalkWords(*expectedRange, expectedUnknown, &table, &expectedCount);

        const std::string context = "seed " + std::to_string(seed) + "\n" + expected.Dump();
        ASSERT_EQ(fast.Body(), expected.Body()) << context;
        EXPECT_EQ(fastCount, expectedCount) << context;
        EXPECT_EQ(fastRange->StartOffset(), expectedRange->StartOffset()) << context;
        EXPECT_EQ(fastRange->EndOffset(), expectedRange->EndOffset()) << context;
        EXPECT_EQ(fastRange->Start().MarkupPosition(), expectedRange->Start().MarkupPosition()) << context;
        EXPECT_EQ(fastRange->End().MarkupPosition(), expectedRange->End().MarkupPosition()) << context;
        ASSERT_EQ(fastUnknown.size(), expectedUnknown.size()) << context;
        for (size_t i = 0; i < fastUnknown.size(); ++i) {
            const STR_WORD_ITEM& got = fastUnknown[i];
            const STR_WORD_ITEM& want = expectedUnknown[i];
            EXPECT_EQ(got.word, want.word) << context;
            EXPECT_EQ(got.startPosition, want.startPosition) << context << "\nword " << i;
            EXPECT_EQ(got.endPosition, want.endPosition) << context << "\nword " << i;
            EXPECT_EQ(got.start->MarkupPosition(), want.start->MarkupPosition()) << context << "\nword " << i;
            EXPECT_EQ(got.end->MarkupPosition(), want.end->MarkupPosition()) << context << "\nword " << i;
        }
    }
}

// Through the editor the corrections are one step that undo takes back whole.
TEST(EditorWords, CorrectionsOfAWholeBodyUndoAsOneStep)
{
    EditorScenario scenario;
    HtmlEditor& editor = scenario.Editor();
    scenario.Load(u"<DIV>teh cat, teh <B>dog</B></DIV><DIV><BLOCKQUOTE>and teh tail teh</BLOCKQUOTE></DIV>");
    const std::u16string loaded = scenario.Body();
    scenario.SelectAllText();
    std::vector<STR_WORD_ITEM> unknown;
    int count = 0;
    editor.AutoCorrectWords(unknown, {{u"teh", u"the"}, {u"tail", u"tails"}}, count);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(scenario.Body(), u"<DIV>the cat, the <B>dog</B></DIV>\r\n<DIV>\r\n<BLOCKQUOTE>and the tails the</BLOCKQUOTE></DIV>");
    std::vector<std::u16string> words;
    for (const STR_WORD_ITEM& item : unknown)
        words.push_back(item.word);
    EXPECT_EQ(words, (std::vector<std::u16string>{u"cat", u"dog", u"and"}));
    EXPECT_TRUE(editor.IsModified());
    editor.Undo();
    EXPECT_EQ(scenario.Body(), loaded);
}

// The words left unknown come with live pointers: edits made afterwards in their texts, before
// them and in other lines move the pointers with the words.
TEST(EditorWords, UnknownWordsOfACorrectionFollowLaterEdits)
{
    EditorScenario scenario;
    HtmlEditor& editor = scenario.Editor();
    scenario.Load(u"<DIV>teh cat, teh <B>dog</B> teh fox</DIV><DIV><BLOCKQUOTE>and teh tail teh owl</BLOCKQUOTE></DIV>");
    scenario.SelectAllText();
    std::vector<STR_WORD_ITEM> unknown;
    int count = 0;
    editor.AutoCorrectWords(unknown, {{u"teh", u"the"}, {u"tail", u"tails"}}, count);
    ASSERT_EQ(count, 6);
    // The text found is replaced, or with before the new text goes in front of it.
    const auto edit = [&](const std::u16string& find, const std::u16string& put, bool before = false) {
        const HtmlTextRangePtr range = HtmlTextRange::Create(editor.GetHtmlDocument());
        range->Collapse(true);
        ASSERT_TRUE(range->FindText(find));
        if (before)
            range->Collapse(true);
        ASSERT_TRUE(range->PutText(put));
    };
    edit(u"the", u"these");             // before a word, in its text
    edit(u",", u", and so on,");        // right after it
    edit(u"the fox", u"so ", true);     // the word's own text, before it
    edit(u"tails", u"tail");            // a corrected word, shorter again, between two words
    const HtmlTextRangePtr caret = HtmlTextRange::Create(editor.GetHtmlDocument());
    caret->Collapse(true);
    ASSERT_TRUE(caret->PutText(u"Start "));
    std::vector<std::u16string> words;
    for (const STR_WORD_ITEM& item : unknown) {
        words.push_back(item.word);
        const HtmlTextRangePtr range = HtmlTextRange::Create(editor.GetHtmlDocument());
        ASSERT_TRUE(item.start && item.end && range->MoveToPointers(*item.start, *item.end));
        EXPECT_EQ(range->Text(), item.word);
    }
    EXPECT_EQ(words, (std::vector<std::u16string>{u"cat", u"dog", u"fox", u"and", u"owl"}));
}

namespace {

// Selects from an edge of the element (0 before its start, 1 after its start, 2 before its end,
// 3 after its end) to the end of the element `to`'s content.
void SelectFromEdge(EditorScenario& scenario, const HtmlElementPtr& from, int edge, const HtmlElementPtr& to)
{
    auto start = HtmlMarkupPointer::Create();
    auto end = HtmlMarkupPointer::Create();
    ASSERT_TRUE(start->MoveAdjacentToElement(from, static_cast<HtmlAdjacency>(edge)));
    ASSERT_TRUE(end->MoveAdjacentToElement(to, HtmlAdjacency::BeforeEnd));
    const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
    ASSERT_TRUE(range && range->MoveToPointers(*start, *end));
    scenario.Editor().View().Selection().SelectText(*range);
}

// Whether text or an inline element stands directly in a table's rows or row groups, where the
// parser would not leave it.
bool HoldsStrayTableContent(const HtmlDocumentPtr& document)
{
    for (const char16_t* part : {u"TABLE", u"TBODY", u"TR"}) {
        for (const HtmlElementPtr& element : document->Body()->GetElementsByTagName(part)) {
            for (const HtmlNodePtr& child : element->ChildNodes()) {
                if (child->Kind() == HtmlNodeKind::Text && !child->Data().empty())
                    return true;
                if (child->IsElement()) {
                    const std::u16string& tag = std::static_pointer_cast<HtmlElement>(child)->TagName();
                    if (tag != u"TBODY" && tag != u"THEAD" && tag != u"TFOOT" && tag != u"TR" && tag != u"TD" &&
                        tag != u"TH" && tag != u"CAPTION" && tag != u"COLGROUP")
                        return true;
                }
            }
        }
    }
    return false;
}

} // namespace

// A case change over a selection that starts between a table's parts (after its last cell, at
// the end of its last row or row group) changes the words after the table where they stand:
// nothing is left in the table's rows, and the text keeps its order through a later unquote.
TEST(EditorWords, CaseChangesFromAfterATablesLastCellLeaveTheWordsAfterTheTable)
{
    const std::u16string body = u"<DIV><BLOCKQUOTE>ab<TABLE><TBODY><TR><TD>c1</TD><TD>c2</TD></TR></TBODY></TABLE>teh ef"
                                u"</BLOCKQUOTE></DIV><DIV>end</DIV>";
    struct Start {
        const char16_t* tag;
        int index;   // of the elements of the tag
        int edge;
    };
    const Start starts[] = {{u"TD", 1, 3}, {u"TR", 0, 2}, {u"TBODY", 0, 2}, {u"TR", 0, 3}};
    for (const Start& start : starts) {
        for (const int mode : {0, 3}) {
            SCOPED_TRACE(EditorScenario::Utf8(start.tag) + " edge " + std::to_string(start.edge) + " mode " +
                         std::to_string(mode));
            EditorScenario scenario;
            scenario.Load(body);
            const HtmlDocumentPtr document = scenario.Document();
            const std::u16string before = scenario.Body();
            SelectFromEdge(scenario, document->Body()->GetElementsByTagName(start.tag).Items()[start.index], start.edge,
                           document->Body()->GetElementsByTagName(u"BLOCKQUOTE").Items()[0]);
            scenario.Editor().ChangeCaseOfWords(mode);
            EXPECT_FALSE(HoldsStrayTableContent(document)) << scenario.Dump();
            EXPECT_EQ(EditorScenario::Characters(HtmlTextRange::Create(document)->Text()),
                      mode == 0 ? u"abc1c2TEHEFend" : u"abc1c2TehEfend")
                << scenario.Dump();
            // The text keeps its order when the quote goes.
            scenario.Select(0, 0);
            scenario.Editor().CleanUpBlocks(u"<BLOCKQUOTE>", 2, u"", u"", u"");
            EXPECT_EQ(EditorScenario::Characters(HtmlTextRange::Create(document)->Text()),
                      mode == 0 ? u"abc1c2TEHEFend" : u"abc1c2TehEfend")
                << scenario.Dump();
            scenario.Editor().Undo();
            scenario.Editor().Undo();
            EXPECT_EQ(scenario.Body(), before);
        }
    }
}

// Auto-correction from a caret reaches the word the caret stands right after (last, once the
// walk has gone round from the caret to the document's end and on from its start): at a line's
// end, before punctuation, and in the middle of a line.
TEST(EditorWords, CorrectionsFromACaretReachTheWordBeforeIt)
{
    const std::map<std::u16string, std::u16string> table{{u"teh", u"the"}};
    const std::u16string body = u"<DIV>teh one teh</DIV><DIV>teh, teh. teh!</DIV><DIV>(teh) \"teh\" x teh</DIV>";
    EditorScenario probe;
    probe.Load(body);
    const std::u16string text = HtmlTextRange::Create(probe.Document())->Text();
    const long size = static_cast<long>(text.size());
    for (long caret = 0; caret <= size; ++caret) {
        SCOPED_TRACE(caret);
        EditorScenario scenario;
        scenario.Load(body);
        const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
        range->Collapse(true);
        if (range->Move(HtmlTextUnit::Character, caret) != caret)
            continue;   // inside a line break
        scenario.Editor().View().Selection().SelectText(*range);
        std::vector<STR_WORD_ITEM> unknown;
        int count = 0;
        scenario.Editor().AutoCorrectWords(unknown, table, count);
        EXPECT_EQ(count, 8) << scenario.Dump();
        EXPECT_EQ(scenario.Body().find(u"teh"), std::u16string::npos) << scenario.Dump();
    }
}
