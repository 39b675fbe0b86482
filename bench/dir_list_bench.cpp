// Listing a mail folder of 100,000 message files and asking for each whether its size is
// unique, as the scan does before it keys a message.
#include "text/native_path.h"
#include "system/dir_list.h"
#include "tests/support/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class BigFolder {
public:
    explicit BigFolder(int files)
    {
        const std::string& path = m_scratch.Path();
        if (path.empty())
            return;
        for (int i = 0; i < files; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/%08X-%X.eml", i * 7919u, static_cast<unsigned>(i));
            const int fd = open((path + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0)
                continue;
            // Sizes repeat now and then, as copies of one message do.
            if (ftruncate(fd, 1000 + (static_cast<long long>(i) * 7) % 60000) != 0) {
            }
            close(fd);
        }
    }
    const std::string& Path() const { return m_scratch.Path(); }

private:
    ScratchFolder m_scratch;
};

// One folder of 100,000 message files for every benchmark here.
const BigFolder& SharedFolder()
{
    static BigFolder folder(100000);
    return folder;
}

void BM_ListFolderAndAskSizes(benchmark::State& state)
{
    const BigFolder& folder = SharedFolder();
    const std::u16string path = FromNativePath(folder.Path());
    size_t unique = 0;
    for (auto _ : state) {
        CDirList list;
        list.Clear(100000);
        list.Scan(path, false, u"*.*", true, u"*.eml", false);
        unique = 0;
        for (const STR_DIR_ITEM& item : list)
            unique += list.IsSizeUnique(item.fullPath, item.size) ? 1 : 0;
        benchmark::DoNotOptimize(unique);
        state.counters["entries"] = static_cast<double>(list.size());
    }
    state.counters["unique"] = static_cast<double>(unique);
}
BENCHMARK(BM_ListFolderAndAskSizes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SizeQuestionsOnly(benchmark::State& state)
{
    const BigFolder& folder = SharedFolder();
    CDirList list;
    list.Clear(100000);
    list.Scan(FromNativePath(folder.Path()), false, u"*.*", true, u"*.eml", false);
    for (auto _ : state) {
        size_t unique = 0;
        for (const STR_DIR_ITEM& item : list)
            unique += list.IsSizeUnique(item.fullPath, item.size) ? 1 : 0;
        benchmark::DoNotOptimize(unique);
    }
}
BENCHMARK(BM_SizeQuestionsOnly)->Unit(benchmark::kMillisecond);

// The two passes of a folder scan on their own: the message files (status of each read)
// and the sub-folders (entries ruled out by their type alone).
void BM_FindPass(benchmark::State& state, const char16_t* mask, FindKind kind)
{
    const std::u16string pattern = FromNativePath(SharedFolder().Path()) + u"/" + mask;
    for (auto _ : state) {
        auto entries = FindFiles(pattern, kind);
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK_CAPTURE(BM_FindPass, files, u"*.eml", FindKind::FilesOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_FindPass, folders, u"*.*", FindKind::FoldersOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// Counting the message files, as the folder tree does for every folder when it is filled.
void BM_CountFiles(benchmark::State& state)
{
    const std::u16string folder = FromNativePath(SharedFolder().Path());
    for (auto _ : state) {
        int32_t count = CountFiles(folder, u"*.eml", false);
        benchmark::DoNotOptimize(count);
        state.counters["entries"] = static_cast<double>(count);
    }
}
BENCHMARK(BM_CountFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
