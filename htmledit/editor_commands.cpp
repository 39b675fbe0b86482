// The browser's own commands (print, page setup, clipboard, zoom, close), the undo log's access,
// the diagnostics text, the parser of URL-encoded text, and the editing command layer: editing
// commands by their numbers, run only when they are available, and the cached format state of
// the selection.
#include "htmledit/html_editor.h"

#include "htmledit/inline_style.h"
#include "htmledit/paragraph_format.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_style.h"
#include "system/file_tests.h"
#include "system/text_size.h"
#include "text/numbers.h"

#include <algorithm>
#include <string_view>

namespace {

struct CommandName {
    int id;
    const char16_t* name;
};

// Editing commands by number and the document layer's name for them.
const CommandName kEditingCommands[] = {
    {EditCommandDelete, u"Delete"},
    {EditCommandFontName, u"FontName"},
    {EditCommandBackColor, u"BackColor"},
    {EditCommandBold, u"Bold"},
    {EditCommandForeColor, u"ForeColor"},
    {EditCommandItalic, u"Italic"},
    {EditCommandUnderline, u"Underline"},
    {EditCommandStrikeThrough, u"StrikeThrough"},
    {EditCommandHorizontalLine, u"InsertHorizontalRule"},
    {EditCommandRemoveFormat, u"RemoveFormat"},
    {EditCommandBlockFormat, u"FormatBlock"},
    {EditCommandSubscript, u"Subscript"},
    {EditCommandSuperscript, u"Superscript"},
};

std::u16string CommandNameOf(int id)
{
    for (const CommandName& entry : kEditingCommands) {
        if (entry.id == id)
            return entry.name;
    }
    return {};
}

int HexDigit(char16_t c)
{
    constexpr std::u16string_view kHex = u"0123456789ABCDEF";
    if (c >= u'a' && c <= u'f')
        c = static_cast<char16_t>(c - u'a' + u'A');
    const size_t at = kHex.find(c);
    return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

// The alignment code of a line: its text-align, else its align attribute.
int LineAlignment(const HtmlElementPtr& line)
{
    std::u16string text;
    if (GetStyleTextAlign(InlineStyleOf(line), text) && !text.empty())
        return AlignKeywordToCode(text);
    return AlignKeywordToCode(GetElementAttribute(line, u"align"));
}

} // namespace

bool ParseQueryString(const std::u16string& text, std::vector<std::u16string>& names,
                      std::vector<std::u16string>& values)
{
    names.assign(1, std::u16string());
    values.assign(1, std::u16string());
    bool inValue = false;
    bool failed = false;
    for (size_t i = 0; i < text.size() && !failed; ++i) {
        std::u16string& current = inValue ? values.back() : names.back();
        const char16_t c = text[i];
        if (c == u'%') {
            if (i + 2 >= text.size()) {
                failed = true;
                break;
            }
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0) {
                failed = true;
                break;
            }
            current += static_cast<char16_t>(high * 16 + low);
            i += 2;
        } else if (c == u'+') {
            current += u' ';
        } else if (c == u'=' && !inValue) {
            inValue = true;
        } else if (c == u'&') {
            names.emplace_back();
            values.emplace_back();
            inValue = false;
        } else {
            current += c;
        }
    }
    if (!names.empty() && names.back().empty() && values.back().empty()) {
        names.pop_back();
        values.pop_back();
    }
    return !failed;
}

// ---- browser commands ----

HRESULT HtmlEditor::PrintWithHeaderFooter(const std::u16string& header, const std::u16string& footer, int option)
{
    if (m_browser == nullptr)
        return E_FAIL;
    EditorCommandInput input;
    input.texts = {header, footer};
    return m_browser->ExecWB(BrowserCommandPrint, option, input);
}

HRESULT HtmlEditor::Print(bool prompt, const std::u16string& templatePath)
{
    if (m_browser == nullptr)
        return E_FAIL;
    EditorCommandInput input;
    if (!templatePath.empty() && FileExists(templatePath))
        input.texts = {templatePath};
    return m_browser->ExecWB(BrowserCommandPrint, prompt ? CommandOptionPromptUser : CommandOptionDontPromptUser,
                             input);
}

HRESULT HtmlEditor::PrintPreview(const std::u16string& templatePath)
{
    if (m_browser == nullptr)
        return E_FAIL;
    EditorCommandInput input;
    if (!templatePath.empty() && FileExists(templatePath))
        input.texts = {templatePath};
    return m_browser->ExecWB(BrowserCommandPrintPreview, CommandOptionDefault, input);
}

