/*
 * Queues work from other threads for the thread that built the queue, which runs it when it pumps.
 * Call and Post append under one mutex and signal m_queued. Call then waits on m_finished until
 * its own done flag is set; Post leaves the flag null.
 */
#include "engine/main_thread_calls.h"

#include <chrono>

CMainThreadQueue::CMainThreadQueue() : m_mainThread(std::this_thread::get_id()) {}

void CMainThreadQueue::Call(const std::function<void()>& work)
{
    // On the main thread, waiting for a pump that only this thread does would never end, so the
    // work runs directly.
    if (IsMainThread()) {
        work();
        return;
    }
    auto done = std::make_shared<bool>(false);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_work.push_back({work, done});
        m_queued.notify_all();
    }
    if (m_WakeUp)
        m_WakeUp();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [&] { return *done; });
}

void CMainThreadQueue::Post(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_work.push_back({std::move(work), nullptr});
        m_queued.notify_all();
    }
    if (m_WakeUp)
        m_WakeUp();
}

bool CMainThreadQueue::PumpOne()
{
    STR_QUEUED_WORK item;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_work.empty())
            return false;
        item = std::move(m_work.front());
        m_work.pop_front();
    }
    // A call's caller waits until its work has run, whatever the work does.
    struct CFinish {
        CMainThreadQueue& queue;
        const std::shared_ptr<bool>& done;
        // This also runs when the work throws, so a waiting caller is still released. Posted work
        // has no flag and skips it.
        ~CFinish()
        {
            if (!done)
                return;
            std::lock_guard<std::mutex> lock(queue.m_mutex);
            *done = true;
            queue.m_finished.notify_all();
        }
    } finish{*this, item.done};
    if (item.work)
        item.work();
    return true;
}

size_t CMainThreadQueue::PumpPending()
{
    size_t waiting = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counting first keeps work queued by the pumped work out of this pass. For example, 3
        // waiting items that each post one more run 3, and 3 stay queued.
        waiting = m_work.size();
    }
    size_t run = 0;
    while (run < waiting && PumpOne())
        ++run;
    return run;
}

size_t CMainThreadQueue::WaitAndPump(unsigned milliseconds)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_queued.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return !m_work.empty(); });
    }
    return PumpPending();
}

bool CMainThreadQueue::HasPending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_work.empty();
}
