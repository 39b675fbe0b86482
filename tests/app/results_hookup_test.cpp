// The main dialog's display-mode scans open their results windows, numbered from 1, and a Delete
// in such a window reaches the store through the dialog.
#include "app/form_prvx.h"
#include "app/form_prvx_layout.h"
#include "app/main_commands.h"
#include "app/main_dialog_questions.h"
#include "app/main_scan.h"
#include "app/results_hookup.h"
#include "controls/open_windows.h"
#include "engine/prvx_app.h"
#include "engine/results_commands.h"
#include "engine/results_worker.h"
#include "results/form_results.h"
#include "results/memory_release.h"
#include "tests/app/demo_app_start.h"
#include "support/own_memory.h"
#include "support/results_items.h"
#include "support/run_program.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "system/file_tests.h"
#include "text/codepage.h"

#include <QApplication>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// Lets the event loop run until the condition holds or a generous time has passed.
template <typename Condition>
bool RunEventsUntil(Condition condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition() && std::chrono::steady_clock::now() < limit)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// The dialog set up and hooked to its results windows, every folder checked, and each scan
// displaying its duplicates.
void PrepareDisplayScans(FormPrvx& dialog)
{
    ASSERT_TRUE(dialog.IsSetUp());
    HookResultsWindows(dialog);
    dialog.OnCommand(ID_CHECK_ALL);
    dialog.OnCommand(ID_ACTION_DISPLAY);
}

class ResultsHookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartAppOnDemoStore(m_scratch.Native("root")));
        SetMainDialogQuestion([](const STR_QUESTION&) { return 1; });
    }
    void TearDown() override
    {
        CloseResultsWindows();
        QApplication::processEvents();
        // What the windows and scans held has gone back before the next test.
        RunEventsUntil([] { return !CMemoryRelease::Instance().IsBusy(); });
        SetMainDialogQuestion(nullptr);
        ResetAppState();
    }

    static std::vector<FormResults*> ResultsWindows()
    {
        std::vector<FormResults*> windows;
        for (QWidget* window : OpenWindows()) {
            if (auto* results = qobject_cast<FormResults*>(window))
                windows.push_back(results);
        }
        return windows;
    }

    static void ScanAndWait(FormPrvx& dialog)
    {
        dialog.OnCommand(ID_START_SCAN);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (dialog.Scan().IsWorkerRunning() && std::chrono::steady_clock::now() < limit)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::processEvents();
    }

    ScratchFolder m_scratch;
    const ScopedVariable m_root{"PRVX_PLATFORM_ROOT", m_scratch.Native("root")};
    const ScopedVariable m_dataHome{"XDG_DATA_HOME", m_scratch.Native("data")};
};

TEST_F(ResultsHookupTest, DisplayScansOpenNumberedWindowsWhoseDeleteReachesTheStore)
{
    FormPrvx dialog;
    ASSERT_NO_FATAL_FAILURE(PrepareDisplayScans(dialog));
    ScanAndWait(dialog);
    ASSERT_EQ(ResultsWindows().size(), 1u);
    FormResults* first = ResultsWindows()[0];
    EXPECT_TRUE(first->windowTitle().startsWith(QStringLiteral("Results #1 [")));
    const STR_SCAN_ITEM scan = theApp.m_CurrentScan;
    const auto rows = static_cast<int>(first->List().m_Rows.size());
    EXPECT_EQ(rows, first->List().m_nDuplicates + first->List().m_nOriginals);
    EXPECT_EQ(first->List().m_nDuplicates, scan.DuplicatesDisplayed);
    EXPECT_EQ(first->View()->model()->rowCount(), rows);

    // A Delete of the first duplicate moves its file out of the store.
    first->RunCommand(ResultsCmd::NextDuplicate);
    const int32_t row = first->List().GetFirstSelectedRow();
    ASSERT_GE(row, 0);
    const std::u16string path = first->List().m_Rows[static_cast<size_t>(row)].FilePath.Raw();
    ASSERT_TRUE(FileExists(path));
    first->RunCommand(ResultsCmd::Delete);
    EXPECT_TRUE(first->List().m_Rows[static_cast<size_t>(row)].IsDeleted);
    EXPECT_FALSE(FileExists(path));
    // The scan's summary counts what the scan's own action did; a deletion by hand in its
    // results window is not one of them.
    EXPECT_EQ(theApp.m_CurrentScan.DuplicatesDeleted, scan.DuplicatesDeleted);
    ASSERT_FALSE(theApp.m_ScanHistory.empty());
    EXPECT_EQ(theApp.m_ScanHistory.back().DuplicatesDeleted, scan.DuplicatesDeleted);

    ScanAndWait(dialog);
    ASSERT_EQ(ResultsWindows().size(), 2u);
    EXPECT_TRUE(ResultsWindows()[1]->windowTitle().startsWith(QStringLiteral("Results #2 [")));

    // The session ends: the windows close.
    CloseResultsWindows();
    QApplication::processEvents();
    EXPECT_TRUE(ResultsWindows().empty());
}