HRESULT HtmlEditor::PageSetup()
{
    return m_browser != nullptr ? m_browser->ExecWB(BrowserCommandPageSetup, CommandOptionDefault, {}) : E_FAIL;
}

HRESULT HtmlEditor::Cut()
{
    if (m_browser == nullptr)
        return E_FAIL;
    const HRESULT result = m_browser->ExecWB(BrowserCommandCut, CommandOptionDefault, {});
    m_modified = 1;
    return result;
}

HRESULT HtmlEditor::Copy()
{
    return m_browser != nullptr ? m_browser->ExecWB(BrowserCommandCopy, CommandOptionDefault, {}) : E_FAIL;
}

HRESULT HtmlEditor::SelectAll()
{
    if (m_browser == nullptr)
        return E_FAIL;
    const HRESULT result = m_browser->ExecWB(BrowserCommandSelectAll, CommandOptionDefault, {});
    // What the browser selects is the whole text of our document.
    if (const HtmlDocumentPtr document = GetHtmlDocument()) {
        if (const HtmlTextRangePtr all = HtmlTextRange::Create(document))
            m_view->Selection().SelectText(*all);
    }
    if (m_editMode == 1) {
        RefreshSelectedDivs(false);
        m_blockSelectDirection = 2;
        MarkSelectedBlocks();
    }
    return result;
}

HRESULT HtmlEditor::ClearSelection()
{
    if (m_browser == nullptr)
        return E_FAIL;
    const HRESULT result = m_browser->ExecWB(BrowserCommandClearSelection, CommandOptionDefault, {});
    if (m_editMode == 1) {
        if (m_blockMarksShown == 1) {
            RefreshSelectedDivs(false);
            ClearBlockMarks();
        }
        if (m_selectionRange)
            m_view->Selection().SelectText(*m_selectionRange);
    }
    return result;
}

HRESULT HtmlEditor::SetTextZoom(int level)
{
    if (m_browser == nullptr)
        return E_FAIL;
    EditorCommandInput input;
    input.hasNumber = true;
    input.number = level;
    return m_browser->ExecWB(BrowserCommandZoom, CommandOptionDontPromptUser, input);
}

void HtmlEditor::Refresh(bool deep)
{
    if (m_browser != nullptr)
        m_browser->Refresh(deep ? 1 : -1);
}

void HtmlEditor::Close(bool full)
{
    if (m_browser == nullptr)
        return;
    if (!full) {
        m_browser->Stop();
        return;
    }
    PutDocumentEvent(u"onclick", nullptr);
    m_browser->Stop();
    m_browser->ExecWB(BrowserCommandClose, CommandOptionDontPromptUser, {});
    m_browser->SetVisible(false);
}

void HtmlEditor::FocusDocument()
{
    if (m_browser == nullptr || m_window == nullptr)
        return;
    m_window->SetFocus();
    if (m_editMode == 1)
        m_host.SetFocus();
}

bool HtmlEditor::HasFocus()
{
    return m_browser != nullptr && GetHtmlDocument() && m_host.HasFocus();
}

HRESULT HtmlEditor::ExecBrowserCommand(int command)
{
    if (m_browser == nullptr || !GetHtmlDocument())
        return E_FAIL;
    return m_browser->ExecBrowserGroupCommand(command);
}

bool HtmlEditor::IsBusy()
{
    return m_browser != nullptr && m_browser->Busy();
}

bool HtmlEditor::IsSilent()
{
    return m_browser != nullptr && m_browser->Silent();
}

void HtmlEditor::SetSilent(bool silent)
{
    if (m_browser != nullptr)
        m_browser->SetSilent(silent);
}

std::u16string HtmlEditor::GetLocationName()
{
    return m_browser != nullptr ? m_browser->LocationName() : std::u16string();
}

std::u16string HtmlEditor::GetLocationUrl()
{
    return m_browser != nullptr ? m_browser->LocationUrl() : std::u16string();
}

// ---- undo access ----

void HtmlEditor::Undo()
{
    if (m_browser == nullptr || m_undoManager == nullptr)
        return;
    m_undoManager->UndoTo(nullptr);
    m_modified = 1;
}

void HtmlEditor::Redo()
{
    if (m_browser == nullptr || m_undoManager == nullptr)
        return;
    m_undoManager->RedoTo(nullptr);
    m_modified = 1;
}

