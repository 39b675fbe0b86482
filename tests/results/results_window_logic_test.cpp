// The results window's decisions without a display: settings, summary page, preview, command
// states and help texts, text sizes, layout and placement.
#include "engine/results_commands.h"
#include "results/prompt_model.h"
#include "results/results_window_logic.h"
#include "support/settings_catalogue_check.h"
#include "support/scratchroot.h"
#include "system/app_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

STR_RESULTS_INPUT TwoRows()
{
    STR_RESULTS_INPUT input;
    input.Items.resize(2);
    input.Items[0].FilePath = u"/d.eml";
    input.Items[0].OriginalFilePath = u"/o.eml";
    input.Items[0].IsDuplicate = 1;
    input.Items[1].FilePath = u"/o.eml";
    input.Items[1].OriginalFilePath = u"/o.eml";
    input.DuplicatesCount = 12;
    input.OriginalsCount = 5;
    return input;
}

const STR_COMMAND_STATE& StateOf(const std::vector<STR_COMMAND_STATE>& states, int32_t id)
{
    for (const STR_COMMAND_STATE& state : states) {
        if (state.id == id)
            return state;
    }
    static const STR_COMMAND_STATE none{-1, false, false};
    return none;
}

TEST(ResultsSettings, DefaultsAbsoluteValuesAndWhatCloseWrites)
{
    ScratchPlatformRoot root;
    CAppSettings settings;
    settings.m_productName = u"ParvexResultsTest";
    STR_RESULTS_SETTINGS values = ReadResultsSettings(settings);
    EXPECT_EQ(values.SortKey, 4);
    EXPECT_EQ(values.ColumnWidths[ColumnMailfolder], 200);
    for (const bool stored : values.ColumnWidthStored)
        EXPECT_FALSE(stored) << "no width is stored yet";
    EXPECT_EQ(values.WindowWidth, 810);
    EXPECT_EQ(values.ShowColumnStatus, 1);

    settings.SetLong(kResultsSection, u"WindowLeft", -300);
    settings.SetInt(kResultsSection, u"SplitterTop", -200);
    values = ReadResultsSettings(settings);
    EXPECT_EQ(values.WindowLeft, 300);
    EXPECT_EQ(values.SplitterTop, 200);
    settings.SetLong(kResultsSection, u"WindowTop", std::numeric_limits<int32_t>::min());
    EXPECT_EQ(ReadResultsSettings(settings).WindowTop, std::numeric_limits<int32_t>::max());

    // Stored column widths are taken within a visible, bounded range: a damaged store's -1
    // (a DWORD of 4294967295) opens no invisible column, and widths of INT32_MAX add up
    // without overflow.
    const struct {
        int32_t stored;
        int32_t read;
    } widths[] = {
        {-1, kMinStoredColumnWidth},
        {std::numeric_limits<int32_t>::min() + 1, kMinStoredColumnWidth},
        {0, kMinStoredColumnWidth},
        {kMinStoredColumnWidth, kMinStoredColumnWidth},
        {250, 250},
        {kMaxStoredColumnWidth, kMaxStoredColumnWidth},
        {kMaxStoredColumnWidth + 1, kMaxStoredColumnWidth},
        {std::numeric_limits<int32_t>::max(), kMaxStoredColumnWidth},
    };
    for (const auto& width : widths) {
        settings.SetLong(kResultsSection, u"ColumnWidthSubject", width.stored);
        settings.SetLong(kResultsSection, u"ColumnWidthFrom", width.stored);
        values = ReadResultsSettings(settings);
        EXPECT_TRUE(values.ColumnWidthStored[ColumnSubject]) << width.stored;
        EXPECT_EQ(values.ColumnWidths[ColumnSubject], width.read) << width.stored;
        EXPECT_EQ(values.ColumnWidths[ColumnFrom], width.read) << width.stored;
    }
    int64_t sum = 0;
    for (const int32_t width : values.ColumnWidths)
        sum += width;
    EXPECT_LT(sum, std::numeric_limits<int32_t>::max() / 2);

    values.SortKey = 1;
    values.ColumnWidths[ColumnSize] = 33;     // hidden: not written on close
    values.ColumnWidths[ColumnStatus] = 44;   // shown
    values.SplitterTop = 999;                 // written when it changes, not on close
    WriteResultsSettingsOnClose(settings, values);
    const STR_RESULTS_SETTINGS again = ReadResultsSettings(settings);
    EXPECT_EQ(again.SortKey, 1);
    EXPECT_EQ(again.ColumnWidths[ColumnSize], 70);
    EXPECT_FALSE(again.ColumnWidthStored[ColumnSize]);
    EXPECT_EQ(again.ColumnWidths[ColumnStatus], 44);
    EXPECT_TRUE(again.ColumnWidthStored[ColumnStatus]);
    EXPECT_TRUE(again.ColumnWidthStored[ColumnDate]);
    EXPECT_EQ(again.SplitterTop, 200);
    EXPECT_TRUE(settings.DeleteAll());
}

