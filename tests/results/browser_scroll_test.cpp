// The scrolling of a browser host under its own scroll bar: the block at the caret's line and the
// move of each scroll-bar code.
#include "results/browser_scroll.h"

#include <gtest/gtest.h>

namespace {

// Builds one block per height, numbered by position from 0, with every other field left at its
// default; {20, 30, 40} gives blocks 0, 1 and 2.
std::vector<STR_HTML_BLOCK> Blocks(std::initializer_list<int32_t> heights)
{
    std::vector<STR_HTML_BLOCK> blocks;
    int32_t index = 0;
    for (int32_t height : heights) {
        STR_HTML_BLOCK block;
        block.index = index++;
        block.offsetHeight = height;
        blocks.push_back(block);
    }
    return blocks;
}

TEST(BrowserScroll, BlockAtTheCaretsLine)
{
    const std::vector<STR_HTML_BLOCK> blocks = Blocks({20, 30, 40});
    // Running sums 20, 50, 90: the block whose sum less its height is the baseline (give or take 1).
    EXPECT_EQ(FindDivAtScrollPosition(blocks, 0), 0);
    EXPECT_EQ(FindDivAtScrollPosition(blocks, 20), 1);
    EXPECT_EQ(FindDivAtScrollPosition(blocks, 21), 1);
    EXPECT_EQ(FindDivAtScrollPosition(blocks, 49), 2);
    EXPECT_EQ(FindDivAtScrollPosition(blocks, 51), 2);
    // 35 lies more than 1 away from every block's top (0, 20 and 50), so no block matches and the
    // answer falls back to 0, as it does for the empty list below.
    EXPECT_EQ(FindDivAtScrollPosition(blocks, 35), 0); // none
    EXPECT_EQ(FindDivAtScrollPosition({}, 10), 0);
    // A block's step is its own height; a zero height, an index past the end or a negative index
    // each give kDefaultScrollStep instead.
    EXPECT_EQ(ScrollStepOfBlock(blocks, 1), 30);
    EXPECT_EQ(ScrollStepOfBlock(Blocks({0}), 0), kDefaultScrollStep);
    EXPECT_EQ(ScrollStepOfBlock(blocks, 7), kDefaultScrollStep);
    EXPECT_EQ(ScrollStepOfBlock(blocks, -1), kDefaultScrollStep);
}

TEST(BrowserScroll, MoveOfEachCode)
{
    struct Case {
        int code;
        int32_t mouseY;
        STR_SCROLL_MOVE move;
    } cases[] = {
        {SB_LINEUP, 0, {true, false, -30}},     {SB_LINEDOWN, 0, {true, false, 30}},
        {SB_PAGEUP, 0, {true, false, -200}},    {SB_PAGEDOWN, 0, {true, false, 200}},
        {SB_THUMBPOSITION, 0, {true, true, 77}}, {SB_THUMBTRACK, 60, {true, false, 30}},
        {SB_THUMBTRACK, 40, {true, false, -30}}, {SB_THUMBTRACK, 50, {true, false, 0}},
        {SB_TOP, 0, {true, true, 0}},           {SB_BOTTOM, 0, {true, true, 100000}},
        {8, 0, {false, false, 0}},
    };
    for (const Case& test : cases) {
        // A line step of 30, a page of 200 and a thumb position of 77 come back as the moves; for
        // a thumb track the mouse Y is measured against 50, so 60 moves a line down, 40 a line up
        // and 50 not at all.
        const STR_SCROLL_MOVE move = ComputeVerticalScroll(test.code, 30, 200, 77, test.mouseY, 50);
        EXPECT_EQ(move.handled, test.move.handled) << test.code;
        EXPECT_EQ(move.absolute, test.move.absolute) << test.code;
        EXPECT_EQ(move.y, test.move.y) << test.code << " " << test.mouseY;
    }
    // A line step of 0 falls back to kDefaultScrollStep.
    EXPECT_EQ(ComputeVerticalScroll(SB_LINEDOWN, 0, 200, 0, 0, 0).y, kDefaultScrollStep);
}

} // namespace
