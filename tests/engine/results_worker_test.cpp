// The results worker: what it does with each duplicate by the action mode, which counters move,
// what the results window gets, and that every action and count runs on the main thread.
#include "engine/main_thread_calls.h"
#include "engine/results_worker.h"
#include "scan_fakes.h"

#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <thread>

namespace {

STR_FILE_ITEM Duplicate(uint32_t messageId, const std::u16string& originalPath, uint32_t size)
{
    STR_FILE_ITEM item;
    item.FolderId = 7;
    item.MessageId = messageId;
    item.FilePath = u"/store/Inbox/msg-" + std::u16string(1, static_cast<char16_t>(u'0' + messageId)) + u".eml";
    item.OriginalFilePath = originalPath;
    item.IsDuplicate = 1;
    item.Size = size;
    return item;
}

STR_FILE_ITEM Original(int32_t key, const std::u16string& path, int32_t duplicates)
{
    STR_FILE_ITEM item;
    item.FilePath = path;
    item.OriginalFilePath = path;
    item.ComparisonKey = key;
    item.DuplicateCount = duplicates;
    return item;
}

class ResultsWorkerTest : public ::testing::Test {
protected:
    std::shared_ptr<cwtResults> MakeWorker(int32_t action, bool displayOriginals)
    {
        auto worker = std::make_shared<cwtResults>(queue, actions, counters, displayOriginals);
        worker->m_nAction = action;
        return worker;
    }

    // Runs the job on the worker's thread while this (main) thread serves its calls.
    void Run(const std::shared_ptr<cwtResults>& worker)
    {
        worker->PostJob();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!worker->IsFinished() && std::chrono::steady_clock::now() < limit)
            queue.WaitAndPump(10);
        ASSERT_TRUE(worker->IsFinished());
        queue.PumpPending();
        EXPECT_EQ(actions.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    }

    CMainThreadQueue queue;
    CScriptedActions actions;
    STR_SCAN_ITEM scan;
    int32_t sessionDuplicates = 4;
    double sessionBytes = 100.0;
    STR_WORKER_COUNTERS counters{&scan, &sessionDuplicates, &sessionBytes};
};

// Stopped while it acts (as closing the program with "Stop" does): the duplicate in hand is
// finished and counted, the rest are left untouched, and the counts still reach the summary and
// the store still writes what it held back. The pending count told on the way is exact.
TEST_F(ResultsWorkerTest, AStopEndsAfterTheDuplicateInHandAndDropsNothingHalfDone)
{
    for (const int32_t action : {ActionDelete, ActionMark}) {
        SCOPED_TRACE(action);
        actions = CScriptedActions();
        scan = STR_SCAN_ITEM();
        auto worker = MakeWorker(action, false);
        for (uint32_t id = 1; id <= 5; ++id)
            worker->m_Duplicates.push_back(Duplicate(id, u"/o1", 10));
        std::vector<size_t> pendingSeen;
        actions.onCall = [&](const std::string& call) {
            pendingSeen.push_back(worker->PendingActions());
            if (call.find(" 7/2") != std::string::npos)
                worker->Stop(); // while the worker waits for this one
        };
        Run(worker);
        const std::string verb = action == ActionDelete ? "delete" : "mark";
        EXPECT_EQ(actions.calls, (std::vector<std::string>{verb + " 7/1", verb + " 7/2", "summary 3"}));
        EXPECT_EQ(pendingSeen, (std::vector<size_t>{5, 4, 0}));
        EXPECT_EQ(actions.pendingTold, (std::vector<size_t>{4, 3}));
        EXPECT_EQ(scan.DuplicatesHandled, 2);
        EXPECT_EQ(action == ActionDelete ? scan.DuplicatesDeleted : scan.DuplicatesMarked, 2);
        EXPECT_EQ(actions.commits, 1);
        EXPECT_EQ(worker->PendingActions(), 0u);
    }
}

TEST_F(ResultsWorkerTest, DeleteModeCountsOnlyWhatTheStoreDeleted)
{
    auto worker = MakeWorker(ActionDelete, true);
    worker->m_Duplicates = {Duplicate(1, u"/o1", 10), Duplicate(2, u"/o1", 20), Duplicate(3, u"/o2", 30)};
    actions.failing = {2};
    Run(worker);

    EXPECT_EQ(scan.DuplicatesDeleted, 2);
    EXPECT_EQ(scan.DuplicatesHandled, 3);
    EXPECT_EQ(scan.DuplicatesMarked, 0);
    EXPECT_EQ(scan.DuplicatesDisplayed, 0);
    EXPECT_EQ(sessionDuplicates, 7);
    EXPECT_DOUBLE_EQ(sessionBytes, 160.0);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"delete 7/1", "delete 7/2", "delete 7/3", "summary 3"}));
    EXPECT_TRUE(actions.opened.empty());
}

