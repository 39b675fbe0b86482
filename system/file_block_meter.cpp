/*
 * Bundles the caller's event pump, a load sampler over one CCpuUsage that the lambda's captured
 * shared pointer keeps alive as long as the hooks, and a pause through WaitableTimerSleep.
 */
#include "system/file_block_meter.h"

#include "system/cpu_usage.h"
#include "system/waits.h"

#include <memory>
#include <utility>

FileBlockHooks MakeSystemFileBlockHooks(std::function<void()> pumpEvents)
{
    FileBlockHooks hooks;
    hooks.pumpEvents = std::move(pumpEvents);
    auto meter = std::make_shared<CCpuUsage>();
    hooks.sampleLoad = [meter] { return static_cast<int>(meter->GetCpuUsage()); };
    hooks.pause = [](uint32_t milliseconds) { WaitableTimerSleep(milliseconds, 10); };
    return hooks;
}