void HtmlEditor::UndoAll()
{
    if (m_browser == nullptr || m_undoManager == nullptr)
        return;
    // Each step undoes one unit; a step that leaves as many as before ends it, so the loop
    // stops once nothing is left to undo.
    int left = CountUndoUnits();
    while (left > 0 && ExecIfEnabled(EditCommandUndo, kCommandAvailable, CommandOptionDefault) >= 0) {
        const int now = CountUndoUnits();
        if (now >= left)
            break;
        left = now;
    }
    m_modified = 1;
}

std::u16string HtmlEditor::GetUndoDescription()
{
    std::u16string text;
    if (m_browser != nullptr && m_undoManager != nullptr)
        m_undoManager->LastUndoDescription(text);
    return text;
}

std::u16string HtmlEditor::GetRedoDescription()
{
    std::u16string text;
    if (m_browser != nullptr && m_undoManager != nullptr)
        m_undoManager->LastRedoDescription(text);
    return text;
}

int HtmlEditor::CountUndoUnits()
{
    if (m_browser == nullptr || m_undoManager == nullptr)
        return 0;
    return static_cast<int>(m_undoManager->Undoable().size());
}

int HtmlEditor::CountRedoUnits()
{
    if (m_browser == nullptr || m_undoManager == nullptr)
        return 0;
    return static_cast<int>(m_undoManager->Redoable().size());
}

bool HtmlEditor::CanUndo()
{
    return m_document && CountUndoUnits() > 0;
}

bool HtmlEditor::CanRedo()
{
    return m_document && CountRedoUnits() > 0;
}

std::u16string HtmlEditor::GetBrowserInfoText()
{
    if (m_browser == nullptr || !m_document || m_window == nullptr)
        return {};
    std::u16string appVersion, platform, userAgent;
    if (!m_browser->Navigator(appVersion, platform, userAgent))
        return {};
    std::u16string text;
    if (!appVersion.empty())
        text += u"IE Version: " + appVersion + u"\r\n";
    if (!platform.empty())
        text += u"Platform: " + platform + u"\r\n";
    if (!userAgent.empty())
        text += u"IE User Agent: " + userAgent + u"\r\n";
    if (m_documentMode == 0)
        ReadDocumentMode();
    std::string number = std::to_string(m_documentMode);
    text += u"Document Mode: " + std::u16string(number.begin(), number.end());
    return text;
}

// ---- the editing command layer ----

int HtmlEditor::QueryCommandStatus(int id)
{
    if (m_browser == nullptr || !GetHtmlDocument())
        return 0;
    if (id == EditCommandUndo) {
        const bool any = m_undoManager != nullptr && !m_undoManager->Undoable().empty();
        return CommandSupported | (any ? CommandEnabled : 0);
    }
    if (id == EditCommandComposeSettings)
        return m_editMode == 1 ? kCommandAvailable : CommandSupported;
    const std::u16string name = CommandNameOf(id);
    HtmlCommands& commands = m_view->Commands();
    if (name.empty() || !commands.QuerySupported(name))
        return 0;
    RefreshSelectionRange();
    const bool enabled = m_editMode == 1 && m_selectionRange && commands.QueryEnabled(*m_selectionRange, name);
    return CommandSupported | (enabled ? CommandEnabled : 0);
}

HRESULT HtmlEditor::ExecMshtmlCommand(int id, int /*option*/, const EditorCommandInput& input)
{
    if (m_browser == nullptr || !GetHtmlDocument())
        return E_FAIL;
    if (id == EditCommandUndo)
        return m_undoManager != nullptr && m_undoManager->UndoTo(nullptr) ? S_OK : E_FAIL;
    if (id == EditCommandComposeSettings) {
        m_composeSettings = input.texts.empty() ? std::u16string() : input.texts.front();
        return S_OK;
    }
    const std::u16string name = CommandNameOf(id);
    if (name.empty())
        return E_FAIL;
    RefreshSelectionRange();
    if (!m_selectionRange)
        return E_FAIL;
    std::u16string value;
    if (!input.texts.empty()) {
        value = input.texts.front();
    } else if (input.hasNumber) {
        if (id == EditCommandForeColor || id == EditCommandBackColor) {
            value = ColorToHtml(static_cast<COLORREF>(input.number), true);
        } else {
            const std::string digits = std::to_string(input.number);
            value.assign(digits.begin(), digits.end());
        }
    }
    HtmlTextRangePtr range = m_selectionRange;
    if (!m_view->Commands().Exec(*range, name, value))
        return E_FAIL;
    m_view->Selection().SelectText(*range);
    return S_OK;
}

HRESULT HtmlEditor::ExecIfEnabled(int id, int required, int option)
{
    if ((QueryCommandStatus(id) & required) != required)
        return E_FAIL;
    return ExecMshtmlCommand(id, option, {});
}

