/*
 * Turns a client width and height into the rectangle of each of the main dialog's children. Each
 * edge is a fixed offset from the left, right, top or bottom, except three things: the option
 * button group is centred, the filter list's bottom is clamped, and the summary text follows the
 * list. FindLayoutRect then picks one child out of the returned table by its id.
 */
#include "app/form_prvx_layout.h"

#include <algorithm>

std::vector<STR_LAYOUT_RECT> ComputeMainDialogLayout(int width, int height)
{
    const int W = width;
    const int H = height;
    // For W = 1000, x0 = 216 and the seven option buttons run from 216 to 784. A client narrower
    // than 568 gives a negative x0, for example W = 500 gives -34.
    const int x0 = (W - 568) / 2; // C++ division rounds toward zero, as the layout always did
    // Lower than the dialog is made for (a small screen), the scan summary gives up its height
    // first: the filter list keeps the rows it has at the dialog's smallest size.
    const int listBottom = std::max(H - 290, 148 + kFilterListLeastHeight);
    // 148 is the filter list's top, so the floor is 188. H = 600 gives a list bottom of 310. H =
    // 450 would give 160, so it is held at 188, and summaryTop is then 195.
    const int summaryTop = listBottom + 7;
    // The summary text's bottom is max(H - 61, summaryTop + 22), so its height never goes below
    // zero. This only matters while the list is held: H = 250 gives 217 instead of 189.
    return {
        {IDC_STATUS_BAR, 0, H - 20, W, H},
        {ID_START_SCAN, 4, H - 54, 104, H - 24},
        {ID_PAUSE_SCAN, W - 84, H - 54, W - 4, H - 24},
        {IDC_PROGRESS, 108, H - 54, W - 88, H - 24},
        {ID_CROSS_FOLDERS, x0, 0, x0 + 80, 80},
        {ID_STANDARD_METHOD, x0 + 84, 0, x0 + 164, 80},
        {ID_LIGHT_METHOD, x0 + 164, 0, x0 + 244, 80},
        {ID_ACTION_DELETE, x0 + 248, 0, x0 + 328, 80},
        {ID_ACTION_MARK, x0 + 328, 0, x0 + 408, 80},
        {ID_ACTION_PROMPT, x0 + 408, 0, x0 + 488, 80},
        {ID_ACTION_DISPLAY, x0 + 488, 0, x0 + 568, 80},
        {IDC_MAIN_MENU_BUTTON, 0, 16, 48, 64},
        {IDC_COMPARE_BUTTON, W - 48, 16, W, 64},
        {IDC_FOLDERS_CAPTION, 4, 84, W - 400, 102},
        {IDC_FOLDER_TREE, 11, 102, W - 407, H - 61},
        {IDC_FILTERS_CAPTION, W - 393, 84, W - 4, 102},
        {IDC_FILTER_CRITERIA, W - 386, 102, W - 266, 222},
        {IDC_FILTER_CONDITION, W - 264, 102, W - 144, 222},
        {IDC_MATCH_CASE, W - 142, 102, W - 72, 122},
        {IDC_ADD_FILTER, W - 68, 102, W - 11, 122},
        {IDC_UPDATE_FILTER, W - 68, 124, W - 11, 144},
        {IDC_FILTER_VALUE, W - 386, 124, W - 144, 244},
        {IDC_FILTER_TEXT, W - 386, 124, W - 72, 145},
        {IDC_FILTER_SIZE, W - 386, 124, W - 144, 145},
        {IDC_FILTER_DATE, W - 386, 124, W - 144, 145},
        {IDC_FILTER_LIST, W - 386, 148, W - 11, listBottom},
        {IDC_SUMMARY_CAPTION, W - 371, summaryTop, W - 26, summaryTop + 22},
        {ID_PREVIOUS_SUMMARY, W - 393, summaryTop, W - 371, summaryTop + 22},
        {ID_NEXT_SUMMARY, W - 26, summaryTop, W - 4, summaryTop + 22},
        {IDC_SUMMARY_TEXT, W - 386, summaryTop + 22, W - 11, std::max(H - 61, summaryTop + 22)},
    };
}

// A linear scan, and the first rectangle with the id wins. With no match, the default rectangle
// has all edges at 0, so its Width and Height are 0 as well.
STR_LAYOUT_RECT FindLayoutRect(const std::vector<STR_LAYOUT_RECT>& layout, uint32_t id)
{
    for (const STR_LAYOUT_RECT& rect : layout)
        if (rect.id == id)
            return rect;
    return {};
}
