// The browser's own commands (print, page setup, clipboard, zoom, close), the undo log's access,
// the diagnostics text and the parser of URL-encoded text. The editing command layer is in
// editor_command_layer.cpp.
#include "htmledit/html_editor.h"

#include "system/file_tests.h"

#include <string_view>

namespace {

// Gives the value of one UTF-16 hex digit, folding 'a' to 'f' to upper case first, so u'b' becomes
// 'B' and yields 11. Any other character yields -1.
int HexDigit(char16_t c)
{
    constexpr std::u16string_view kHex = u"0123456789ABCDEF";
    if (c >= u'a' && c <= u'f')
        c = static_cast<char16_t>(c - u'a' + u'A');
    const size_t at = kHex.find(c);
    return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

} // namespace

// Splits the text into name and value pairs at each '&', decoding '+' and %XX escapes as it goes.
// Both vectors grow together, so names[i] pairs with values[i]. Returns false on a cut-off or
// non-hex escape, and the pairs decoded up to that point are kept.
bool ParseQueryString(const std::u16string& text, std::vector<std::u16string>& names,
                      std::vector<std::u16string>& values)
{
    // Starts with one empty pair so that text with no '&' still fills a pair. Empty text ends with
    // no pairs once the check after the loop drops that pair.
    names.assign(1, std::u16string());
    values.assign(1, std::u16string());
    bool inValue = false;
    bool failed = false;
    for (size_t i = 0; i < text.size() && !failed; ++i) {
        // The reference is taken again on each pass because emplace_back at '&' can reallocate the
        // vectors, and a reference held across that would dangle.
        std::u16string& current = inValue ? values.back() : names.back();
        const char16_t c = text[i];
        if (c == u'%') {
            // An escape needs two more characters. For "a%4" (size 3) at i = 1, 3 >= 3 fails the
            // parse, while for "a%41" (size 4), 3 >= 4 is false and decoding goes on.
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
            // The two digits make one code unit from 0 to 255: "%41" gives 4 * 16 + 1 = 65, which
            // is 'A'. Then i skips past both digits.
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
    // Drops a last pair whose name and value are both empty, as left by a trailing '&' or empty
    // text. An empty pair earlier on, as from "&&", stays.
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
    // The header and footer go to the browser as two texts, header first, with the caller's option
    // unchanged.
    return m_browser->ExecWB(BrowserCommandPrint, option, input);
}

HRESULT HtmlEditor::Print(bool prompt, const std::u16string& templatePath)
{
    if (m_browser == nullptr)
        return E_FAIL;
    EditorCommandInput input;
    // A template path is passed only when it is non-empty and the file exists; otherwise the print
    // runs with no input texts.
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
    // The document counts as modified whatever result the browser gives.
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
        // The stored view selection is set to a range over the whole document, so later reads of
        // the selection see everything.
        if (const HtmlTextRangePtr all = HtmlTextRange::Create(document))
            m_view->Selection().SelectText(*all);
    }
    // In edit mode 1 the selected divs are refreshed, the block direction is set to 2, and only
    // then are the blocks marked.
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
        // Block marks are cleared only when they are shown, and after the divs are refreshed.
        if (m_blockMarksShown == 1) {
            RefreshSelectedDivs(false);
            ClearBlockMarks();
        }
        // The stored selection range is put back into the view after the browser has cleared its
        // own selection.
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
    // A partial close only stops loading. A full close also removes the document's onclick
    // handler, closes without prompting and hides the browser.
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
    // In edit mode 1, focus moves on from the window to the host.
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
    // After the undo manager's step the body setup is restored, and the document is marked
    // modified even if nothing changed.
    RestoreBodySetup();
    m_modified = 1;
}

void HtmlEditor::Redo()
{
    if (m_browser == nullptr || m_undoManager == nullptr)
        return;
    m_undoManager->RedoTo(nullptr);
    RestoreBodySetup();
    m_modified = 1;
}

void HtmlEditor::UndoAll()
{
    if (m_browser == nullptr || m_undoManager == nullptr)
        return;
    // Each step undoes one unit; a step that leaves as many as before ends it, so the loop
    // stops once nothing is left to undo.
    int left = CountUndoUnits();
    // With three units the counts run 3, 2, 1, 0 and the loop ends at the top check. A failing
    // command or an unchanged count ends it sooner.
    while (left > 0 && ExecIfEnabled(EditCommandUndo, kCommandAvailable, CommandOptionDefault) >= 0) {
        const int now = CountUndoUnits();
        if (now >= left)
            break;
        left = now;
    }
    RestoreBodySetup();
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
    // Undo also needs a loaded document, not only units in the log.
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
    // A document mode of zero is read on demand before it is printed.
    if (m_documentMode == 0)
        ReadDocumentMode();
    // The decimal digits are ASCII, so widening each char gives the same text as UTF-16.
    std::string number = std::to_string(m_documentMode);
    text += u"Document Mode: " + std::u16string(number.begin(), number.end());
    return text;
}
