// The results list over collapsed groups: Select > Originals, then Toggle Highlight, Mark or
// Delete open every selected group, in one pass over the rows (time linear in the groups).
#include "engine/results_commands.h"
#include "results/results_list.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The store answers at once; originals are refused without a box.
struct QuietActions final : IResultsActions {
    void CloseMessageWindows() override {}
    int32_t MarkMessage(const STR_FILE_ITEM&) override { return 1; }
    int32_t DeleteMessage(const STR_FILE_ITEM&) override { return 1; }
    void RefuseOriginal(const STR_FILE_ITEM&, bool) override {}
};

// n groups of an original and two duplicates, all collapsed, the originals selected.
CResultsList CollapsedGroups(int64_t groups)
{
    STR_RESULTS_INPUT input;
    for (int64_t g = 0; g < groups; ++g) {
        std::u16string path = u"/store/Inbox/o";
        for (const char digit : std::to_string(g))
            path += static_cast<char16_t>(digit);
        for (int d = 0; d < 3; ++d) {
            STR_FILE_ITEM item;
            item.FilePath = d == 0 ? path : path + u"-d" + static_cast<char16_t>(u'0' + d);
            item.OriginalFilePath = path;
            item.IsDuplicate = d == 0 ? 0 : 1;
            item.Subject = u"Subject " + path;
            input.Items.push_back(item);
        }
    }
    input.OriginalsCount = static_cast<int32_t>(groups);
    input.DuplicatesCount = static_cast<int32_t>(groups * 2);
    CResultsList list(input, true);
    list.SortRows();
    list.CollapseAll();
    list.SelectByKind(SelectKind::Originals);
    return list;
}

// One command over the originals of every collapsed group, from a fresh copy of the list each round.
void ApplyOverCollapsedGroups(benchmark::State& state, int32_t command)
{
    const CResultsList collapsed = CollapsedGroups(state.range(0));
    QuietActions actions;
    CResultsList(collapsed).ApplyToSelection(command, actions, true); // the pages in memory first
    for (auto _ : state) {
        state.PauseTiming();
        CResultsList list = collapsed;
        state.ResumeTiming();
        list.ApplyToSelection(command, actions, true);
        benchmark::DoNotOptimize(list.m_Rows.Ids().data());
    }
}

void BM_ToggleHighlightOverCollapsedGroups(benchmark::State& state)
{
    ApplyOverCollapsedGroups(state, ResultsCmd::ToggleHighlight);
}
BENCHMARK(BM_ToggleHighlightOverCollapsedGroups)->ArgName("groups")->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_MarkOverCollapsedGroups(benchmark::State& state)
{
    ApplyOverCollapsedGroups(state, ResultsCmd::Mark);
}
BENCHMARK(BM_MarkOverCollapsedGroups)->ArgName("groups")->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace
