/*
 * Checks the main dialog's layout against fixed numbers. ComputeMainDialogLayout turns a client
 * width and height into one rectangle per child, and FindLayoutRect picks one out by id. The tests
 * only read these results, so changing a layout constant means updating the rows here. The first
 * test pins exact coordinates, the second checks bounds and gaps at several sizes, and the third
 * follows how a shrinking height is shared out.
 */
#include "app/form_prvx_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(MainDialogLayout, PlacesTheChildrenByTheClientSize)
{
    // One expected rectangle for one child at one client size; expected.id repeats id so the rows
    // read as whole rectangles.
    struct Case {
        int width, height;
        uint32_t id;
        STR_LAYOUT_RECT expected;
    };
    // Some ids appear at both sizes to show which edges stretch: the folder tree keeps left 11 and
    // top 102, while its right goes from 293 to 793 (+500 with the width) and its bottom from 439
    // to 839 (+400 with the height).
    const Case cases[] = {
        {700, 500, IDC_STATUS_BAR, {IDC_STATUS_BAR, 0, 480, 700, 500}},
        {700, 500, IDC_FOLDER_TREE, {IDC_FOLDER_TREE, 11, 102, 293, 439}},
        {700, 500, ID_CROSS_FOLDERS, {ID_CROSS_FOLDERS, 66, 0, 146, 80}},
        {700, 500, ID_ACTION_DISPLAY, {ID_ACTION_DISPLAY, 554, 0, 634, 80}},
        {700, 500, IDC_FILTER_LIST, {IDC_FILTER_LIST, 314, 148, 689, 210}},
        {700, 500, IDC_SUMMARY_TEXT, {IDC_SUMMARY_TEXT, 314, 239, 689, 439}},
        {700, 500, IDC_PROGRESS, {IDC_PROGRESS, 108, 446, 612, 476}},
        {1200, 900, IDC_FOLDER_TREE, {IDC_FOLDER_TREE, 11, 102, 793, 839}},
        {1200, 900, ID_STANDARD_METHOD, {ID_STANDARD_METHOD, 400, 0, 480, 80}},
        {1200, 900, IDC_COMPARE_BUTTON, {IDC_COMPARE_BUTTON, 1152, 16, 1200, 64}},
        {1200, 900, ID_PAUSE_SCAN, {ID_PAUSE_SCAN, 1116, 846, 1196, 876}},
        {1200, 900, ID_PREVIOUS_SUMMARY, {ID_PREVIOUS_SUMMARY, 807, 617, 829, 639}},
        // Narrower than the button group: x0 rounds toward zero, as integer division does.
        {567, 400, ID_CROSS_FOLDERS, {ID_CROSS_FOLDERS, 0, 0, 80, 80}},
        {565, 400, ID_CROSS_FOLDERS, {ID_CROSS_FOLDERS, -1, 0, 79, 80}},
    };
    for (const Case& c : cases) {
        // The returned id is compared too, so a lookup that comes back with another child's
        // rectangle fails here rather than only in the coordinates.
        const STR_LAYOUT_RECT rect = FindLayoutRect(ComputeMainDialogLayout(c.width, c.height), c.id);
        EXPECT_EQ(rect.id, c.id);
        // There is no SCOPED_TRACE in this loop, so each message names the child and size itself.
        EXPECT_EQ(rect.left, c.expected.left) << c.id << " at " << c.width << "x" << c.height;
        EXPECT_EQ(rect.top, c.expected.top) << c.id << " at " << c.width << "x" << c.height;
        EXPECT_EQ(rect.right, c.expected.right) << c.id << " at " << c.width << "x" << c.height;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << c.id << " at " << c.width << "x" << c.height;
    }
}

