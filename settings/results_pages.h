// The logic of the two pages of the "Results" category: the results window's options with the
// face of its list font, and the layout of its toolbar.
#pragma once

#include "engine/records.h"
#include "settings/page_protocol.h"

#include <functional>
#include <string>
#include <vector>

class CResultsPageLogic final : public CSettingsPageLogic {
public:
    explicit CResultsPageLogic(CPrvxApp& app) : CSettingsPageLogic(app, CategoryResults) {}
    // The options, the face names offered (the installed faces; "Tahoma" alone when none is
    // known) and the one selected: the last equal to FontName without regard to case, else the
    // first. The chosen face stays FontName even when no entry equals it.
    void Load() override;
    // The entry chosen in the list becomes the face.
    void SelectFont(int index);
    // The height of the preview font: the third of the program's text sizes.
    int PreviewFontHeight() const;

    bool m_bDisplayOriginals = true;
    bool m_bAllowMarkOriginals = false;
    bool m_bGroupByOriginals = true;
    std::u16string m_strFaceName;
    std::vector<std::u16string> m_FontEntries;
    int m_nSelectedFont = 0;

protected:
    bool Store() override;
    void SetDefaults() override;
};

// The toolbar page edits a working copy of the toolbar's buttons; only Apply puts it into the
// application, writes "Toolbars.xml" and has every open results window rebuild its toolbar.
class CToolbarPageLogic final : public CSettingsPageLogic {
public:
    explicit CToolbarPageLogic(CPrvxApp& app) : CSettingsPageLogic(app, CategoryResults) {}
    void Load() override;

    const std::vector<STR_TOOLBAR_BUTTON>& Commands() const;
    const std::vector<STR_TOOLBAR_BUTTON>& Buttons() const { return m_Buttons; }

    // Adds the command of the all-commands row: a separator always, a command only when the
    // toolbar does not hold it yet. The toolbar row to select (the new one, or the one that
    // already holds the command); -1 for no such command row.
    int AddCommand(int commandRow);
    bool RemoveButton(int row);
    // The row the button moved to; -1 when it cannot move.
    int MoveButtonUp(int row);
    int MoveButtonDown(int row);
    // Turns the caption of the row's button on or off; false for a separator or no row.
    bool ToggleShowText(int row);

    // A row's text: the caption on one line, or "<separator>".
    static std::u16string RowText(const STR_TOOLBAR_BUTTON& button);

    // Tells the open results windows that the toolbar changed; set by the window.
    std::function<void()> m_NotifyOpenWindows;

protected:
    bool Store() override;
    void SetDefaults() override;

private:
    std::vector<STR_TOOLBAR_BUTTON> m_Buttons;
};
