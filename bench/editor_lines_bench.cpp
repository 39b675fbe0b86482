// Line operations of the HTML editor on long documents of DIV lines: a key in a quoted line,
// extending the selection by lines from a caret, wrapping every line in a quote, collecting the
// line records and marking every occurrence of a word. Two bodies: plain lines with every other
// one quoted, and marked-up lines quoted 0 to 3 deep with a bold word and a link each. Each
// operation should take time in proportion to the number of lines.
// Then single user actions on the marked-up lines, each from the loaded document: keys in the
// middle of the document, the quote and list tools, a character format, Mark All and the word
// operations over the whole body. An action on a few lines should take the same time at any
// length; one on the whole body time in proportion to it.
// Quoting one line again and again, and bullets that take all its quotes away again.
// Last, the keys in the middle of one long line (a pasted log or encoded block), which should
// cost the same at any length of the line.
// Run under callgrind (tools/editor_instructions.sh), a user action counts only its own
// instructions: their number does not move with the machine's load or its caches.
#include "htmledit/body_operations.h"
#include "htmledit/html_editor.h"

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TOGGLE_COUNTING() CALLGRIND_TOGGLE_COLLECT
#else
#define TOGGLE_COUNTING() ((void)0)
#endif

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

enum BodyKind : int64_t { PlainLines = 0, MarkedUpLines = 1, OneLongLine = 2, FormattedLongLine = 3, QuotedLongLine = 4 };

// Plain lines alternate between unquoted and quoted ones, as in a reply that quotes a long
// thread; marked-up lines are quoted 0, 1, 2 and 3 deep in turn, each with a bold word and a
// link, as a thread quoted several times over.
// One long line holds that many characters of nine-letter words, then a short line follows; a
// formatted one has every tenth word in upper case and bold and ends in an italic word, a quoted
// one is all in a quote.
std::u16string MakeBody(int lines, int64_t kind)
{
    std::u16string body;
    if (kind == OneLongLine || kind == QuotedLongLine) {
        body = kind == QuotedLongLine ? u"<DIV><BLOCKQUOTE>" : u"<DIV>";
        for (int i = 0; i < lines; ++i)
            body += i % 10 == 9 ? u' ' : static_cast<char16_t>(u'a' + i % 26);
        return body + (kind == QuotedLongLine ? u"</BLOCKQUOTE></DIV>\r\n<DIV>next</DIV>" : u"</DIV>\r\n<DIV>next</DIV>");
    }
    if (kind == FormattedLongLine) {
        body = u"<DIV>";
        for (int i = 0; i < lines; ++i) {
            const int word = i / 10;
            const bool bold = word % 10 == 5;
            if (bold && i % 10 == 0)
                body += u"<B>";
            body += i % 10 == 9 ? u' ' : static_cast<char16_t>((bold ? u'A' : u'a') + i % 26);
            if (bold && i % 10 == 8)
                body += u"</B>";
        }
        return body + u"<I>end</I></DIV>\r\n<DIV>next</DIV>";
    }
    for (int i = 0; i < lines; ++i) {
        const std::u16string letter(1, static_cast<char16_t>(u'a' + i % 26));
        if (kind == MarkedUpLines) {
            const int depth = i % 4;
            std::u16string line = u"<DIV>";
            for (int d = 0; d < depth; ++d)
                line += u"<BLOCKQUOTE>";
            line += depth > 0 ? u"quoted" : u"plain";
            line += u" line <B>number</B> " + letter + u" <A href=\"http://x.example/\">link</A> tail";
            for (int d = 0; d < depth; ++d)
                line += u"</BLOCKQUOTE>";
            body += line + u"</DIV>\r\n";
        } else if (i % 2 != 0) {
            body += u"<DIV><BLOCKQUOTE>quoted line number " + letter + u" tail</BLOCKQUOTE></DIV>\r\n";
        } else {
            body += u"<DIV>plain line number " + letter + u" tail</DIV>\r\n";
        }
    }
    return body;
}

