// The document builder's quoting: one line of n quote prefixes, each a BLOCKQUOTE, built in time
// linear in n (the prefixes are counted and cut in one go).
#include "htmledit/document_builder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_QuoteLineOfPrefixes(benchmark::State& state)
{
    STR_HTML_DOC_OPTIONS options;
    options.text = std::u16string(static_cast<size_t>(state.range(0)), u'>') + u"x";
    options.quoting = true;
    options.quotePrefix = u">";
    options.quoteStartTag = u"<BLOCKQUOTE>";
    // Once before the rounds: the megabytes of the output are then in memory, and the first
    // round does not pay for the system's first page faults alone.
    benchmark::DoNotOptimize(BuildHtmlDocument(options));
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildHtmlDocument(options));
}
BENCHMARK(BM_QuoteLineOfPrefixes)->ArgName("levels")->Arg(200'000)->Arg(400'000)->Unit(benchmark::kMillisecond);

} // namespace