HRESULT HtmlEditor::ExecIfEnabledText(int id, const std::u16string* text, int required, int option)
{
    if ((QueryCommandStatus(id) & required) != required)
        return E_FAIL;
    EditorCommandInput input;
    if (text != nullptr)
        input.texts = {*text};
    return ExecMshtmlCommand(id, option, input);
}

HRESULT HtmlEditor::ExecIfEnabledInt(int id, int value, int required, int option)
{
    if ((QueryCommandStatus(id) & required) != required)
        return E_FAIL;
    EditorCommandInput input;
    input.hasNumber = true;
    input.number = value;
    return ExecMshtmlCommand(id, option, input);
}

HRESULT HtmlEditor::QueryCommandText(int id, std::u16string& out, int required, int /*option*/)
{
    out.clear();
    if ((QueryCommandStatus(id) & required) != required)
        return E_FAIL;
    const std::u16string name = CommandNameOf(id);
    if (!m_selectionRange || name.empty())
        return E_FAIL;
    out = m_view->Commands().QueryValue(*m_selectionRange, name);
    return S_OK;
}

HRESULT HtmlEditor::QueryCommandInt(int id, int& out, int required, int option)
{
    out = 0;
    std::u16string text;
    const HRESULT result = QueryCommandText(id, text, required, option);
    if (result != S_OK || text.empty())
        return result;
    if (id == EditCommandForeColor || id == EditCommandBackColor)
        out = static_cast<int>(HtmlToColor(text));
    else
        out = TextToInt(text);
    return S_OK;
}

int HtmlEditor::ReadCommandState(const std::u16string& name, int& member, bool refresh)
{
    if (m_browser == nullptr || !GetHtmlDocument())
        return 0;
    if (refresh) {
        RefreshSelectionRange();
        if (!m_selectionRange)
            return 0;
        member = m_view->Commands().QueryState(*m_selectionRange, name) ? 1 : 0;
    }
    return member;
}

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

int HtmlEditor::ReadJustify(int code, bool refresh)
{
    int* members[] = {&m_fmtJustifyLeft, &m_fmtJustifyCenter, &m_fmtJustifyRight, &m_fmtJustifyFull};
    int& member = *members[code - 1];
    if (m_browser == nullptr || !GetHtmlDocument())
        return 0;
    if (refresh) {
        // The alignment of the line the selection starts in.
        std::vector<STR_HTML_BLOCK> lines;
        CollectDivElements(lines, 0);
        member = !lines.empty() && LineAlignment(lines.front().element) == code ? 1 : 0;
        ReleaseBlockList(lines);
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

HRESULT HtmlEditor::GetFontName(std::u16string& name, bool refresh)
{
    if (m_fmtFontName.empty() || refresh)
        return QueryCommandText(EditCommandFontName, name, 0, CommandOptionDefault);
    name = m_fmtFontName;
    return S_OK;
}

void HtmlEditor::SetFontName(const std::u16string& name)
{
    if (m_editMode == 1)
        m_modified = 1;
    m_fmtFontName = name;
    ExecIfEnabledText(EditCommandFontName, &name, kCommandAvailable, CommandOptionDefault);
}

void HtmlEditor::GetFontSize(int& size, bool refresh, HtmlTextRange* range)
{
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
    if (!refresh) {
        colour = m_fmtForeColor;
        return S_OK;
    }
    return QueryCommandInt(EditCommandForeColor, colour, 0, CommandOptionDefault);
}

void HtmlEditor::SetForeColor(int colour)
{
    m_modified = 1;
    m_fmtForeColor = colour;
    ExecIfEnabledInt(EditCommandForeColor, colour, kCommandAvailable, CommandOptionDefault);
}

void HtmlEditor::ResetFormatState()
{
    m_fmtBold = m_fmtItalic = m_fmtUnderline = m_fmtStrikeThrough = m_fmtSubscript = m_fmtSuperscript = 0;
    m_fmtFontName = m_defaultFontName;
    m_fmtFontSize = m_defaultFontSize;
    m_fmtForeColor = 0;
    m_fmtJustifyLeft = m_fmtJustifyCenter = m_fmtJustifyRight = m_fmtJustifyFull = 0;
    m_fmtUnorderedList = m_fmtOrderedList = m_fmtDefinitionList = 0;
}

void HtmlEditor::RemoveFormat()
{
    m_modified = 1;
    ResetFormatState();
    ExecIfEnabled(EditCommandRemoveFormat, kCommandAvailable, CommandOptionDefault);
}