class EditorOnLines {
public:
    explicit EditorOnLines(const benchmark::State& state)
        : editor_(std::make_unique<HtmlEditor>(&browser_, host_, 0x4711))
    {
        const int lines = static_cast<int>(state.range(0));
        const int64_t kind = state.range(1);
        editor_->LoadEditorDocument(u"<HTML><HEAD></HEAD><BODY>" + MakeBody(lines, kind) + u"</BODY></HTML>", u"Arial",
                                    3, 65001, u"", 1);
        editor_->GetHtmlDocument()->Watch().UndoLog().Clear();   // the page set-up is no round's to undo
    }

    HtmlEditor& Editor() { return *editor_; }

    // Undoes every recorded change and forgets the history (the next change would otherwise
    // first release the redo side), so the next round starts from the loaded document.
    void Restore()
    {
        HtmlUndoLog& log = editor_->GetHtmlDocument()->Watch().UndoLog();
        const std::vector<HtmlUndoUnitPtr> units = log.Undoable();
        if (!units.empty())
            log.UndoTo(units.back().get());
        log.Clear();
    }

    // Selects the rendered characters [start, end) of the body.
    void Select(long start, long end)
    {
        const HtmlTextRangePtr range = HtmlTextRange::Create(editor_->GetHtmlDocument());
        range->Collapse(true);
        range->MoveEnd(HtmlTextUnit::Character, end);
        range->MoveStart(HtmlTextUnit::Character, start);
        editor_->View().Selection().SelectText(*range);
    }
    void SelectAll()
    {
        editor_->View().Selection().SelectText(*HtmlTextRange::Create(editor_->GetHtmlDocument()));
    }
    // The rendered offset of a caret inside the quoted line halfway down the document.
    long MiddleQuotedCaret() { return MiddleOffsetOf(u"quoted line ", 7); }   // after "quoted "
    // The rendered offset of the first occurrence of the needle from the document's middle on,
    // plus add.
    long MiddleOffsetOf(const std::u16string& needle, long add)
    {
        const std::u16string text = HtmlTextRange::Create(editor_->GetHtmlDocument())->Text();
        size_t at = 0;
        for (size_t half = text.size() / 2; (at = text.find(needle, at + 1)) < half;) {
        }
        // A CR LF counts as one rendered character.
        long offset = 0;
        for (size_t i = 0; i < at && i < text.size(); ++i) {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            ++offset;
        }
        return offset + add;
    }
    // Shift goes up: the next Shift+arrow starts a new block selection.
    void ReleaseShift()
    {
        constexpr int kShiftKey = 0x10;
        HtmlEvent up;
        up.keyCode = kShiftKey;
        editor_->OnEditorKeyUp(0, up);
    }

private:
    FakeEditorBrowser browser_;
    FakeHostWindow host_;
    std::unique_ptr<HtmlEditor> editor_;
};

// The thread's processor time and the page faults it took so far.
struct RoundMark {
    double seconds = 0;
    long faults = 0;

    static RoundMark Now()
    {
        RoundMark mark;
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        mark.seconds = static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        mark.faults = usage.ru_minflt + usage.ru_majflt;
        return mark;
    }
};

void SetLines(benchmark::State& state)
{
    const int64_t kind = state.range(1);
    state.counters[kind >= OneLongLine ? "chars" : "lines"] = static_cast<double>(state.range(0));
    state.SetLabel(kind == OneLongLine         ? "one long line"
                   : kind == FormattedLongLine ? "one formatted long line"
                   : kind == QuotedLongLine    ? "one quoted long line"
                   : kind == MarkedUpLines     ? "marked-up lines"
                                               : "plain lines");
}

// Enter with the caret in the middle of a quoted line splits the quote; undo (not timed) puts
// the document back for the next round.
void BM_EnterInQuotedLine(benchmark::State& state)
{
    EditorOnLines lines(state);
    const long caret = lines.MiddleQuotedCaret();
    for (auto _ : state) {
        state.PauseTiming();
        lines.Select(caret, caret);
        state.ResumeTiming();
        lines.Editor().View().KeyDown(VkEnter, false, false);
        state.PauseTiming();
        lines.Restore();
        state.ResumeTiming();
    }
    SetLines(state);
}

