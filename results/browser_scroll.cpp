/*
 * Works out the caret-mode vertical scrolling: FindDivAtScrollPosition finds the block whose
 * running height total lines up with the caret's baseline, ScrollStepOfBlock turns a list position
 * into a line step, and ComputeVerticalScroll turns a scroll-bar code into a move, either by a
 * distance or to a position, using that step.
 */
#include "results/browser_scroll.h"

int32_t FindDivAtScrollPosition(const std::vector<STR_HTML_BLOCK>& blocks, int32_t caretBaseline)
{
    // The sum and the target are 64-bit, so adding many 32-bit heights, or a height to a large
    // baseline, cannot overflow.
    int64_t sum = 0;
    for (const STR_HTML_BLOCK& block : blocks) {
        const int64_t height = block.offsetHeight;
        sum += height;
        const int64_t target = static_cast<int64_t>(caretBaseline) + height;
        // With heights 20 and 30 and baseline 20, the first block gives sum 20 against target 40,
        // and the second gives 50 against 50, so the second block's index is returned; a
        // difference of one either way also matches.
        if (sum == target || sum + 1 == target || sum == target + 1)
            return block.index;
    }
    // No match, an empty list included, gives 0.
    return 0;
}

int32_t ScrollStepOfBlock(const std::vector<STR_HTML_BLOCK>& blocks, int32_t position)
{
    // A negative position or one past the end of the list gets the default step, not an
    // out-of-range read.
    if (position < 0 || static_cast<size_t>(position) >= blocks.size())
        return kDefaultScrollStep;
    const int32_t height = blocks[static_cast<size_t>(position)].offsetHeight;
    return height != 0 ? height : kDefaultScrollStep;
}

STR_SCROLL_MOVE ComputeVerticalScroll(int code, int32_t step, int32_t clientHeight, int32_t thumb, int32_t mouseY,
                                      int32_t lastMouseY)
{
    // A zero step still moves line by line at the default distance.
    if (step == 0)
        step = kDefaultScrollStep;
    STR_SCROLL_MOVE move;
    move.handled = true;
    switch (code) {
    case SB_LINEUP:
        move.y = -step;
        break;
    case SB_LINEDOWN:
        move.y = step;
        break;
    case SB_PAGEUP:
        move.y = -clientHeight;
        break;
    case SB_PAGEDOWN:
        move.y = clientHeight;
        break;
    case SB_THUMBPOSITION:
        move.absolute = true;
        move.y = thumb;
        break;
    case SB_THUMBTRACK:
        // Dragging moves one step in the direction the mouse took; an unmoved mouse gives a
        // handled move of 0.
        move.y = mouseY > lastMouseY ? step : mouseY < lastMouseY ? -step : 0;
        break;
    case SB_TOP:
        move.absolute = true;
        move.y = 0;
        break;
    case SB_BOTTOM:
        move.absolute = true;
        move.y = 100000;
        break;
    default:
        move.handled = false;
        break;
    }
    return move;
}