TEST_F(ResultsWorkerTest, MarkModeCountsMarks)
{
    auto worker = MakeWorker(ActionMark, true);
    worker->m_Duplicates = {Duplicate(1, u"/o1", 10), Duplicate(2, u"/o1", 20)};
    actions.failing = {1};
    Run(worker);
    EXPECT_EQ(scan.DuplicatesMarked, 1);
    EXPECT_EQ(scan.DuplicatesHandled, 2);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"mark 7/1", "mark 7/2", "summary 3"}));
}

TEST_F(ResultsWorkerTest, PromptAnswersDecideEachDuplicate)
{
    struct Case {
        const char* name;
        std::deque<int32_t> answers;
        int32_t deleted, marked, displayed;
        size_t rows;  // rows of the results window; 0: no window
    } cases[] = {
        {"skip all", {ActionPrompt, ActionPrompt, ActionPrompt}, 0, 0, 0, 0},
        {"delete, display, mark", {ActionDelete, ActionDisplay, ActionMark}, 1, 1, 1, 2},
        {"prompt cannot be shown", {}, 0, 0, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        scan = STR_SCAN_ITEM();
        actions = CScriptedActions();
        actions.promptAnswers = test.answers;
        auto worker = MakeWorker(ActionPrompt, true);
        worker->m_DuplicateMap.emplace(5, Original(5, u"/o1", 2));
        worker->m_DuplicateMap.emplace(6, Original(6, u"/o2", 1));
        worker->m_Duplicates = {Duplicate(1, u"/o1", 10), Duplicate(2, u"/o2", 20), Duplicate(3, u"/o1", 30)};
        Run(worker);
        EXPECT_EQ(scan.DuplicatesDeleted, test.deleted);
        EXPECT_EQ(scan.DuplicatesMarked, test.marked);
        EXPECT_EQ(scan.DuplicatesDisplayed, test.displayed);
        EXPECT_EQ(scan.DuplicatesHandled, 3);
        if (test.rows == 0) {
            EXPECT_TRUE(actions.opened.empty());
            continue;
        }
        ASSERT_EQ(actions.opened.size(), 1u);
        // The duplicate set aside, then only its own original.
        const STR_RESULTS_INPUT& input = actions.opened[0];
        ASSERT_EQ(input.Items.size(), test.rows);
        EXPECT_EQ(input.Items[0].MessageId, 2u);
        EXPECT_EQ(input.Items[1].FilePath, u"/o2");
        EXPECT_EQ(input.DuplicatesCount, 1);
        EXPECT_EQ(input.OriginalsCount, 1);
        EXPECT_EQ(input.Scan.DuplicatesDisplayed, 1);
    }
}

TEST_F(ResultsWorkerTest, DisplayModeListsDuplicatesInScanOrderThenTheirOriginals)
{
    for (bool displayOriginals : {true, false}) {
        SCOPED_TRACE(displayOriginals);
        actions = CScriptedActions();
        auto worker = MakeWorker(ActionDisplay, displayOriginals);
        worker->m_DuplicateMap.emplace(5, Original(5, u"/o1", 2));
        worker->m_DuplicateMap.emplace(6, Original(6, u"/o2", 1));
        worker->m_DuplicateMap.emplace(8, Original(8, u"/unmatched", 0));
        worker->m_Duplicates = {Duplicate(3, u"/o2", 10), Duplicate(1, u"/o1", 20), Duplicate(2, u"/o1", 30)};
        Run(worker);
        ASSERT_EQ(actions.opened.size(), 1u);
        const STR_RESULTS_INPUT& input = actions.opened[0];
        ASSERT_EQ(input.Items.size(), displayOriginals ? 5u : 3u);
        EXPECT_EQ(input.Items[0].MessageId, 3u);
        EXPECT_EQ(input.Items[1].MessageId, 1u);
        EXPECT_EQ(input.Items[2].MessageId, 2u);
        EXPECT_EQ(input.DuplicatesCount, 3);
        EXPECT_EQ(input.OriginalsCount, displayOriginals ? 2 : 0);
        // The originals in the map's own order.
        std::vector<std::u16string> expected;
        if (displayOriginals)
            for (const auto& [key, item] : worker->m_DuplicateMap)
                if (item.DuplicateCount != 0)
                    expected.push_back(item.FilePath.Raw());
        std::vector<std::u16string> listed;
        for (size_t i = 3; i < input.Items.size(); ++i)
            listed.push_back(input.Items[i].FilePath.Raw());
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(actions.calls.back(), "results");
    }
    EXPECT_EQ(scan.DuplicatesDisplayed, 6);
    // The rows set aside are counted in one call, each with its own size.
    EXPECT_EQ(scan.DuplicatesHandled, 6);
    EXPECT_EQ(sessionDuplicates, 10);
    EXPECT_DOUBLE_EQ(sessionBytes, 220.0);
}

TEST_F(ResultsWorkerTest, StoppedDuringAPromptActsOnNothingMoreAndIsJoined)
{
    // The session ends while the first prompt is open: the prompt counts as cancelled, the
    // remaining duplicates are left alone, the summary is still stored, no results window opens,
    // and the owner waits for the thread and releases the worker (AddressSanitizer checks that
    // nothing runs on after it).
    auto worker = MakeWorker(ActionPrompt, false);
    worker->m_Duplicates = {Duplicate(1, u"/o1", 10), Duplicate(2, u"/o1", 20), Duplicate(3, u"/o2", 30)};
    actions.promptAnswers = {ActionDelete, ActionDelete, ActionDisplay};
    actions.onCall = [&](const std::string& call) {
        if (call == "prompt 1")
            worker->Stop();
    };
    std::vector<std::thread::id> finishedOn;
    worker->m_OnFinished = [&] { finishedOn.push_back(std::this_thread::get_id()); };
    worker->PostJob();
    worker->WaitUntilDone([&] { queue.WaitAndPump(10); });
    queue.PumpPending();
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"prompt 1", "summary 3"}));
    EXPECT_EQ(scan.DuplicatesHandled, 0);
    EXPECT_TRUE(actions.opened.empty());
    EXPECT_EQ(finishedOn, std::vector<std::thread::id>{std::this_thread::get_id()});
    worker.reset();
}

