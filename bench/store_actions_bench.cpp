// Marks and deletes of duplicates through the store interface, as the results worker and the
// results window ask for them: one message at a time, each checked against the file the scan
// compared, in one folder of 30,000 messages. Each run marks n messages read and deletes n others
// (n = 1,000 and 10,000; each on a store made anew), then commits the store's state changes.
// Reported: the seconds of the marks and of the deletes, and the microseconds per action, which
// stay flat from 1,000 to 10,000 when the cost of an action does not grow with the folder.
// Deleted files go to a trash in the benchmark's own temporary folder, removed at the end.
#include "engine/records.h"
#include "engine/store_actions.h"
#include "platform/storecom/storecom.h"
#include "platform/storecom/storemessagefile.h"
#include "tests/support/file_text.h"
#include "tests/support/run_program.h"
#include "text/codepage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFolderMessages = 30000;
constexpr STOREFOLDERID kBenchFolderId = 100; // the first folder prvx-demo imports

std::string Message(int number)
{
    return "From: Sender " + std::to_string(number % 300) + " <sender@example.org>\r\n"
           "To: Demo User <demo.user@example.com>\r\n"
           "Subject: Report " + std::to_string(number) + "\r\n"
           "Date: Mon, 1 Mar 2021 10:00:00 +0000\r\n"
           "Message-ID: <" + std::to_string(number) + "@bench.example.com>\r\n"
           "\r\nThe figures of week " + std::to_string(number) + ".\r\n";
}

// A store with one folder of 30,000 messages, under a temporary folder that also holds the trash.
class CActionsStore {
public:
    CActionsStore()
    {
        char pattern[] = "/tmp/prvx-actions-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        m_folder = pattern;
        ::setenv("XDG_DATA_HOME", (m_folder + "/data").c_str(), 1);
        const fs::path source = fs::path(m_folder) / "source";
        fs::create_directories(source);
        for (int i = 0; i < kFolderMessages; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "m%06d.eml", i);
            WriteFile((source / name).string(), Message(i));
        }
        std::string output;
        if (RunProgram(BuiltToolPath("prvx-demo"), {m_folder + "/root", "--import", "Bench=" + source.string()},
                       output) != 0)
            return;
        std::error_code error;
        fs::remove_all(source, error);
        m_storeRoot = m_folder + "/root/Windows Live Mail";
        for (const auto& entry : fs::directory_iterator(m_storeRoot + "/Storage Folders/Bench", error)) {
            STR_FILE_ITEM item;
            uint32_t id = 0;
            if (!MessageIdFromFileName(entry.path().filename().string(), id))
                continue;
            item.FolderId = kBenchFolderId;
            item.FolderName = u"Bench";
            item.MessageId = id;
            item.FilePath = NarrowToWide(entry.path().string(), 65001, 65001);
            if (TakeFileStamp(item.FilePath.Raw(), item.FileStamp))
                m_items.push_back(item);
        }
        std::sort(m_items.begin(), m_items.end(),
                  [](const STR_FILE_ITEM& a, const STR_FILE_ITEM& b) { return a.MessageId < b.MessageId; });
        m_ready = static_cast<int>(m_items.size()) == kFolderMessages;
    }
    ~CActionsStore()
    {
        std::error_code error;
        if (!m_folder.empty())
            fs::remove_all(m_folder, error);
    }
    CActionsStore(const CActionsStore&) = delete;
    CActionsStore& operator=(const CActionsStore&) = delete;

    bool m_ready = false;
    std::string m_folder;
    std::string m_storeRoot;
    std::vector<STR_FILE_ITEM> m_items;
};

void BM_MarkAndDeleteInAFolderOf30000(benchmark::State& state)
{
    const std::size_t actions = static_cast<std::size_t>(state.range(0));
    double markSeconds = 0;
    double deleteSeconds = 0;
    int done = 0;
    for (auto _ : state) {
        CActionsStore store;
        if (!store.m_ready || store.m_items.size() < 2 * actions) {
            state.SkipWithError("the store could not be made");
            return;
        }
        const std::u16string errors = NarrowToWide(store.m_folder + "/Errors.log", 65001, 65001);
        IStoreNamespace* storeNamespace = nullptr;
        if (FAILED(CreateStoreNamespaceAt(store.m_storeRoot, &storeNamespace)) ||
            FAILED(storeNamespace->Initialize(nullptr, 0))) {
            state.SkipWithError("the store interface cannot be opened");
            return;
        }
        // Every third message marked, the next one deleted: spread over the whole folder.
        const auto started = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < actions; ++i)
            done += OnMarkMessage(storeNamespace, store.m_items[3 * i * kFolderMessages / (3 * actions + 1)], errors);
        CommitStoreChanges(storeNamespace, errors);
        const auto marked = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < actions; ++i)
            done += OnDeleteMessage(storeNamespace, store.m_items[3 * i * kFolderMessages / (3 * actions + 1) + 1], errors);
        CommitStoreChanges(storeNamespace, errors);
        const auto deleted = std::chrono::steady_clock::now();
        storeNamespace->Release();
        markSeconds = std::chrono::duration<double>(marked - started).count();
        deleteSeconds = std::chrono::duration<double>(deleted - marked).count();
        state.SetIterationTime(markSeconds + deleteSeconds);
    }
    state.counters["actions_done"] = done;
    state.counters["marks_s"] = markSeconds;
    state.counters["deletes_s"] = deleteSeconds;
    state.counters["us/mark"] = markSeconds * 1e6 / static_cast<double>(actions);
    state.counters["us/delete"] = deleteSeconds * 1e6 / static_cast<double>(actions);
}

BENCHMARK(BM_MarkAndDeleteInAFolderOf30000)
    ->ArgName("actions")
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
