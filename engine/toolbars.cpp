#include "engine/toolbars.h"

#include "system/file_tests.h"
#include "system/xml_document.h"

#include <charconv>

namespace {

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
        if (unit > 0x7F)
            return 0;
        digits += static_cast<char>(unit);
    }
    const size_t first = digits.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return 0;
    const char* begin = digits.data() + first;
    if (*begin == '+')
        ++begin;
    int32_t value = 0;
    std::from_chars(begin, digits.data() + digits.size(), value);
    return value;
}

STR_TOOLBAR_BUTTON Separator()
{
    STR_TOOLBAR_BUTTON separator;
    separator.CommandId = -1;
    separator.ShowText = 1;
    return separator;
}

} // namespace

int32_t FindToolbarCommand(int32_t commandId, const std::vector<STR_TOOLBAR_BUTTON>& list, STR_TOOLBAR_BUTTON& found)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].CommandId == commandId) {
            found = list[i];
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void LoadToolbarsXml(const std::u16string& path, const std::vector<STR_TOOLBAR_BUTTON>& commands,
                     std::vector<STR_TOOLBAR_BUTTON>& buttons)
{
    CXmlDocument document;
    document.LoadFile(path);
    const CXmlElement results = document.FindRecordContainer(kRoot, kResults);
    if (!results)
        return;
    for (const CXmlElement& command : results.FindChildren(kCommand)) {
        const int32_t id = TextToInt(command.GetAttrib(kCommandId));
        if (id == -1) {
            buttons.push_back(Separator());
            continue;
        }
        STR_TOOLBAR_BUTTON button;
        if (FindToolbarCommand(id, commands, button) < 0)
            continue;
        button.ShowText = TextToInt(command.GetAttrib(kShowText));
        buttons.push_back(button);
    }
}

bool SaveToolbarsXml(const std::u16string& path, const std::vector<STR_TOOLBAR_BUTTON>& buttons)
{
    CXmlDocument document;
    if (FileExists(path)) {
        // What cannot be read would be lost by writing over it.
        if (!document.LoadFile(path))
            return false;
    } else {
        document.NewRecordFile(kRoot, u"Toolbars", kResults);
    }
    CXmlElement root = document.GetRoot(kRoot);
    if (root) {
        while (CXmlElement old = root.FindChild(kResults))
            root.Node().remove_child(old.Node());
        CXmlElement results = root.AddChild(kResults);
        for (const STR_TOOLBAR_BUTTON& button : buttons) {
            CXmlElement command = results.AddChild(kCommand);
            command.SetAttrib(kCommandId, button.CommandId);
            command.SetAttrib(kShowText, button.ShowText);
        }
    }
    return document.Save(path);
}

void SetDefaultToolbarButtons(const std::vector<STR_TOOLBAR_BUTTON>& commands, std::vector<STR_TOOLBAR_BUTTON>& list)
{
    // Delete, Mark, |, Previous Message, Previous Original, Next Original, Next Message, |, Preview Pane.
    constexpr int32_t kDefaults[] = {32875, 32829, -1, 32878, 32877, 32883, 32881, -1, 32834};
    list.clear();
    for (const int32_t id : kDefaults) {
        if (id == -1) {
            list.push_back(Separator());
            continue;
        }
        STR_TOOLBAR_BUTTON button;
        if (FindToolbarCommand(id, commands, button) < 0)
            continue;
        if (id == 32834)
            button.ShowText = 0;
        list.push_back(button);
    }
}

void LoadResultsToolbar(const std::u16string& toolbarsFile, std::vector<STR_TOOLBAR_BUTTON>& commands,
                        std::vector<STR_TOOLBAR_BUTTON>& buttons)
{
    commands.clear();
    commands.push_back(Separator());
    buttons.clear();
    LoadToolbarsXml(toolbarsFile, commands, buttons);
    if (buttons.empty() && !FileExists(toolbarsFile))
        SetDefaultToolbarButtons(commands, buttons);
}
