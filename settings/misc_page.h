// The logic of the "Miscellaneous" page: where the settings and data files are kept, and three
// general options; applying a new place starts the switch of the settings storage.
#pragma once

#include "engine/storage_switch.h"
#include "settings/page_protocol.h"

#include <string>

class CMiscPageLogic final : public CSettingsPageLogic {
public:
    // isAdmin: whether the user may choose the configuration file and all users.
    CMiscPageLogic(CPrvxApp& app, bool isAdmin);
    void Load() override;

    bool ConfigFileEnabled() const { return m_bAdmin; }
    bool AllUsersEnabled() const { return m_bAdmin; }
    bool PortableFilesEnabled() const { return m_Choice.allUsers == 1; }
    // The switch this page's last Apply made.
    const STR_STORAGE_SWITCH_RESULT& LastSwitch() const { return m_Switch; }

    STR_STORAGE_CHOICE m_Choice;
    bool m_bStartupCheckUpdates = false;
    bool m_bDisplayExtraWarnings = true;
    bool m_bScanInTheBackground = false;

protected:
    bool Store() override;
    void SetDefaults() override;

private:
    bool m_bAdmin;
    STR_STORAGE_SWITCH_RESULT m_Switch;
};