// Two Shift+Down presses from a caret in the middle of the document: the first one starts a new
// block selection, which reads every line.
void BM_TwoShiftDown(benchmark::State& state)
{
    EditorOnLines lines(state);
    const long caret = lines.MiddleQuotedCaret();
    for (auto _ : state) {
        state.PauseTiming();
        lines.ReleaseShift();
        lines.Select(caret, caret);
        state.ResumeTiming();
        lines.Editor().View().KeyDown(VkDown, true, false);
        lines.Editor().View().KeyDown(VkDown, true, false);
    }
    SetLines(state);
}

// Every line selected and wrapped in one more quote level; undo (not timed) unwraps them.
void BM_WrapAllLines(benchmark::State& state)
{
    EditorOnLines lines(state);
    for (auto _ : state) {
        state.PauseTiming();
        lines.SelectAll();
        state.ResumeTiming();
        lines.Editor().CleanUpBlocks(u"<BLOCKQUOTE>", 1, u"", u"", u"");
        state.PauseTiming();
        lines.Restore();
        state.ResumeTiming();
    }
    SetLines(state);
}

// The caret offset inside "quoted", the second line's first word (a CR LF is one character).
long CaretInsideQuotedWord(EditorOnLines& lines)
{
    const std::u16string text = HtmlTextRange::Create(lines.Editor().GetHtmlDocument())->Text();
    long caret = 0;
    for (size_t i = 0; i < text.find(u"quoted") + 3 && i < text.size(); ++i, ++caret) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
    }
    return caret;
}

// One line of three quoted again and again, to the depth given (each quote's cost should grow
// with the depth, the run's no faster than its square); undo (not timed) unwraps them.
void BM_QuoteOneLineOverAndOver(benchmark::State& state)
{
    EditorOnLines lines(state);
    const long caret = CaretInsideQuotedWord(lines);
    const int64_t depth = state.range(2);
    for (auto _ : state) {
        for (int64_t i = 0; i < depth; ++i) {
            state.PauseTiming();
            lines.Select(caret, caret);
            state.ResumeTiming();
            lines.Editor().CleanUpBlocks(u"<BLOCKQUOTE>", 1, u"", u"", u"");
        }
        state.PauseTiming();
        lines.Restore();
        state.ResumeTiming();
    }
    state.counters["depth"] = static_cast<double>(depth);
}

// Bullets that take the quotes away, on the middle line of three quoted to the depth given (not
// timed): with the caret inside the line (the levels come off in one rewrite), or in a line split
// there by Enter (the empty line between the halves taken away again by Backspace), at the end of
// its first half (one rewrite for each level, each looking past the quotes of the second half).
// Undo (not timed) puts the quotes back. Each level should cost time in proportion to the depth.
void BM_BulletsUnquotingDeepLine(benchmark::State& state)
{
    EditorOnLines lines(state);
    const long caret = CaretInsideQuotedWord(lines);
    const int64_t depth = state.range(2);
    for (int64_t i = 0; i < depth; ++i) {
        lines.Select(caret, caret);
        lines.Editor().CleanUpBlocks(u"<BLOCKQUOTE>", 1, u"", u"", u"");
    }
    if (state.range(3) != 0) {
        lines.Select(caret, caret);
        lines.Editor().View().KeyDown(VkEnter, false, false);
        lines.Select(caret + 1, caret + 1);
        lines.Editor().View().KeyDown(VkBack, false, false);
    }
    lines.Editor().GetHtmlDocument()->Watch().UndoLog().Clear();   // undo takes the list away only
    STR_LIST_BULLET bullet;
    bullet.further = 1;
    for (auto _ : state) {
        state.PauseTiming();
        lines.Select(caret, caret);
        state.ResumeTiming();
        lines.Editor().SetListStyle(&bullet, nullptr, nullptr);
        state.PauseTiming();
        lines.Restore();
        state.ResumeTiming();
    }
    state.counters["depth"] = static_cast<double>(depth);
}

