// The X server's clock, read without Qt's headers, whose names X11's macros would break.
#pragma once

#include <cstdint>
#include <optional>

// The time now on the X server of DISPLAY (the Xlib display the toolkit talks through; null: the
// display the environment names): the clock the server stamps its input events with, in
// milliseconds (a 32-bit count that wraps). Nothing when the server cannot be reached or gives
// no answer within a second.
std::optional<uint32_t> ReadXServerTime(void* display);
