// Loading the originals folders ("Folders.xml") at start-up: the time grows with the entries
// alone, however many there are.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/originals_folders.h"
#include "tests/support/scratch_folder.h"

namespace {

void BM_LoadOriginalsFolders(benchmark::State& state)
{
    const ScratchFolder folder;
    std::vector<STR_TREE_ITEM> folders(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < folders.size(); ++i) {
        const std::string name = "folder" + std::to_string(i);
        folders[i].Name = std::u16string(name.begin(), name.end());
        folders[i].FullPath = u"/mail/Local Folders/" + folders[i].Name + u"/";
    }
    const std::u16string path = folder.Text("Folders.xml");
    if (!SaveOriginalsFolders(path, folders)) {
        state.SkipWithError("Folders.xml could not be written");
        return;
    }
    for (auto _ : state) {
        std::vector<STR_TREE_ITEM> loaded;
        LoadOriginalsFolders(path, loaded);
        benchmark::DoNotOptimize(loaded.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_LoadOriginalsFolders)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);