// The records of every line, with a caret selection to test each line against.
void BM_CollectDivElements(benchmark::State& state)
{
    EditorOnLines lines(state);
    const long caret = lines.MiddleQuotedCaret();
    lines.Select(caret, caret);
    for (auto _ : state) {
        std::vector<STR_HTML_BLOCK> list;
        benchmark::DoNotOptimize(lines.Editor().CollectDivElements(list, 1));
        ReleaseBlockList(list);
    }
    SetLines(state);
}

// Every occurrence of a word that ends each line wrapped in a highlight SPAN, from the document's
// start; undo (not timed) removes them.
void BM_MarkAllOccurrences(benchmark::State& state)
{
    EditorOnLines lines(state);
    for (auto _ : state) {
        state.PauseTiming();
        lines.Select(0, 0);
        std::vector<htmledit::STR_WORD_ITEM> found;
        state.ResumeTiming();
        lines.Editor().MarkAllOccurrences(u"tail", found, false, false, false, true);
        state.PauseTiming();
        found.clear();
        lines.Restore();
        state.ResumeTiming();
    }
    SetLines(state);
}

constexpr int64_t kLineCounts[] = {1000, 2000, 4000, 8000};

void LinesAndBodies(benchmark::internal::Benchmark* bench)
{
    for (const int64_t kind : {PlainLines, MarkedUpLines}) {
        for (const int64_t lines : kLineCounts)
            bench->Args({lines, kind});
    }
    bench->ArgNames({"lines", "body"})->Unit(benchmark::kMillisecond);
}

// One user action: what puts the document in place for it (not timed), and the action.
struct UserAction {
    const char* name;
    std::function<void(EditorOnLines&)> setUp;
    std::function<void(EditorOnLines&)> act;
};

// What puts the caret add characters after the first occurrence of the needle from the
// document's middle on.
std::function<void(EditorOnLines&)> CaretAt(std::u16string needle, long add)
{
    return [needle = std::move(needle), add](EditorOnLines& lines) {
        const long caret = lines.MiddleOffsetOf(needle, add);
        lines.Select(caret, caret);
    };
}

// A caret three characters into the quoted line halfway down, and the three lines from there.
void CaretInQuotedLine(EditorOnLines& lines)
{
    CaretAt(u"quoted line", 3)(lines);
}
void ThreeQuotedLines(EditorOnLines& lines)
{
    const long caret = lines.MiddleOffsetOf(u"quoted line", 3);
    lines.Select(caret, caret + 90);
}
void Key(EditorOnLines& lines, int key, bool shift = false)
{
    lines.Editor().View().KeyDown(key, shift, false);
}
void SelectAll(EditorOnLines& lines)
{
    lines.SelectAll();
}
void Bullets(EditorOnLines& lines, int further)
{
    STR_LIST_BULLET bullet;
    bullet.further = further;
    lines.Editor().SetListStyle(&bullet, nullptr, nullptr);
}
void MarkAll(EditorOnLines& lines, const std::u16string& word, bool wholeWord)
{
    std::vector<htmledit::STR_WORD_ITEM> found;
    lines.Editor().MarkAllOccurrences(word, found, false, false, wholeWord, true);
}