TEST_F(ResultsHookupTest, MemoryGoesBackWhenTheLastResultsWindowHasClosedAndNoScanRuns)
{
    int givenBack = 0;
    SetMemoryGiveBack([&givenBack] { ++givenBack; });
    FormPrvx dialog;
    ASSERT_NO_FATAL_FAILURE(PrepareDisplayScans(dialog));
    ScanAndWait(dialog);
    ScanAndWait(dialog);
    QApplication::processEvents();
    // The scans' workers are done, but their windows are open: nothing is given back.
    ASSERT_EQ(ResultsWindows().size(), 2u);
    EXPECT_EQ(givenBack, 0);
    ResultsWindows()[0]->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(givenBack, 0) << "a results window is still open";
    // The last window closes: the worker goes and the memory is given back, once.
    ResultsWindows()[0]->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(RunEventsUntil([&givenBack] { return givenBack > 0; }));
    EXPECT_TRUE(RunEventsUntil([] { return !CMemoryRelease::Instance().IsBusy(); }));
    EXPECT_EQ(givenBack, 1);
    EXPECT_FALSE(dialog.Scan().IsWorkerRunning());
    SetMemoryGiveBack(nullptr);
}

// Serves nothing: the worker of a scan whose actions are all skipped.
class NoActions final : public IDuplicateActions {
public:
    int32_t Prompt(const STR_FILE_ITEM&) override { return ActionPrompt; }
    int32_t DeleteMessage(const STR_FILE_ITEM&) override { return 0; }
    int32_t MarkMessage(const STR_FILE_ITEM&) override { return 0; }
    void UpdateScanSummary(int32_t) override {}
    void OpenResults(STR_RESULTS_INPUT) override {}
};

// Freed on the release's own thread, it waits there until told to go (by the last of its
// owners, at the latest).
class WaitsToGo {
public:
    explicit WaitsToGo(std::shared_ptr<std::latch> go) : m_go(std::move(go)) {}
    ~WaitsToGo() { m_go->wait(); }
    WaitsToGo(const WaitsToGo&) = delete;
    WaitsToGo& operator=(const WaitsToGo&) = delete;

private:
    std::shared_ptr<std::latch> m_go;
};

// Tells the latch to let go when it goes.
class LetsGo {
public:
    explicit LetsGo(std::shared_ptr<std::latch> go) : m_go(std::move(go)) {}
    ~LetsGo() { m_go->count_down(); }
    LetsGo(const LetsGo&) = delete;
    LetsGo& operator=(const LetsGo&) = delete;

private:
    std::shared_ptr<std::latch> m_go;
};

