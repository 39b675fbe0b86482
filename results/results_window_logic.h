// The results window's decisions that need no display: its settings, the scan summary page, what
// the preview shows, which commands are enabled and checked, the text-size levels and the
// arithmetic of its layout and placement.
#pragma once

#include "engine/records.h"
#include "results/layout_rect.h"
#include "results/results_list.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CAppSettings;

inline constexpr char16_t kResultsSection[] = u"Results";

// The window's settings (section "Results").
struct STR_RESULTS_SETTINGS {
    int32_t SortOrder = 0;
    int32_t SortKey = ColumnDate;
    int32_t ViewGridLines = 1;
    int32_t ColumnWidths[kColumnNumbers] = {200, 100, 100, 100, 80, 70, 80, 80};
    // Whether the settings held the column's width; a column without one opens as wide as its
    // values need (OpeningColumnWidth).
    bool ColumnWidthStored[kColumnNumbers] = {};
    int32_t ShowColumnSize = 0;
    int32_t ShowColumnPriority = 0;
    int32_t ShowColumnStatus = 1;
    int32_t SplitterTop = 160;
    int32_t ShowPreviewPane = 1;
    int32_t TextSize = 2;
    int32_t WindowLeft = 10;
    int32_t WindowWidth = 810;
    int32_t WindowTop = 10;
    int32_t WindowHeight = 610;
    int32_t WindowState = 0; // 0 normal, 1 minimized, 2 maximized
};
// The range a stored column width is taken within: never a column too narrow to be seen, and
// never one wider than the widest window.
inline constexpr int32_t kMinStoredColumnWidth = 16;
inline constexpr int32_t kMaxStoredColumnWidth = 3000;
// Reads every key (missing ones give the defaults; positions, sizes and SplitterTop as their
// absolute values; column widths within the range above).
STR_RESULTS_SETTINGS ReadResultsSettings(const CAppSettings& settings);
// Writes what the window writes when it closes (not SplitterTop and ShowPreviewPane, which are
// written when they change; a hidden column's width is written when it is hidden).
void WriteResultsSettingsOnClose(const CAppSettings& settings, const STR_RESULTS_SETTINGS& values);
// The key of a column's width.
std::u16string ColumnWidthKey(int32_t number);

// The width a column without a stored width would like to open with: as wide as its values and
// its header need (contentWidth), never narrower than its default, and never wider than
// kMaxOpeningColumnWidth unless its default is.
inline constexpr int32_t kMaxOpeningColumnWidth = 400;
int32_t OpeningColumnWidth(int32_t defaultWidth, int32_t contentWidth);

// The widths that columns without a stored width open with, given their defaults, what their
// values need and the list's free width (its width less every column's default or stored
// width). Each column gets at least its default; the free width is given out the smallest
// wants first, so that a column of dates opens whole and long subjects share what is left,
// and the columns together never open wider than the list while it has room for them.
std::vector<int32_t> OpeningColumnWidths(const std::vector<int32_t>& defaults, const std::vector<int32_t>& contents,
                                         int32_t freeWidth);

// The window's title: "Results #n [time]".
std::u16string ResultsTitle(int32_t number, const std::u16string& openedTime);

// The scan summary page that the preview shows when not exactly one row is selected; time and
// date format a moment as a time or a date only, in the user's locale. Its text is as large as
// the main dialog's summary (kSummaryTextPixels) and says "Completed:" in percent as that does.
inline constexpr int32_t kSummaryTextPixels = 11;
std::u16string BuildSummaryHtml(const STR_SCAN_ITEM& scan, const std::function<std::u16string(const COleDateTime&)>& time,
                                const std::function<std::u16string(const COleDateTime&)>& date);

// What the preview pane shows after a change of the selection.
inline constexpr char16_t kPreviewPlaceholderHtml[] = u"<HTML><BODY>Preview Pane</BODY></HTML>";
struct STR_PREVIEW_DECISION {
    enum class Kind { Nothing, File, Blank, Summary } kind = Kind::Nothing;
    std::u16string path; // Kind::File
};
STR_PREVIEW_DECISION DecidePreview(const CResultsList& list, bool previewShown);

// The state of the window's switches that decide the commands' checks.
struct STR_RESULTS_VIEW_STATE {
    bool gridLines = true;
    bool previewShown = true;
    int32_t textSize = 2;
};
struct STR_COMMAND_STATE {
    int32_t id = 0;
    bool enabled = true;
    bool checked = false;
};
// Every command of the menu with its enabled and checked state.
std::vector<STR_COMMAND_STATE> ResultsCommandStates(const CResultsList& list, const STR_RESULTS_VIEW_STATE& view);
// The help text of the status line for a command in the current state; empty: "Ready.".
std::u16string ResultsMenuHelp(int32_t id, const CResultsList& list, const STR_RESULTS_VIEW_STATE& view);

// Text size: the level a size command gives from the current one (-1: no size command), and the
// command checked for a level (0 for none).
int32_t TextSizeLevelFor(int32_t command, int32_t current);
int32_t TextSizeCommandFor(int32_t level);

inline constexpr int32_t kToolbarHeight = 40;
inline constexpr int32_t kStatusLineHeight = 20;
inline constexpr int32_t kSplitterHeight = 4;
inline constexpr int32_t kPaneMinimum = 80;
inline constexpr int32_t kToolbarSeparatorWidth = 3;

struct STR_RESULTS_LAYOUT {
    std::vector<STR_RECT> buttons;
    STR_RECT status, bar, list, preview;
};
// The layout of a client area: buttonWidths in toolbar order, -1 for a separator; splitterTop
// is clamped and written back.
STR_RESULTS_LAYOUT LayoutResults(int32_t width, int32_t height, int32_t toolbarHeight,
                                 const std::vector<int32_t>& buttonWidths, int32_t& splitterTop, bool previewShown);
