// The vertical scrolling of a browser host whose document scrolls under the host's own scroll
// bar (the editing side's caret mode): the block at the caret's line and how far each scroll-bar
// code moves. The viewer has no document window to scroll and never uses them.
#pragma once

#include "platform/mshtml/html_records.h"

#include <cstdint>
#include <vector>

// Scroll-bar codes.
enum ScrollBarCode : int {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
};

// The line step when no block gives one.
inline constexpr int32_t kDefaultScrollStep = 12;

// Walks the blocks in order adding up their offset heights: the index number of the first block
// at which the running sum s (its own height h included) is y + h, y + h - 1 or y + h + 1, for
// the baseline y of the caret's line; 0 when none.
int32_t FindDivAtScrollPosition(const std::vector<STR_HTML_BLOCK>& blocks, int32_t caretBaseline);

// How one scroll-bar code moves the document: by a distance, or to a position.
struct STR_SCROLL_MOVE {
    bool handled = false;   // false: the code moves nothing
    bool absolute = false;  // scroll to (0, y) rather than by y
    int32_t y = 0;
};

// The move of the code. step: the offset height of the block at the caret (kDefaultScrollStep
// for 0); thumb: the bar's position; a thumb being dragged steps by the direction the mouse took.
STR_SCROLL_MOVE ComputeVerticalScroll(int code, int32_t step, int32_t clientHeight, int32_t thumb, int32_t mouseY,
                                      int32_t lastMouseY);
// The step of the block the list position names (kDefaultScrollStep when there is none or its
// height is 0).
int32_t ScrollStepOfBlock(const std::vector<STR_HTML_BLOCK>& blocks, int32_t position);
