// The editing command layer: editing commands by their numbers on the document's command
// target, run only when their status has every bit the caller requires, with arguments and
// results in the target's value form (HtmlCommandValue); and the format state of the
// selection, each getter reading the document only when asked to refresh and otherwise giving
// its cached member.
//
// A command asked for a result without an argument answers and changes nothing: a character
// format gives its state (a boolean), FontName and FormatBlock their text, ForeColor and
// BackColor their colour (a number); null when the selection has no single value. Every other
// command runs and gives no result.
#include "htmledit/html_editor.h"

#include "htmledit/editor_line_tools.h"
#include "htmledit/element_collections.h"
#include "htmledit/inline_style.h"
#include "htmledit/list_styles.h"
#include "htmledit/paragraph_format.h"
#include "htmledit/selected_lines.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_tags.h"
#include "system/text_size.h"
#include "text/nocase.h"

#include <algorithm>
#include <string>

namespace {

// What a command does with an argument, and what it answers when asked for a result.
enum class CommandKind {
    Plain,    // runs; an argument is ignored; no result
    Format,   // toggles a character format; an argument is ignored; its state as the result
    Value,    // needs a text (or a number, written in digits); its text as the result
    Colour,   // needs a colour (a number, or a text such as "#FF0000"); the colour as the result
};

// One row of kEditingCommands: the command number callers pass, and how RunEditingCommand treats
// its argument and result.
struct EditingCommand {
    int id;
    const char16_t* name;   // the document layer's name
    CommandKind kind;
};

// Only these rows, plus Undo and ComposeSettings, are runnable. Any other number gets
// OLECMDERR_E_NOTSUPPORTED from RunEditingCommand and status 0 from QueryCommandStatus.
const EditingCommand kEditingCommands[] = {
    {EditCommandDelete, u"Delete", CommandKind::Plain},
    {EditCommandFontName, u"FontName", CommandKind::Value},
    {EditCommandBackColor, u"BackColor", CommandKind::Colour},
    {EditCommandBold, u"Bold", CommandKind::Format},
    {EditCommandForeColor, u"ForeColor", CommandKind::Colour},
    {EditCommandItalic, u"Italic", CommandKind::Format},
    {EditCommandUnderline, u"Underline", CommandKind::Format},
    {EditCommandStrikeThrough, u"StrikeThrough", CommandKind::Format},
    {EditCommandHorizontalLine, u"InsertHorizontalRule", CommandKind::Plain},
    {EditCommandRemoveFormat, u"RemoveFormat", CommandKind::Plain},
    {EditCommandBlockFormat, u"FormatBlock", CommandKind::Value},
    {EditCommandSubscript, u"Subscript", CommandKind::Format},
    {EditCommandSuperscript, u"Superscript", CommandKind::Format},
};

const EditingCommand* FindEditingCommand(int id)
{
    for (const EditingCommand& entry : kEditingCommands) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

// Empty and Null count as no argument, so a caller's nullptr and an empty value are treated alike.
bool HasArgument(const HtmlCommandValue* in)
{
    return in != nullptr && in->type != HtmlCommandValue::Type::Empty && in->type != HtmlCommandValue::Type::Null;
}

// std::to_string gives only ASCII digits and a minus sign, so widening each char keeps them. For
// example, -12 becomes u"-12".
std::u16string Digits(std::int32_t number)
{
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

// "#" with three or six hexadecimal digits, or a colour name (letters only).
bool IsColourText(const std::u16string& text)
{
    const auto isHex = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    const auto isLetter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    // For example, "#F00" and "#FF0000" pass, "#FF00" fails with 4 digits, "red" passes, and
    // "light blue" fails because of the space. An empty text always fails.
    if (!text.empty() && text.front() == u'#') {
        const size_t digits = text.size() - 1;
        return (digits == 3 || digits == 6) && std::all_of(text.begin() + 1, text.end(), isHex);
    }
    return !text.empty() && std::all_of(text.begin(), text.end(), isLetter);
}

// The text a Value or Colour command is given; false for an argument it cannot use. A colour
// text must be a colour: it is written into a style declaration.
bool ArgumentText(const EditingCommand& command, const HtmlCommandValue& in, std::u16string& value)
{
    switch (in.type) {
    case HtmlCommandValue::Type::Text:
        if (command.kind == CommandKind::Colour && !IsColourText(in.text))
            return false;
        value = in.text;
        return true;
    case HtmlCommandValue::Type::Short:
    case HtmlCommandValue::Type::Int:
        // For example, a Short of -1 becomes 65535 rather than 0xFFFFFFFF.
        if (command.kind == CommandKind::Colour) {
            // A 16-bit colour is taken without its sign.
            const std::uint32_t colour = in.type == HtmlCommandValue::Type::Short
                                             ? static_cast<std::uint16_t>(in.number)
                                             : static_cast<std::uint32_t>(in.number);
            value = ColorToHtml(static_cast<COLORREF>(colour), true);
        } else {
            // A Value command given a number receives its decimal text, so 3 becomes "3".
            value = Digits(in.number);
        }
        return true;
    default:
        // Bool, Error and other types are refused; the caller turns that into E_INVALIDARG.
        return false;
    }
}

// The editing commands of the document: undo, the compose settings and the commands of the
// document layer, over the refreshed selection.
HRESULT RunEditingCommand(HtmlEditor& editor, int id, const HtmlCommandValue* in, HtmlCommandValue* out)
{
    // Undo and ComposeSettings are handled before the table lookup and never touch the selection.
    // Undo fails with E_FAIL when there is no undo manager or UndoTo reports failure.
    if (id == EditCommandUndo)
        return editor.m_undoManager != nullptr && editor.m_undoManager->UndoTo(nullptr) ? S_OK : E_FAIL;
    if (id == EditCommandComposeSettings) {
        // No argument with a result slot reports the settings. No argument without a slot clears
        // them. A text sets them, and any other type is E_INVALIDARG.
        if (!HasArgument(in)) {
            if (out != nullptr) {
                *out = HtmlCommandValue::Text(editor.m_composeSettings);
                return S_OK;
            }
            editor.m_composeSettings.clear();
            return S_OK;
        }
        if (in->type != HtmlCommandValue::Type::Text)
            return E_INVALIDARG;
        editor.m_composeSettings = in->text;
        return S_OK;
    }
    const EditingCommand* command = FindEditingCommand(id);
    if (command == nullptr)
        return OLECMDERR_E_NOTSUPPORTED;
    editor.RefreshSelectionRange();
    const HtmlTextRangePtr range = editor.m_selectionRange;
    // Table commands need a selection range: without one nothing runs and the result stays as the
    // caller reset it.
    if (!range)
        return E_FAIL;
    HtmlCommands& commands = editor.View().Commands();
    // The query path: a result slot, no argument and a non-Plain kind answer without changing the
    // document. A Plain command with a result slot still runs.
    if (out != nullptr && !HasArgument(in) && command->kind != CommandKind::Plain) {
        if (command->kind == CommandKind::Format) {
            *out = HtmlCommandValue::Bool(commands.QueryState(*range, command->name));
            return S_OK;
        }
        const std::u16string value = commands.QueryValue(*range, command->name);
        // An empty answer means the selection has no single value, which is reported as Null
        // rather than as an empty text or colour 0.
        if (value.empty())
            *out = HtmlCommandValue::Null();
        else if (command->kind == CommandKind::Colour)
            *out = HtmlCommandValue::Int(static_cast<std::int32_t>(HtmlToColor(value)));
        else
            *out = HtmlCommandValue::Text(value);
        return S_OK;
    }
    std::u16string value;
    if (command->kind == CommandKind::Value || command->kind == CommandKind::Colour) {
        // The engine would ask the user for a missing value; nobody is asked here.
        if (!HasArgument(in) || !ArgumentText(*command, *in, value))
            return E_INVALIDARG;
    }
    if (!commands.Exec(*range, command->name, value))
        return E_FAIL;
    // The range is selected again so the view shows it as the command left it.
    editor.View().Selection().SelectText(*range);
    return S_OK;
}

} // namespace

// ---- the command target ----

int HtmlEditor::QueryCommandStatus(int id)
{
    // No bits at all, so any ExecIf or Query call with a nonzero requirement fails.
    if (m_browser == nullptr || !GetHtmlDocument())
        return 0;
    // Undo is always supported, and enabled whenever the undo list is not empty, in any edit mode.
    if (id == EditCommandUndo) {
        const bool any = m_undoManager != nullptr && !m_undoManager->Undoable().empty();
        return CommandSupported | (any ? CommandEnabled : 0);
    }
    // The full kCommandAvailable status only in edit mode, so callers requiring it touch the
    // compose settings only while editing.
    if (id == EditCommandComposeSettings)
        return m_editMode == 1 ? kCommandAvailable : CommandSupported;
    const EditingCommand* command = FindEditingCommand(id);
    HtmlCommands& commands = m_view->Commands();
    if (command == nullptr || !commands.QuerySupported(command->name))
        return 0;
    RefreshSelectionRange();
    int status = CommandSupported;
    // Enabled only in edit mode. The latched state below is still read outside it, so a toolbar
    // can show formats of a read-only document.
    if (m_editMode == 1 && m_selectionRange && commands.QueryEnabled(*m_selectionRange, command->name))
        status |= CommandEnabled;
    // A character format the selection has is latched, as a pressed toolbar button shows it.
    if (command->kind == CommandKind::Format && m_selectionRange &&
        commands.QueryState(*m_selectionRange, command->name))
        status |= CommandLatched;
    return status;
}

HRESULT HtmlEditor::ExecCommandInGroup(const GUID& group, int id, int /*option*/, const HtmlCommandValue* in,
                                       HtmlCommandValue* out)
{
    // Reset first, so every failure below leaves the caller an Empty result. The option argument
    // is not used.
    if (out != nullptr)
        *out = HtmlCommandValue();
    if (m_browser == nullptr || !GetHtmlDocument())
        return E_FAIL;
    if (group == CGID_MSHTML)
        return RunEditingCommand(*this, id, in, out);
    if (group == CGID_BrowserCommands)
        return m_browser->ExecBrowserGroupCommand(id);
    return OLECMDERR_E_UNKNOWNGROUP;
}

HRESULT HtmlEditor::ExecMshtmlCommand(int id, int option, const HtmlCommandValue* in, HtmlCommandValue* out)
{
    return ExecCommandInGroup(CGID_MSHTML, id, option, in, out);
}

// A first text wins over a number. With neither, nullptr is passed, which Value and Colour
// commands answer with E_INVALIDARG.
HRESULT HtmlEditor::ExecMshtmlCommand(int id, int option, const EditorCommandInput& input)
{
    HtmlCommandValue value;
    if (!input.texts.empty())
        value = HtmlCommandValue::Text(input.texts.front());
    else if (input.hasNumber)
        value = HtmlCommandValue::Int(input.number);
    return ExecMshtmlCommand(id, option, value.type == HtmlCommandValue::Type::Empty ? nullptr : &value, nullptr);
}

HRESULT HtmlEditor::ExecIfEnabled(int id, int required, int option)
{
    // Every bit of required must be present. For example, requiring CommandSupported and
    // CommandEnabled while the status has only CommandSupported fails without running.
    if ((QueryCommandStatus(id) & required) != required)
        return E_FAIL;
    return ExecMshtmlCommand(id, option, nullptr, nullptr);
}

HRESULT HtmlEditor::ExecIfEnabledValue(int id, const HtmlCommandValue* value, int required, int option)
{
    if ((QueryCommandStatus(id) & required) != required)
        return E_FAIL;
    return ExecMshtmlCommand(id, option, value, nullptr);
}

HRESULT HtmlEditor::ExecIfEnabledText(int id, const std::u16string* text, int required, int option)
{
    // A null text means no argument, which is not the same as an empty text.
    if (text == nullptr)
        return ExecIfEnabledValue(id, nullptr, required, option);
    const HtmlCommandValue value = HtmlCommandValue::Text(*text);
    return ExecIfEnabledValue(id, &value, required, option);
}

HRESULT HtmlEditor::ExecIfEnabledBool(int id, bool value, int required, int option)
{
    const HtmlCommandValue argument = HtmlCommandValue::Bool(value);
    return ExecIfEnabledValue(id, &argument, required, option);
}

HRESULT HtmlEditor::ExecIfEnabledShort(int id, std::int16_t value, int required, int option)
{
    const HtmlCommandValue argument = HtmlCommandValue::Short(value);
    return ExecIfEnabledValue(id, &argument, required, option);
}

HRESULT HtmlEditor::ExecIfEnabledInt(int id, int value, int required, int option)
{
    const HtmlCommandValue argument = HtmlCommandValue::Int(value);
    return ExecIfEnabledValue(id, &argument, required, option);
}

HRESULT HtmlEditor::QueryCommandValue(int id, HtmlCommandValue& value, int required, int option)
{
    value = HtmlCommandValue();
    if ((QueryCommandStatus(id) & required) != required)
        return E_FAIL;
    // No argument is passed, so RunEditingCommand takes its query path and fills value rather than
    // running.
    return ExecMshtmlCommand(id, option, nullptr, &value);
}

// out is false unless the value is a Bool. Empty and Null (no single value) give false with S_OK.
// An Error carries its HRESULT in number, and any other type is E_UNEXPECTED.
HRESULT HtmlEditor::TakeCommandBool(HRESULT result, const HtmlCommandValue& value, bool& out)
{
    out = false;
    if (result != S_OK)
        return result;
    switch (value.type) {
    case HtmlCommandValue::Type::Empty:
    case HtmlCommandValue::Type::Null:
        return S_OK;
    case HtmlCommandValue::Type::Bool:
        out = value.boolean;
        return S_OK;
    case HtmlCommandValue::Type::Error:
        return value.number;
    default:
        return E_UNEXPECTED;
    }
}

// Short and Int both fill out; Empty or Null give 0, and the rest follows TakeCommandBool.
HRESULT HtmlEditor::TakeCommandInt(HRESULT result, const HtmlCommandValue& value, int& out)
{
    out = 0;
    if (result != S_OK)
        return result;
    switch (value.type) {
    case HtmlCommandValue::Type::Empty:
    case HtmlCommandValue::Type::Null:
        return S_OK;
    case HtmlCommandValue::Type::Short:
    case HtmlCommandValue::Type::Int:
        out = value.number;
        return S_OK;
    case HtmlCommandValue::Type::Error:
        return value.number;
    default:
        return E_UNEXPECTED;
    }
}

HRESULT HtmlEditor::TakeCommandShort(HRESULT result, const HtmlCommandValue& value, std::int16_t& out)
{
    int wide = 0;
    const HRESULT taken = TakeCommandInt(result, value, wide);
    // Keeps the low 16 bits as a signed value. For example, 0x12345 gives 0x2345, and 0xFFFF gives
    // -1.
    out = taken == S_OK ? static_cast<std::int16_t>(static_cast<std::uint16_t>(wide & 0xFFFF)) : 0;
    return taken;
}

HRESULT HtmlEditor::TakeCommandText(HRESULT result, const HtmlCommandValue& value, std::u16string& out)
{
    out.clear();
    if (result != S_OK)
        return result;
    switch (value.type) {
    case HtmlCommandValue::Type::Empty:
    case HtmlCommandValue::Type::Null:
        return S_OK;
    case HtmlCommandValue::Type::Text:
        out = value.text;
        return S_OK;
    case HtmlCommandValue::Type::Error:
        return value.number;
    default:
        return E_UNEXPECTED;
    }
}

HRESULT HtmlEditor::QueryCommandBool(int id, bool& out, int required, int option)
{
    out = false;
    HtmlCommandValue value;
    const HRESULT result = QueryCommandValue(id, value, required, option);
    return TakeCommandBool(result, value, out);
}

HRESULT HtmlEditor::QueryCommandInt(int id, int& out, int required, int option)
{
    out = 0;
    HtmlCommandValue value;
    const HRESULT result = QueryCommandValue(id, value, required, option);
    return TakeCommandInt(result, value, out);
}

HRESULT HtmlEditor::QueryCommandShort(int id, std::int16_t& out, int required, int option)
{
    out = 0;
    HtmlCommandValue value;
    const HRESULT result = QueryCommandValue(id, value, required, option);
    return TakeCommandShort(result, value, out);
}

HRESULT HtmlEditor::QueryCommandText(int id, std::u16string& out, int required, int option)
{
    out.clear();
    HtmlCommandValue value;
    const HRESULT result = QueryCommandValue(id, value, required, option);
    return TakeCommandText(result, value, out);
}

// ---- the document's command states ----

int HtmlEditor::ReadCommandState(const std::u16string& name, int& member, bool refresh)
{
    // Without a document the result is 0, but the cached member is not changed.
    if (m_browser == nullptr || !GetHtmlDocument())
        return 0;
    if (refresh) {
        RefreshSelectionRange();
        // With no range the result is 0, and the member keeps its old value for later non-refresh
        // calls.
        if (!m_selectionRange)
            return 0;
        member = m_view->Commands().QueryState(*m_selectionRange, name) ? 1 : 0;
    }
    return member;
}

bool HtmlEditor::QueryCommandEnabled(const std::u16string& name)
{
    if (m_browser == nullptr || !GetHtmlDocument())
        return false;
    // Only Copy takes nothing away from a document that is not being edited.
    const bool copy = EqualsNoCaseW(name, u"Copy");
    // Every other command is refused outside edit mode.
    if (!copy && m_editMode != 1)
        return false;
    RefreshSelectionRange();
    HtmlCommands& commands = m_view->Commands();
    if (m_selectionKind == 2) {
        // A selected image or line: it can be cut, copied or pasted over.
        return commands.QuerySupported(name) && !m_controlRange.empty();
    }
    // A text selection asks the document for the command's enabled state over the refreshed range.
    return m_selectionRange && commands.QueryEnabled(*m_selectionRange, name);
}

// Each getter passes its own member, so a refresh updates the right cache and a non-refresh call
// returns it unchanged.
int HtmlEditor::GetBold(bool refresh)
{
    return ReadCommandState(u"Bold", m_fmtBold, refresh);
}

int HtmlEditor::GetItalic(bool refresh)
{
    return ReadCommandState(u"Italic", m_fmtItalic, refresh);
}

int HtmlEditor::GetUnderline(bool refresh)
{
    return ReadCommandState(u"Underline", m_fmtUnderline, refresh);
}

int HtmlEditor::GetStrikeThrough(bool refresh)
{
    return ReadCommandState(u"StrikeThrough", m_fmtStrikeThrough, refresh);
}

int HtmlEditor::GetSubscript(bool refresh)
{
    return ReadCommandState(u"Subscript", m_fmtSubscript, refresh);
}

int HtmlEditor::GetSuperscript(bool refresh)
{
    return ReadCommandState(u"Superscript", m_fmtSuperscript, refresh);
}

int HtmlEditor::GetOrderedList(bool refresh)
{
    return ReadCommandState(u"InsertOrderedList", m_fmtOrderedList, refresh);
}

// m_fmtUnorderedList is also written by GetBulletBlock, so whichever getter refreshed last decides
// its value.
int HtmlEditor::GetUnorderedList(bool refresh)
{
    return ReadCommandState(u"InsertUnorderedList", m_fmtUnorderedList, refresh);
}

namespace {

// The alignment code of a line: its text-align, else its align attribute.
int LineAlignment(const HtmlElementPtr& line)
{
    // A nonempty text-align in the inline style takes precedence; only otherwise is the align
    // attribute read.
    std::u16string text;
    if (GetStyleTextAlign(InlineStyleOf(line), text) && !text.empty())
        return AlignKeywordToCode(text);
    return AlignKeywordToCode(GetElementAttribute(line, u"align"));
}

} // namespace

// code is 1 to 4 and indexes the members: 1 left, 2 center, 3 right, 4 full. When the result is 1,
// the other three are cleared so at most one stays set. For example, GetJustifyCenter(true) on a
// centered line sets center to 1 and the rest to 0.
int HtmlEditor::ReadJustify(int code, bool refresh)
{
    int* members[] = {&m_fmtJustifyLeft, &m_fmtJustifyCenter, &m_fmtJustifyRight, &m_fmtJustifyFull};
    int& member = *members[code - 1];
    if (m_browser == nullptr || !GetHtmlDocument())
        return 0;
    if (refresh) {
        // The alignment of the line the selection starts in.
        RefreshSelectionRange();
        // Without a range or an overlapping line, the member becomes 0.
        const HtmlElementPtr line = m_selectionRange ? FirstOverlappingLine(*m_selectionRange) : nullptr;
        member = line && LineAlignment(line) == code ? 1 : 0;
    }
    if (member == 1) {
        for (int* other : members) {
            if (other != &member)
                *other = 0;
        }
    }
    return member;
}

int HtmlEditor::GetJustifyLeft(bool refresh)
{
    return ReadJustify(1, refresh);
}

int HtmlEditor::GetJustifyCenter(bool refresh)
{
    return ReadJustify(2, refresh);
}

int HtmlEditor::GetJustifyRight(bool refresh)
{
    return ReadJustify(3, refresh);
}

int HtmlEditor::GetJustifyFull(bool refresh)
{
    return ReadJustify(4, refresh);
}

int HtmlEditor::GetBulletBlock(bool refresh)
{
    if (m_browser == nullptr || !GetHtmlDocument())
        return 0;
    if (refresh) {
        // Only a bullet line sets the state: a bullet list (UL) read by GetUnorderedList shares
        // the member and stays; ResetFormatState clears it.
        RefreshSelectionRange();
        std::vector<STR_HTML_BLOCK> lines;
        // Collects the selection's lines. The first whose list style reads as a UL sets the member
        // and ends the search; the list is then released.
        CollectDivElements(lines, 0, m_selectionRange.get());
        for (const STR_HTML_BLOCK& line : lines) {
            STR_LIST_BULLET bullet;
            STR_LIST_NUMBERING numbering;
            std::uint16_t customIndent = 0;
            if (ReadListStyle(line.element, bullet, numbering, customIndent) == HtmlTagUl) {
                m_fmtUnorderedList = 1;
                break;
            }
        }
        ReleaseBlockList(lines);
    }
    return m_fmtUnorderedList;
}

int HtmlEditor::GetDefinitionList(bool refresh)
{
    if (m_browser == nullptr || !GetHtmlDocument())
        return 0;
    if (refresh) {
        RefreshSelectionRange();
        STR_HTML_ELEMENT record;
        FindEnclosingContainer(m_selectionRange.get(), record);
        // Inline containers around the selection (FONT, SPAN, STRONG, ...) are passed: the
        // block they lie in decides.
        while (record.element && !IsBlockTagCode(record.code)) {
            const HtmlElementPtr parent = record.element->ParentElement();
            // The record is cleared before the parent check, so a chain without a block ends with
            // an empty record and the state 0.
            record = STR_HTML_ELEMENT();
            if (!parent)
                break;
            FindEnclosingContainer(m_selectionRange.get(), record, parent);
        }
        m_fmtDefinitionList =
            record.code == HtmlTagDl || record.code == HtmlTagDt || record.code == HtmlTagDd ? 1 : 0;
    }
    return m_fmtDefinitionList;
}

// Without refresh it returns the cached link members. A refresh reads the first link in the
// selection but does not store it into those members. True only for a nonempty href.
bool HtmlEditor::GetLinkAtSelection(std::u16string& href, std::u16string& text, bool refresh)
{
    if (!refresh) {
        href = m_fmtLinkHref;
        text = m_hoverText;
        return !href.empty();
    }
    href.clear();
    text.clear();
    if (m_browser == nullptr || !GetHtmlDocument())
        return false;
    RefreshSelectionRange();
    std::vector<STR_HTML_NODE> links;
    htmledit::CollectElementsInRange(m_selectionRange.get(), htmledit::NodesLinks, links);
    if (!links.empty()) {
        href = links.front().href;
        text = links.front().outerText;
    }
    // Released after href and text have been copied out.
    ReleaseNodeList(links);
    return !href.empty();
}

bool HtmlEditor::IsCutEnabled()
{
    // These three go through QueryCommandEnabled, so outside edit mode only Copy can be enabled.
    return QueryCommandEnabled(u"Cut");
}

bool HtmlEditor::IsCopyEnabled()
{
    return QueryCommandEnabled(u"Copy");
}

bool HtmlEditor::IsPasteEnabled()
{
    return QueryCommandEnabled(u"Paste");
}

// ---- format values ----

HRESULT HtmlEditor::GetFontName(std::u16string& name, bool refresh)
{
    // An empty cached name counts as unknown and triggers a query, whose answer is not stored in
    // m_fmtFontName.
    if (m_fmtFontName.empty() || refresh)
        return QueryCommandText(EditCommandFontName, name, kCommandAvailable, CommandOptionDefault);
    name = m_fmtFontName;
    return S_OK;
}

void HtmlEditor::SetFontName(const std::u16string& name)
{
    // Marks the document modified only in edit mode, unlike the colour and block setters. The
    // cached name is updated even when the command is not run.
    if (m_editMode == 1)
        m_modified = 1;
    m_fmtFontName = name;
    ExecIfEnabledText(EditCommandFontName, &name, kCommandAvailable, CommandOptionDefault);
}

void HtmlEditor::GetFontSize(int& size, bool refresh, HtmlTextRange* range)
{
    // -1 marks an unknown size. A given range is used instead of the selection, and the result is
    // cached in m_fmtFontSize. Without any range the cached value is returned.
    if (m_fmtFontSize == -1 || refresh) {
        HtmlTextRangePtr selection;
        if (range == nullptr) {
            RefreshSelectionRange();
            selection = m_selectionRange;
            range = selection.get();
        }
        if (range != nullptr)
            GetFontSizeAt(range, m_fmtFontSize, nullptr);
    }
    size = m_fmtFontSize;
}

HRESULT HtmlEditor::GetForeColor(int& colour, bool refresh)
{
    // A refresh queries the document (0 for a mixed selection) and does not update m_fmtForeColor.
    if (!refresh) {
        colour = m_fmtForeColor;
        return S_OK;
    }
    return QueryCommandInt(EditCommandForeColor, colour, kCommandAvailable, CommandOptionDefault);
}

void HtmlEditor::SetForeColor(int colour)
{
    m_modified = 1;
    m_fmtForeColor = colour;
    ExecIfEnabledInt(EditCommandForeColor, colour, kCommandAvailable, CommandOptionDefault);
}

void HtmlEditor::SetBackColorText(const std::u16string& colour)
{
    // m_modified is set before the command runs, whatever its outcome. A text that fails
    // IsColourText makes the command return E_INVALIDARG.
    m_modified = 1;
    ExecIfEnabledText(EditCommandBackColor, &colour, kCommandAvailable, CommandOptionDefault);
}

void HtmlEditor::SetBackColor(int colour)
{
    m_modified = 1;
    ExecIfEnabledInt(EditCommandBackColor, colour, kCommandAvailable, CommandOptionDefault);
}

HRESULT HtmlEditor::GetBlockFormat(std::u16string& name)
{
    return QueryCommandText(EditCommandBlockFormat, name, kCommandAvailable, CommandOptionDefault);
}

void HtmlEditor::SetBlockFormat(const std::u16string& name)
{
    m_modified = 1;
    ExecIfEnabledText(EditCommandBlockFormat, &name, kCommandAvailable, CommandOptionDefault);
}

void HtmlEditor::ResetFormatState()
{
    m_fmtBold = m_fmtItalic = m_fmtUnderline = m_fmtStrikeThrough = m_fmtSubscript = m_fmtSuperscript = 0;
    // The font name and size come from the editor's defaults, not from the document; getters
    // called with refresh read the document again.
    m_fmtFontName = m_defaultFontName;
    m_fmtFontSize = m_defaultFontSize;
    m_fmtForeColor = 0;
    m_fmtJustifyLeft = m_fmtJustifyCenter = m_fmtJustifyRight = m_fmtJustifyFull = 0;
    m_fmtUnorderedList = m_fmtOrderedList = m_fmtDefinitionList = 0;
    // The link texts of the selection.
    m_fmtLinkHref.clear();
    m_hoverText.clear();
}

void HtmlEditor::RemoveFormat()
{
    m_modified = 1;
    // The cached state is reset before the command, so getters without refresh report defaults
    // afterwards.
    ResetFormatState();
    ExecIfEnabled(EditCommandRemoveFormat, kCommandAvailable, CommandOptionDefault);
}
