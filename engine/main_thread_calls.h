// Calls from a worker thread into the main thread. The main thread owns every window and every
// counter of the current scan; a worker hands it work and, for a call, waits for the answer. The
// main thread never waits for a worker: it runs what was handed to it whenever it pumps events.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class IMainThreadCalls {
public:
    // Runs the work on the main thread and returns when it has run. Called on the main thread
    // itself, the work runs at once.
    virtual void Call(const std::function<void()>& work) = 0;
    // Hands the work to the main thread and returns at once.
    virtual void Post(std::function<void()> work) = 0;

protected:
    ~IMainThreadCalls() = default;
};

// The main thread's queue of work for a program without a window system (the scan tool, tests):
// the thread that builds it is the main thread, and it runs the queued work when it pumps.
class CMainThreadQueue final : public IMainThreadCalls {
public:
    CMainThreadQueue();
    CMainThreadQueue(const CMainThreadQueue&) = delete;
    CMainThreadQueue& operator=(const CMainThreadQueue&) = delete;

    void Call(const std::function<void()>& work) override;
    void Post(std::function<void()> work) override;

    // Main thread: runs every piece of work waiting now (not what that work queues in turn);
    // the number run.
    size_t PumpPending();
    // Main thread: runs the first piece of work waiting; false when there was none.
    bool PumpOne();
    // Main thread: waits up to the milliseconds for work, then runs what is waiting.
    size_t WaitAndPump(unsigned milliseconds);
    bool HasPending() const;
    bool IsMainThread() const { return std::this_thread::get_id() == m_mainThread; }
    // Told, on the queueing thread, each time work is queued: a window system wakes its main
    // thread with it, so that the work runs without anyone polling. Set before any worker runs.
    void SetWakeUp(std::function<void()> wakeUp) { m_WakeUp = std::move(wakeUp); }

private:
    struct STR_QUEUED_WORK {
        std::function<void()> work;
        std::shared_ptr<bool> done;   // set for a call, whose caller waits for it
    };

    std::thread::id m_mainThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_finished;
    std::deque<STR_QUEUED_WORK> m_work;
    std::function<void()> m_WakeUp;
};
