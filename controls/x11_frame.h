// What a window manager puts in the frame of an X window, set without Qt's headers, whose names
// X11's macros would break.
#pragma once

// Asks the window manager for a frame of a border only: no title bar, and so no window menu,
// minimise, maximise or close box on it, also under window managers that keep a close box on
// every title bar (openbox); the window can still be moved (with the window manager's keys and
// its modifier-drag) and, when resizable, resized. Set before the window is mapped. False when
// the property cannot be set.
bool SetBorderOnlyFrame(void* display, unsigned long window, bool resizable);
