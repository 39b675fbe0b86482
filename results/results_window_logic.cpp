/*
 * Works out the results window's settings, summary page, preview choice, command states, text-size
 * levels and layout as plain values, without touching any widget. ReadResultsSettings,
 * WriteResultsSettingsOnClose and ColumnWidthKey share the kWidthKeys table, so a column's width
 * is read and written under the same key. OpeningColumnWidths builds on OpeningColumnWidth, and
 * ResultsCommandStates on TextSizeCommandFor. LayoutResults writes the clamped splitter position
 * back through its reference argument for the caller to keep.
 */
#include "results/results_window_logic.h"

#include "controls/splitter_math.h"
#include "engine/results_commands.h"
#include "system/app_settings.h"
#include "system/settings_keys.h"
#include "system/size_text.h"
#include "text/shown_text.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

std::u16string Number(int64_t value)
{
    // std::to_string yields only ASCII digits and a minus sign, so widening each char to char16_t
    // keeps the text.
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// Indexed by column number in ColumnWidthKey, ReadResultsSettings and WriteResultsSettingsOnClose.
constexpr const char16_t* kWidthKeys[kColumnNumbers] = {
    u"ColumnWidthMailfolder", u"ColumnWidthFrom", u"ColumnWidthSubject", u"ColumnWidthTo",
    u"ColumnWidthDate",       u"ColumnWidthSize", u"ColumnWidthPriority", u"ColumnWidthStatus",
};

} // namespace

std::u16string ColumnWidthKey(int32_t number)
{
    // A number outside 0 to kColumnNumbers - 1 gives an empty key.
    return number >= 0 && number < kColumnNumbers ? kWidthKeys[number] : u"";
}

STR_RESULTS_SETTINGS ReadResultsSettings(const CAppSettings& settings)
{
    STR_RESULTS_SETTINGS values;
    const auto get = [&settings](const char16_t* key) { return ReadSettingNumber(settings, kResultsSection, key); };
    values.SortOrder = get(u"SortOrder");
    values.SortKey = get(u"SortKey");
    values.ViewGridLines = get(u"ViewGridLines");
    // A width no key holds reads as this value, which no window writes.
    constexpr int32_t kNoWidth = std::numeric_limits<int32_t>::min();
    for (int32_t i = 0; i < kColumnNumbers; ++i) {
        // Example: a stored -5 opens at 16 and 99999 at 3000. A missing key keeps the struct's
        // default width and leaves ColumnWidthStored false.
        const int32_t stored = ReadSettingNumber(settings, kResultsSection, kWidthKeys[i], kNoWidth);
        values.ColumnWidthStored[i] = stored != kNoWidth;
        // A damaged store's width (negative, or wider than any window) opens a column the
        // user can see and whose widths add up without overflow.
        if (values.ColumnWidthStored[i])
            values.ColumnWidths[i] = std::clamp(stored, kMinStoredColumnWidth, kMaxStoredColumnWidth);
    }
    values.ShowColumnSize = get(u"ShowColumnSize");
    values.ShowColumnPriority = get(u"ShowColumnPriority");
    values.ShowColumnStatus = get(u"ShowColumnStatus");
    // Positions and sizes are taken without their sign; the most negative number a damaged
    // store can hold has no positive twin and reads as the largest.
    const auto absolute = [&get](const char16_t* key) {
        const int32_t value = get(key);
        // Example: -20 reads as 20.
        return value == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : std::abs(value);
    };
    values.SplitterTop = absolute(u"SplitterTop");
    values.ShowPreviewPane = get(u"ShowPreviewPane");
    values.TextSize = get(u"TextSize");
    values.WindowLeft = absolute(u"WindowLeft");
    values.WindowWidth = absolute(u"WindowWidth");
    values.WindowTop = absolute(u"WindowTop");
    values.WindowHeight = absolute(u"WindowHeight");
    values.WindowState = get(u"WindowState");
    return values;
}