const UserAction kUserActions[] = {
    {"TypeInQuotedLine", CaretInQuotedLine, [](EditorOnLines& l) { l.Editor().View().KeyPress(u'x'); }},
    {"EnterInPlainLine", CaretAt(u"plain line", 3),
     [](EditorOnLines& l) { Key(l, VkEnter); }},
    {"ShiftEnterInQuotedLine", CaretInQuotedLine, [](EditorOnLines& l) { Key(l, VkEnter, true); }},
    {"BackspaceInQuotedLine", CaretInQuotedLine, [](EditorOnLines& l) { Key(l, VkBack); }},
    {"BackspaceJoiningLines", CaretAt(u"quoted line", 0),
     [](EditorOnLines& l) { Key(l, VkBack); }},
    {"DeleteInQuotedLine", CaretInQuotedLine, [](EditorOnLines& l) { Key(l, VkDelete); }},
    {"DeleteJoiningLines", CaretAt(u"tail", 4),
     [](EditorOnLines& l) { Key(l, VkDelete); }},
    {"EnterOverThreeQuotedLines", ThreeQuotedLines, [](EditorOnLines& l) { Key(l, VkEnter); }},
    {"ShiftDownFirstPress",
     [](EditorOnLines& l) {
         l.ReleaseShift();
         CaretInQuotedLine(l);
     },
     [](EditorOnLines& l) { Key(l, VkDown, true); }},
    {"ShiftDownSecondPress",
     [](EditorOnLines& l) {
         l.ReleaseShift();
         CaretInQuotedLine(l);
         Key(l, VkDown, true);
     },
     [](EditorOnLines& l) { Key(l, VkDown, true); }},
    {"QuoteThreeLines", ThreeQuotedLines,
     [](EditorOnLines& l) { l.Editor().CleanUpBlocks(u"<BLOCKQUOTE>", 1, u"", u"", u""); }},
    {"UnquoteAllLines", [](EditorOnLines& l) { l.SelectAll(); },
     [](EditorOnLines& l) { l.Editor().CleanUpBlocks(u"<BLOCKQUOTE>", 2, u"", u"", u""); }},
    {"BulletsOnThreeLines", ThreeQuotedLines, [](EditorOnLines& l) { Bullets(l, 0); }},
    {"BulletsAndUnquoteOnThreeLines", ThreeQuotedLines, [](EditorOnLines& l) { Bullets(l, 1); }},
    {"BulletsOnAllLines", [](EditorOnLines& l) { l.SelectAll(); }, [](EditorOnLines& l) { Bullets(l, 0); }},
    {"BoldOverThreeLines", ThreeQuotedLines,
     [](EditorOnLines& l) { l.Editor().ToggleCharacterFormat(EditCommandBold); }},
    {"BoldOverAllLines", SelectAll, [](EditorOnLines& l) { l.Editor().ToggleCharacterFormat(EditCommandBold); }},
    {"FontSizeOverAllLines", SelectAll, [](EditorOnLines& l) { l.Editor().SetFontSize(5); }},
    {"ClassMarkOverAllLines", SelectAll,
     [](EditorOnLines& l) { l.Editor().ApplyClassMark(HtmlTagSpan, u"mark", false, 5); }},
    {"BackspaceOverAllLines", SelectAll, [](EditorOnLines& l) { Key(l, VkBack); }},
    {"DeleteSelectionOverAllLines", SelectAll, [](EditorOnLines& l) { l.Editor().DeleteSelection(); }},
    {"MarkAllWholeWords", [](EditorOnLines& l) { l.Select(0, 0); },
     [](EditorOnLines& l) { MarkAll(l, u"number", true); }},
    {"UpperCaseOfAllWords", [](EditorOnLines& l) { l.SelectAll(); },
     [](EditorOnLines& l) { l.Editor().ChangeCaseOfWords(0); }},
    {"AutoCorrectAllWords", [](EditorOnLines& l) { l.SelectAll(); },
     [](EditorOnLines& l) {
         std::vector<htmledit::STR_WORD_ITEM> unknown;
         const std::map<std::u16string, std::u16string> table{{u"tail", u"TAIL"}};
         int count = 0;
         l.Editor().AutoCorrectWords(unknown, table, count);
     }},
};

