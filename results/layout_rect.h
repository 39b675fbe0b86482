// A rectangle of a window's layout: left, top, right, bottom (right and bottom exclusive, as the
// window system's rectangles are).
#pragma once

#include <cstdint>

struct STR_RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const STR_RECT&) const = default;
};
