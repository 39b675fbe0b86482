/*
 * Carries the Results page's options and list font face between the application's mirror and the
 * settings store, and lets the toolbar page edit a working copy of the buttons. The toolbar
 * editing methods take list rows, check them with IsRow and return the row to select, or -1, so
 * the widget never indexes past either list. Store returns true on both pages; the toolbar page
 * reports a failed save through LastError instead.
 */
#include "settings/results_pages.h"

#include "engine/prvx_app.h"
#include "engine/toolbars.h"
#include "system/settings_keys.h"
#include "text/nocase.h"

#include <utility>

namespace {

constexpr char16_t kDefaultFace[] = u"Tahoma";
constexpr int kPreviewSizeIndex = 2;
constexpr int kFallbackPreviewHeight = 13;

// A negative row is refused before the cast, so -1 never turns into a huge unsigned index.
bool IsRow(int row, size_t count)
{
    return row >= 0 && static_cast<size_t>(row) < count;
}

} // namespace

// --- General --------------------------------------------------------------------------------

void CResultsPageLogic::Load()
{
    m_bDisplayOriginals = m_app.m_bDisplayOriginals;
    m_bAllowMarkOriginals = m_app.m_bAllowMarkOriginals;
    m_bGroupByOriginals = m_app.m_bGroupByOriginals;
    m_FontEntries.clear();
    // Empty names are skipped so the list shows no blank rows.
    for (const std::u16string& name : m_app.m_FontNames)
        if (!name.empty())
            m_FontEntries.push_back(name);
    if (m_FontEntries.empty())
        m_FontEntries.push_back(kDefaultFace);
    m_nSelectedFont = 0;
    // The loop does not stop at a match, so when two entries differ only in case the later one is
    // selected.
    for (size_t i = 0; i < m_FontEntries.size(); ++i)
        if (EqualsNoCaseW(m_FontEntries[i], m_app.m_strResultsFontName))
            m_nSelectedFont = static_cast<int>(i);
    // The face is copied as stored rather than from the selected entry, so a face that no entry
    // matches survives until the user picks another.
    m_strFaceName = m_app.m_strResultsFontName;
}

void CResultsPageLogic::SelectFont(int index)
{
    if (!IsRow(index, m_FontEntries.size()))
        return;
    m_nSelectedFont = index;
    m_strFaceName = m_FontEntries[static_cast<size_t>(index)];
}

int CResultsPageLogic::PreviewFontHeight() const
{
    // The size list is used only when it has exactly seven entries; any other length gives the
    // fixed fallback height.
    return m_app.m_FontSizes.size() == 7 ? m_app.m_FontSizes[kPreviewSizeIndex] : kFallbackPreviewHeight;
}

bool CResultsPageLogic::Store()
{
    const CAppSettings& settings = m_app.m_Settings;
    // Each value goes into the mirror first and then into the store, so the running program and
    // the stored settings agree after Apply.
    m_app.m_bDisplayOriginals = m_bDisplayOriginals;
    WriteSettingNumber(settings, kSectionResults, u"DisplayOriginals", m_bDisplayOriginals);
    m_app.m_bAllowMarkOriginals = m_bAllowMarkOriginals;
    WriteSettingNumber(settings, kSectionResults, u"AllowMarkOriginals", m_bAllowMarkOriginals);
    m_app.m_bGroupByOriginals = m_bGroupByOriginals;
    WriteSettingNumber(settings, kSectionResults, u"GroupByOriginals", m_bGroupByOriginals);
    m_app.m_strResultsFontName = m_strFaceName;
    WriteSettingText(settings, kSectionResults, u"FontName", m_strFaceName);
    return true;
}

void CResultsPageLogic::SetDefaults()
{
    // The font face is not reset here; it keeps whatever the user chose.
    m_bDisplayOriginals = true;
    m_bAllowMarkOriginals = false;
    m_bGroupByOriginals = true;
}

