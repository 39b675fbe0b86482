// Boxes raised on a launcher's thread, recorded under a lock for the test's thread to wait for.
#pragma once

#include "engine/info_box.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

class ThreadedBoxes {
public:
    ThreadedBoxes()
    {
        m_previous = SetInfoBoxRunner([this](const STR_INFO_BOX& box) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_boxes.push_back(box);
            }
            m_changed.notify_all();
            return 1;
        });
    }
    ~ThreadedBoxes() { SetInfoBoxRunner(std::move(m_previous)); }
    ThreadedBoxes(const ThreadedBoxes&) = delete;
    ThreadedBoxes& operator=(const ThreadedBoxes&) = delete;

    // The boxes so far, after waiting (a few seconds at most) for at least count.
    std::vector<STR_INFO_BOX> WaitFor(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, limit, [&] { return m_boxes.size() >= count; });
        return m_boxes;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<STR_INFO_BOX> m_boxes;
    InfoBoxRunner m_previous;
};
