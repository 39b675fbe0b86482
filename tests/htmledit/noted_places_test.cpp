// Places the editor notes and finds again after a change, over generated documents that hold
// characters beyond the BMP, letters with combining marks, emoji sequences joined by ZWJ and
// flags: a selection noted as offsets and selected again, a selection kept across link removal,
// a font size over lines and the key rules that add or remove an empty line before the caret's,
// and spelling marks posted for later while an edit goes in before them. Every road must come
// back on the same text, and no place may fall inside a character. The seeds are fixed;
// PRVX_NOTED_PLACES_RUNS sets how many documents run, PRVX_NOTED_PLACES_SEED runs that one alone.
#include "htmledit/html_editor.h"

#include "editor_scenario.h"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using htmledit::STR_WORD_ITEM;

namespace {

constexpr int kDefaultRuns = 150;
constexpr int kVirtualKeyEnter = 13;
constexpr int kVirtualKeyBackspace = 8;

// Pieces of text, each one character to a reader.
const char16_t* const kCharacters[] = {
    u"a", u"b", u"x", u"\U0001F600", u"\U0001D430", u"e\u0301", u"o\u0308\u0301", u"\U0001F469\u200D\U0001F467",
    u"\U0001F1E9\U0001F1EA", u"\u00E9", u"k",
};
// Words the spelling parent does not know.
const std::u16string kUnknownWords[] = {u"wrld", u"teh", u"\U0001D430\U0001D42B", u"ne\u0301e"};

class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

    std::u16string Run()
    {
        std::u16string text;
        for (size_t n = 1 + Below(4); n > 0; --n)
            text += kCharacters[Below(std::size(kCharacters))];
        return text;
    }
    // A line's inner markup: runs, unknown words between blanks, a bold run and a link.
    std::u16string LineContent()
    {
        std::u16string html = Run();
        for (size_t n = 1 + Below(4); n > 0; --n) {
            switch (Below(4)) {
            case 0: html += u" " + kUnknownWords[Below(std::size(kUnknownWords))] + u" "; break;
            case 1: html += u"<B>" + Run() + u"</B>"; break;
            case 2: html += u" <A href=\"http://x.example/\">" + Run() + u"</A> "; break;
            default: html += Run(); break;
            }
        }
        return html + Run();
    }
    // Plain lines, an empty line, then a quoted line (what the key rules look for), then more.
    std::u16string Body()
    {
        std::u16string body;
        for (size_t n = 1 + Below(2); n > 0; --n)
            body += u"<DIV>" + LineContent() + u"</DIV>";
        body += u"<DIV>&nbsp;</DIV><DIV><BLOCKQUOTE>" + LineContent() + u"</BLOCKQUOTE></DIV>";
        if (Below(2) == 0)
            body += u"<DIV>" + LineContent() + u"</DIV>";
        return body;
    }

private:
    std::mt19937 random_;
};

// The body's whole text, and the text before and within the selection.
std::u16string AllText(EditorScenario& scenario)
{
    const HtmlTextRangePtr all = HtmlTextRange::Create(scenario.Document());
    return all ? all->Text() : std::u16string();
}

struct Seen {
    std::u16string before;
    std::u16string selected;
    std::u16string after;
    bool operator==(const Seen&) const = default;
};

std::string Hex(const std::u16string& text);

void PrintTo(const Seen& seen, std::ostream* out)
{
    *out << "[" << Hex(seen.before) << "|" << Hex(seen.selected) << "|" << Hex(seen.after) << "]";
}

Seen SeenAtSelection(EditorScenario& scenario)
{
    const HtmlTextRangePtr selection = scenario.Editor().View().Selection().CreateRange();
    const HtmlTextRangePtr before = HtmlTextRange::Create(scenario.Document());
    const HtmlTextRangePtr after = HtmlTextRange::Create(scenario.Document());
    if (!selection || !before || !after)
        return {u"<none>", u"<none>", u"<none>"};
    before->SetEndPoint(u"EndToStart", *selection);
    after->SetEndPoint(u"StartToEnd", *selection);
    return {before->Text(), selection->Text(), after->Text()};
}

