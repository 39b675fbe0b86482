// The ten pages of the settings window, built by id. Each page's controls carry object names
// (for instance "compareAll", "nameList", "addButton") by which tests find them.
#pragma once

#include "engine/records.h"
#include "settings/settings_page.h"

#include <vector>

class QMenu;

// The pages in the order the window builds and applies them.
enum class SettingsPageId {
    Headers,
    MessageText,
    Attachments,
    OriginalsRules,
    AutoStop,
    UnderTheHood,
    Schedule,
    Results,
    ResultsToolbar,
    Miscellaneous,
};
inline constexpr int kSettingsPageCount = 10;

// The store's folders (theApp.m_AllFolders) as the originals page's Add menu: an account is a
// submenu, a folder an item whose data is its folder id, and a folder with sub-folders is
// followed by a submenu of them. The items carry the folder id itself, so the menu needs no
// range of command ids however often the folder tree is rebuilt.
void FillFolderMenu(QMenu* menu, const std::vector<STR_TREE_ITEM>& folders);

// The page, loaded from the settings mirror.
CSettingsPage* CreateSettingsPage(SettingsPageId id, QWidget* parent);
