// The ten pages of the settings window, built by id. Each page's controls carry object names
// (for instance "compareAll", "nameList", "addButton") by which tests find them.
#pragma once

#include "settings/settings_page.h"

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

// The page, loaded from the settings mirror.
CSettingsPage* CreateSettingsPage(SettingsPageId id, QWidget* parent);
