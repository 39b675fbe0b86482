// Loading the lists read at start-up, the originals folders ("Folders.xml") and the filters
// ("Filters.xml"): the time grows with the entries alone, however many there are.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/filters.h"
#include "engine/originals_folders.h"
#include "tests/support/scratch_folder.h"

namespace {

// Writes state.range(0) entries once with SaveOriginalsFolders, then times only their load. The
// names folder0, folder1, and so on keep every entry distinct.
void BM_LoadOriginalsFolders(benchmark::State& state)
{
    const ScratchFolder folder;
    std::vector<STR_TREE_ITEM> folders(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < folders.size(); ++i) {
        const std::string name = "folder" + std::to_string(i);
        // The name is ASCII, so widening it byte by byte gives the same text in UTF-16.
        folders[i].Name = std::u16string(name.begin(), name.end());
        folders[i].FullPath = u"/mail/Local Folders/" + folders[i].Name.Raw() + u"/";
    }
    const std::u16string path = folder.Text("Folders.xml");
    // Returns before the timed loop, since there would be no file to load.
    if (!SaveOriginalsFolders(path, folders)) {
        state.SkipWithError("Folders.xml could not be written");
        return;
    }
    for (auto _ : state) {
        std::vector<STR_TREE_ITEM> loaded;
        // The count loaded is not checked here, unlike in BM_LoadFilters.
        LoadOriginalsFolders(path, loaded);
        benchmark::DoNotOptimize(loaded.data());
    }
    // Items per second counts entries loaded, so a linear load stays about level across the rows.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Filters of one criterion and condition, each with its own text: every one is kept.
void BM_LoadFilters(benchmark::State& state)
{
    const ScratchFolder folder;
    std::vector<STR_FILTER_ITEM> filters(static_cast<size_t>(state.range(0)));
    // Every filter has a different text, so any entry the load drops shows as a shorter list.
    for (size_t i = 0; i < filters.size(); ++i) {
        const std::string text = "Subject words " + std::to_string(i);
        filters[i].Criteria = FilterSubject;
        filters[i].TextField = std::u16string(text.begin(), text.end());
    }
    const std::u16string path = folder.Text("Filters.xml");
    if (!SaveFilters(path, filters)) {
        state.SkipWithError("Filters.xml could not be written");
        return;
    }
    for (auto _ : state) {
        std::vector<STR_FILTER_ITEM> loaded;
        LoadFilters(path, loaded, false);
        // The round goes on after a shortfall, but the error marks the whole run.
        if (loaded.size() != filters.size())
            state.SkipWithError("filters were lost");
        benchmark::DoNotOptimize(loaded.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// Each row doubles the entries up to the last, so a load that grows with the entries alone should
// roughly double its time per row.
BENCHMARK(BM_LoadFilters)->ArgName("entries")->Arg(4'000)->Arg(8'000)->Arg(16'000)->Arg(64'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOriginalsFolders)->ArgName("entries")->Arg(5'000)->Arg(10'000)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);
