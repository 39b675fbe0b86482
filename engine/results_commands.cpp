/*
 * Holds the results window's menu as one flat list of entries, built once on first use. Popups and
 * their ends are marked only by their order in the list. Command lookups and help texts read that
 * shared list. A separate table pairs command ids with picture resources and any fixed picture
 * size.
 */
#include "engine/results_commands.h"

namespace {

using K = ResultsMenuKind;
// A default-built key: no modifier, not on the keypad, and a key name that the header reads as no
// key.
constexpr STR_RESULTS_KEY kNoKey{};
// The four key helpers differ only in the Ctrl modifier and the keypad flag. For example,
// CtrlNumKey("+") is Ctrl with the keypad plus, not the plus of the main keyboard.
constexpr STR_RESULTS_KEY Key(const char* key) { return {ResultsKeyModifier::None, key, false}; }
constexpr STR_RESULTS_KEY CtrlKey(const char* key) { return {ResultsKeyModifier::Ctrl, key, false}; }
constexpr STR_RESULTS_KEY NumKey(const char* key) { return {ResultsKeyModifier::None, key, true}; }
constexpr STR_RESULTS_KEY CtrlNumKey(const char* key) { return {ResultsKeyModifier::Ctrl, key, true}; }

// Popup, end and separator entries carry id 0 and no help, so lookups must check the kind as well
// as the id.
STR_RESULTS_MENU_ENTRY Popup(const char16_t* text) { return {K::Popup, 0, text, kNoKey, {}, {}}; }
STR_RESULTS_MENU_ENTRY End() { return {K::EndPopup, 0, {}, kNoKey, {}, {}}; }
STR_RESULTS_MENU_ENTRY Separator() { return {K::Separator, 0, {}, kNoKey, {}, {}}; }
// An empty helpOff makes ResultsCommandHelp give help in both states. Only the commands with a
// checked state pass a second text.
STR_RESULTS_MENU_ENTRY Cmd(int32_t id, const char16_t* text, STR_RESULTS_KEY key, const char16_t* help,
                           const char16_t* helpOff = u"")
{
    return {K::Command, id, text, key, help, helpOff};
}

// The leading space lets the note be appended straight after a sentence.
constexpr char16_t kGroupsNote[] = u" [Applies when messages are grouped by the original.]";

// Nesting comes only from order. Each Popup's items run to its matching End, so the Groups popup
// needs two Ends: one for Collapse and one for Groups itself.
std::vector<STR_RESULTS_MENU_ENTRY> BuildMenu()
{
    using namespace ResultsCmd;
    const std::u16string note = kGroupsNote;
    std::vector<STR_RESULTS_MENU_ENTRY> menu = {
        Popup(u"&Results"),
        Cmd(Refresh, u"Refresh\tF5", Key("F5"), u"Refresh the list."),
        Separator(),
        Cmd(Close, u"&Close\tCtrl+W", CtrlKey("W"), u"Close the results window."),
        End(),
        Popup(u"&View"),
        Cmd(GridLines, u"Grid-Lines", kNoKey, u"Do not paint the grid-lines.", u"Paint the grid-lines."),
        Cmd(AlignColumns, u"Align Columns", kNoKey, u"Adjust column widths to default values."),
        Separator(),
        Popup(u"Column"),
        Cmd(ShowSize, u"Size", kNoKey, u"Hide the Size column.", u"Show the Size column."),
        Cmd(ShowPriority, u"Priority", kNoKey, u"Hide the Priority column.", u"Size the Priority column."),
        Cmd(ShowStatus, u"Status", kNoKey, u"Hide the Status column.", u"Show the Status column."),
        End(),
        Popup(u"Sort by"),
        Cmd(SortMailfolder, u"Mailfolder", kNoKey, u"Sort results by message mailfolder."),
        Cmd(SortFrom, u"From", kNoKey, u"Sort results by message From-field."),
        Cmd(SortSubject, u"Subject", kNoKey, u"Sort results by message subject."),
        Cmd(SortTo, u"To", kNoKey, u"Sort results by message To-field."),
        Cmd(SortDate, u"Date", kNoKey, u"Sort results by message date."),
        Cmd(SortSize, u"Size", kNoKey, u"Sort results by message size."),
        Cmd(SortPriority, u"Priority", kNoKey, u"Sort results by message priority."),
        Cmd(SortStatus, u"Status", kNoKey, u"Sort results by message status."),
        Separator(),
        Cmd(SortAscending, u"Ascending", kNoKey, u"Sort results, by checked column, in ascending order."),
        Cmd(SortDescending, u"Descending", kNoKey, u"Sort results, by checked column, in descending order."),
        End(),
        Popup(u"Groups"),
        Popup(u"Expand"),
        Cmd(ExpandSelected, u"Selected\t[+]", NumKey("+"), u""),
        Cmd(ExpandAll, u"All\tCtrl+[+]", CtrlNumKey("+"), u""),
        End(),
        Popup(u"Collapse"),
        Cmd(CollapseSelected, u"Selected\t[-]", NumKey("-"), u""),
        Cmd(CollapseAll, u"All\tCtrl+[-]", CtrlNumKey("-"), u""),
        End(),
        End(),
        Separator(),
        Popup(u"Select"),
        Popup(u"Previous"),
        Cmd(PreviousDuplicate, u"Duplicate", kNoKey, u"Go to previous duplicate."),
        Cmd(PreviousOriginal, u"Original\tCtrl+[Left]", CtrlKey("Left"), u"Go to previous original."),
        Cmd(PreviousHighlighted, u"Highlighted", kNoKey, u"Go to previous highlighted message."),
        Separator(),
        Cmd(PreviousMessage, u"Message\tCtrl+[Num 4]", CtrlNumKey("4"), u"Go to previous message (original or duplicate)."),
        End(),
        Popup(u"Next"),
        Cmd(NextDuplicate, u"Duplicate", kNoKey, u"Go to next duplicate."),
        Cmd(NextOriginal, u"Original\tCtrl+[Right]", CtrlKey("Right"), u"Go to next original."),
        Cmd(NextHighlighted, u"Highlighted", kNoKey, u"Go to next highlighted message."),
        Separator(),
        Cmd(NextMessage, u"Message\tCtrl+[Num 6]", CtrlNumKey("6"), u"Go to next message."),
        End(),
        Separator(),
        Cmd(SelectDuplicates, u"Duplicates", kNoKey, u"Select all duplicates."),
        Cmd(SelectOriginals, u"Originals", kNoKey, u"Select all originals."),
        Cmd(SelectHighlighted, u"Highlighted", kNoKey, u"Select all highlighted messages."),
        Separator(),
        Cmd(SelectNone, u"None\tCtrl+N", CtrlKey("N"), u"Deselect all messages."),
        Cmd(SelectAll, u"All\tCtrl+A", CtrlKey("A"), u"Select all messages."),
        End(),
        Separator(),
        Popup(u"Text Size"),
        Cmd(TextIncrease, u"Increase\tCtrl+[Num 8]", CtrlNumKey("8"), u""),
        Separator(),
        Cmd(TextVeryLarge, u"Very Large", kNoKey, u""),
        Cmd(TextLarge, u"Large", kNoKey, u""),
        Cmd(TextMedium, u"Medium\tCtrl+[Num 5]", CtrlNumKey("5"), u""),
        Cmd(TextSmall, u"Small", kNoKey, u""),
        Cmd(TextVerySmall, u"Very Small", kNoKey, u""),
        Separator(),
        Cmd(TextDecrease, u"Decrease\tCtrl+[Num 2]", CtrlNumKey("2"), u""),
        End(),
        Cmd(PreviewPane, u"Preview Pane\tF7", Key("F7"), u"Uncheck to turn off the Preview Pane.",
            u"Check to turn on the Preview Pane."),
        End(),
        Popup(u"&Message"),
        Cmd(Delete, u"Delete\tCtrl+D", CtrlKey("D"), u"Delete selected messages."),
        Cmd(Mark, u"Mark\tCtrl+M", CtrlKey("M"),
            u"Mark selected messages, as specified via 'Duplicates Marking' settings."),
        Separator(),
        Cmd(ToggleHighlight, u"Toggle &Highlight\tCtrl+F2", CtrlKey("F2"),
            u"Set or clear the highlight mark over selected messages."),
        End(),
    };
    // The group commands share their note.
    for (STR_RESULTS_MENU_ENTRY& entry : menu) {
        // Cmd takes only plain character pointers, so the four group texts that need the note
        // appended are filled in here, after the entries exist. Popups and separators have id 0,
        // which matches no case, so they fall through to default.
        switch (entry.id) {
        case ExpandSelected: entry.help = u"Expand duplicates for selected original." + note; break;
        case ExpandAll: entry.help = u"Expand all groups." + note; break;
        case CollapseSelected: entry.help = u"Collapse duplicates for selected original." + note; break;
        case CollapseAll: entry.help = u"Collapse all groups." + note; break;
        default: break;
        }
    }
    return menu;
}

// A zero width or height means the size the caller asked for is used.
struct STR_ICON_RULE {
    int32_t command;
    uint32_t resource;
    int32_t width;  // 0: as asked
    int32_t height; // 0: as asked
};

// Searched in order and the first match wins; the ids are ResultsCmd values. The text size
// commands at 32957 and 32960 to 32963 are forced to width 48, and 32808 is forced to height 16.
constexpr STR_ICON_RULE kIcons[] = {
    {32786, 310, 0, 0}, {32799, 249, 0, 0}, {32800, 255, 0, 0},  {32801, 256, 0, 0}, {32802, 257, 0, 0},
    {32803, 258, 0, 0}, {32804, 259, 0, 0}, {32805, 260, 0, 0},  {32806, 254, 0, 0}, {32808, 304, 0, 16},
    {32809, 251, 0, 0}, {32810, 252, 0, 0}, {32811, 250, 0, 0},  {32812, 309, 0, 0}, {32813, 262, 0, 0},
    {32814, 263, 0, 0}, {32820, 268, 0, 0}, {32821, 269, 0, 0},  {32829, 201, 0, 0}, {32834, 211, 0, 0},
    {32861, 253, 0, 0}, {32862, 261, 0, 0}, {32870, 266, 0, 0},  {32871, 267, 0, 0}, {32875, 202, 0, 0},
    {32876, 215, 0, 0}, {32877, 217, 0, 0}, {32878, 212, 0, 0},  {32879, 264, 0, 0}, {32881, 213, 0, 0},
    {32882, 214, 0, 0}, {32883, 216, 0, 0}, {32884, 265, 0, 0},  {32957, 274, 48, 0}, {32958, 271, 0, 0},
    {32959, 270, 0, 0}, {32960, 275, 48, 0}, {32961, 276, 48, 0}, {32962, 273, 48, 0}, {32963, 272, 48, 0},
    {32964, 311, 0, 0},
};

} // namespace

