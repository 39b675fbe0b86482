/*
 * Keeps one process-wide hook behind a mutex; pumping calls a copy taken under the lock.
 */
#include "platform/event_pump.h"

#include <mutex>

namespace {

std::mutex g_hookLock;
EventPumpHook g_hook;

} // namespace

EventPumpHook SetEventPumpHook(EventPumpHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    std::swap(g_hook, hook);
    return hook;
}

void PumpPendingEvents()
{
    EventPumpHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        hook = g_hook;
    }
    // It is called unlocked, so the hook may replace itself.
    if (hook)
        hook();
}
