// Throughput of the Base64 and quoted-printable decoders on 1 MB message bodies.
#include "store/mime_base64.h"
#include "text/base64.h"
#include "text/quoted_printable.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::size_t kBodySize = 1 << 20;

// Fills the buffer with pseudo-random bytes from a fixed seed, so every run decodes the same
// input. Each step is the common linear congruential update, wrapping modulo 2^32 in unsigned
// arithmetic. Bits 16 to 23 become the byte, since the low bits of such a generator repeat with
// short periods.
std::string SampleBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    unsigned state = 12345;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<char>(state >> 16);
    }
    return bytes;
}

// A text body of mostly plain letters with escapes and soft line breaks, as mail has it.
std::string SampleQuotedPrintable(std::size_t size)
{
    std::string text;
    text.reserve(size + 80);
    std::size_t line = 0;
    unsigned state = 777;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        // pick runs from 0 to 15. 0 adds the escape (about one step in 16), 1 adds a space, and 2
        // to 15 add the letters 'c' to 'p'; for example, pick 4 adds 'e'.
        const unsigned pick = (state >> 16) % 16;
        if (pick == 0) {
            text += "=C3=A9";
            line += 6;
        } else if (pick == 1) {
            text += ' ';
            ++line;
        } else {
            text += static_cast<char>('a' + pick);
            ++line;
        }
        // A line breaks once 72 counted characters are reached, so an escape can carry it to 77
        // (71 + 6). An odd pick ends it with a soft break and an even one with a hard break.
        if (line >= 72) {
            text += (pick & 1) ? "=\r\n" : "\r\n";
            line = 0;
        }
    }
    return text;
}

void BM_Base64DecodeToString(benchmark::State& state)
{
    // 786,432 raw bytes encode to 1,048,576 Base64 characters before any line breaks, so the text
    // is about kBodySize.
    const std::string text = Base64EncodeText(SampleBytes(kBodySize / 4 * 3), 0);
    std::string out;
    for (auto _ : state) {
        // out is reused across rounds, so later rounds can reuse its capacity.
        benchmark::DoNotOptimize(Base64DecodeToString(text.data(), text.size(), out));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Base64DecodeToString);

// The part-body decoder the reader uses, on the same lines of 76 characters and CR LF.
void BM_DecodeBase64Body(benchmark::State& state)
{
    const std::string text = Base64EncodeText(SampleBytes(kBodySize / 4 * 3), 0);
    std::string out;
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeBase64Body(text, out));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeBase64Body);

void BM_DecodeBase64String(benchmark::State& state)
{
    const std::string text = Base64EncodeText(SampleBytes(kBodySize / 4 * 3), 0);
    std::string work;
    for (auto _ : state) {
        // The copy is made outside the timing, so every round is handed the same input and only
        // the decode is measured.
        state.PauseTiming();
        work = text;
        state.ResumeTiming();
        benchmark::DoNotOptimize(DecodeBase64String(work));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeBase64String);

void BM_DecodeQuotedPrintable(benchmark::State& state)
{
    const std::string text = SampleQuotedPrintable(kBodySize);
    std::string out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QuotedPrintableDecoder::Decode(text, out, false));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeQuotedPrintable);

void BM_Base64EncodeBuffer(benchmark::State& state)
{
    const std::string bytes = SampleBytes(kBodySize);
    // 1 MB encodes to about 1.4 MB of characters, so a 2 MB buffer leaves room.
    std::string out(kBodySize * 2, '\0');
    for (auto _ : state) {
        benchmark::DoNotOptimize(Base64EncodeBuffer(bytes.data(), bytes.size(), out.data(), out.size(), 0));
    }
    // Unlike the decoders, which count encoded text, this counts raw bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Base64EncodeBuffer);

} // namespace
