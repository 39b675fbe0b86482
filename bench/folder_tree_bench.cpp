// Loading the folder tree of a store with many folders: every directory is looked up among the
// store's folder rows and placed among its siblings; the time grows with the folders alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/folder_tree.h"
#include "engine/prvx_app.h"
#include "tests/support/scratch_folder.h"

namespace {

void BM_LoadFolderTree(benchmark::State& state)
{
    const ScratchFolder folder;
    std::vector<STR_STORE_FOLDER> rows;
    const auto add = [&](int32_t id, const std::string& relative) {
        std::filesystem::create_directories(folder.Native("store/" + relative));
        STR_STORE_FOLDER row;
        row.folderId = id;
        row.localStore = 1;
        row.directoryPath = folder.Text("store/" + relative + "/");
        rows.push_back(row);
    };
    add(1, "Storage Folders");
    const int folders = static_cast<int>(state.range(0));
    for (int i = 0; i < folders; ++i)
        add(2 + i, "Storage Folders/Folder " + std::to_string((i * 7919) % folders));
    const std::u16string store = folder.Text("store/");
    for (auto _ : state) {
        CFolderTree tree;
        tree.Load(store, rows, {});
        benchmark::DoNotOptimize(tree.FirstRoot());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_LoadFolderTree)->ArgName("entries")->Arg(2'500)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
