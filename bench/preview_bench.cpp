// Showing a long HTML message in the preview: the message's page is made, handed to the view
// and its element lists (DIV blocks, links, images) are read. The lists alone are measured
// too, at several sizes, to show how they grow.
#include "platform/mshtml/html_records.h"
#include "results/browser_host_core.h"
#include "results/element_lists.h"
#include "results/message_preview.h"
#include "text/codepage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

std::string HtmlMessage(const std::string& body)
{
    return "From: Alice <alice@example.com>\r\n"
           "Subject: Long\r\n"
           "Content-Type: text/html; charset=utf-8\r\n"
           "\r\n"
           "<html><head><style>.n{color:#333}</style></head><body>" +
           body + "</body></html>\r\n";
}

// One short line per DIV, as a long newsletter or a quoted thread has them.
std::string DivMessage(int divs)
{
    std::string body;
    for (int i = 0; i < divs; ++i)
        body += "<div class=n>line " + std::to_string(i) + "</div>\r\n";
    return HtmlMessage(body);
}

// One SPAN whose inline style holds that many declarations, amid 200 DIVs.
std::string HeavyStyleMessage(int declarations)
{
    std::string style;
    for (int i = 0; i < declarations; ++i)
        style += "x-" + std::to_string(i) + ": " + std::to_string(i) + "px; ";
    std::string body;
    for (int i = 0; i < 100; ++i)
        body += "<div>before " + std::to_string(i) + "</div>";
    body += "<div><span style=\"" + style + "\">styled</span></div>";
    for (int i = 0; i < 99; ++i)
        body += "<div>after " + std::to_string(i) + "</div>";
    return HtmlMessage(body);
}

class MessageFile
{
  public:
    explicit MessageFile(const std::string& content)
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/prvx-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            folder_ = pattern;
        std::ofstream(folder_ + "/m.eml", std::ios::binary) << content;
    }
    ~MessageFile()
    {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    MessageFile(const MessageFile&) = delete;
    MessageFile& operator=(const MessageFile&) = delete;

    std::u16string Path() const { return Folder() + u"/m.eml"; }
    std::u16string Folder() const { return NarrowToWide(folder_, kCodePageUtf8, kCodePageUtf8); }

  private:
    std::string folder_;
};

// Selecting the message in the results window: its page is made and shown, and all its
// element lists are read (the viewer itself reads the DIV blocks only when asked).
void ShowInPreview(benchmark::State& state, const std::string& content)
{
    const MessageFile file(content);
    NoView view;
    CBrowserHostCore core(view, file.Folder());
    for (auto _ : state) {
        core.Navigate(file.Path());
        benchmark::DoNotOptimize(core.DivBlocks().size() + core.Links().size() + core.Images().size());
    }
    state.counters["divs"] = static_cast<double>(core.DivBlocks().size());
}

void BM_PreviewDivMessage(benchmark::State& state)
{
    ShowInPreview(state, DivMessage(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_PreviewDivMessage)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_PreviewHeavyInlineStyle(benchmark::State& state)
{
    ShowInPreview(state, HeavyStyleMessage(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_PreviewHeavyInlineStyle)->Arg(10000)->Unit(benchmark::kMillisecond);

// The DIV blocks of a page already made: the part that grew with the square of the DIVs.
void BM_DivBlockList(benchmark::State& state)
{
    const MessageFile file(DivMessage(static_cast<int>(state.range(0))));
    const PreviewPage page = MakeMessagePreviewPage(file.Path(), file.Folder());
    for (auto _ : state) {
        std::vector<STR_HTML_BLOCK> blocks;
        CollectDivElements(page.document, blocks, 1);
        benchmark::DoNotOptimize(blocks.size());
    }
}
BENCHMARK(BM_DivBlockList)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace
