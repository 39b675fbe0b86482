// The document builder's quoting: one line of n quote prefixes, each a BLOCKQUOTE, built in time
// linear in n (the prefixes are counted and cut in one go).
#include "htmledit/document_builder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_QuoteLineOfPrefixes(benchmark::State& state)
{
    const std::u16string line = std::u16string(static_cast<size_t>(state.range(0)), u'>') + u"x";
    for (auto _ : state) {
        STR_HTML_DOC_OPTIONS options;
        options.text = line;
        options.quoting = true;
        options.quotePrefix = u">";
        options.quoteStartTag = u"<BLOCKQUOTE>";
        benchmark::DoNotOptimize(BuildHtmlDocument(std::move(options)));
    }
}
BENCHMARK(BM_QuoteLineOfPrefixes)->ArgName("levels")->Arg(200'000)->Arg(400'000)->Unit(benchmark::kMillisecond);

} // namespace