void WriteResultsSettingsOnClose(const CAppSettings& settings, const STR_RESULTS_SETTINGS& values)
{
    const auto set = [&settings](const char16_t* key, int32_t value) {
        WriteSettingNumber(settings, kResultsSection, key, value);
    };
    set(u"SortOrder", values.SortOrder);
    set(u"SortKey", values.SortKey);
    set(u"ViewGridLines", values.ViewGridLines);
    set(u"TextSize", values.TextSize);
    // Columns before ColumnSize are always written. Size, Priority and Status write their width
    // only while shown, so a hidden column keeps what was stored for it.
    for (int32_t i = 0; i < ColumnSize; ++i)
        set(kWidthKeys[i], values.ColumnWidths[i]);
    if (values.ShowColumnSize != 0)
        set(kWidthKeys[ColumnSize], values.ColumnWidths[ColumnSize]);
    if (values.ShowColumnPriority != 0)
        set(kWidthKeys[ColumnPriority], values.ColumnWidths[ColumnPriority]);
    if (values.ShowColumnStatus != 0)
        set(kWidthKeys[ColumnStatus], values.ColumnWidths[ColumnStatus]);
    set(u"ShowColumnSize", values.ShowColumnSize);
    set(u"ShowColumnPriority", values.ShowColumnPriority);
    set(u"ShowColumnStatus", values.ShowColumnStatus);
    set(u"WindowState", values.WindowState);
    set(u"WindowLeft", values.WindowLeft);
    set(u"WindowWidth", values.WindowWidth);
    set(u"WindowTop", values.WindowTop);
    set(u"WindowHeight", values.WindowHeight);
}

int32_t OpeningColumnWidth(int32_t defaultWidth, int32_t contentWidth)
{
    // Example: default 100 with content 250 gives 250, and with content 900 gives 400. A default
    // of 500 with content 900 stays 500, and content below the default gives the default.
    return std::max(defaultWidth, std::min(contentWidth, kMaxOpeningColumnWidth));
}

std::vector<int32_t> OpeningColumnWidths(const std::vector<int32_t>& defaults, const std::vector<int32_t>& contents,
                                         int32_t freeWidth)
{
    // Columns past the shorter of the two input lists keep their default untouched.
    std::vector<int32_t> widths = defaults;
    std::vector<size_t> order;
    for (size_t i = 0; i < defaults.size() && i < contents.size(); ++i)
        order.push_back(i);
    // A want is never negative, since OpeningColumnWidth never returns less than the default.
    const auto want = [&](size_t i) { return OpeningColumnWidth(defaults[i], contents[i]) - defaults[i]; };
    // The stable sort keeps equal wants in column order, so ties are served left to right.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return want(a) < want(b); });
    // A negative free width gives nothing out.
    int64_t left = std::max<int32_t>(freeWidth, 0);
    for (size_t k = 0; k < order.size(); ++k) {
        // An equal share of what is left for this column and the larger wants after it.
        const int64_t share = left / static_cast<int64_t>(order.size() - k);
        // Example: free 300 with wants 20, 200 and 300. The first gets min(20, 300 / 3 = 100) =
        // 20, leaving 280; the second min(200, 280 / 2 = 140) = 140; the third min(300, 140) =
        // 140. The total given never exceeds the free width.
        const int32_t given = static_cast<int32_t>(std::min<int64_t>(want(order[k]), share));
        widths[order[k]] += given;
        left -= given;
    }
    return widths;
}

std::u16string ResultsTitle(int32_t number, const std::u16string& openedTime)
{
    // Example: number 3 with opened text T gives "Results #3 [T]".
    return u"Results #" + Number(number) + u" [" + openedTime + u"]";
}