std::string Hex(const std::u16string& text)
{
    std::string out;
    char buffer[12];
    for (const char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            std::snprintf(buffer, sizeof buffer, "<%04X>", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

// Whether the text's first `length` units end between two user-perceived characters, as ICU's
// character break rules tell them.
bool EndsOnCharacterBoundary(const std::u16string& text, size_t length)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        return false;
    const icu::UnicodeString unicode(text.data(), static_cast<int32_t>(text.size()));
    breaks->setText(unicode);
    return breaks->isBoundary(static_cast<int32_t>(length));
}

// The selection's ends each stand between two characters of the body's text.
void ExpectWholeCharacters(EditorScenario& scenario, const std::string& road)
{
    const std::u16string all = AllText(scenario);
    const Seen seen = SeenAtSelection(scenario);
    EXPECT_TRUE(EndsOnCharacterBoundary(all, seen.before.size())) << road << ": " << Hex(seen.before);
    EXPECT_TRUE(EndsOnCharacterBoundary(all, seen.before.size() + seen.selected.size()))
        << road << ": " << Hex(seen.before + u"|" + seen.selected);
}

// Selects the characters [first, last) of the body, counted as a reader counts them.
void SelectCharacters(EditorScenario& scenario, long first, long last)
{
    const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
    ASSERT_TRUE(range);
    range->Collapse(true);
    range->MoveEnd(HtmlTextUnit::Cluster, last);
    range->MoveStart(HtmlTextUnit::Cluster, first);
    scenario.Editor().View().Selection().SelectText(*range);
}

long CharacterCount(EditorScenario& scenario)
{
    const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
    range->Collapse(true);
    return range->MoveEnd(HtmlTextUnit::Cluster, 1L << 20);
}

// A caret somewhere inside the quoted line's text.
void CaretInQuotedLine(EditorScenario& scenario, Generator& generator)
{
    const HtmlElementPtr quote = scenario.Document()->GetElementsByTagName(u"BLOCKQUOTE").Item(0);
    ASSERT_TRUE(quote);
    const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
    ASSERT_TRUE(range->MoveToElementText(quote));
    const HtmlTextRangePtr count = range->Duplicate();
    count->Collapse(true);
    long characters = 0;
    while (count->CompareEndPoints(u"EndToEnd", *range) < 0 && count->MoveEnd(HtmlTextUnit::Cluster, 1) == 1)
        ++characters;
    range->Collapse(true);
    range->Move(HtmlTextUnit::Cluster, 1 + static_cast<long>(generator.Below(static_cast<size_t>(characters))));
    scenario.Editor().View().Selection().SelectText(*range);
}

std::vector<std::u16string> MarkedTexts(EditorScenario& scenario)
{
    std::vector<std::u16string> texts;
    for (const auto& segment : scenario.Editor().m_highlightSegments) {
        auto start = HtmlMarkupPointer::Create();
        auto end = HtmlMarkupPointer::Create();
        const HtmlTextRangePtr range = HtmlTextRange::Create(scenario.Document());
        if (segment->GetPointers(*start, *end) && range->MoveToPointers(*start, *end))
            texts.push_back(range->Text());
        else
            texts.push_back(u"<lost>");
    }
    return texts;
}

void DeliverPosted(EditorScenario& scenario)
{
    auto messages = std::move(scenario.Host().messages);
    scenario.Host().messages.clear();
    for (const auto& message : messages) {
        std::intptr_t result = 0;
        scenario.Editor().HandleWordMessage(message.message, message.wParam, message.lParam, result);
    }
}

std::intptr_t UnknownWordsParent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message != HtmlEditor::WordUnknownMessage() || lParam != -1)
        return 0;
    const auto* item = reinterpret_cast<const STR_WORD_ITEM*>(wParam);
    for (const std::u16string& word : kUnknownWords) {
        if (item->word == word)
            return 1;
    }
    return 0;
}

// The unknown words of the text, in order, as the word check finds them between blanks.
std::vector<std::u16string> UnknownWordsIn(const std::u16string& text)
{
    std::vector<std::u16string> found;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(u' ', at), text.size());
        const std::u16string word = text.substr(at, end - at);
        for (const std::u16string& unknown : kUnknownWords) {
            if (word == unknown)
                found.push_back(word);
        }
        at = end + 1;
    }
    return found;
}

