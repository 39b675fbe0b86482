// The named indicator ("Caps Lock", "Num Lock", "Scroll Lock") of an X display, read without
// Qt's headers, whose names X11's macros would break.
#pragma once

#include <optional>

// On or off; nothing without a display or when the display has no such indicator.
std::optional<bool> ReadXIndicator(void* display, const char* name);