std::u16string BuildSummaryHtml(const STR_SCAN_ITEM& scan, const std::function<std::u16string(const COleDateTime&)>& time,
                                const std::function<std::u16string(const COleDateTime&)>& date)
{
    // The main dialog's summary text size, so that both summaries read alike.
    std::u16string html = u"<html><font face=\"Tahoma\" style=\"font-size:" + Number(kSummaryTextPixels) +
                          u"px\"><center><b><u>Scan Summary</u></b>\r\n<br><br>";
    // Each time and date as the locale writes it, set apart: the line keeps its order in a locale
    // that writes from right to left.
    const auto moment = [&](const COleDateTime& when) {
        return OwnTextInLine(time(when)) + u" [" + OwnTextInLine(date(when)) + u"]";
    };
    html += u"<b>Time:</b> " + moment(scan.ScanStarted);
    // The end moment is added only when HasScanEnded holds, so a scan without an end shows its
    // start alone.
    if (HasScanEnded(scan))
        html += u" - " + moment(scan.ScanEnded);
    html += u"\r\n<br>";
    // A ComparisonMethod of 1 reads Light and any other value Standard; further down, a CFC of 1
    // reads On and any other value Off.
    html += u"<b>Completed:</b> " + Number(scan.PercentCompleted) + u"%\r\n<br><b>Comparison Method:</b> " +
            (scan.ComparisonMethod == 1 ? u"Light" : u"Standard") + u"\r\n<br>";
    html += u"<b>Duplicates Count:</b> " + Number(scan.TotalDuplicates) +
            u"\r\n<br><b>Space Occupied by Duplicates:</b> " + FormatFileSize(scan.SpaceByDuplicates, false) +
            u"\r\n<br>";
    html += u"<b>Originals Count:</b> " + Number(scan.TotalOriginals) +
            u"\r\n<br><b>Space Occupied by the Originals:</b> " + FormatFileSize(scan.SpaceByOriginals, false) +
            u"\r\n<br>";
    html += u"<b>Messages Scanned / Ignored / Filtered Out:</b> " + Number(scan.TotalScanned) + u" / " +
            Number(scan.TotalIgnored) + u" / " + Number(scan.TotalFilteredOut) + u"\r\n<br>";
    html += u"<b>Mailfolders Scanned:</b> " + Number(scan.MailfoldersScanned) + u" [Cross-Folders Comparison: " +
            (scan.CFC == 1 ? u"On" : u"Off") + u"]";
    html += u"</center></font></html>";
    return html;
}

STR_PREVIEW_DECISION DecidePreview(const CResultsList& list, bool previewShown)
{
    STR_PREVIEW_DECISION decision;
    // A hidden preview returns the struct's defaults: Kind::Nothing and an empty path.
    if (!previewShown)
        return decision;
    // No selection and several selected rows both give the summary; the first selected row is
    // looked up only when exactly one is selected.
    if (list.SelectedCount() != 1) {
        decision.kind = STR_PREVIEW_DECISION::Kind::Summary;
        return decision;
    }
    const STR_FILE_ITEM& row = list.m_Rows[static_cast<size_t>(list.GetFirstSelectedRow())];
    // A deleted row gives Blank rather than its file path.
    if (row.IsDeleted) {
        decision.kind = STR_PREVIEW_DECISION::Kind::Blank;
        return decision;
    }
    decision.kind = STR_PREVIEW_DECISION::Kind::File;
    decision.path = row.FilePath.Raw();
    return decision;
}

int32_t TextSizeLevelFor(int32_t command, int32_t current)
{
    using namespace ResultsCmd;
    switch (command) {
    // Both steps stay within 0 to 4: increase from 4 stays 4, decrease from 0 stays 0, and an
    // out-of-range current of 7 decreases to 4.
    case TextIncrease: return std::min(4, std::max(0, current + 1));
    case TextDecrease: return std::max(0, std::min(4, current - 1));
    case TextVeryLarge: return 4;
    case TextLarge: return 3;
    case TextMedium: return 2;
    case TextSmall: return 1;
    case TextVerySmall: return 0;
    // -1 tells the caller the command was no size command.
    default: return -1;
    }
}

int32_t TextSizeCommandFor(int32_t level)
{
    using namespace ResultsCmd;
    constexpr int32_t kCommands[] = {TextVerySmall, TextSmall, TextMedium, TextLarge, TextVeryLarge};
    // Level 0 maps to TextVerySmall up through 4 to TextVeryLarge; any other level gives 0.
    return level >= 0 && level <= 4 ? kCommands[level] : 0;
}