TEST_F(ResultsWorkerTest, OpenPromptLeavesTheMainThreadFreeUntilTheUserAnswers)
{
    // The main thread only opens each prompt; while it is open the main thread goes on serving
    // other work, and the worker acts on the answer when it comes.
    auto worker = MakeWorker(ActionPrompt, false);
    worker->m_Duplicates = {Duplicate(1, u"/o1", 10), Duplicate(2, u"/o1", 20), Duplicate(3, u"/o2", 30)};
    actions.deferPrompts = true;
    worker->PostJob();
    const auto waitForPrompts = [&](size_t count) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (actions.openPrompts.size() < count && std::chrono::steady_clock::now() < limit)
            queue.WaitAndPump(10);
        ASSERT_EQ(actions.openPrompts.size(), count);
    };
    const int32_t answers[] = {ActionMark, ActionPrompt, ActionDelete};
    for (size_t i = 0; i < 3; ++i) {
        waitForPrompts(i + 1);
        // Other work of the main thread runs while the prompt is open; the worker waits.
        bool otherWorkRan = false;
        queue.Post([&] { otherWorkRan = true; });
        queue.WaitAndPump(30);
        EXPECT_TRUE(otherWorkRan);
        EXPECT_EQ(scan.DuplicatesHandled, static_cast<int32_t>(i));
        EXPECT_FALSE(worker->IsFinished());
        actions.openPrompts[i](answers[i]);
        actions.openPrompts[i](ActionDelete);  // a second answer of the same prompt changes nothing
    }
    worker->WaitUntilDone([&] { queue.WaitAndPump(10); });
    queue.PumpPending();
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"prompt open 1", "mark 7/1", "prompt open 2", "prompt open 3",
                                                       "delete 7/3", "summary 3"}));
    EXPECT_EQ(scan.DuplicatesMarked, 1);
    EXPECT_EQ(scan.DuplicatesDeleted, 1);
    EXPECT_EQ(scan.DuplicatesHandled, 3);
}