void CheckDocument(unsigned seed)
{
    Generator generator(seed);
    const std::u16string body = generator.Body();
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + Hex(body));
    const auto load = [&body](EditorScenario& scenario) { scenario.Load(body); };

    // A selection noted as offsets and selected again covers the same text.
    {
        EditorScenario scenario;
        load(scenario);
        const long count = CharacterCount(scenario);
        const long first = static_cast<long>(generator.Below(static_cast<size_t>(count)));
        const long last = first + 1 + static_cast<long>(generator.Below(static_cast<size_t>(count - first)));
        SelectCharacters(scenario, first, last);
        const Seen before = SeenAtSelection(scenario);
        int start = 0, end = 0;
        scenario.Editor().GetRangeOffsets(start, end, nullptr);
        SelectCharacters(scenario, 0, 0);
        scenario.Editor().SelectCharacterRange(start, end, nullptr, false);
        EXPECT_EQ(SeenAtSelection(scenario), before) << "offsets " << start << "-" << end;
        ExpectWholeCharacters(scenario, "offsets");

        // Removing the links keeps the text, and the selection on it.
        scenario.Editor().RemoveLinksInSelection();
        EXPECT_EQ(SeenAtSelection(scenario), before) << "links removed\n" << scenario.Dump();
        ExpectWholeCharacters(scenario, "links removed");
    }
    // A font size over the lines leaves the text as it is, and the selection on it.
    {
        EditorScenario scenario;
        load(scenario);
        const long count = CharacterCount(scenario);
        const long first = static_cast<long>(generator.Below(static_cast<size_t>(count / 2)));
        SelectCharacters(scenario, first, count - static_cast<long>(generator.Below(static_cast<size_t>(count / 2))));
        const Seen before = SeenAtSelection(scenario);
        scenario.Editor().SetFontSize(5);
        EXPECT_EQ(SeenAtSelection(scenario), before) << "font size\n" << scenario.Dump();
        ExpectWholeCharacters(scenario, "font size");
    }
    // An empty line added before the quoted line (Ctrl+Shift+Enter), or the empty line before it
    // taken away (Ctrl+Shift+Backspace): the caret stays before the same text.
    for (const int key : {kVirtualKeyEnter, kVirtualKeyBackspace}) {
        EditorScenario scenario;
        load(scenario);
        CaretInQuotedLine(scenario, generator);
        const Seen before = SeenAtSelection(scenario);
        scenario.KeyDown(key, true, true);
        const Seen now = SeenAtSelection(scenario);
        EXPECT_EQ(now.after, before.after) << "key " << key << "\n" << scenario.Dump();
        EXPECT_EQ(now.selected, u"");
        ExpectWholeCharacters(scenario, "key rule");
    }
    // Spelling marks posted for a line, then text typed at the document's start (one half of a
    // character at a time) before the marks are handled: the marks fall on the unknown words,
    // every one of them.
    {
        EditorScenario scenario;
        load(scenario);
        scenario.Editor().m_sendToParent = UnknownWordsParent;
        const HtmlElementPtr line = scenario.Document()->GetElementsByTagName(u"DIV").Item(0);
        ASSERT_TRUE(line);
        const std::u16string lineText = line->InnerText();
        SelectCharacters(scenario, 1, 1);
        scenario.Editor().CheckTypedWords(0);
        SelectCharacters(scenario, 0, 0);
        scenario.Type(generator.Run() + u" ");
        DeliverPosted(scenario);
        EXPECT_EQ(MarkedTexts(scenario), UnknownWordsIn(lineText)) << scenario.Dump();
    }
    // The same with text typed anywhere on the line: a mark covers an unknown word or is not made.
    {
        EditorScenario scenario;
        load(scenario);
        scenario.Editor().m_sendToParent = UnknownWordsParent;
        SelectCharacters(scenario, 1, 1);
        scenario.Editor().CheckTypedWords(0);
        const long at = static_cast<long>(generator.Below(static_cast<size_t>(CharacterCount(scenario))));
        SelectCharacters(scenario, at, at);
        scenario.Type(generator.Run());
        DeliverPosted(scenario);
        const std::set<std::u16string> unknown(std::begin(kUnknownWords), std::end(kUnknownWords));
        for (const std::u16string& marked : MarkedTexts(scenario))
            EXPECT_TRUE(unknown.count(marked)) << Hex(marked) << "\n" << scenario.Dump();
    }
}

} // namespace