std::vector<STR_COMMAND_STATE> ResultsCommandStates(const CResultsList& list, const STR_RESULTS_VIEW_STATE& view)
{
    using namespace ResultsCmd;
    const bool anySelected = list.SelectedCount() > 0;
    const int32_t sortNumber = list.SortColumnNumber();
    constexpr int32_t kSortCommands[kColumnNumbers] = {SortMailfolder, SortFrom, SortSubject, SortTo,
                                                       SortDate,       SortSize, SortPriority, SortStatus};
    std::vector<STR_COMMAND_STATE> states;
    // Only Command entries get a state, in menu order, each starting enabled and unchecked.
    for (const STR_RESULTS_MENU_ENTRY& entry : ResultsMenu()) {
        if (entry.kind != ResultsMenuKind::Command)
            continue;
        STR_COMMAND_STATE state{entry.id, true, false};
        switch (entry.id) {
        case Delete:
        case Mark:
        // These three need at least one selected row.
        case ToggleHighlight: state.enabled = anySelected; break;
        case ExpandSelected:
        case ExpandAll:
        case CollapseSelected:
        // Expand and collapse commands are enabled only while the list is grouped.
        case CollapseAll: state.enabled = list.m_bGrouped; break;
        // Sorting by an optional column is disabled while that column is hidden.
        case SortSize: state.enabled = list.IsColumnShown(ColumnSize); break;
        case SortPriority: state.enabled = list.IsColumnShown(ColumnPriority); break;
        case SortStatus: state.enabled = list.IsColumnShown(ColumnStatus); break;
        case GridLines: state.checked = view.gridLines; break;
        case ShowSize: state.checked = list.IsColumnShown(ColumnSize); break;
        case ShowPriority: state.checked = list.IsColumnShown(ColumnPriority); break;
        case ShowStatus: state.checked = list.IsColumnShown(ColumnStatus); break;
        case SortAscending: state.checked = list.m_nSortOrder == 0; break;
        case SortDescending: state.checked = list.m_nSortOrder == 1; break;
        case PreviewPane: state.checked = view.previewShown; break;
        default: break;
        }
        // The sort column's command is checked on top of the switch above; a negative
        // SortColumnNumber checks none.
        if (sortNumber >= 0 && entry.id == kSortCommands[sortNumber])
            state.checked = true;
        // The id check stops an entry with id 0 from matching the 0 that TextSizeCommandFor
        // returns for a level outside 0 to 4.
        if (entry.id != 0 && entry.id == TextSizeCommandFor(view.textSize))
            state.checked = true;
        states.push_back(state);
    }
    return states;
}

std::u16string ResultsMenuHelp(int32_t id, const CResultsList& list, const STR_RESULTS_VIEW_STATE& view)
{
    using namespace ResultsCmd;
    // Commands that are not switches pass true; switches pass their current state to
    // ResultsCommandHelp.
    bool on = true;
    switch (id) {
    case GridLines: on = view.gridLines; break;
    case ShowSize: on = list.IsColumnShown(ColumnSize); break;
    case ShowPriority: on = list.IsColumnShown(ColumnPriority); break;
    case ShowStatus: on = list.IsColumnShown(ColumnStatus); break;
    case PreviewPane: on = view.previewShown; break;
    default: break;
    }
    return ResultsCommandHelp(id, on);
}

STR_RESULTS_LAYOUT LayoutResults(int32_t width, int32_t height, int32_t toolbarHeight,
                                 const std::vector<int32_t>& buttonWidths, int32_t& splitterTop, bool previewShown)
{
    STR_RESULTS_LAYOUT layout;
    int32_t left = 0;
    // Buttons are placed left to right with no gaps. A negative width makes a separator
    // kToolbarSeparatorWidth wide, inset 3 pixels at top and bottom.
    for (const int32_t buttonWidth : buttonWidths) {
        STR_RECT rect;
        rect.left = left;
        if (buttonWidth < 0) {
            rect.right = left + kToolbarSeparatorWidth;
            rect.top = 3;
            rect.bottom = toolbarHeight - 3;
        } else {
            rect.right = left + buttonWidth;
            rect.top = 0;
            rect.bottom = toolbarHeight;
        }
        left = rect.right;
        layout.buttons.push_back(rect);
    }
    // The status line takes the bottom kStatusLineHeight pixels: a height of 610 puts its top at
    // 590.
    layout.status = {0, height - kStatusLineHeight, width, height};
    int32_t barTop = splitterTop;
    // ClampBarPosition gets the toolbar height, the status line's top and kPaneMinimum for the
    // panes on both sides. Its result is written back so the caller keeps the clamped value.
    ClampBarPosition(barTop, kSplitterHeight, toolbarHeight, layout.status.top, kPaneMinimum, kPaneMinimum);
    splitterTop = barTop;
    layout.bar = {0, barTop, width, barTop + kSplitterHeight};
    // With the preview hidden, the list runs down to the status line and the preview gets zero
    // height at the status line's top, while the bar's rectangle is still computed.
    layout.list = {0, toolbarHeight, width, previewShown ? layout.bar.top : layout.status.top};
    layout.preview = {0, previewShown ? layout.bar.bottom : layout.status.top, width, layout.status.top};
    return layout;
}
