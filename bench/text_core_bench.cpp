// Throughput of the string hash and of the UTF-8 conversions on 1 MB texts.
#include <benchmark/benchmark.h>

#include "text/codepage.h"
#include "text/stringhash.h"

#include <string>

namespace {

// Each benchmark's input is this many bytes; the UTF-16 texts hold half as many units, so the
// bytes-per-second figures compare across all four.
constexpr std::size_t kTextBytes = 1 << 20;

// Mail-like text: mostly ASCII with some accented and non-Latin characters.
std::u16string SampleText()
{
    const std::u16string line = u"Subject: Re: caf\u00E9 meeting \u2014 \u65E5\u672C, na\u00EFve r\u00E9sum\u00E9\r\n";
    std::u16string text;
    // The line is repeated until the units, counted as two bytes each, reach 1 MB. The resize then
    // cuts to exactly kTextBytes / 2 units, which can split the last line or its CRLF.
    while (text.size() * 2 < kTextBytes)
        text += line;
    text.resize(kTextBytes / 2);
    return text;
}

void BM_HashStringA(benchmark::State& state)
{
    const std::string text(kTextBytes, 'm');
    for (auto _ : state)
        benchmark::DoNotOptimize(HashStringA(text.c_str(), false));
    // HashStringA gets only c_str(), so it walks to the terminating NUL; a text of one repeated
    // letter holds no earlier NUL.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HashStringA);

void BM_HashStringW(benchmark::State& state)
{
    const std::u16string text = SampleText(); // 1 MB of units
    for (auto _ : state)
        benchmark::DoNotOptimize(HashStringW(text.c_str(), false));
    // Bytes are counted as units times two, matching the A version's 1 MB.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(BM_HashStringW);

void BM_Utf8ToUtf16(benchmark::State& state)
{
    // The UTF-8 input is built once, outside the loop, by the opposite conversion, so only
    // NarrowToWide is timed. The accented letters take two bytes each and the dash and CJK
    // characters three, so bytes.size() is above 1 MB.
    const std::string bytes = WideToNarrow(SampleText(), kCodePageUtf8, kCodePageUtf8);
    for (auto _ : state)
        benchmark::DoNotOptimize(NarrowToWide(bytes, kCodePageUtf8, kCodePageUtf8));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Utf8ToUtf16);

void BM_Utf16ToUtf8(benchmark::State& state)
{
    const std::u16string text = SampleText();
    for (auto _ : state)
        benchmark::DoNotOptimize(WideToNarrow(text, kCodePageUtf8, kCodePageUtf8));
    // Throughput counts the UTF-16 input, not the UTF-8 output.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(BM_Utf16ToUtf8);

} // namespace
