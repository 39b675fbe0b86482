// Benchmarks of the text library's hot paths.
#include <benchmark/benchmark.h>

#include <string>

static void BM_StringCopy(benchmark::State& state)
{
    std::string text(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        std::string copy = text;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_StringCopy)->ArgName("bytes")->Arg(4096)->Arg(8192);
