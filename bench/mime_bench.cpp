// Throughput of the MIME reader on generated messages: the duplicate search's full load
// (mode 12) and its header-only load (mode 14), on text-only messages and on messages with
// Base64 attachments. Reports MB/s (bytes_per_second) and messages/s (items_per_second).
#include "generated_messages.h"

#include "store/mime_message.h"
#include "text/codepage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <unistd.h>

namespace {

void RunLoads(benchmark::State& state, const GeneratedMessageFiles& files, MimeLoadMode mode)
{
    std::size_t bytes = 0;
    std::size_t messages = 0;
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < files.Paths().size(); ++i)
        {
            CMimeMessage message;
            if (!message.LoadFromFile(files.Paths()[i], files.PartsFolder(), 0, 0, mode))
                state.SkipWithError("load failed");
            for (const auto& file : message.attachments)
                ::unlink(WideToNarrow(file.path, 65001, 65001).c_str());
            benchmark::DoNotOptimize(message.plainText.data());
            bytes += files.Bytes()[i];
            ++messages;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(messages));
}

void BM_LoadTextOnly(benchmark::State& state)
{
    GeneratedMessageFiles files(false);
    RunLoads(state, files, static_cast<MimeLoadMode>(state.range(0)));
}
BENCHMARK(BM_LoadTextOnly)->Arg(MimeLoadScan)->Arg(MimeLoadHeaders);

void BM_LoadWithAttachments(benchmark::State& state)
{
    GeneratedMessageFiles files(true);
    RunLoads(state, files, static_cast<MimeLoadMode>(state.range(0)));
}
BENCHMARK(BM_LoadWithAttachments)->Arg(MimeLoadScan)->Arg(MimeLoadHeaders);

} // namespace
