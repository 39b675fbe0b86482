/*
 * Holds the main dialog's two static tables: its commands and the shape of its main menu. Each
 * command entry gives an id, the menu text, up to two keys, the status help, the text of a dialog
 * button, and a longer label that names the command and often its key. Empty fields mean the
 * command has none of that part. The menu shape lists popups, commands and separators in display
 * order, each at a depth. A command entry names only an id, so its text is looked up in the
 * command table by FindMainCommand. MainCommands and MainMenuShape hand out views over the static
 * arrays, which live as long as the program.
 */
#include "app/main_commands.h"

#include "app/form_prvx_layout.h"

#include <Qt>

namespace {

// A key is stored as one int: the modifiers ORed with the key code, as in kCtrl | Qt::Key_W for
// Ctrl+W. kPad marks numeric-pad keys, so Ctrl+Num + and Ctrl++ on the main keyboard are different
// keys.
constexpr int kCtrl = Qt::CTRL;
constexpr int kShift = Qt::SHIFT;
constexpr int kAlt = Qt::ALT;
constexpr int kPad = Qt::KeypadModifier;

using K = std::array<int, 2>;

// In the menu text, the part after the tab is the shortcut shown beside the item. That text is
// separate from the key array: Edit shows Enter but has no key. The key array holds a first and a
// second key, and 0 means none. Previous and Next take Num 4 and Num 6 as well as the pad's Left
// and Right, the keys those pad keys send when number lock is off. Button texts use \r\n to break
// the option buttons' captions over two lines, and & marks the mnemonic letter. Commands are
// listed by id, as a number where the id has no name.
const STR_MAIN_COMMAND kCommands[] = {
    // Session
    {32897, u"Information", {}, u"Display session stats.", {}, {}},
    {32848, u"Continue from the &Background", {}, u"Run from the System Tray.", {}, {}},
    {ID_RESET, u"&Reset...", {}, u"Restart program and reset user settings to default values.", {}, {}},
    {ID_END_SESSION, u"&End\tCtrl+W", K{kCtrl | Qt::Key_W, 0}, u"End the session.", {}, {}},
    // View
    {ID_PREVIOUS_SUMMARY, u"&Previous\tCtrl+Num 4", K{kCtrl | kPad | Qt::Key_4, kCtrl | kPad | Qt::Key_Left},
     u"Display previous Scan Summary.", {}, u"View Previous Summary [Ctrl+Num 4]"},
    {ID_NEXT_SUMMARY, u"&Next\tCtrl+Num 6", K{kCtrl | kPad | Qt::Key_6, kCtrl | kPad | Qt::Key_Right},
     u"Display next Scan Summary.", {}, u"View Next Summary [Ctrl+Num 6]"},
    {ID_FIRST_SUMMARY, u"&First", {}, u"Display first Scan Summary.", {}, {}},
    {ID_LAST_SUMMARY, u"&Last", {}, u"Display last Scan Summary.", {}, {}},
    {ID_ALWAYS_ON_TOP, u"Always on Top", {}, {}, {}, {}},
    // Folders
    {ID_CHECK_SELECTED, u"Selected", {}, u"Check selected folder.", {}, {}},
    {ID_CHECK_SUBFOLDERS, u"Sub-Folders\tCtrl+Shift+Num +", K{kCtrl | kShift | kPad | Qt::Key_Plus, 0}, {}, {}, {}},
    {ID_CHECK_ALL, u"All\tCtrl+Num +", K{kCtrl | kPad | Qt::Key_Plus, 0}, u"Check all folders.", {}, {}},
    {ID_CLEAR_SELECTED, u"Selected", {}, u"Uncheck selected folder.", {}, {}},
    {ID_CLEAR_SUBFOLDERS, u"Sub-Folders\tCtrl+Shift+Num -", K{kCtrl | kShift | kPad | Qt::Key_Minus, 0}, {}, {}, {}},
    {ID_CLEAR_ALL, u"All\tCtrl+Num -", K{kCtrl | kPad | Qt::Key_Minus, 0}, u"Uncheck all folders.", {}, {}},
    {ID_CROSS_FOLDERS, u"Cross-Folders Comparison", {}, u"Check to compare messages across folders.",
     u"Cross-Folders\r\nComparison", u"Cross-Folders Comparison"},
    {ID_REFRESH_FOLDERS, u"&Refresh", {},
     u"Remove missing and add new folders to the collection. Hold down Shift key to clear custom/assigned paths "
     u"for all folders.",
     {}, {}},
    {ID_FOLDER_PROPERTIES, u"Properties", {}, {}, {}, {}},
    // Filters
    {ID_SUSPEND_FILTERS, u"&Suspend", {}, u"Suspend all active filters.", {}, {}},
    {ID_FILTER_EDIT, u"Edit\tEnter", {}, {}, {}, {}},
    {ID_FILTER_REMOVE, u"Remove\tDelete", K{Qt::Key_Delete, 0}, {}, {}, {}},
    {ID_FILTER_MOVE_UP, u"Move Up\tAlt+Up", K{kAlt | Qt::Key_Up, 0}, {}, {}, {}},
    {ID_FILTER_MOVE_DOWN, u"Move Down\tAlt+Down", K{kAlt | Qt::Key_Down, 0}, {}, {}, {}},
    {ID_MATCH_ALL, u"A&ll", {}, u"All filters have to match (particular message), in order for that message be compared.",
     {}, {}},
    {ID_MATCH_ANY, u"A&ny", {},
     u"At least one filter have to match (particular message), in order for that message be compared.", {}, {}},
    {ID_CLEAR_FILTERS, u"&Clear", {}, u"Delete all active filters.", {}, {}},
    {32839, u"Load from File...", {}, u"Load set of filters from a file.", {}, {}},
    {32840, u"Append from File...", {}, u"Append set of filters from a file.", {}, {}},
    {32841, u"Append to File...", {}, u"Append active set of filters to a file.", {}, {}},
    {32842, u"Save to File...", {}, u"Save active set of filters to a file.", {}, {}},
    // Action
    {ID_START_SCAN, u"Start the Scan", {}, u"Start the scan!", u"&Start the Scan", u"Start/Stop the Scan"},
    {ID_STANDARD_METHOD, u"&Standard", {}, u"Compare messages by content.", u"Standard\r\nComparison",
     u"Standard Comparison Method"},
    {ID_LIGHT_METHOD, u"&Light", {}, u"Compare messages by the message-id.", u"Light\r\nComparison",
     u"Light Comparison Method"},
    {ID_ACTION_DISPLAY, u"Display Results", {},
     u"Do not perform automatic action on duplicates. Display all duplicates for manual action.",
     u"Display\r\nResults", u"No Automatic Action - Display Results"},
    {ID_ACTION_PROMPT, u"Prompt", {}, u"Prompt for action.", u"Prompt\r\nfor Action", u"Prompt for Action"},
    {ID_ACTION_MARK, u"Mark", {},
     u"Automatically mark all duplicates, as specified via 'Settings/Duplicates Marking' pane.",
     u"Mark\r\nDuplicates", u"Action on Duplicates: Mark as Read"},
    {ID_ACTION_DELETE, u"Delete", {}, u"Automatically delete all duplicates.", u"Delete\r\nDuplicates",
     u"Action on Duplicates: Delete"},
    {32835, u"Close Open Messages", {}, u"Close currently open messages.", {}, {}},
    {32847, u"Clear Scanning History", {}, u"Delete all scan summaries from the record.", {}, {}},
    {32849, u"Refresh", {}, {}, {}, {}},
    {32852, u"Restore", {}, {}, {}, {}},
    {32851, u"Minimize", {}, {}, {}, {}},
    {32853, u"Maximize", {}, {}, {}, {}},
    {33005, u"Stack", {}, {}, {}, {}},
    {32850, u"Close", {}, {}, {}, {}},
    // Settings
    {32807, u"Category...", {}, u"Edit user settings.", {}, {}},
    {32898, u"Headers", {}, {}, {}, {}},
    {32900, u"Message Text", {}, {}, {}, {}},
    {32899, u"Attachments", {}, {}, {}, {}},
    {32901, u"Originals Detection Rules", {}, {}, {}, {}},
    {32954, u"Auto-Stop Scanning", {}, {}, {}, {}},
    {32952, u"Under the Hood", {}, {}, {}, {}},
    {32902, u"Scan on Schedule", {}, {}, {}, {}},
    {32955, u"Results", {}, {}, {}, {}},
    {32903, u"Miscellaneous", {}, {}, {}, {}},
    // Help
    {ID_HELP_TOPICS, u"&Topics\tF1", K{Qt::Key_F1, 0}, u"Display help topics.", {}, {}},
    {32826, u"Release Notes", {}, u"Display release notes.", {}, {}},
    {32795, u"Check for Updates...", {}, u"Check for updates.", {}, {}},
    {32817, u"Suggest New Feature", {}, u"Send us your creative thoughts on duplicates detection and elimination.", {},
     {}},
    {32818, u"Report a Bug", {}, u"Send us a bug-report. It won't be treated as a heresy.", {}, {}},
    {32819, u"Write the Testimonial", {}, u"Testify how great this program is.", {}, {}},
    {ID_ABOUT, u"&About\tShift+F1", K{kShift | Qt::Key_F1, 0}, u"Display version information, release number etc.",
     {}, {}},
    // Keys and buttons without a menu item of their own
    {ID_STACK, u"S&tack\tCtrl+F6", K{kCtrl | Qt::Key_F6, 0}, {}, {}, {}},
    {IDC_MAIN_MENU_BUTTON, {}, K{kAlt | Qt::Key_M, 0}, {}, {}, u"Main Menu [Alt+M]"},
    {IDC_COMPARE_BUTTON, {}, {}, {}, {}, u"Compare Messages Manually"},
    {ID_PAUSE_SCAN, {}, {}, {}, u"&Pause", u"Pause the Scan"},
};

using E = STR_MENU_ENTRY;
// One-letter aliases keep the rows of kMenu short enough to read as a column.
constexpr MenuEntryKind P = MenuEntryKind::Popup;
constexpr MenuEntryKind C = MenuEntryKind::Command;
constexpr MenuEntryKind S = MenuEntryKind::Separator;

// Depth 0 entries are the menu bar's popups. A popup takes every following entry whose depth is
// one greater until an entry returns to its own depth or less. For example, "Scan Summary" at
// depth 1 holds the four summary commands at depth 2, and "Always on Top" at depth 1 belongs to
// View again. Only popups carry their own title. Commands take their text and keys from kCommands,
// and separators have id 0. Reordering rows moves items, and changing a depth moves an item into
// another popup.
const STR_MENU_ENTRY kMenu[] = {
    {0, P, 0, u"S&ession"},
    {1, C, 32897, {}},
    {1, C, 32848, {}},
    {1, S, 0, {}},
    {1, C, ID_RESET, {}},
    {1, S, 0, {}},
    {1, C, ID_END_SESSION, {}},
    {0, P, 0, u"&View"},
    {1, P, 0, u"Scan Summary"},
    {2, C, ID_PREVIOUS_SUMMARY, {}},
    {2, C, ID_NEXT_SUMMARY, {}},
    {2, C, ID_FIRST_SUMMARY, {}},
    {2, C, ID_LAST_SUMMARY, {}},
    {1, S, 0, {}},
    {1, C, ID_ALWAYS_ON_TOP, {}},
    {0, P, 0, u"&Folders"},
    {1, P, 0, u"Check"},
    {2, C, ID_CHECK_SELECTED, {}},
    {2, C, ID_CHECK_SUBFOLDERS, {}},
    {2, C, ID_CHECK_ALL, {}},
    {1, P, 0, u"Clear"},
    {2, C, ID_CLEAR_SELECTED, {}},
    {2, C, ID_CLEAR_SUBFOLDERS, {}},
    {2, C, ID_CLEAR_ALL, {}},
    {1, S, 0, {}},
    {1, C, ID_CROSS_FOLDERS, {}},
    {1, S, 0, {}},
    {1, C, ID_REFRESH_FOLDERS, {}},
    {1, C, ID_FOLDER_PROPERTIES, {}},
    {0, P, 0, u"F&ilters"},
    {1, C, ID_SUSPEND_FILTERS, {}},
    {1, P, 0, u"Selected"},
    {2, C, ID_FILTER_EDIT, {}},
    {2, C, ID_FILTER_REMOVE, {}},
    {2, C, ID_FILTER_MOVE_UP, {}},
    {2, C, ID_FILTER_MOVE_DOWN, {}},
    {1, S, 0, {}},
    {1, C, ID_MATCH_ALL, {}},
    {1, C, ID_MATCH_ANY, {}},
    {1, S, 0, {}},
    {1, C, ID_CLEAR_FILTERS, {}},
    {1, S, 0, {}},
    {1, C, 32839, {}},
    {1, C, 32840, {}},
    {1, C, 32841, {}},
    {1, C, 32842, {}},
    {0, P, 0, u"&Action"},
    {1, C, ID_START_SCAN, {}},
    {1, S, 0, {}},
    {1, P, 0, u"Comparison Method"},
    {2, C, ID_STANDARD_METHOD, {}},
    {2, C, ID_LIGHT_METHOD, {}},
    {1, P, 0, u"On Duplicates"},
    {2, C, ID_ACTION_DISPLAY, {}},
    {2, C, ID_ACTION_PROMPT, {}},
    {2, C, ID_ACTION_MARK, {}},
    {2, C, ID_ACTION_DELETE, {}},
    {1, S, 0, {}},
    {1, C, 32835, {}},
    {1, C, 32847, {}},
    {1, S, 0, {}},
    {1, P, 0, u"Results"},
    {2, C, 32849, {}},
    {2, C, 32852, {}},
    {2, C, 32851, {}},
    {2, C, 32853, {}},
    {2, C, 33005, {}},
    {2, C, 32850, {}},
    {0, P, 0, u"&Settings"},
    {1, C, 32807, {}},
    {1, S, 0, {}},
    {1, C, 32898, {}},
    {1, C, 32900, {}},
    {1, C, 32899, {}},
    {1, C, 32901, {}},
    {1, C, 32954, {}},
    {1, C, 32952, {}},
    {1, C, 32902, {}},
    {1, C, 32955, {}},
    {1, C, 32903, {}},
    {0, P, 0, u"&Help"},
    {1, C, ID_HELP_TOPICS, {}},
    {1, C, 32826, {}},
    {1, S, 0, {}},
    {1, C, 32795, {}},
    {1, S, 0, {}},
    {1, C, 32817, {}},
    {1, C, 32818, {}},
    {1, C, 32819, {}},
    {1, S, 0, {}},
    {1, C, ID_ABOUT, {}},
};

} // namespace

// The span refers to the static array itself, so it stays valid for the life of the program.
std::span<const STR_MAIN_COMMAND> MainCommands()
{
    return kCommands;
}

// A linear search over the whole table in declaration order: the first entry with the id is
// returned, and a null pointer when no entry has it. Callers must check for null, because an id
// such as a separator's 0 finds nothing.
const STR_MAIN_COMMAND* FindMainCommand(uint32_t id)
{
    for (const STR_MAIN_COMMAND& command : kCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

// Like MainCommands, a view over a static array in menu order, which callers walk from the first
// row using the depths.
std::span<const STR_MENU_ENTRY> MainMenuShape()
{
    return kMenu;
}
