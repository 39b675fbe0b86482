/*
 * Keeps one process-wide set of hooks behind a mutex. Getting the hooks copies them out under the
 * lock and fills empty members with defaults, so a block step calls its own copy without the lock,
 * and a later SetFileBlockHooks does not disturb a step already running.
 */
#include "text/file_block_hooks.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace {

std::mutex& HooksMutex()
{
    static std::mutex mutex;
    return mutex;
}

FileBlockHooks& InstalledHooks()
{
    static FileBlockHooks hooks;
    return hooks;
}

} // namespace

void SetFileBlockHooks(FileBlockHooks hooks)
{
    std::lock_guard<std::mutex> lock(HooksMutex());
    InstalledHooks() = std::move(hooks);
}

FileBlockHooks GetFileBlockHooks()
{
    FileBlockHooks hooks;
    {
        std::lock_guard<std::mutex> lock(HooksMutex());
        hooks = InstalledHooks();
    }
    if (!hooks.pumpEvents)
        hooks.pumpEvents = [] {};
    if (!hooks.sampleLoad)
        hooks.sampleLoad = [] { return 0; };
    if (!hooks.pause)
        hooks.pause = [](uint32_t milliseconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        };
    return hooks;
}

void RunFileBlockStep(const FileBlockHooks& hooks, bool sampleLoad, uint32_t pauseMs, int loadLimit)
{
    hooks.pumpEvents();
    if (!sampleLoad)
        return;
    const int load = hooks.sampleLoad();
    // Only a load above the limit pauses: with limit 80, a load of 80 goes on at once, while 81
    // with pauseMs 30000 waits 10000.
    if (load > loadLimit && pauseMs != 0)
        hooks.pause(std::min(pauseMs, kMaxBlockPauseMs));
}