const std::vector<STR_RESULTS_MENU_ENTRY>& ResultsMenu()
{
    // The function-local static is built on the first call only, and the language runs that build
    // once even if first calls happen at the same time. The returned reference lasts for the rest
    // of the program.
    static const std::vector<STR_RESULTS_MENU_ENTRY> menu = BuildMenu();
    return menu;
}

// Scans the whole menu in order and matches only Command entries. The returned pointer points into
// the static list, so it never dangles.
const STR_RESULTS_MENU_ENTRY* FindResultsCommand(int32_t id)
{
    for (const STR_RESULTS_MENU_ENTRY& entry : ResultsMenu()) {
        if (entry.kind == ResultsMenuKind::Command && entry.id == id)
            return &entry;
    }
    return nullptr;
}

// For example, GridLines with stateOn false gives "Paint the grid-lines.", while ExpandAll has no
// off text and gives its noted help either way. An id not found in the menu gives an empty string.
std::u16string ResultsCommandHelp(int32_t id, bool stateOn)
{
    const STR_RESULTS_MENU_ENTRY* entry = FindResultsCommand(id);
    if (entry == nullptr)
        return {};
    if (!stateOn && !entry->helpOff.empty())
        return entry->helpOff;
    return entry->help;
}

// For example, ResultsMenuIconFor(32808, 32, 32) gives resource 304 at width 32 and height 16. An
// id missing from kIcons gives resource 0 with the size that was asked for.
STR_RESULTS_ICON ResultsMenuIconFor(int32_t commandId, int32_t width, int32_t height)
{
    for (const STR_ICON_RULE& rule : kIcons) {
        if (rule.command == commandId)
            return {rule.resource, rule.width != 0 ? rule.width : width, rule.height != 0 ? rule.height : height};
    }
    return {0, width, height};
}