// What the results window and the prompt write when they close is what they read when they
// open again, in either store, and every value they write is in the catalogue of settings.
TEST(ResultsSettings, WhatCloseWritesOpeningReadsInEitherStore)
{
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode == 1 ? "INI file" : "registry");
        ScratchPlatformRoot root;
        CAppSettings settings;
        settings.m_productName = u"ParvexResultsTest";
        settings.m_mode = mode;
        settings.m_iniPath = std::u16string(root.Path().begin(), root.Path().end()) + u"/PRVX.ini";

        STR_RESULTS_SETTINGS closing;
        closing.SortOrder = 1;
        closing.SortKey = ColumnSubject;
        closing.ViewGridLines = 0;
        closing.TextSize = 4;
        for (int32_t i = 0; i < kColumnNumbers; ++i)
            closing.ColumnWidths[i] = 31 + i;
        closing.ShowColumnSize = 1;
        closing.ShowColumnPriority = 1;
        closing.ShowColumnStatus = 0; // a hidden column keeps the width stored before
        closing.WindowState = 2;
        closing.WindowLeft = 70000;
        closing.WindowTop = 23;
        closing.WindowWidth = 1234;
        closing.WindowHeight = 567;
        WriteResultsSettingsOnClose(settings, closing);
        const STR_RESULTS_SETTINGS opened = ReadResultsSettings(settings);
        EXPECT_EQ(opened.SortOrder, closing.SortOrder);
        EXPECT_EQ(opened.SortKey, closing.SortKey);
        EXPECT_EQ(opened.ViewGridLines, closing.ViewGridLines);
        EXPECT_EQ(opened.TextSize, closing.TextSize);
        for (int32_t i = 0; i < kColumnNumbers; ++i) {
            const bool written = i != ColumnStatus;
            EXPECT_EQ(opened.ColumnWidthStored[i], written) << i;
            EXPECT_EQ(opened.ColumnWidths[i], written ? closing.ColumnWidths[i] : STR_RESULTS_SETTINGS{}.ColumnWidths[i])
                << i;
        }
        EXPECT_EQ(opened.ShowColumnSize, 1);
        EXPECT_EQ(opened.ShowColumnPriority, 1);
        EXPECT_EQ(opened.ShowColumnStatus, 0);
        EXPECT_EQ(opened.WindowState, closing.WindowState);
        EXPECT_EQ(opened.WindowLeft, closing.WindowLeft);
        EXPECT_EQ(opened.WindowTop, closing.WindowTop);
        EXPECT_EQ(opened.WindowWidth, closing.WindowWidth);
        EXPECT_EQ(opened.WindowHeight, closing.WindowHeight);

        const STR_PROMPT_GEOMETRY prompt{70001, 24, 640, 480};
        WritePromptGeometry(settings, prompt);
        EXPECT_EQ(ReadPromptGeometry(settings), prompt);
        if (mode == 1) {
            EXPECT_EQ(UncataloguedIniValues(root.Path() + "/PRVX.ini"), std::vector<std::string>{});
        }
        EXPECT_TRUE(settings.DeleteAll());
    }
}

