// The header of "HTML Format" clipboard data is read from its first eight lines, whatever the
// length of the page after them: the time stays the same as the page grows.
#include "system/clipboard_formats.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_HtmlClipboardHeader(benchmark::State& state)
{
    std::u16string text = u"Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:0000000200\r\n"
                          u"StartFragment:0000000140\r\nEndFragment:0000000160\r\n";
    while (text.size() < static_cast<size_t>(state.range(0)))
        text += u"<p>a line of the page</p>\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseHtmlClipboardHeader(text));
}
BENCHMARK(BM_HtmlClipboardHeader)->ArgName("chars")->Arg(1 << 20)->Arg(2 << 20);

} // namespace
