#pragma once
// The thread's pending window messages, dispatched by long work on a window's thread.
// Until the windows install a hook this does nothing; tests install one to count calls.

#include <functional>

using EventPumpHook = std::function<void()>;

// Installs the hook (an empty function removes it); returns the previous one.
EventPumpHook SetEventPumpHook(EventPumpHook hook);

// Dispatches every pending message of the calling thread through the hook.
void PumpPendingEvents();
