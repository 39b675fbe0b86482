// The main dialog's commands in one table: each command's id (also the id of its button),
// its menu text, its keys, the help line shown while its menu item is highlighted and, for
// the commands that have a button, the button's caption and tooltip. The menu bar's shape is
// a second table that names commands by id.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

// Commands of the main dialog that other windows or the scan name too.
enum MainCommand : uint32_t {
    ID_END_SESSION = 32772,
    ID_ABOUT = 32773,
    ID_HELP_TOPICS = 32775,
    ID_CLEAR_FILTERS = 32777,
    ID_RESET = 32778,
    ID_RESET_TIMER = 32793,
    ID_REFRESH_FOLDERS = 32785,
    ID_CLOSE_OPEN_MESSAGES = 32835,
    ID_SUSPEND_FILTERS = 32788,
    ID_MATCH_ALL = 32789,
    ID_MATCH_ANY = 32790,
    ID_CHECK_ALL = 32791,
    ID_CLEAR_ALL = 32792,
    ID_LOAD_FILTERS = 32839,
    ID_APPEND_FILTERS_FROM_FILE = 32840,
    ID_APPEND_FILTERS_TO_FILE = 32841,
    ID_SAVE_FILTERS = 32842,
    ID_FIRST_SUMMARY = 32845,
    ID_LAST_SUMMARY = 32846,
    ID_CLEAR_SCAN_HISTORY = 32847,
    ID_ALWAYS_ON_TOP = 32896,
    ID_SESSION_INFORMATION = 32897,
    ID_CHECK_SELECTED = 32905,
    ID_CLEAR_SELECTED = 32906,
    ID_CHECK_SUBFOLDERS = 32911,
    ID_CLEAR_SUBFOLDERS = 32913,
    ID_FOLDER_PROPERTIES = 32932,
    ID_STACK = 32964,
    ID_CONTINUE_IN_BACKGROUND = 32848,
    ID_FILTER_MOVE_UP = 32974,
    ID_FILTER_MOVE_DOWN = 32976,
    ID_FILTER_EDIT = 32996,
    ID_FILTER_REMOVE = 32998,
};

struct STR_MAIN_COMMAND {
    uint32_t id = 0;
    // The menu item's text; after a tab, the name of its key. Empty: the command has no menu
    // item (a button or a key only).
    std::u16string_view menuText;
    // Up to two keys, as Qt key combinations (modifiers | key; the keypad modifier for keys of
    // the number pad); 0 for none.
    std::array<int, 2> keys{};
    // The help line of the menu item; empty: the status bar's idle text.
    std::u16string_view helpText;
    // Caption and tooltip of the command's button; empty when it has none.
    std::u16string_view buttonCaption;
    std::u16string_view buttonTip;
};

std::span<const STR_MAIN_COMMAND> MainCommands();
// The command of the id; null when the table has none.
const STR_MAIN_COMMAND* FindMainCommand(uint32_t id);

// One line of the menu bar's shape: a popup opens at its depth and holds the lines below it
// with a greater depth; a command names its id; a separator has neither.
enum class MenuEntryKind : uint8_t { Popup, Command, Separator };
struct STR_MENU_ENTRY {
    int depth = 0;
    MenuEntryKind kind = MenuEntryKind::Separator;
    uint32_t id = 0;              // commands
    std::u16string_view text;     // popups
};

// The menu bar: its top-level popups are "S&ession", "&View", "&Folders", "F&ilters",
// "&Action", "&Settings" and "&Help", in this order.
std::span<const STR_MENU_ENTRY> MainMenuShape();

// The status bar's text while no menu item is highlighted.
inline constexpr std::u16string_view kIdleStatusText = u"Ready. For Help, press F1.";