// The keys in the middle of one long line, each after a character typed there: as in typing,
// nothing worked out before that change still holds.
void CaretInLongLine(EditorOnLines& lines)
{
    const long middle = lines.MiddleOffsetOf(u" ", 0);
    lines.Select(middle, middle);
    lines.Editor().View().KeyPress(u'y');
}
void CaretAfterEnter(EditorOnLines& lines)
{
    CaretInLongLine(lines);
    Key(lines, VkEnter);
}
const UserAction kLongLineKeys[] = {
    {"Type", CaretInLongLine, [](EditorOnLines& l) { l.Editor().View().KeyPress(u'x'); }},
    {"Backspace", CaretInLongLine, [](EditorOnLines& l) { Key(l, VkBack); }},
    {"Delete", CaretInLongLine, [](EditorOnLines& l) { Key(l, VkDelete); }},
    {"Enter", CaretInLongLine, [](EditorOnLines& l) { Key(l, VkEnter); }},
    {"ShiftEnter", CaretInLongLine, [](EditorOnLines& l) { Key(l, VkEnter, true); }},
    {"CtrlEnter", CaretInLongLine, [](EditorOnLines& l) { l.Editor().View().KeyDown(VkEnter, false, true); }},
    // At the start of the line an Enter made of the long line's second half.
    {"TypeAfterEnter", CaretAfterEnter, [](EditorOnLines& l) { l.Editor().View().KeyPress(u'x'); }},
    {"BackspaceAfterEnter", CaretAfterEnter, [](EditorOnLines& l) { Key(l, VkBack); }},
};
// Shift+Enter in other shapes of a long line: the caret in a bold word (the line ends in an
// italic one), in plain text before bold words, after a blank; Shift+Enter and Enter in a
// quoted line, and Shift+Enter at its end.
void CaretInBoldWord(EditorOnLines& lines)
{
    const long caret = lines.MiddleOffsetOf(u"FGH", 1);
    lines.Select(caret, caret);
    lines.Editor().View().KeyPress(u'Y');
}
void CaretAfterBlank(EditorOnLines& lines)
{
    const long middle = lines.MiddleOffsetOf(u" ", 1);
    lines.Select(middle, middle);
}
const UserAction kFormattedLongLineKeys[] = {
    {"ShiftEnterInBold", CaretInBoldWord, [](EditorOnLines& l) { Key(l, VkEnter, true); }},
    {"ShiftEnterBeforeBold", CaretInLongLine, [](EditorOnLines& l) { Key(l, VkEnter, true); }},
    {"ShiftEnterAfterBlank", CaretAfterBlank, [](EditorOnLines& l) { Key(l, VkEnter, true); }},
};
// The caret at the end of the long line (its last character is a letter), after a character
// typed there.
void CaretAtLongLineEnd(EditorOnLines& lines)
{
    const long end = lines.MiddleOffsetOf(u"\r\nnext", 0);
    lines.Select(end, end);
    lines.Editor().View().KeyPress(u'y');
}
const UserAction kQuotedLongLineKeys[] = {
    {"ShiftEnterQuoted", CaretInLongLine, [](EditorOnLines& l) { Key(l, VkEnter, true); }},
    {"EnterQuoted", CaretInLongLine, [](EditorOnLines& l) { Key(l, VkEnter); }},
    {"ShiftEnterQuotedAtEnd", CaretAtLongLineEnd, [](EditorOnLines& l) { Key(l, VkEnter, true); }},
};
constexpr int64_t kLongLineLengths[] = {65536, 131072, 2097152};

// Each action on a freshly restored document; undo (not timed) puts it back. A Shift+Down
// changes only the selection; the next round selects again.
// Besides the mean, each round's own processor time gives the worst round ("worst_ms"), and the
// page faults of the rounds (memory touched for the first time) give "faults" a round: a key
// whose mean is fine can still lose milliseconds now and then to fresh memory.
void BM_UserAction(benchmark::State& state, const UserAction* action)
{
    EditorOnLines lines(state);
    double worst = 0;
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        action->setUp(lines);
        const RoundMark start = RoundMark::Now();
        state.ResumeTiming();
        TOGGLE_COUNTING();
        action->act(lines);
        TOGGLE_COUNTING();
        state.PauseTiming();
        const RoundMark end = RoundMark::Now();
        worst = std::max(worst, end.seconds - start.seconds);
        faults += end.faults - start.faults;
        lines.Restore();
        state.ResumeTiming();
    }
    SetLines(state);
    state.counters["worst_ms"] = worst * 1000;
    state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

