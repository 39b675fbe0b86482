// Line operations of the HTML editor on long documents of DIV lines, every other one quoted: a
// key in a quoted line, extending the selection by lines, wrapping every line in a quote and
// collecting the line records. Each should take time in proportion to the number of lines.
#include "htmledit/html_editor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Lines alternate between plain and quoted ones, as in a reply that quotes a long thread.
std::u16string MakeBody(int lines)
{
    std::u16string body;
    for (int i = 0; i < lines; ++i) {
        const std::u16string letter(1, static_cast<char16_t>(u'a' + i % 26));
        if (i % 2 != 0)
            body += u"<DIV><BLOCKQUOTE>quoted line number " + letter + u" tail</BLOCKQUOTE></DIV>\r\n";
        else
            body += u"<DIV>plain line number " + letter + u" tail</DIV>\r\n";
    }
    return body;
}

class EditorOnLines {
public:
    explicit EditorOnLines(int lines) : editor_(std::make_unique<HtmlEditor>(&browser_, host_, 0x4711))
    {
        editor_->LoadEditorDocument(u"<HTML><HEAD></HEAD><BODY>" + MakeBody(lines) + u"</BODY></HTML>", u"Arial", 3,
                                    65001, u"", 1);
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
    long MiddleQuotedCaret()
    {
        const std::u16string text = HtmlTextRange::Create(editor_->GetHtmlDocument())->Text();
        const std::u16string needle = u"quoted line number";
        size_t at = 0;
        for (size_t half = text.size() / 2; (at = text.find(needle, at + 1)) < half;) {
        }
        // A CR LF counts as one rendered character.
        long offset = 0;
        for (size_t i = 0; i < at; ++i) {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            ++offset;
        }
        return offset + 7;   // after "quoted "
    }

private:
    FakeEditorBrowser browser_;
    FakeHostWindow host_;
    std::unique_ptr<HtmlEditor> editor_;
};

void SetLines(benchmark::State& state)
{
    state.counters["lines"] = static_cast<double>(state.range(0));
}

// Enter with the caret in the middle of a quoted line splits the quote; undo (not timed) puts
// the document back for the next round.
void BM_EnterInQuotedLine(benchmark::State& state)
{
    EditorOnLines lines(static_cast<int>(state.range(0)));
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

// Two Shift+Down presses from a caret in the middle of the document.
void BM_TwoShiftDown(benchmark::State& state)
{
    EditorOnLines lines(static_cast<int>(state.range(0)));
    const long caret = lines.MiddleQuotedCaret();
    for (auto _ : state) {
        state.PauseTiming();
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
    EditorOnLines lines(static_cast<int>(state.range(0)));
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

// The records of every line, with a caret selection to test each line against.
void BM_CollectDivElements(benchmark::State& state)
{
    EditorOnLines lines(static_cast<int>(state.range(0)));
    const long caret = lines.MiddleQuotedCaret();
    lines.Select(caret, caret);
    for (auto _ : state) {
        std::vector<STR_HTML_BLOCK> list;
        benchmark::DoNotOptimize(lines.Editor().CollectDivElements(list, 1));
        ReleaseBlockList(list);
    }
    SetLines(state);
}

BENCHMARK(BM_EnterInQuotedLine)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoShiftDown)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapAllLines)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectDivElements)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace
