// The state of the Shift key as the commands ask for it: several commands do something else
// while Shift is held (open help in the web browser, name the error log, copy the bug report).
// The windows install the query at start-up; without one, Shift is never down.
#pragma once

#include <functional>

using ShiftKeyQuery = std::function<bool()>;

// Installs the query; an empty one restores "never down". Returns the previous one.
ShiftKeyQuery SetShiftKeyQuery(ShiftKeyQuery query);

// True while a Shift key is held at the moment of the call.
bool IsShiftKeyDown();
