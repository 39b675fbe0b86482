/*
 * One process-wide hook, kept atomic so it can be set and reached from any thread.
 */
#include "platform/file_steps.h"

#include <atomic>

namespace {

std::atomic<FileStepHook> g_hook {nullptr};

} // namespace

void SetFileStepHook(FileStepHook hook)
{
    g_hook.store(hook);
}

void ReachFileStep(const char* step)
{
    // The hook is loaded once, so a hook cleared concurrently is never called as null.
    if (FileStepHook hook = g_hook.load())
        hook(step);
}
