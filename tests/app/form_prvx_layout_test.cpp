#include "app/form_prvx_layout.h"

#include <gtest/gtest.h>

TEST(MainDialogLayout, PlacesTheChildrenByTheClientSize)
{
    struct Case {
        int width, height;
        uint32_t id;
        STR_LAYOUT_RECT expected;
    };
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
        const STR_LAYOUT_RECT rect = FindLayoutRect(ComputeMainDialogLayout(c.width, c.height), c.id);
        EXPECT_EQ(rect.id, c.id);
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
        EXPECT_EQ(layout.size(), 30u);
        for (const STR_LAYOUT_RECT& rect : layout) {
            const bool combo = rect.id == IDC_FILTER_CRITERIA || rect.id == IDC_FILTER_CONDITION ||
                               rect.id == IDC_FILTER_VALUE; // their bottoms include the open list
            EXPECT_GE(rect.left, 0) << rect.id;
            EXPECT_GE(rect.top, 0) << rect.id;
            EXPECT_LE(rect.right, width) << rect.id;
            EXPECT_LE(rect.bottom, height) << rect.id;
            EXPECT_GT(rect.Width(), 0) << rect.id;
            EXPECT_GT(rect.Height(), combo ? 20 : 0) << rect.id;
        }
        // The option buttons: a gap of 4 before Standard and before Delete, the others touch.
        const uint32_t order[] = {ID_CROSS_FOLDERS, ID_STANDARD_METHOD, ID_LIGHT_METHOD, ID_ACTION_DELETE,
                                  ID_ACTION_MARK,   ID_ACTION_PROMPT,   ID_ACTION_DISPLAY};
        for (size_t i = 1; i < std::size(order); ++i) {
            const int gap = FindLayoutRect(layout, order[i]).left - FindLayoutRect(layout, order[i - 1]).right;
            EXPECT_EQ(gap, order[i] == ID_STANDARD_METHOD || order[i] == ID_ACTION_DELETE ? 4 : 0) << order[i];
        }
        // The tree and the right side never overlap.
        EXPECT_LT(FindLayoutRect(layout, IDC_FOLDER_TREE).right, FindLayoutRect(layout, IDC_FILTER_LIST).left);
        EXPECT_LT(FindLayoutRect(layout, IDC_FILTER_LIST).bottom, FindLayoutRect(layout, IDC_SUMMARY_CAPTION).top);
    }
}