const bool kUserActionsRegistered = [] {
    const auto add = [](const char* prefix, const UserAction& action, const char* sizeName, const auto& sizes,
                        int64_t kind) {
        benchmark::internal::Benchmark* bench =
            benchmark::RegisterBenchmark((prefix + std::string(action.name)).c_str(), BM_UserAction, &action);
        for (const int64_t size : sizes)
            bench->Args({size, kind});
        bench->ArgNames({sizeName, "body"})->Unit(benchmark::kMillisecond);
        // A fixed number of rounds, for counting instructions.
        if (const char* rounds = std::getenv("EDITOR_BENCH_ROUNDS"); rounds != nullptr && std::atoi(rounds) > 0)
            bench->Iterations(std::atoi(rounds));
    };
    for (const UserAction& action : kUserActions)
        add("BM_UserAction/", action, "lines", kLineCounts, MarkedUpLines);
    for (const UserAction& action : kLongLineKeys)
        add("BM_KeyInLongLine/", action, "chars", kLongLineLengths, OneLongLine);
    for (const UserAction& action : kFormattedLongLineKeys)
        add("BM_KeyInLongLine/", action, "chars", kLongLineLengths, FormattedLongLine);
    for (const UserAction& action : kQuotedLongLineKeys)
        add("BM_KeyInLongLine/", action, "chars", kLongLineLengths, QuotedLongLine);
    return true;
}();

// A message body made into the editor's lines (the line rebuilding): flat DIV lines or lines
// ended by BR, as many as asked. The time should grow in proportion to the lines.
void BM_ConvertToEditorHtml(benchmark::State& state)
{
    const bool breaks = state.range(1) == 1;
    std::u16string html = u"<html><body>";
    for (int64_t i = 0; i < state.range(0); ++i)
        html += breaks ? u"line of text<br>" : u"<div>line of text</div>";
    html += u"</body></html>";
    for (auto _ : state) {
        state.PauseTiming();
        CHtmlBodyDocument body;
        body.Load(html, false);
        CHtmlBodyOperations operations(body);
        state.ResumeTiming();
        benchmark::DoNotOptimize(operations.ConvertToEditorHtml(BodyInnerHtml));
    }
    state.counters["lines"] = static_cast<double>(state.range(0));
    state.SetLabel(breaks ? "BR lines" : "DIV lines");
}

BENCHMARK(BM_ConvertToEditorHtml)
    ->Args({10000, 0})
    ->Args({20000, 0})
    ->Args({50000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({20000, 1})
    ->Args({50000, 1})
    ->Args({100000, 1})
    ->ArgNames({"lines", "br"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_EnterInQuotedLine)->Apply(LinesAndBodies);
BENCHMARK(BM_TwoShiftDown)->Apply(LinesAndBodies);
BENCHMARK(BM_WrapAllLines)->Apply(LinesAndBodies);
BENCHMARK(BM_CollectDivElements)->Apply(LinesAndBodies);
BENCHMARK(BM_MarkAllOccurrences)->Apply(LinesAndBodies);
BENCHMARK(BM_QuoteOneLineOverAndOver)
    ->Args({3, PlainLines, 100})
    ->Args({3, PlainLines, 200})
    ->Args({3, PlainLines, 400})
    ->ArgNames({"lines", "body", "depth"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletsUnquotingDeepLine)
    ->Args({3, PlainLines, 100, 0})
    ->Args({3, PlainLines, 200, 0})
    ->Args({3, PlainLines, 400, 0})
    ->Args({3, PlainLines, 100, 1})
    ->Args({3, PlainLines, 200, 1})
    ->Args({3, PlainLines, 400, 1})
    ->ArgNames({"lines", "body", "depth", "split"})
    ->Unit(benchmark::kMillisecond);

} // namespace