// A column without a stored width opens as wide as its values, within bounds.
TEST(ResultsSettings, AColumnWithoutAStoredWidthOpensAsWideAsItsValues)
{
    struct Case {
        int32_t defaultWidth, content, expected;
    } const cases[] = {
        {80, 131, 131},                    // the dates need more than the default
        {80, 40, 80},                      // never narrower than the default
        {100, 2000, kMaxOpeningColumnWidth}, // long subjects do not take the whole list
        {500, 2000, 500},                  // a default above the bound stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpeningColumnWidth(c.defaultWidth, c.content), c.expected) << c.defaultWidth << " " << c.content;
}

// The free width of the list goes to the smallest wants first; no column gets less than its
// default, none more than it wants, and together they take no more than the free width.
TEST(ResultsSettings, ColumnsWithoutStoredWidthsShareTheListsFreeWidth)
{
    struct Case {
        std::vector<int32_t> defaults, contents;
        int32_t freeWidth;
        std::vector<int32_t> expected;
    } const cases[] = {
        {{80, 100, 100}, {131, 150, 300}, 1000, {131, 150, 300}},   // room for every want
        {{80, 100, 100}, {131, 300, 300}, 251, {131, 200, 200}},    // the dates whole, the rest shared
        {{80, 100}, {131, 2000}, 40, {100, 120}},                   // too little for the dates too
        {{80, 100}, {131, 300}, 0, {80, 100}},                      // no free width: the defaults
        {{80, 100}, {131, 300}, -50, {80, 100}},                    // the stored widths overflow already
        {{80, 100}, {40, 90}, 500, {80, 100}},                      // never below the defaults
        {{100}, {2000}, 5000, {kMaxOpeningColumnWidth}},            // long subjects stay bounded
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpeningColumnWidths(c.defaults, c.contents, c.freeWidth), c.expected) << c.freeWidth;
}

TEST(ResultsWindow, TitleAndSummaryPage)
{
    EXPECT_EQ(ResultsTitle(2, u"10:11:12"), u"Results #2 [10:11:12]");
    STR_SCAN_ITEM scan;
    scan.PercentCompleted = 100;
    scan.ComparisonMethod = 1;
    scan.TotalDuplicates = 3;
    scan.TotalScanned = 40;
    scan.TotalIgnored = 2;
    scan.TotalFilteredOut = 1;
    scan.MailfoldersScanned = 4;
    scan.CFC = 1;
    scan.ScanStarted = COleDateTime(2026, 12, 14, 2, 2, 29);
    scan.ScanEnded = COleDateTime(2026, 12, 14, 2, 2, 34);
    const auto time = [](const COleDateTime& when) { return when.GetSecond() == 29 ? u"T1" : u"T2"; };
    const auto date = [](const COleDateTime& when) { return when.GetSecond() == 29 ? u"D1" : u"D2"; };
    const std::u16string html = BuildSummaryHtml(scan, time, date);
    // As large as the main dialog's summary, and in percent as that says it.
    EXPECT_EQ(html.rfind(u"<html><font face=\"Tahoma\" style=\"font-size:11px\"><center><b><u>Scan Summary</u></b>\r\n<br><br>"
                         u"<b>Time:</b> T1 [D1] - T2 [D2]\r\n<br><b>Completed:</b> 100%\r\n<br><b>Comparison Method:</b> "
                         u"Light\r\n<br><b>Duplicates Count:</b> 3\r\n<br>",
                         0),
              0u);
    EXPECT_NE(html.find(u"<b>Messages Scanned / Ignored / Filtered Out:</b> 40 / 2 / 1\r\n<br>"
                        u"<b>Mailfolders Scanned:</b> 4 [Cross-Folders Comparison: On]</center></font></html>"),
              std::u16string::npos);
    // A scan without its end time yet shows only its start.
    scan.ScanEnded = COleDateTime();
    EXPECT_NE(BuildSummaryHtml(scan, time, date).find(u"<b>Time:</b> T1 [D1]\r\n<br><b>Completed:</b>"),
              std::u16string::npos);
}

TEST(ResultsWindow, PreviewFollowsTheSelection)
{
    CResultsList list(TwoRows(), false);
    using Kind = STR_PREVIEW_DECISION::Kind;
    EXPECT_EQ(DecidePreview(list, true).kind, Kind::Summary); // none selected
    list.SetSelectedRows({0});
    EXPECT_EQ(DecidePreview(list, true).kind, Kind::File);
    EXPECT_EQ(DecidePreview(list, true).path, u"/d.eml");
    list.SetSelectedRows({0, 1});
    EXPECT_EQ(DecidePreview(list, true).kind, Kind::Summary);
    list.SetSelectedRows({1});
    list.m_Rows[1].IsDeleted = true;
    EXPECT_EQ(DecidePreview(list, true).kind, Kind::Blank);
    EXPECT_EQ(DecidePreview(list, false).kind, Kind::Nothing);
}

TEST(ResultsWindow, CommandStates)
{
    using namespace ResultsCmd;
    CResultsList list(TwoRows(), false);
    STR_RESULTS_VIEW_STATE view;
    auto states = ResultsCommandStates(list, view);
    EXPECT_FALSE(StateOf(states, Delete).enabled);
    EXPECT_FALSE(StateOf(states, Mark).enabled);
    EXPECT_FALSE(StateOf(states, ToggleHighlight).enabled);
    EXPECT_FALSE(StateOf(states, ExpandAll).enabled); // not grouped
    EXPECT_FALSE(StateOf(states, SortSize).enabled);  // column hidden
    EXPECT_TRUE(StateOf(states, SortStatus).enabled);
    EXPECT_TRUE(StateOf(states, SortDate).checked);
    EXPECT_TRUE(StateOf(states, SortAscending).checked);
    EXPECT_FALSE(StateOf(states, SortDescending).checked);
    EXPECT_TRUE(StateOf(states, TextMedium).checked);
    EXPECT_TRUE(StateOf(states, GridLines).checked);
    EXPECT_TRUE(StateOf(states, PreviewPane).checked);
    EXPECT_TRUE(StateOf(states, ShowStatus).checked);
    EXPECT_EQ(StateOf(states, Close).id, Close);

    list.SetSelectedRows({0});
    list.m_nSortOrder = 1;
    view.textSize = 7; // outside the levels: no size checked
    view.previewShown = false;
    states = ResultsCommandStates(list, view);
    EXPECT_TRUE(StateOf(states, Delete).enabled);
    EXPECT_TRUE(StateOf(states, SortDescending).checked);
    EXPECT_FALSE(StateOf(states, PreviewPane).checked);
    for (const int32_t id : {TextVerySmall, TextSmall, TextMedium, TextLarge, TextVeryLarge})
        EXPECT_FALSE(StateOf(states, id).checked);

    CResultsList grouped(TwoRows(), true);
    EXPECT_TRUE(StateOf(ResultsCommandStates(grouped, view), CollapseAll).enabled);
}

TEST(ResultsWindow, MenuHelpFollowsTheState)
{
    using namespace ResultsCmd;
    CResultsList list(TwoRows(), false);
    STR_RESULTS_VIEW_STATE view;
    EXPECT_EQ(ResultsMenuHelp(GridLines, list, view), u"Do not paint the grid-lines.");
    view.gridLines = false;
    EXPECT_EQ(ResultsMenuHelp(GridLines, list, view), u"Paint the grid-lines.");
    EXPECT_EQ(ResultsMenuHelp(ShowStatus, list, view), u"Hide the Status column.");
    EXPECT_EQ(ResultsMenuHelp(ShowSize, list, view), u"Show the Size column.");
    EXPECT_EQ(ResultsMenuHelp(TextLarge, list, view), u"");
    EXPECT_EQ(ResultsMenuHelp(ExpandAll, list, view),
              u"Expand all groups. [Applies when messages are grouped by the original.]");
    view.previewShown = false;
    EXPECT_EQ(ResultsMenuHelp(PreviewPane, list, view), u"Check to turn on the Preview Pane.");
}

TEST(ResultsWindow, TextSizeLevels)
{
    using namespace ResultsCmd;
    EXPECT_EQ(TextSizeLevelFor(TextIncrease, 4), 4);
    EXPECT_EQ(TextSizeLevelFor(TextIncrease, 2), 3);
    EXPECT_EQ(TextSizeLevelFor(TextDecrease, 0), 0);
    EXPECT_EQ(TextSizeLevelFor(TextVerySmall, 3), 0);
    EXPECT_EQ(TextSizeLevelFor(Delete, 3), -1);
    EXPECT_EQ(TextSizeCommandFor(4), TextVeryLarge);
    EXPECT_EQ(TextSizeCommandFor(5), 0);
}

TEST(ResultsWindow, Layout)
{
    int32_t splitter = 160;
    STR_RESULTS_LAYOUT layout = LayoutResults(800, 600, 40, {50, 60, -1, 70}, splitter, true);
    ASSERT_EQ(layout.buttons.size(), 4u);
    EXPECT_EQ(layout.buttons[1], (STR_RECT{50, 0, 110, 40}));
    EXPECT_EQ(layout.buttons[2], (STR_RECT{110, 3, 113, 37}));
    EXPECT_EQ(layout.buttons[3], (STR_RECT{113, 0, 183, 40}));
    EXPECT_EQ(layout.status, (STR_RECT{0, 580, 800, 600}));
    EXPECT_EQ(layout.bar, (STR_RECT{0, 160, 800, 164}));
    EXPECT_EQ(layout.list, (STR_RECT{0, 40, 800, 160}));
    EXPECT_EQ(layout.preview, (STR_RECT{0, 164, 800, 580}));

    // Preview off: the list runs down to the status line; without buttons it starts at the top.
    layout = LayoutResults(800, 600, 0, {}, splitter, false);
    EXPECT_EQ(layout.list, (STR_RECT{0, 0, 800, 580}));
    EXPECT_EQ(layout.preview.Height(), 0);

    // A bar too close to the toolbar moves down to 80 below it; a window too low keeps it.
    splitter = 50;
    LayoutResults(800, 600, 40, {}, splitter, true);
    EXPECT_EQ(splitter, 120);
    splitter = 100;
    LayoutResults(800, 200, 40, {}, splitter, true);
    EXPECT_EQ(splitter, 100);
}

} // namespace
