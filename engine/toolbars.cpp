/*
 * Builds the list of commands the results toolbar can offer and reads and writes the toolbar's
 * buttons in an XML file. LoadResultsToolbar starts the chain: it makes the available commands
 * from the results menu, then LoadToolbarsXml matches each id in the file's "Results" element
 * against them, falling back to the defaults. On Apply, ApplyToolbarButtons sets the program's
 * buttons, keeps aside a file another writer changed, and saves through SaveToolbarsXml, which
 * rewrites only the "Results" element. The file stamp passed in as read links one Apply to the
 * next and must be refreshed after each save.
 */
#include "engine/toolbars.h"

#include "text/native_path.h"
#include "system/file_tests.h"
#include "system/xml_document.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace {

// Reading and writing share these names; buttons in a file written under other names would no
// longer be found.
constexpr char kRoot[] = "toolbars";
constexpr char kResults[] = "Results";
constexpr char kCommand[] = "command";
constexpr char kCommandId[] = "CommandId";
constexpr char kShowText[] = "ShowText";

// A trimmed decimal number; 0 when empty or no number.
int32_t TextToInt(const std::u16string& text)
{
    std::string digits;
    for (char16_t unit : text) {
        // One non-ASCII unit anywhere makes the whole text count as 0, not just that character.
        if (unit > 0x7F)
            return 0;
        digits += static_cast<char>(unit);
    }
    // Only leading blanks are skipped; from_chars stops at the first non-digit, so "12x" gives 12.
    const size_t first = digits.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return 0;
    const char* begin = digits.data() + first;
    // from_chars accepts a minus but not a plus, so "+5" is read as 5 and "-1" (a separator) still
    // parses.
    if (*begin == '+')
        ++begin;
    int32_t value = 0;
    // On no digits or out-of-range input, from_chars leaves value unchanged, so "abc" and
    // "99999999999" both give 0.
    std::from_chars(begin, digits.data() + digits.size(), value);
    return value;
}

// Command id -1 marks a separator in the file, in the command list and in the defaults alike.
STR_TOOLBAR_BUTTON Separator()
{
    STR_TOOLBAR_BUTTON separator;
    separator.CommandId = -1;
    separator.ShowText = 1;
    return separator;
}

// Replaces the document's "Results" toolbar by the buttons and saves the document; false
// without the root "toolbars" or when the file cannot be written.
bool WriteResultsToolbar(CXmlDocument& document, const std::u16string& path, const std::vector<STR_TOOLBAR_BUTTON>& buttons)
{
    CXmlElement root = document.GetRoot(kRoot);
    if (!root)
        return false;
    // Every "Results" element is removed, not only the first, so duplicates in an edited file
    // become one.
    while (CXmlElement old = root.FindChild(kResults))
        root.Node().remove_child(old.Node());
    // The new "Results" goes last under the root, wherever the old one stood.
    CXmlElement results = root.AddChild(kResults);
    for (const STR_TOOLBAR_BUTTON& button : buttons) {
        CXmlElement command = results.AddChild(kCommand);
        command.SetAttrib(kCommandId, button.CommandId);
        command.SetAttrib(kShowText, button.ShowText);
    }
    return document.Save(path);
}

} // namespace

