// What long file work on the window thread does between two blocks it reads: serve the
// thread's pending window events, read the processor load, and pause while the load is high.
// The text library has no window system and no load meter of its own, so the application
// installs these once at start-up. Until then there are no events, the load reads 0 and a
// pause simply sleeps.
#pragma once

#include <cstdint>
#include <functional>

struct FileBlockHooks {
    std::function<void()> pumpEvents;                  // dispatch pending window events
    std::function<int()> sampleLoad;                   // processor load in percent, 0 to 100
    std::function<void(uint32_t milliseconds)> pause;  // a bounded wait
};

// Installs the hooks for the whole process; a member left empty keeps its default.
void SetFileBlockHooks(FileBlockHooks hooks);

// The installed hooks, every member set (defaults filled in).
FileBlockHooks GetFileBlockHooks();

// The longest pause a block step takes, whatever the caller asks for.
inline constexpr uint32_t kMaxBlockPauseMs = 10000;

// The step after one block: pump events; when the load is above the limit and a pause is
// asked for, pause (capped at kMaxBlockPauseMs). With sampleLoad false only events are pumped.
void RunFileBlockStep(const FileBlockHooks& hooks, bool sampleLoad, uint32_t pauseMs, int loadLimit);
