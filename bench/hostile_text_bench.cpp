// The text helpers on the input shapes that make a search or an erase per occurrence grow with the
// square of the size: each row should take twice the time of the row before it (the Big-O line at
// the end of each group says how the time grows).
#include "platform/storecom/storemessagefile.h"
#include "system/mailbox_files.h"
#include "tests/support/scratch_folder.h"
#include "text/encoded_words.h"
#include "text/nocase.h"
#include "text/wrapping.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

namespace {

std::string Repeated(const std::string& unit, std::size_t size)
{
    std::string text;
    text.reserve(size + unit.size());
    while (text.size() < size)
        text += unit;
    text.resize(size);
    return text;
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("bytes")->RangeMultiplier(2)->Range(128 << 10, 1 << 20)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

void DecodeValueOf(benchmark::State& state, const std::string& unit)
{
    const std::string value = Repeated(unit, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::u16string text;
        DecodeHeaderValue(value, text);
        benchmark::DoNotOptimize(text);
    }
    state.SetComplexityN(state.range(0));
}

// A Subject of encoded words that never close.
void BM_DecodeUnclosedWords(benchmark::State& state)
{
    DecodeValueOf(state, "=?a?q?x ");
}
BENCHMARK(BM_DecodeUnclosedWords)->Apply(Sizes);

// The same size of closed words, for comparison.
void BM_DecodeClosedWords(benchmark::State& state)
{
    DecodeValueOf(state, "=?a?q?x?= ");
}
BENCHMARK(BM_DecodeClosedWords)->Apply(Sizes);

// UTF-8 words with raw 8-bit bytes between them, each gap read as raw header bytes.
void BM_DecodeWordsBesideRawBytes(benchmark::State& state)
{
    DecodeValueOf(state, "=?utf-8?q?a?= \xE9t\xE9 ");
}
BENCHMARK(BM_DecodeWordsBesideRawBytes)->Apply(Sizes);

// The store's properties of a message whose Subject is such a value, and one of reply prefixes
// only, as a scan reads them for every message it lists.
void StoreProps(benchmark::State& state, const std::string& unit)
{
    ScratchFolder scratch;
    const std::string path = scratch.Write(
        "m.eml", "From: a@b.c\r\nSubject: " + Repeated(unit, static_cast<std::size_t>(state.range(0))) +
                     "\r\nDate: Sat, 03 Apr 2010 17:39:04 +0000\r\n\r\nbody\r\n");
    for (auto _ : state) {
        STR_MESSAGE_FILE_PROPS props;
        if (!ReadMessageFileProps(path, props))
            state.SkipWithError("the message was not read");
        benchmark::DoNotOptimize(props);
    }
    state.SetComplexityN(state.range(0));
}

void BM_StorePropsUnclosedWords(benchmark::State& state)
{
    StoreProps(state, "=?a?q?x ");
}
BENCHMARK(BM_StorePropsUnclosedWords)->Apply(Sizes);

void BM_StorePropsReplyPrefixes(benchmark::State& state)
{
    StoreProps(state, "Re: ");
}
BENCHMARK(BM_StorePropsReplyPrefixes)->Apply(Sizes);

// Removal of a two-byte text whose removals bring the next one together ("aaa…bbb" without "ab").
void BM_EraseNestedPairs(benchmark::State& state)
{
    const std::size_t half = static_cast<std::size_t>(state.range(0)) / 2;
    const std::string nested = std::string(half, 'a') + std::string(half, 'b');
    for (auto _ : state) {
        std::string text = nested;
        EraseAllA(text, "ab");
        benchmark::DoNotOptimize(text);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EraseNestedPairs)->Apply(Sizes);

// A mailbox padded with zero bytes, and one whose lines end in CR only (one line for the reader).
void RewriteFile(benchmark::State& state, const std::string& content, bool (*rewrite)(const std::u16string&))
{
    ScratchFolder scratch;
    for (auto _ : state) {
        state.PauseTiming();
        scratch.Write("box.mbox", content);
        state.ResumeTiming();
        if (!rewrite(scratch.Text("box.mbox")))
            state.SkipWithError("the file was not rewritten");
    }
    state.SetComplexityN(state.range(0));
}

void BM_RemoveZeroBytes(benchmark::State& state)
{
    RewriteFile(state, std::string(static_cast<std::size_t>(state.range(0)), '\0'), RemoveNulBytesFromFile);
}
BENCHMARK(BM_RemoveZeroBytes)->Apply(Sizes);

void BM_NormalizeCrOnlyMailbox(benchmark::State& state)
{
    RewriteFile(state, Repeated("From - line\r", static_cast<std::size_t>(state.range(0))),
                [](const std::u16string& path) {
                    int separators = 0;
                    return NormalizeMailboxFile(path, separators, true);
                });
}
BENCHMARK(BM_NormalizeCrOnlyMailbox)->Apply(Sizes);

// Folding a header text of one long word, and of words as long as a line.
void BM_WrapLongWord(benchmark::State& state)
{
    const std::u16string word(static_cast<std::size_t>(state.range(0)), u'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(WrapWithPrefix(word, 78, u""));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WrapLongWord)->Apply(Sizes);

void BM_WrapLongLine(benchmark::State& state)
{
    const std::string line = Repeated(std::string(70, 'x') + " ", static_cast<std::size_t>(state.range(0)));
    const std::u16string text(line.begin(), line.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(WrapWithPrefix(text, 78, u"> "));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WrapLongLine)->Apply(Sizes);

// One long word of characters beyond the first plane, each a surrogate pair no cut may part.
void BM_WrapLongSurrogateWord(benchmark::State& state)
{
    std::u16string word;
    while (word.size() < static_cast<std::size_t>(state.range(0)))
        word += u"\U0001F600";
    for (auto _ : state)
        benchmark::DoNotOptimize(WrapWithPrefix(word, 77, u""));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WrapLongSurrogateWord)->Apply(Sizes);

} // namespace
