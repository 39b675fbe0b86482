#pragma once
// The file-block hooks of the text library (the steps long file work takes between blocks)
// over the system's processor-load meter and bounded wait.

#include "text/file_block_hooks.h"

#include <functional>

// Hooks that pump events with the given function, read the load from one meter made here
// for the hooks' whole life, and pause with WaitableTimerSleep (capped at 10 s). One meter
// for all files matters: making a meter restarts the 100 ms sampling window that all meters
// share, so a meter made per file would keep the scan's own meter from ever taking a fresh
// sample while files are checksummed.
FileBlockHooks MakeSystemFileBlockHooks(std::function<void()> pumpEvents);