TEST_F(ResultsWorkerTest, StoppedWhileAPromptWaitsForItsAnswer)
{
    // No answer ever comes (the prompt went with the ending session): the worker ends on the stop
    // alone, and a late answer after it has gone touches nothing.
    auto worker = MakeWorker(ActionPrompt, false);
    worker->m_Duplicates = {Duplicate(1, u"/o1", 10), Duplicate(2, u"/o1", 20)};
    actions.deferPrompts = true;
    worker->PostJob();
    while (actions.openPrompts.empty())
        queue.WaitAndPump(10);
    worker->Stop();
    worker->WaitUntilDone([&] { queue.WaitAndPump(10); });
    queue.PumpPending();
    worker.reset();
    actions.openPrompts[0](ActionDelete);
    queue.PumpPending();
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"prompt open 1", "summary 3"}));
    EXPECT_EQ(scan.DuplicatesHandled, 0);
}

TEST_F(ResultsWorkerTest, ReleasedAfterItsJobWithoutAnyoneWaiting)
{
    // The owner that releases a finished worker joins its thread; one still waiting for a call
    // is served first.
    auto worker = MakeWorker(ActionMark, false);
    worker->m_Duplicates = {Duplicate(1, u"/o1", 10)};
    bool reported = false;
    worker->m_OnFinished = [&] { reported = true; };
    worker->PostJob();
    while (!reported)
        queue.WaitAndPump(10);  // the report arrives queued: nothing polls the worker's flag
    EXPECT_EQ(scan.DuplicatesMarked, 1);
    // The report is the worker's last call; its thread may still be ending: releasing the worker
    // joins it.
    worker.reset();
}

TEST_F(ResultsWorkerTest, NoDuplicatesStillSendsTheEndOfTheScan)
{
    auto worker = MakeWorker(ActionDelete, true);
    Run(worker);
    EXPECT_EQ(actions.calls, std::vector<std::string>{"summary 3"});
    EXPECT_EQ(scan.DuplicatesHandled, 0);
    EXPECT_EQ(sessionDuplicates, 4);
}

// Runs every call at once on the calling thread: what the owner does on hearing from the worker
// happens before the worker has gone a step further.
class CCallsAtOnce final : public IMainThreadCalls {
public:
    void Call(const std::function<void()>& work) override { work(); }
    void Post(std::function<void()> work) override { work(); }
};

// The owner hears the worker has finished only once it has: what it does then (release the
// worker, give its memory back) finds the worker done, not about to be.
TEST(ResultsWorkerEnd, TheOwnerHearsOfTheEndOnceTheWorkerHasFinished)
{
    CCallsAtOnce calls;
    CScriptedActions actions;
    STR_SCAN_ITEM scan;
    int32_t sessionDuplicates = 0;
    double sessionBytes = 0.0;
    auto worker = std::make_shared<cwtResults>(calls, actions, STR_WORKER_COUNTERS{&scan, &sessionDuplicates, &sessionBytes},
                                               false);
    worker->m_nAction = ActionDelete;
    worker->m_Duplicates = {Duplicate(1, u"/o1", 10)};
    std::atomic<int> heard{0};
    std::atomic<bool> finishedWhenHeard{false};
    worker->m_OnFinished = [&] {
        finishedWhenHeard = worker->IsFinished();
        ++heard;
    };
    worker->PostJob();
    worker->WaitUntilDone([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (heard == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(finishedWhenHeard);
}

TEST(MainThreadQueueTest, CallsWaitForTheMainThreadAndRunAtOnceOnIt)
{
    CMainThreadQueue queue;
    int value = 0;
    queue.Call([&] { value = 1; });  // on the main thread itself
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(queue.HasPending());

    bool called = false;
    std::thread worker([&] {
        queue.Post([&] { value = 2; });
        queue.Call([&] { called = value == 2; });
        value = 3;  // only after the main thread ran the call
    });
    while (!called)
        queue.WaitAndPump(10);
    worker.join();
    EXPECT_EQ(value, 3);
    EXPECT_EQ(queue.PumpPending(), 0u);
}

} // namespace