TEST(NotedPlaces, ComeBackOnTheSameTextAfterEditsAndNeverInsideACharacter)
{
    if (const char* one = std::getenv("PRVX_NOTED_PLACES_SEED")) {
        CheckDocument(static_cast<unsigned>(std::strtoul(one, nullptr, 10)));
        return;
    }
    const char* runs = std::getenv("PRVX_NOTED_PLACES_RUNS");
    const int count = runs ? std::atoi(runs) : kDefaultRuns;
    for (int seed = 1; seed <= count && !HasFailure(); ++seed)
        CheckDocument(static_cast<unsigned>(seed));
}

// The rows of the generator one can read: an emoji (or three) before a selection or a caret
// moves none of the roads.
TEST(NotedPlaces, EmojiBeforeTheSelectionMoveNoRoad)
{
    const struct {
        const char16_t* body;
        long first, last;   // characters as a reader counts them
        std::u16string selected;
    } links[] = {
        {u"<DIV>xy <A href=\"http://x.example/\">link</A> after</DIV>", 1, 10, u"y link af"},
        {u"<DIV>\U0001F600y <A href=\"http://x.example/\">link</A> after</DIV>", 1, 10, u"y link af"},
        {u"<DIV>\U0001F600\U0001F600\U0001F600 <A href=\"http://x.example/\">link</A> after</DIV>", 0, 9,
         u"\U0001F600\U0001F600\U0001F600 link "},
        {u"<DIV>e\u0301e\u0301 <A href=\"http://x.example/\">link</A> after</DIV>", 0, 9, u"e\u0301e\u0301 link a"},
    };
    for (const auto& row : links) {
        SCOPED_TRACE(Hex(row.body));
        EditorScenario scenario;
        scenario.Load(row.body);
        SelectCharacters(scenario, row.first, row.last);
        ASSERT_EQ(SeenAtSelection(scenario).selected, row.selected);
        scenario.Editor().RemoveLinksInSelection();
        EXPECT_EQ(SeenAtSelection(scenario).selected, row.selected) << scenario.Dump();
        EXPECT_EQ(scenario.Body().find(u"<A"), std::u16string::npos);
    }
    // Ctrl+Shift+Enter adds an empty line before the quoted line, Ctrl+Shift+Backspace takes the
    // one before it away: the caret stays after "q" and the emoji.
    const struct {
        const char16_t* body;
        int key;
    } rules[] = {
        {u"<DIV>\U0001F600\U0001F600</DIV><DIV><BLOCKQUOTE>q\U0001F600r</BLOCKQUOTE></DIV>", kVirtualKeyEnter},
        {u"<DIV>\U0001F600\U0001F600</DIV><DIV>&nbsp;</DIV><DIV><BLOCKQUOTE>q\U0001F600r</BLOCKQUOTE></DIV>",
         kVirtualKeyBackspace},
    };
    for (const auto& row : rules) {
        SCOPED_TRACE(Hex(row.body));
        EditorScenario scenario;
        scenario.Load(row.body);
        const HtmlElementPtr quote = scenario.Document()->GetElementsByTagName(u"BLOCKQUOTE").Item(0);
        const HtmlTextRangePtr caret = HtmlTextRange::Create(scenario.Document());
        ASSERT_TRUE(caret->MoveToElementText(quote));
        caret->Collapse(true);
        caret->Move(HtmlTextUnit::Cluster, 2);
        scenario.Editor().View().Selection().SelectText(*caret);
        const std::u16string before = scenario.Body();
        scenario.KeyDown(row.key, true, true);
        EXPECT_NE(scenario.Body(), before);
        EXPECT_EQ(SeenAtSelection(scenario).after, u"r") << scenario.Dump();
    }
}
