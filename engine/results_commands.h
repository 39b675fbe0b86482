// The commands of the results window: its menu (which is also the source of the toolbar's
// commands at start-up), the keys, the status-line help texts and the pictures. One table drives
// the window's menu bar, its shortcuts, its help texts and its toolbar.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Command ids of the results window.
namespace ResultsCmd {
inline constexpr int32_t Refresh = 32812;
inline constexpr int32_t Close = 32786;
inline constexpr int32_t GridLines = 32799;
inline constexpr int32_t AlignColumns = 32811;
inline constexpr int32_t ShowSize = 32809;
inline constexpr int32_t ShowPriority = 32810;
inline constexpr int32_t ShowStatus = 32861;
inline constexpr int32_t SortMailfolder = 32806;
inline constexpr int32_t SortFrom = 32800;
inline constexpr int32_t SortSubject = 32801;
inline constexpr int32_t SortTo = 32802;
inline constexpr int32_t SortDate = 32803;
inline constexpr int32_t SortSize = 32804;
inline constexpr int32_t SortPriority = 32805;
inline constexpr int32_t SortStatus = 32862;
inline constexpr int32_t SortAscending = 32813;
inline constexpr int32_t SortDescending = 32814;
inline constexpr int32_t ExpandSelected = 32866;
inline constexpr int32_t ExpandAll = 32867;
inline constexpr int32_t CollapseSelected = 32868;
inline constexpr int32_t CollapseAll = 32869;
inline constexpr int32_t PreviousDuplicate = 32876;
inline constexpr int32_t PreviousOriginal = 32877;
inline constexpr int32_t PreviousHighlighted = 32879;
inline constexpr int32_t PreviousMessage = 32878;
inline constexpr int32_t NextDuplicate = 32882;
inline constexpr int32_t NextOriginal = 32883;
inline constexpr int32_t NextHighlighted = 32884;
inline constexpr int32_t NextMessage = 32881;
inline constexpr int32_t SelectDuplicates = 32870;
inline constexpr int32_t SelectOriginals = 32871;
inline constexpr int32_t SelectHighlighted = 32820;
inline constexpr int32_t SelectNone = 32885;
inline constexpr int32_t SelectAll = 32821;
inline constexpr int32_t TextIncrease = 32959;
inline constexpr int32_t TextVeryLarge = 32963;
inline constexpr int32_t TextLarge = 32962;
inline constexpr int32_t TextMedium = 32957;
inline constexpr int32_t TextSmall = 32960;
inline constexpr int32_t TextVerySmall = 32961;
inline constexpr int32_t TextDecrease = 32958;
inline constexpr int32_t PreviewPane = 32834;
inline constexpr int32_t Delete = 32875;
inline constexpr int32_t Mark = 32829;
inline constexpr int32_t ToggleHighlight = 32808;
inline constexpr int32_t Stack = 32964;
} // namespace ResultsCmd

enum class ResultsMenuKind { Command, Popup, EndPopup, Separator };

// A key of the results window's key table.
enum class ResultsKeyModifier : uint8_t { None, Ctrl };
struct STR_RESULTS_KEY {
    ResultsKeyModifier modifier = ResultsKeyModifier::None;
    // The key by its portable name ("F5", "W", "Left", "8", "+", "-"); empty: no key.
    const char* key = "";
    bool numberPad = false; // the key of the numeric keypad
};

// One entry of the menu, in menu order. A popup's items follow it up to its EndPopup.
struct STR_RESULTS_MENU_ENTRY {
    ResultsMenuKind kind = ResultsMenuKind::Command;
    int32_t id = 0;
    std::u16string text;     // menu text, "&" marks the access key, a tab the key text
    STR_RESULTS_KEY key;
    std::u16string help;     // status-line help; with a state: while the state is on
    std::u16string helpOff;  // with a state: while it is off (empty: help always)
};

// Menu 134 of the results window, in menu order (its "&Message" popup is the list's context menu).
const std::vector<STR_RESULTS_MENU_ENTRY>& ResultsMenu();

// The entry of a command; null for an id that is no command of the menu.
const STR_RESULTS_MENU_ENTRY* FindResultsCommand(int32_t id);

// The help text of a command in its current state (on: checked or shown); empty without one.
std::u16string ResultsCommandHelp(int32_t id, bool stateOn);

// The picture of a command of the results menu and toolbar: its icon resource and size. The
// size is the one asked for unless the picture has a fixed size. Resource 0: no picture.
struct STR_RESULTS_ICON {
    uint32_t resource = 0;
    int32_t width = 0;
    int32_t height = 0;
};
STR_RESULTS_ICON ResultsMenuIconFor(int32_t commandId, int32_t width, int32_t height);
