#include "system/waits.h"

#include "platform/tick_count.h"

#include <cerrno>
#include <time.h>

namespace {

// Sleeps until the monotonic deadline; false when the clock fails.
bool SleepMilliseconds(uint64_t milliseconds)
{
    timespec deadline {};
    if (clock_gettime(CLOCK_MONOTONIC, &deadline) != 0)
        return false;
    const uint64_t nanoseconds = static_cast<uint64_t>(deadline.tv_nsec) + (milliseconds % 1000u) * 1000000u;
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000u + nanoseconds / 1000000000u);
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000u);
    int result = 0;
    while ((result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr)) == EINTR) {
    }
    return result == 0;
}

} // namespace

int WaitableTimerSleep(uint32_t milliseconds, int32_t capSeconds)
{
    // The cap is handed to the wait as an unsigned millisecond count, as the wait takes it.
    const uint32_t capMilliseconds = static_cast<uint32_t>(static_cast<int64_t>(capSeconds) * 1000);
    if (milliseconds <= capMilliseconds)
        return SleepMilliseconds(milliseconds) ? WAIT_OBJECT_0 : WAIT_FAILED;
    return SleepMilliseconds(capMilliseconds) ? WAIT_TIMEOUT : WAIT_FAILED;
}

void SleepByTickCount(uint32_t milliseconds)
{
    const uint32_t start = GetTickCount();
    while (static_cast<uint32_t>(GetTickCount() - start) < milliseconds)
        SleepMilliseconds(1);
}