// --- Toolbar --------------------------------------------------------------------------------

void CToolbarPageLogic::Load()
{
    // This is a copy: edits change only m_Buttons until Store hands it to ApplyToolbarButtons.
    m_Buttons = m_app.m_ToolbarButtons;
}

const std::vector<STR_TOOLBAR_BUTTON>& CToolbarPageLogic::Commands() const
{
    return m_app.m_ToolbarCommands;
}

int CToolbarPageLogic::AddCommand(int commandRow)
{
    const auto& commands = m_app.m_ToolbarCommands;
    if (!IsRow(commandRow, commands.size()))
        return -1;
    const STR_TOOLBAR_BUTTON& command = commands[static_cast<size_t>(commandRow)];
    STR_TOOLBAR_BUTTON existing;
    const int32_t found = FindToolbarCommand(command.CommandId, m_Buttons, existing);
    // A separator (CommandId -1) is always appended, so the toolbar can hold several. Any other
    // command already present returns its row instead: a command found at row 3 selects row 3 and
    // adds nothing.
    if (found >= 0 && command.CommandId != -1)
        return found;
    m_Buttons.push_back(command);
    return static_cast<int>(m_Buttons.size()) - 1;
}

bool CToolbarPageLogic::RemoveButton(int row)
{
    if (!IsRow(row, m_Buttons.size()))
        return false;
    m_Buttons.erase(m_Buttons.begin() + row);
    return true;
}

int CToolbarPageLogic::MoveButtonUp(int row)
{
    // Row 0 cannot move up. The result is the row to reselect after the swap.
    if (!IsRow(row, m_Buttons.size()) || row == 0)
        return -1;
    std::swap(m_Buttons[static_cast<size_t>(row)], m_Buttons[static_cast<size_t>(row - 1)]);
    return row - 1;
}

int CToolbarPageLogic::MoveButtonDown(int row)
{
    if (!IsRow(row, m_Buttons.size()) || static_cast<size_t>(row) + 1 == m_Buttons.size())
        return -1;
    std::swap(m_Buttons[static_cast<size_t>(row)], m_Buttons[static_cast<size_t>(row + 1)]);
    return row + 1;
}

bool CToolbarPageLogic::ToggleShowText(int row)
{
    if (!IsRow(row, m_Buttons.size()))
        return false;
    STR_TOOLBAR_BUTTON& button = m_Buttons[static_cast<size_t>(row)];
    // A separator has no caption to show, so it is left unchanged.
    if (button.CommandId == -1)
        return false;
    button.ShowText = button.ShowText == 1 ? 0 : 1;
    return true;
}

std::u16string CToolbarPageLogic::RowText(const STR_TOOLBAR_BUTTON& button)
{
    if (button.CommandId == -1)
        return u"<separator>";
    std::u16string text = button.Caption;
    // The next search starts at at + 1, just after the blank that replaced the line end; for
    // example "Open\r\nFile" becomes "Open File".
    for (size_t at = text.find(u"\r\n"); at != std::u16string::npos; at = text.find(u"\r\n", at + 1))
        text.replace(at, 2, u" ");
    return text;
}

bool CToolbarPageLogic::Store()
{
    if (!ApplyToolbarButtons(m_app.m_strToolbarsFile, m_Buttons, m_app.m_ToolbarButtons, m_app.m_ToolbarsRead,
                             m_app.m_strErrorsFile))
        m_strError = u"The toolbar could not be saved to \"Toolbars.xml\". It is used until the program ends.";
    // Open windows are told whether or not the file was written; the page still counts as applied,
    // with LastError holding the message.
    if (m_NotifyOpenWindows)
        m_NotifyOpenWindows();
    return true;
}

void CToolbarPageLogic::SetDefaults()
{
    // The defaults are built from the full command list into the working copy only; nothing
    // reaches the application before Apply.
    SetDefaultToolbarButtons(m_app.m_ToolbarCommands, m_Buttons);
}
