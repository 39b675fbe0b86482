// A program launcher for tests of launches made on other threads: records each argument
// vector under a lock and lets the test wait for a number of them. Every program it "starts"
// succeeds, or fails once SetFailing(true) was called.
#pragma once

#include "platform/launcher.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class WaitingLauncher : public IProcessLauncher
{
public:
    bool Launch(const std::vector<std::string>& argv, bool) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(argv);
        }
        m_changed.notify_all();
        return !m_failing;
    }
    void SetFailing(bool failing) { m_failing = failing; }
    // The launches so far, after waiting (at most a few seconds) until there are at least count.
    std::vector<std::vector<std::string>> WaitForCalls(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_calls.size() >= count; });
        return m_calls;
    }
    // The launches so far, after a short while for a launch that should not come.
    std::vector<std::vector<std::string>> CallsAfterAWhile()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(200), [] { return false; });
        return m_calls;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::vector<std::string>> m_calls;
    std::atomic<bool> m_failing{false};
};
