// A window's place as the settings keep it, apart from any window.
#pragma once

// The top-left corner of the window's frame (where move() puts a window) and the size of its
// client area.
struct STR_WINDOW_PLACE {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const STR_WINDOW_PLACE&) const = default;
};
