// Throughput of the comparison key under the default settings (all header lines named in the
// default list, attachments by name and content, both body texts) on generated messages,
// text-only and with two 48 KB attachments. Reports keys/s (items_per_second) and MB/s of
// message files (bytes_per_second).
#include "generated_messages.h"

#include "engine/comparison_key.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void RunKeys(benchmark::State& state, bool withAttachments)
{
    GeneratedMessageFiles files(withAttachments);
    STR_KEY_SETTINGS settings;
    settings.m_HeaderNames = {u"From", u"Subject", u"To", u"Date", u"Message-Id"};
    settings.m_strTempFolder = files.PartsFolder();
    std::size_t bytes = 0;
    std::size_t keys = 0;
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < files.Paths().size(); ++i)
        {
            STR_FILE_ITEM item;
            item.FilePath = files.Paths()[i];
            if (!BuildComparisonKey(settings, item))
                state.SkipWithError("key failed");
            benchmark::DoNotOptimize(item.ComparisonKey);
            bytes += files.Bytes()[i];
            ++keys;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(keys));
}

void BM_KeyTextOnly(benchmark::State& state)
{
    RunKeys(state, false);
}
BENCHMARK(BM_KeyTextOnly);

void BM_KeyWithAttachments(benchmark::State& state)
{
    RunKeys(state, true);
}
BENCHMARK(BM_KeyWithAttachments);

} // namespace