TEST(MainDialogLayout, KeepsEveryChildInsideTheSmallestClientArea)
{
    for (const auto& [width, height] : {std::pair{700, 500}, std::pair{1200, 900}, std::pair{4000, 3000}}) {
        const std::vector<STR_LAYOUT_RECT> layout = ComputeMainDialogLayout(width, height);
        // The layout has 30 rectangles at every size tested, from 700x500 up to 4000x3000.
        EXPECT_EQ(layout.size(), 30u);
        for (const STR_LAYOUT_RECT& rect : layout) {
            const bool combo = rect.id == IDC_FILTER_CRITERIA || rect.id == IDC_FILTER_CONDITION ||
                               rect.id == IDC_FILTER_VALUE; // their bottoms include the open list
            EXPECT_GE(rect.left, 0) << rect.id;
            EXPECT_GE(rect.top, 0) << rect.id;
            EXPECT_LE(rect.right, width) << rect.id;
            EXPECT_LE(rect.bottom, height) << rect.id;
            EXPECT_GT(rect.Width(), 0) << rect.id;
            // The three filter combos must be taller than 20, because their height counts the
            // dropped-down list.
            EXPECT_GT(rect.Height(), combo ? 20 : 0) << rect.id;
        }
        // The option buttons: a gap of 4 before Standard and before Delete, the others touch.
        const uint32_t order[] = {ID_CROSS_FOLDERS, ID_STANDARD_METHOD, ID_LIGHT_METHOD, ID_ACTION_DELETE,
                                  ID_ACTION_MARK,   ID_ACTION_PROMPT,   ID_ACTION_DISPLAY};
        for (size_t i = 1; i < std::size(order); ++i) {
            // The gap is the next button's left minus the previous button's right, so a negative
            // value means overlap.
            const int gap = FindLayoutRect(layout, order[i]).left - FindLayoutRect(layout, order[i - 1]).right;
            EXPECT_EQ(gap, order[i] == ID_STANDARD_METHOD || order[i] == ID_ACTION_DELETE ? 4 : 0) << order[i];
        }
        // The tree and the right side never overlap.
        EXPECT_LT(FindLayoutRect(layout, IDC_FOLDER_TREE).right, FindLayoutRect(layout, IDC_FILTER_LIST).left);
        EXPECT_LT(FindLayoutRect(layout, IDC_FILTER_LIST).bottom, FindLayoutRect(layout, IDC_SUMMARY_CAPTION).top);
    }
}

// On a screen lower than the dialog is made for, the scan summary gives up its height first: the
// filter list keeps its rows, nothing overlaps, and the buttons and the status line stay at the
// bottom. From the height the dialog is made for upwards, the table holds as it is.
TEST(MainDialogLayout, OnALowScreenTheSummaryGivesWayBeforeTheFilterList)
{
    // 479, 478 and 477 sit around the height where the filter list reaches its floor; the rest go
    // well above and below it.
    for (const int height : {700, 500, 479, 478, 477, 455, 435, 400, 355, 300}) {
        SCOPED_TRACE(height);
        const std::vector<STR_LAYOUT_RECT> layout = ComputeMainDialogLayout(800, height);
        const STR_LAYOUT_RECT list = FindLayoutRect(layout, IDC_FILTER_LIST);
        const STR_LAYOUT_RECT caption = FindLayoutRect(layout, IDC_SUMMARY_CAPTION);
        const STR_LAYOUT_RECT summary = FindLayoutRect(layout, IDC_SUMMARY_TEXT);
        const STR_LAYOUT_RECT start = FindLayoutRect(layout, ID_START_SCAN);
        // At 500 this gives 210, as in the first test; at 400 it gives max(110, 188) = 188. The
        // bottom stops falling once the height is 478 or less.
        EXPECT_EQ(list.bottom, std::max(height - 290, 188));
        EXPECT_GE(list.Height(), kFilterListLeastHeight);
        EXPECT_LT(list.bottom, caption.top);
        EXPECT_EQ(FindLayoutRect(layout, ID_PREVIOUS_SUMMARY).top, caption.top);
        EXPECT_EQ(FindLayoutRect(layout, ID_NEXT_SUMMARY).top, caption.top);
        EXPECT_EQ(summary.top, caption.bottom);
        // The summary's bottom follows the client's bottom at every height: 500 gives 439, which
        // matches the first test.
        EXPECT_EQ(summary.bottom, height - 61);
        EXPECT_GT(summary.Height(), 0);
        EXPECT_LT(summary.bottom, start.top);
        EXPECT_EQ(FindLayoutRect(layout, IDC_STATUS_BAR).bottom, height);
        // At 478 and above, the caption sits 22 pixels tall at height - 283. For example, 500
        // gives a caption top of 217 and a summary top of 239, which matches the first test. Below
        // 478, the caption is only required to stay below the list.
        if (height >= 478) {
            EXPECT_EQ(caption.top, height - 283) << "the table's own rows";
            EXPECT_EQ(summary.top, height - 261);
        }
    }
}