int32_t FindToolbarCommand(int32_t commandId, const std::vector<STR_TOOLBAR_BUTTON>& list, STR_TOOLBAR_BUTTON& found)
{
    // Linear search, first match wins; the separator entry at index 0 of the command list matches
    // id -1.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].CommandId == commandId) {
            found = list[i];
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool LoadToolbarsXml(const std::u16string& path, const std::vector<STR_TOOLBAR_BUTTON>& commands,
                     std::vector<STR_TOOLBAR_BUTTON>& buttons)
{
    CXmlDocument document;
    // True for a missing file or one that loads with its root; a file that exists but fails to
    // load gives false, yet whatever it yielded is still searched below.
    const bool whole = (document.LoadFile(path) && document.GetRoot(kRoot)) || !FileExists(path);
    const CXmlElement results = document.FindRecordContainer(kRoot, kResults);
    // A well-formed file without "Results" returns true with no buttons, which LoadResultsToolbar
    // leaves empty.
    if (!results)
        return whole;
    for (const CXmlElement& command : results.FindChildren(kCommand)) {
        // A missing or non-numeric id reads as 0 and is dropped below unless some command has id
        // 0.
        const int32_t id = TextToInt(command.GetAttrib(kCommandId));
        if (id == -1) {
            buttons.push_back(Separator());
            continue;
        }
        STR_TOOLBAR_BUTTON button;
        // Caption, tooltip and icon come from the available command; only the caption flag is
        // taken from the file.
        if (FindToolbarCommand(id, commands, button) < 0)
            continue;
        // Any number but 0 shows the caption; the settings page knows only 1 for it.
        button.ShowText = TextToInt(command.GetAttrib(kShowText)) != 0 ? 1 : 0;
        buttons.push_back(button);
    }
    return whole;
}

bool SaveToolbarsXml(const std::u16string& path, const std::vector<STR_TOOLBAR_BUTTON>& buttons)
{
    CXmlDocument document;
    // An empty file (left by a full disk or a crash) holds nothing to keep.
    std::error_code error;
    // When the size cannot be read, file_size returns the all-ones value, not 0, so that file goes
    // to LoadFile and is not treated as empty.
    if (FileExists(path) && std::filesystem::file_size(ToNativePath(path), error) != 0) {
        // What cannot be read would be lost by writing over it.
        if (!document.LoadFile(path))
            return false;
    } else {
        // A fresh document with the root and an empty "Results", which WriteResultsToolbar then
        // fills.
        document.NewRecordFile(kRoot, u"Toolbars", kResults);
    }
    // A file of something else: writing it back unchanged would report buttons as stored that
    // are not.
    return WriteResultsToolbar(document, path, buttons);
}

bool ReplaceToolbarsXml(const std::u16string& path, const std::vector<STR_TOOLBAR_BUTTON>& buttons)
{
    CXmlDocument document;
    // Nothing is read from the existing file, so all it held is replaced.
    document.NewRecordFile(kRoot, u"Toolbars", kResults);
    return WriteResultsToolbar(document, path, buttons);
}

void SetDefaultToolbarButtons(const std::vector<STR_TOOLBAR_BUTTON>& commands, std::vector<STR_TOOLBAR_BUTTON>& list)
{
    // Delete, Mark, |, Previous Message, Previous Original, Next Original, Next Message, |, Preview Pane.
    constexpr int32_t kDefaults[] = {32875, 32829, -1, 32878, 32877, 32883, 32881, -1, 32834};
    // Cleared first, so the defaults replace the list rather than append to it.
    list.clear();
    for (const int32_t id : kDefaults) {
        if (id == -1) {
            list.push_back(Separator());
            continue;
        }
        STR_TOOLBAR_BUTTON button;
        if (FindToolbarCommand(id, commands, button) < 0)
            continue;
        // The Preview Pane, last in the defaults, is shown without its caption.
        if (id == 32834)
            button.ShowText = 0;
        list.push_back(button);
    }
}

bool ApplyToolbarButtons(const std::u16string& toolbarsFile, const std::vector<STR_TOOLBAR_BUTTON>& buttons,
                         std::vector<STR_TOOLBAR_BUTTON>& programButtons, STR_LIST_FILE_STAMP& read,
                         const std::u16string& errorsFile)
{
    // Set before any write, so the program uses the new buttons even when saving fails.
    programButtons = buttons;
    // A toolbar is one row of buttons in an order: another writer's is kept whole, not merged.
    if (ListFileChangedSince(toolbarsFile, read) && TakeListFileStamp(toolbarsFile).Present) {
        const std::u16string kept = KeepOthersListFile(toolbarsFile);
        if (kept.empty())
            return false;
        NoteSharedListWrite(errorsFile, toolbarsFile, kept);
    }
    if (!SaveToolbarsXml(toolbarsFile, programButtons))
        return false;
    // The stamp is taken after our own save, so the next Apply does not treat this write as
    // another writer's change.
    read = TakeListFileStamp(toolbarsFile);
    return true;
}

bool GetToolbarCommandCaption(const int32_t& commandId, std::u16string& caption, std::u16string& toolTip,
                              int32_t& isToggle)
{
    struct STR_CAPTION {
        int32_t id;
        const char16_t* caption; // null: the menu's
        const char16_t* toolTip; // null: the menu's
        bool toggle;
    };
    static constexpr STR_CAPTION kCaptions[] = {
        {32799, nullptr, u"Toggle Grid-Lines", true},
        {32811, nullptr, u"Adjust\r\nColumns", false},
        {32809, u"Size\r\nColumn", u"", true},
        {32810, u"Priority\r\nColumn", u"", true},
        {32861, u"Status\r\nColumn", u"", true},
        {32806, u"Sort by\r\nMailfolder", u"Sort Results by Mailfolder Name", true},
        {32800, u"Sort by\r\nSender", u"Sort Results by Sender", true},
        {32801, u"Sort by\r\nSubject", u"Sort Results by Subject", true},
        {32802, u"Sort by\r\nTo-Recipient(s)", u"Sort Results by To-Recipient(s)", true},
        {32803, u"Sort by\r\nDate", u"Sort Results by Date", true},
        {32804, u"Sort by\r\nSize", u"Sort Results by Size", true},
        {32805, u"Sort by\r\nPriority", u"Sort Results by Priority", true},
        {32862, u"Sort by\r\nStatus", u"Sort Results by Status", true},
        {32813, u"Sort\r\nAscending", u"Sort Results in Ascending Order", true},
        {32814, u"Sort\r\nDescending", u"Sort Results in Descending Order", true},
        {32876, u"Previous\r\nDuplicate", u"Move to the Previous Duplicate", false},
        {32877, u"Previous\r\nOriginal", u"Move to the Previous Original [Ctrl+Left Arrow]", false},
        {32879, u"Previous\r\nHighlighted", u"Move to the Previous Highlighted", false},
        {32878, u"Previous\r\nMessage", u"Move to the Previous Message [Ctrl+Num 4]", false},
        {32882, u"Next\r\nDuplicate", u"Move to the Next Duplicate", false},
        {32883, u"Next\r\nOriginal", u"Move to the Next Original [Ctrl+Right Arrow]", false},
        {32884, u"Next\r\nHighlighted", u"Move to the Next Highlighted", false},
        {32881, u"Next\r\nMessage", u"Move to the Next Message [Ctrl+Num 6]", false},
        {32870, u"Select\r\nAll Duplicates", u"Select All Duplicates", false},
        {32871, u"Select\r\nAll Originals", u"Select All Originals", false},
        {32820, u"Select\r\nAll Highlighted", u"Select All Highlighted", false},
        {32821, u"Select\r\nAll Messages", u"Select All Messages", false},
        {32959, u"Increase\r\nText Size", nullptr, false},
        {32963, u"Text Size\r\nVery Large", nullptr, true},
        {32962, u"Text Size\r\nLarge", nullptr, true},
        {32957, u"Text Size\r\nMedium", nullptr, true},
        {32960, u"Text Size\r\nSmall", nullptr, true},
        {32961, u"Text Size\r\nVery Small", nullptr, true},
        {32958, u"Decrease\r\nText Size", nullptr, false},
        {32834, u"Preview\r\nPane", u"Preview Pane [F7]", true},
        {32875, nullptr, u"Delete Selected Message(s) [Ctrl+D]", false},
        {32829, nullptr, u"Mark Selected Message(s) [Ctrl+M]", false},
    };
    // Outputs are untouched for an unknown id; an empty tooltip such as the column toggles' still
    // replaces the menu's with an empty one.
    for (const STR_CAPTION& entry : kCaptions) {
        if (entry.id != commandId)
            continue;
        if (entry.caption != nullptr)
            caption = entry.caption;
        if (entry.toolTip != nullptr)
            toolTip = entry.toolTip;
        if (entry.toggle)
            isToggle = 1;
        return true;
    }
    return false;
}

std::u16string ToolbarTooltipFromMenuText(const std::u16string& menuText)
{
    // Cut to 63 units before ampersands and tabs are handled, so the tip can come out shorter than
    // 63.
    std::u16string text = menuText.substr(0, 63);
    std::u16string tip;
    bool bracket = false;
    for (char16_t unit : text) {
        if (unit == u'&')
            continue;
        // Each tab adds " [", but only one "]" is added at the end.
        if (unit == u'\t') {
            tip += u" [";
            bracket = true;
            continue;
        }
        tip += unit;
    }
    if (bracket)
        tip += u']';
    return tip;
}

void BuildToolbarCommandList(const std::vector<STR_RESULTS_MENU_ENTRY>& menu, std::vector<STR_TOOLBAR_BUTTON>& commands)
{
    for (const STR_RESULTS_MENU_ENTRY& item : menu) {
        // Only plain commands are taken; other entry kinds are skipped.
        if (item.kind != ResultsMenuKind::Command)
            continue;
        STR_TOOLBAR_BUTTON entry;
        entry.CommandId = item.id;
        entry.IsToggle = 0;
        entry.ShowText = 1;
        entry.ToolTip = ToolbarTooltipFromMenuText(item.text);
        // The caption is the tooltip up to " [": "Delete [Ctrl+D]" gives "Delete"; without a
        // bracket the whole tooltip is kept.
        entry.Caption = entry.ToolTip.substr(0, entry.ToolTip.find(u" ["));
        // Trailing dots go, so "Find..." becomes "Find".
        while (!entry.Caption.empty() && entry.Caption.back() == u'.')
            entry.Caption.pop_back();
        const STR_RESULTS_ICON icon = ResultsMenuIconFor(item.id, 32, 32);
        // A command without a picture is dropped before its caption is looked up.
        if (icon.resource == 0)
            continue;
        entry.IconWidth = icon.width;
        entry.IconHeight = icon.height;
        // The picture itself is drawn by whoever shows the button, from the command id.
        entry.Icon = icon.resource;
        // Only commands the caption table knows are appended, with their caption and tooltip
        // overridden where it gives them.
        if (GetToolbarCommandCaption(entry.CommandId, entry.Caption, entry.ToolTip, entry.IsToggle))
            commands.push_back(entry);
    }
}

bool LoadResultsToolbar(const std::u16string& toolbarsFile, std::vector<STR_TOOLBAR_BUTTON>& commands,
                        std::vector<STR_TOOLBAR_BUTTON>& buttons)
{
    // The separator is always entry 0 of the available commands.
    commands.clear();
    commands.push_back(Separator());
    BuildToolbarCommandList(ResultsMenu(), commands);
    buttons.clear();
    const bool whole = LoadToolbarsXml(toolbarsFile, commands, buttons);
    // Defaults when nothing was read and the file is missing or damaged; a whole file with no
    // buttons keeps the toolbar empty.
    if (buttons.empty() && (!whole || !FileExists(toolbarsFile)))
        SetDefaultToolbarButtons(commands, buttons);
    return whole;
}
