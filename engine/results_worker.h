// The results worker of one scan: the scan fills its map of keyed messages and its list of
// duplicates, then hands it its one job, which it runs on its own thread: it applies the action
// mode to each duplicate (asking the user, deleting, marking or setting it aside), lets the main
// window redraw the summary and opens the results window over what it set aside. Everything it
// asks of the main window, and every change of the scan's counters, runs on the main thread,
// while the worker waits.
#pragma once

#include "engine/duplicate_actions.h"
#include "engine/main_thread_calls.h"
#include "engine/records.h"
#include "system/stepwise_free.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// The counters that the worker moves: the current scan's and the session's (main thread only).
struct STR_WORKER_COUNTERS {
    STR_SCAN_ITEM* CurrentScan = nullptr;
    int32_t* SessionDuplicates = nullptr;
    double* SessionDuplicateBytes = nullptr;
};

// Counts one handled duplicate: what was done with it (the action, and whether the store did
// it) and its size.
void CountHandledDuplicate(const STR_WORKER_COUNTERS& counters, int32_t action, bool storeDone, uint32_t size);

class cwtResults {
public:
    // displayOriginals: the results window lists the originals of the duplicates set aside.
    cwtResults(IMainThreadCalls& calls, IDuplicateActions& actions, const STR_WORKER_COUNTERS& counters,
               bool displayOriginals);
    cwtResults(const cwtResults&) = delete;
    cwtResults& operator=(const cwtResults&) = delete;
    // Stops the job and joins its thread. The main thread must have let the worker finish first
    // (WaitUntilDone): a worker waiting for a main-thread call is never joined from there.
    ~cwtResults();

    // Hands the worker its job: it runs on the worker's own thread, which the worker owns and
    // joins. When no thread can be started the job runs at once on the calling thread.
    void PostJob();
    // The job itself.
    void OnProcessDuplicates();
    bool IsFinished() const { return m_bFinished.load(); }

    // Asks the job to end early: the duplicates not yet handled are left alone and no results
    // window opens; the summary is still stored.
    void Stop() { m_bStop = true; }
    bool IsStopRequested() const { return m_bStop.load(); }
    // The duplicates the job has still to act on (delete, mark or ask about), the one in hand
    // included; 0 once it is done with them, and for the display mode, which sets rows aside.
    size_t PendingActions() const { return m_nPending.load(); }
    // Main thread: until the job is done, runs pump (which serves the worker's calls and may
    // wait a little for them), then joins the thread.
    void WaitUntilDone(const std::function<void()>& pump);

    // Once the job is done: frees the lists a part at a time, until the time has come; true when
    // all are gone but the ends of the runs of their freed pages, which go with
    // LetGoOfRunEndsUntil once freed pages go back at once again (see CKeptRunEnds). The lists
    // were filled on the scan's thread, which is where they are best freed (see CMemoryRelease).
    bool LetGoOfListsUntil(std::chrono::steady_clock::time_point until);
    bool LetGoOfRunEndsUntil(std::chrono::steady_clock::time_point until);

    // Posted to the main thread when the job is done (the worker's last call).
    std::function<void()> m_OnFinished;

    int32_t m_nAction = ActionDisplay;
    // Every message kept for comparison, by its comparison key: different messages may share a
    // key, and each of them is kept, so that a later copy of any of them is found.
    std::unordered_multimap<int32_t, STR_FILE_ITEM> m_DuplicateMap;
    std::vector<STR_FILE_ITEM> m_Duplicates;
    std::vector<STR_FILE_ITEM> m_DisplayItems;
    std::list<std::u16string> m_OriginalPaths;

private:
    void SetAsideForDisplay();
    void HandleDuplicate(const STR_FILE_ITEM& duplicate);
    // Has the main thread show the prompt and waits for the answer; nothing when the job is
    // asked to stop first.
    std::optional<int32_t> AskUser(const STR_FILE_ITEM& duplicate);
    void OpenResults();

    IMainThreadCalls& m_calls;
    IDuplicateActions& m_actions;
    STR_WORKER_COUNTERS m_counters;
    bool m_bDisplayOriginals;
    std::atomic<bool> m_bFinished{false};
    std::atomic<bool> m_bStop{false};
    std::atomic<size_t> m_nPending{0};
    std::thread m_thread;
    CKeptRunEnds<std::unordered_multimap<int32_t, STR_FILE_ITEM>> m_mapRunEnds;
};