// A big scan ends and its last results window closes: the scan's lists (made on the window's
// thread, the scan's) go a step at a time with the window's events handled between the steps, the
// window's rows (copied by the worker on its own thread) go on another thread, and the memory is
// given back once, when all is gone.
TEST_F(ResultsHookupTest, AScansListsGoInStepsAndAWindowsRowsGoApart)
{
    int givenBack = 0;
    SetMemoryGiveBack([&givenBack] { ++givenBack; });
    // A worker whose scan kept 60,000 messages and 30,000 duplicates, ended.
    CMainThreadQueue queue;
    QObject context;
    queue.SetWakeUp([&] {
        QMetaObject::invokeMethod(&context, [&queue] { queue.PumpPending(); }, Qt::QueuedConnection);
    });
    NoActions actions;
    auto worker = std::make_shared<cwtResults>(queue, actions, STR_WORKER_COUNTERS{}, false);
    for (int i = 0; i < 60000; ++i) {
        const std::u16string number = NarrowToWide(std::to_string(i), kCodePageUtf8, kCodePageUtf8);
        STR_FILE_ITEM item;
        item.FilePath = OutsideText(u"/store/Inbox/msg-" + std::u16string(i % 10 + 1, u'x') + number + u".eml");
        item.From = OutsideText(u"Sender of a message <sender@example.org>");
        item.Subject = OutsideText(u"The subject of message " + number);
        item.FolderName = OutsideText(u"Inbox of the account");
        if (i % 2 == 0)
            worker->m_Duplicates.push_back(item);
        worker->m_DuplicateMap.emplace(i, std::move(item));
    }
    worker->m_nAction = ActionMark;
    worker->Stop();
    bool ended = false;
    worker->m_OnFinished = [&ended] { ended = true; };
    worker->PostJob();
    ASSERT_TRUE(RunEventsUntil([&ended] { return ended; }));

    // The release's own thread is held up, so that what waits for it can be seen waiting.
    auto go = std::make_shared<std::latch>(1);
    std::optional<LetsGo> letsGo(std::in_place, go);
    CMemoryRelease::Instance().LetGoApart(std::make_shared<WaitsToGo>(go));
    FormResults* window = OpenResultsWindow(ManyResultsRows(m_scratch, 50), {});
    const std::weak_ptr<const std::vector<STR_FILE_ITEM>> rows = window->List().MakeSortJob().items;
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ResultsWindows().empty());
    EXPECT_FALSE(rows.expired()) << "the window's rows were freed on the window's thread";

    bool released = false;
    bool timerRanMeanwhile = false;
    LetGoOfScan(std::move(worker), [&released] { released = true; });
    QTimer::singleShot(0, [&] { timerRanMeanwhile = !released; });
    letsGo.reset();
    EXPECT_TRUE(RunEventsUntil([&released] { return released; }));
    EXPECT_TRUE(timerRanMeanwhile) << "the window's thread waited for the whole release";
    EXPECT_TRUE(rows.expired());
    EXPECT_EQ(givenBack, 1);
    SetMemoryGiveBack(nullptr);
}

// The memory of this process's own that is in memory, in MB.
long AnonymousMegabytes()
{
    return OwnAnonymousKilobytes() / 1024;
}

// The resident size of this process in MB, those files' pages included.
long ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// Writes n messages to a folder, one in three a copy of the one before it (another file, the same
// message). PRVX_MEMORY_TEST_MESSAGES gives another n.
void WriteMessages(const std::string& folder, int count)
{
    std::filesystem::create_directories(folder);
    std::string body;
    for (int line = 0; line < 40; ++line)
        body += "A line of the message's text that makes it as long as mail usually is.\r\n";
    for (int i = 0; i < count; ++i) {
        const int message = i % 3 == 2 ? i - 1 : i;
        std::ofstream file(folder + "/m" + std::to_string(i) + ".eml", std::ios::binary);
        file << "From: Sender " << message << " <s" << message << "@example.org>\r\n"
             << "To: r@example.org\r\nSubject: Message " << message << "\r\n"
             << "Date: Mon, 7 Dec 2026 10:00:00 +0000\r\nMessage-ID: <" << message << "@example.org>\r\n"
             << "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n"
             << "Number " << message << "\r\n" << body;
    }
}

