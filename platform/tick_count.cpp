/*
 * Gives a 32-bit millisecond count from the monotonic clock, or from a function set in its place;
 * the function is read under a lock, so replacing it never races a call.
 */
#include "platform/tick_count.h"

#include <mutex>
#include <time.h>

namespace {

std::mutex g_sourceLock;
std::function<uint32_t()> g_source;

uint32_t MonotonicTicks()
{
    timespec now {};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Keeping the low 32 bits makes the count wrap: 4294967296 ms becomes 0.
    return static_cast<uint32_t>(ms);
}

} // namespace

uint32_t GetTickCount()
{
    std::function<uint32_t()> source;
    {
        std::lock_guard<std::mutex> lock(g_sourceLock);
        source = g_source;
    }
    // The copy is called outside the lock, so a source may itself call SetTickCountSource without
    // deadlock.
    return source ? source() : MonotonicTicks();
}

void SetTickCountSource(std::function<uint32_t()> source)
{
    std::lock_guard<std::mutex> lock(g_sourceLock);
    g_source = std::move(source);
}
