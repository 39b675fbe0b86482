/*
 * Holds the logic of the Miscellaneous page: the settings storage choice and three program
 * options. Load reads the current storage choice and the options from the application. Store asks
 * SwitchSettingsStorage to move the storage, then writes the options into whichever store is in
 * use and keeps the switch's texts for the page to report. Its return value is false only for the
 * three failure results.
 */
#include "settings/misc_page.h"

#include "engine/prvx_app.h"
#include "system/settings_keys.h"

// --- The page -------------------------------------------------------------------------------

CMiscPageLogic::CMiscPageLogic(CPrvxApp& app, bool isAdmin)
    : CSettingsPageLogic(app, CategoryMiscellaneous), m_bAdmin(isAdmin)
{
}

void CMiscPageLogic::Load()
{
    // The choice comes from CurrentStorageChoice, not from a stored field.
    m_Choice = CurrentStorageChoice(m_app);
    m_bStartupCheckUpdates = m_app.m_bStartupCheckUpdates;
    m_bDisplayExtraWarnings = m_app.m_bDisplayExtraWarnings;
    m_bScanInTheBackground = m_app.m_bScanInTheBackground;
}

bool CMiscPageLogic::Store()
{
    STR_STORAGE_CHOICE choice = m_Choice;
    if (!m_bAdmin) {
        // The bootstrap file is read for administrators only: others keep the per-user registry.
        choice.portableMode = CurrentStorageChoice(m_app).portableMode;
        choice.allUsers = CurrentStorageChoice(m_app).allUsers;
    }
    // The full switch result is kept in m_Switch, and its texts are copied below.
    m_Switch = SwitchSettingsStorage(m_app, choice);
    // Any other result, including no switch at all, counts as success.
    const bool failed = m_Switch.result == StorageSwitch::BootstrapFailed ||
                        m_Switch.result == StorageSwitch::CopyFailed ||
                        m_Switch.result == StorageSwitch::StoreUnreadable;
    // The options go into the store in use: the new one after a switch, the old one otherwise.
    const CAppSettings& settings = m_app.m_Settings;
    m_app.m_bStartupCheckUpdates = m_bStartupCheckUpdates;
    WriteSettingNumber(settings, kSectionSettings, u"StartupCheckUpdates", m_bStartupCheckUpdates);
    m_app.m_bDisplayExtraWarnings = m_bDisplayExtraWarnings;
    WriteSettingNumber(settings, kSectionSettings, u"DisplayExtraWarnings", m_bDisplayExtraWarnings);
    m_app.m_bScanInTheBackground = m_bScanInTheBackground;
    WriteSettingNumber(settings, kSectionSettings, u"ScanInTheBackground", m_bScanInTheBackground);
    // Copied on success too, so the texts always match the last switch.
    m_strError = m_Switch.text;
    m_strErrorDetails = m_Switch.details;
    return !failed;
}

void CMiscPageLogic::SetDefaults()
{
    // Only the page's fields change; nothing is switched until Store.
    m_Choice.portableMode = 0;
    m_Choice.allUsers = 0;
    m_Choice.portableConfigFiles = 0;
    m_bStartupCheckUpdates = false;
    m_bDisplayExtraWarnings = true;
    m_bScanInTheBackground = false;
}
