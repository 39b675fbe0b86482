#pragma once
// Short blocking waits. Neither dispatches window messages.

#include <cstdint>

constexpr int WAIT_OBJECT_0 = 0;
constexpr int WAIT_TIMEOUT = 258;
constexpr int WAIT_FAILED = -1;

// Sleeps the milliseconds, but never longer than the cap in seconds. Returns 0 when the
// time was slept, 258 when the cap ran out first, -1 when the clock cannot be read.
int WaitableTimerSleep(uint32_t milliseconds, int32_t capSeconds);

// Sleeps 1 ms at a time until the tick counter has moved on by the milliseconds
// (the difference is taken without sign, so the counter's wrap does no harm).
void SleepByTickCount(uint32_t milliseconds);
