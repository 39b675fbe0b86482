// Mail-client file readers on inputs that used to take super-linear time: a rules file whose
// 4,000 or 64,000 rules (a 1 MB file) all carry the same Id, a 128 MB mailbox made of one line
// without a line end, and one of many short lines.
#include "mailclient/mail_client_host.h"

#include "tests/support/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_LoadRulesWithEqualIds(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    std::string text = "<?xml version=\"1.0\"?><filters><head/><body>";
    for (size_t i = 0; i < count; ++i)
        text += "<filter Id=\"1\"/>";
    text += "</body></filters>";
    ScratchFolder folder;
    folder.Write("many.xml", text);
    for (auto _ : state) {
        std::vector<STR_MAIL_FILTER> rules;
        CMailClientHost::LoadMailFilters(folder.Text("many.xml"), rules);
        if (rules.size() != count || rules.back().id != count)
            state.SkipWithError("rules or Ids not as expected");
        benchmark::DoNotOptimize(rules.data());
    }
}
BENCHMARK(BM_LoadRulesWithEqualIds)->ArgName("rules")->Arg(4000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond);

void BM_ConvertOneLongLine(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0)) << 20;
    ScratchFolder folder;
    folder.Write("long.mbx", std::string(size, 'x'));
    for (auto _ : state) {
        CMailClientHost::ConvertMboxSeparators(folder.Text("long.mbx"), folder.Text("out.mbx"));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_ConvertOneLongLine)->ArgName("n")->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
