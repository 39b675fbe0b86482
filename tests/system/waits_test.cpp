/*
 * Times two waits against the steady clock, each with loose bounds to allow for scheduling.
 * WaitableTimerSleep takes a wait and a cap. SleepByTickCount is driven by a tick source swapped
 * in through SetTickCountSource, which starts just before the 32-bit counter wraps.
 */
#include "system/waits.h"

#include "platform/tick_count.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>

namespace {

int64_t ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

TEST(WaitableTimerSleep, SleepsOrStopsAtTheCap)
{
    struct Case {
        uint32_t ms;
        int32_t cap;
        int result;
        int64_t atLeast;
        int64_t below;
    };
    // The third case shows the cap counts seconds: a 1500 ms wait with cap 1 ends between 1000 and
    // 1400 ms with WAIT_TIMEOUT. A cap of 0 times out at once.
    const Case cases[] = {
        { 0, 10, WAIT_OBJECT_0, 0, 50 },
        { 500, 10, WAIT_OBJECT_0, 500, 900 },
        { 1500, 1, WAIT_TIMEOUT, 1000, 1400 },
        { 20, 0, WAIT_TIMEOUT, 0, 50 },
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(WaitableTimerSleep(c.ms, c.cap), c.result) << c.ms;
        const int64_t elapsed = ElapsedMs(start);
        EXPECT_GE(elapsed, c.atLeast) << c.ms;
        EXPECT_LT(elapsed, c.below) << c.ms;
    }
}

TEST(SleepByTickCount, WaitsAcrossTheCounterWrap)
{
    // A counter 40 ms before its wrap that runs at real speed.
    const auto origin = std::chrono::steady_clock::now();
    // The counter passes 0xFFFFFFFF and wraps to 0 about 41 ms into the 120 ms wait. The wait must
    // still last the full time, neither ending nor hanging at the wrap.
    SetTickCountSource([origin] { return static_cast<uint32_t>(0xFFFFFFFFu - 40u + static_cast<uint32_t>(ElapsedMs(origin))); });
    const auto start = std::chrono::steady_clock::now();
    SleepByTickCount(120);
    const int64_t elapsed = ElapsedMs(start);
    // The default source is restored before the checks, so a failing expectation cannot leave the
    // fake counter installed.
    SetTickCountSource({});
    EXPECT_GE(elapsed, 119);
    EXPECT_LT(elapsed, 600);
}
