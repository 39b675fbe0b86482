// What a scan and its results windows held goes back to the system without holding the window's
// thread. The allocator takes a freed block back into its page only on the thread that made it:
// blocks another thread frees wait in a list that the making thread must walk in one go before
// their pages can go, which costs it more than freeing them itself. So what the window's thread
// made (a scan's map of every message it keyed, and its list of duplicates) is freed there, a few
// milliseconds at a time between its events; what other threads made (a results window's rows,
// which the scan's worker copied on its own thread) is freed on a thread of this release's own.
// Freed pages stay with the program meanwhile, and go back to the system once all is gone, a few
// calls in all rather than one a page.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QObject>

class CFreedMemoryHold;
class cwtResults;

class CMemoryRelease final {
public:
    // Frees a part until the time has come; true when all is gone.
    using Step = std::function<bool(std::chrono::steady_clock::time_point)>;

    // The program's one release, on the window's thread.
    static CMemoryRelease& Instance();

    CMemoryRelease();
    ~CMemoryRelease();
    CMemoryRelease(const CMemoryRelease&) = delete;
    CMemoryRelease& operator=(const CMemoryRelease&) = delete;

    // What the window's thread made: freed on it, a step at a time between its events, with freed
    // pages held; then, when the memory goes back, last frees what is left once freed pages go
    // back at once again (the ends of the runs of freed pages, see CKeptRunEnds). Each function
    // goes once it has said all is gone.
    void LetGoHere(Step step, Step last = {});
    // What other threads made and nothing on the window's thread refers to any more: freed on the
    // release's own thread (the last owner's reference goes there).
    void LetGoApart(std::shared_ptr<void> leftovers);
    // Once everything handed over so far (and whatever comes meanwhile) has been freed, the
    // memory goes back to the system, then done runs on the window's thread.
    void WhenGone(std::function<void()> done);
    // Something is being freed or given back.
    bool IsBusy() const;

    // What giving the memory back does instead of handing the heap's free pages to the system
    // (tests count it); runs on the window's thread. Empty: the heap.
    void SetGiveBack(std::function<void()> giveBack);

private:
    // The thread ends; what is left goes at once.
    void Stop();
    void ScheduleSlice();
    void RunSlice();
    void StartApartThread();
    void RunApart();
    // On the window's thread: when nothing is left to free and someone waits, gives back.
    void CheckGone();
    // After the release's thread has given back what it could: the last steps, then the window's
    // thread's own give-back, and those waiting are told.
    void FinishGiveBack();
    void EndGiveBack();

    QObject m_context; // the window's thread's calls are queued to it
    std::deque<Step> m_steps;
    std::deque<Step> m_lastSteps;
    bool m_lastPhase = false; // freed pages go back at once, the last steps run
    bool m_sliceScheduled = false;
    bool m_giveBackWanted = false;
    std::vector<std::function<void()>> m_waiting;
    bool m_givingBack = false;
    std::unique_ptr<CFreedMemoryHold> m_hold;
    std::function<void()> m_giveBack;

    // The release's own thread and its work.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<void>> m_apart;
    bool m_apartBusy = false;
    bool m_collectApart = false; // the thread is to hand the heaps' free pages to the system
    bool m_stopping = false;
    std::thread m_thread;
};

// A scan's finished worker and its lists (made on the window's thread) let go in steps on the
// window's thread, then, with whatever closed results windows left, the memory given back once;
// done (if any) runs then. With a null worker, only the give-back.
void LetGoOfScan(std::shared_ptr<cwtResults> worker, std::function<void()> done = {});
