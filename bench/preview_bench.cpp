// Showing a long HTML message in the preview: the message's page is made (markup, links and
// images with it, as the preview's worker makes it), handed to the view and its DIV blocks are
// read. The DIV blocks alone are measured too, at several sizes, to show how they grow.
#include "preview_messages.h"

#include "platform/mshtml/html_records.h"
#include "results/browser_host_core.h"
#include "results/element_lists.h"
#include "results/message_preview.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class NoView final : public IBrowserBackEnd
{
  public:
    void ShowPage(const PreviewPage& page) override { benchmark::DoNotOptimize(page.document.get()); }
    void LeaveKey(int, Qt::KeyboardModifiers) override {}
    void RequestContextMenu(bool) override {}
    void OpenOutside(const std::u16string&) override {}
};

using namespace preview_bench;

// Selecting the message in the results window: its page is made and shown, and all its
// element lists are read; with viewerOnly just what the viewer reads itself (the links, which
// come with the page; it never asks for the DIV blocks or the image records).
void ShowInPreview(benchmark::State& state, const std::string& content, bool viewerOnly = false)
{
    const MessageFolder folder;
    const std::u16string path = folder.Add("m.eml", content);
    NoView view;
    CBrowserHostCore core(view, folder.Folder());
    for (auto _ : state) {
        core.Navigate(path);
        benchmark::DoNotOptimize(viewerOnly ? core.Links().size()
                                            : core.DivBlocks().size() + core.Links().size() + core.Images().size());
    }
    if (!viewerOnly)
        state.counters["divs"] = static_cast<double>(core.DivBlocks().size());
}

void BM_PreviewDivMessage(benchmark::State& state)
{
    ShowInPreview(state, DivMessage(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_PreviewDivMessage)->ArgName("n")->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_PreviewHeavyInlineStyle(benchmark::State& state)
{
    ShowInPreview(state, HeavyStyleMessage(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_PreviewHeavyInlineStyle)->ArgName("n")->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The DIV blocks of a page already made: the part that grew with the square of the DIVs.
// The page of a newsletter with a picture of that many megabytes inline, and of a message with
// an attribute of that many megabytes: the work the preview's worker does for them, away from
// the window (prvx-preview-window-bench times what the window itself does).
void BM_PreviewDataPictureNewsletter(benchmark::State& state)
{
    ShowInPreview(state, NewsletterMessage(static_cast<size_t>(state.range(0)) << 20), true);
}
BENCHMARK(BM_PreviewDataPictureNewsletter)->ArgName("n")->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PreviewLongAttribute(benchmark::State& state)
{
    ShowInPreview(state, LongAttributeMessage(static_cast<size_t>(state.range(0)) * 1000000), true);
}
BENCHMARK(BM_PreviewLongAttribute)->ArgName("n")->Arg(15)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DivBlockList(benchmark::State& state)
{
    const MessageFolder folder;
    const PreviewPage page =
        MakeMessagePreviewPage(folder.Add("m.eml", DivMessage(static_cast<int>(state.range(0)))), folder.Folder());
    for (auto _ : state) {
        std::vector<STR_HTML_BLOCK> blocks;
        CollectDivElements(page.document, blocks, 1);
        benchmark::DoNotOptimize(blocks.size());
    }
}
BENCHMARK(BM_DivBlockList)->ArgName("n")->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// A message with the given number of To and Cc fields (a list server's broken output): its page
// with the header lines, and the compared headers the prompt shows.
std::string ManyAddressFieldsMessage(int fields)
{
    std::string header = "From: Sender <sender@example.com>\r\nSubject: Many recipients\r\n";
    for (int i = 0; i < fields; ++i)
        header += (i % 2 == 0 ? "To: " : "Cc: ") + std::string("\"Member ") + std::to_string(i) + "\" <member" +
                  std::to_string(i) + "@lists.example.org>\r\n";
    return header + "Content-Type: text/plain; charset=utf-8\r\n\r\nBody.\r\n";
}

void BM_PreviewManyAddressFields(benchmark::State& state)
{
    const MessageFolder folder;
    const std::u16string path = folder.Add("m.eml", ManyAddressFieldsMessage(static_cast<int>(state.range(0))));
    size_t lines = 0;
    for (auto _ : state) {
        const PreviewPage page = MakeMessagePreviewPage(path, folder.Folder());
        lines = page.headerLines.size();
        benchmark::DoNotOptimize(page.markup.size());
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_PreviewManyAddressFields)->ArgName("fields")->Arg(1000)->Arg(2000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace
