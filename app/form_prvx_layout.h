// Where the main dialog puts each of its children for a client size: a pure function of the
// width and height, so that the arrangement can be checked without a window.
#pragma once

#include <cstdint>
#include <vector>

// Control and command ids of the main dialog's children.
enum MainDialogControl : uint32_t {
    IDC_FOLDER_TREE = 1000,
    IDC_ADD_FILTER = 1002,
    IDC_PROGRESS = 1003,
    IDC_UPDATE_FILTER = 1008,
    IDC_FILTERS_CAPTION = 1022,
    IDC_FILTER_LIST = 1030,
    IDC_FILTER_CRITERIA = 1031,
    IDC_FILTER_CONDITION = 1032,
    IDC_FILTER_VALUE = 1033,
    IDC_FILTER_SIZE = 1035,
    IDC_MATCH_CASE = 1036,
    IDC_FILTER_DATE = 1037,
    IDC_SUMMARY_CAPTION = 1101,
    IDC_SUMMARY_TEXT = 1104,
    IDC_FOLDERS_CAPTION = 1112,
    IDC_FILTER_TEXT = 1131,
    IDC_COMPARE_BUTTON = 1158,
    IDC_MAIN_MENU_BUTTON = 1159,
    IDC_STATUS_BAR = 0xE801,
    ID_STANDARD_METHOD = 32780,
    ID_LIGHT_METHOD = 32781,
    ID_START_SCAN = 32782,
    ID_ACTION_DISPLAY = 32783,
    ID_ACTION_MARK = 32825,
    ID_ACTION_DELETE = 32831,
    ID_PREVIOUS_SUMMARY = 32843,
    ID_NEXT_SUMMARY = 32844,
    ID_CROSS_FOLDERS = 32854,
    ID_ACTION_PROMPT = 32894,
    ID_PAUSE_SCAN = 32949,
};

// A child's rectangle in client coordinates; right and bottom are exclusive, as the window
// system's rectangles are.
struct STR_LAYOUT_RECT {
    uint32_t id = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// Every child's rectangle for a client area of width x height, in a fixed order. The option
// buttons are centred as a group of 568 pixels; the right side (filters and scan summary)
// keeps its width and the folder tree takes what is left. Below the height at which the filter
// list is kFilterListLeastHeight high, the scan summary's text gets lower instead of the list.
std::vector<STR_LAYOUT_RECT> ComputeMainDialogLayout(int width, int height);
inline constexpr int kFilterListLeastHeight = 40;

// The rectangle of one id in a layout; an empty one (id 0) when the layout has none.
STR_LAYOUT_RECT FindLayoutRect(const std::vector<STR_LAYOUT_RECT>& layout, uint32_t id);

// Smallest and largest outer size the user can give the main dialog.
inline constexpr int kMainDialogMinWidth = 700;
inline constexpr int kMainDialogMinHeight = 500;
inline constexpr int kMainDialogMaxWidth = 4000;
inline constexpr int kMainDialogMaxHeight = 3000;