// What a scan and its results window took goes back to the system once the window has closed
// and the scan is over: the program does not idle at the peak of its largest scan, and the same
// scan again does not raise it.
TEST(ResultsHookupMemory, ClosedResultsGiveTheirMemoryBack)
{
#if !PRVX_MIMALLOC
    GTEST_SKIP() << "this build keeps the C library's allocator";
#endif
    ScratchFolder scratch;
    const ScopedVariable root("PRVX_PLATFORM_ROOT", scratch.Native("root"));
    const ScopedVariable dataHome("XDG_DATA_HOME", scratch.Native("data"));
    const char* countText = std::getenv("PRVX_MEMORY_TEST_MESSAGES");
    const int count = countText != nullptr ? std::atoi(countText) : 12000;
    WriteMessages(scratch.Native("mail"), count);
    ResetAppState();
    std::string output;
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {scratch.Native("root"), "--import", "Many=" + scratch.Native("mail")},
                         output),
              0)
        << output;
    std::filesystem::remove_all(scratch.Native("mail"));
    theApp.InitProgramPaths();
    theApp.ReadBootstrapValues(false);
    theApp.InitDataPaths();
    theApp.ReadSettingsMirror();
    theApp.ApplyScanningSpeed();
    theApp.m_nCpuThreshold = 100; // the machine's load never holds these scans back
    theApp.m_MailStore.ReadDatabase(0);
    SetMainDialogQuestion([](const STR_QUESTION&) { return 1; });
    {
        FormPrvx dialog;
        ASSERT_NO_FATAL_FAILURE(PrepareDisplayScans(dialog));
        const auto scanAndClose = [&dialog] {
            dialog.OnCommand(ID_START_SCAN);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while ((theApp.m_bScanning || dialog.Scan().IsWorkerRunning()) && std::chrono::steady_clock::now() < limit)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            QApplication::processEvents();
            CloseResultsWindows();
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
            // The lists go a step at a time, then the memory goes back.
            RunEventsUntil([] { return !CMemoryRelease::Instance().IsBusy(); });
        };
        // The first scan and its window bring in what any scan needs (the preview's web engine
        // with its threads, fonts, the store's tables): a fixed amount, not the scan's lists.
        const long start = AnonymousMegabytes();
        const long startResident = ResidentMegabytes();
        scanAndClose();
        const long first = AnonymousMegabytes();
        EXPECT_GT(theApp.m_CurrentScan.TotalDuplicates, count / 4);
        scanAndClose();
        const long second = AnonymousMegabytes();
        scanAndClose();
        const long third = AnonymousMegabytes();
        const long thirdResident = ResidentMegabytes();
        RecordProperty("anonymous_mb", std::to_string(start) + " " + std::to_string(first) + " " +
                                           std::to_string(second) + " " + std::to_string(third));
        std::printf("own memory in memory, MB: start %ld, after scans %ld, %ld, %ld (%d messages); resident "
                    "size with the libraries' files: %ld at start, %ld after the third\n",
                    start, first, second, third, count, startResident, thirdResident);
        // The same scan again leaves the program no larger than the first did. The heap's
        // fragments and what other threads hold move the figure by a megabyte or so a scan, at
        // times by several. A program that kept what its scans freed stood at 61, 65 and 77 MB
        // after three scans of 12,000 messages, from 15 MB at start.
        EXPECT_LE(second, first + 8);
        EXPECT_LE(third, first + 8);
        EXPECT_LE(first, start + 24) << "started at " << start << " MB";
    }
    SetMainDialogQuestion(nullptr);
    ResetAppState();
}

} // namespace
