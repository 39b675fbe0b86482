#include "settings/misc_page.h"

#include "engine/prvx_app.h"
#include "engine/toolbars.h"
#include "system/file_tests.h"
#include "system/setting_access.h"
#include "system/settings_keys.h"
#include "text/nocase.h"
#include "text/native_path.h"

#include <climits>
#include <filesystem>
#include <system_error>

namespace {

constexpr char16_t kMissingText[] = u"\x01missing\x01";

// A setting the store holds, as text or number; false when the store does not hold it. A
// value counts as held when two reads with different defaults give the same result. An empty
// text counts as missing: the registry cannot tell the two apart, and both read as the default.
bool ReadStored(const CAppSettings& store, const SettingKey& key, std::u16string& text, int& number)
{
    switch (key.kind) {
    case SettingKind::Text:
        text = store.GetString(key.section, key.name, kMissingText);
        return text != kMissingText && !text.empty();
    case SettingKind::Bool: {
        const bool low = store.GetBool(key.section, key.name, false);
        number = low ? 1 : 0;
        return low == store.GetBool(key.section, key.name, true);
    }
    case SettingKind::Int:
    case SettingKind::Int16:
    case SettingKind::Long:
        number = store.GetInt(key.section, key.name, INT_MIN);
        return number == store.GetInt(key.section, key.name, INT_MAX);
    }
    return false;
}

void WriteStored(const CAppSettings& store, const SettingKey& key, const std::u16string& text, int number)
{
    if (key.kind == SettingKind::Text)
        WriteSettingText(store, key, text);
    else
        WriteSettingNumber(store, key, number);
}

bool WriteBootstrap(const std::u16string& path, const STR_STORAGE_CHOICE& choice)
{
    const std::pair<const char16_t*, int> values[] = {{kBootstrapPortableMode, choice.portableMode},
                                                      {kBootstrapAllUsers, choice.allUsers},
                                                      {kBootstrapPortableConfigFiles, choice.portableConfigFiles}};
    bool written = true;
    for (const auto& [name, value] : values)
        written = WriteIniInt(kBootstrapSection, name, value, path) && written;
    if (!written)
        return false;
    // Read back as start-up reads them: a value that does not come back keeps the old store.
    for (const auto& [name, value] : values)
        if (ReadIniInt(kBootstrapSection, name, value == 0 ? 1 : 0, path) != value)
            return false;
    return true;
}

void ApplyChoice(CPrvxApp& app, const STR_STORAGE_CHOICE& choice)
{
    app.m_Settings.m_mode = choice.portableMode;
    app.m_Settings.m_allUsers = choice.allUsers;
    app.m_nPortableConfigFiles = choice.portableConfigFiles;
    app.InitDataPaths();
}

bool SameStore(const CAppSettings& first, const CAppSettings& second)
{
    const bool firstIni = first.m_mode == 1;
    if (firstIni != (second.m_mode == 1))
        return false;
    if (firstIni)
        return first.m_iniPath == second.m_iniPath;
    return (first.m_allUsers == 1) == (second.m_allUsers == 1);
}

// "Toolbars.xml" is written only when the toolbar page is applied; every other data file is
// written again when the program ends. It goes along so that the toolbar stays as it is.
void CarryToolbarsFile(const std::u16string& from, const std::u16string& to)
{
    if (from == to || !FileExists(from) || FileExists(to))
        return;
    std::error_code error;
    std::filesystem::copy_file(std::filesystem::path(ToNativePath(from)), std::filesystem::path(ToNativePath(to)), error);
}

} // namespace

STR_STORAGE_CHOICE CurrentStorageChoice(const CPrvxApp& app)
{
    return {app.m_Settings.m_mode == 1 ? 1 : 0, app.m_Settings.m_allUsers == 1 ? 1 : 0,
            app.m_nPortableConfigFiles != 0 ? 1 : 0};
}

bool CopyStoredSettings(const CAppSettings& source, const CAppSettings& target)
{
    bool complete = true;
    for (const SettingKey& key : GetSettingKeys()) {
        std::u16string text;
        int number = 0;
        if (!ReadStored(source, key, text, number))
            continue;
        WriteStored(target, key, text, number);
        std::u16string textBack;
        int numberBack = 0;
        if (!ReadStored(target, key, textBack, numberBack) || textBack != text || numberBack != number)
            complete = false;
    }
    return complete;
}

STR_STORAGE_SWITCH_RESULT SwitchSettingsStorage(CPrvxApp& app, const STR_STORAGE_CHOICE& choice)
{
    STR_STORAGE_SWITCH_RESULT outcome;
    const STR_STORAGE_CHOICE current = CurrentStorageChoice(app);
    if (choice == current)
        return outcome;
    const CAppSettings oldStore = app.m_Settings;
    const std::u16string oldToolbars = app.m_strToolbarsFile;
    if (oldStore.IsStoreUnreadable()) {
        outcome.result = StorageSwitch::StoreUnreadable;
        outcome.text = u"The settings were not moved: the settings in use cannot be read.";
        outcome.details = u"They are left where they are, so that they are there again once they can be read.";
        return outcome;
    }
    // The new store as the new choice places it; the paths go back until the switch is done.
    ApplyChoice(app, choice);
    const CAppSettings newStore = app.m_Settings;
    ApplyChoice(app, current);

    if (!WriteBootstrap(app.m_strConfigFile, choice)) {
        WriteBootstrap(app.m_strConfigFile, current);
        outcome.result = StorageSwitch::BootstrapFailed;
        outcome.text = u"The settings were not moved: \"PRVX.cfg\" could not be written.";
        outcome.details = u"The file is in the program folder: " + app.m_strConfigFile +
                          u"\r\nThe settings stay where they are.";
        return outcome;
    }
    const bool sameStore = SameStore(oldStore, newStore);
    if (!sameStore && !CopyStoredSettings(oldStore, newStore)) {
        WriteBootstrap(app.m_strConfigFile, current);
        outcome.result = StorageSwitch::CopyFailed;
        outcome.text = u"The settings were not moved: they could not be written into the new place.";
        outcome.details = u"The settings stay where they are.";
        return outcome;
    }
    outcome.result = StorageSwitch::Switched;
    if (!sameStore && !oldStore.DeleteAll()) {
        outcome.result = StorageSwitch::OldStoreKept;
        outcome.text = u"The settings were moved, but the old settings could not be deleted.";
    }
    ApplyChoice(app, choice);
    CarryToolbarsFile(oldToolbars, app.m_strToolbarsFile);
    return outcome;
}

// --- The page -------------------------------------------------------------------------------

CMiscPageLogic::CMiscPageLogic(CPrvxApp& app, bool isAdmin)
    : CSettingsPageLogic(app, CategoryMiscellaneous), m_bAdmin(isAdmin)
{
}

void CMiscPageLogic::Load()
{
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
    m_Switch = SwitchSettingsStorage(m_app, choice);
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
    m_strError = m_Switch.text;
    m_strErrorDetails = m_Switch.details;
    return !failed;
}

void CMiscPageLogic::SetDefaults()
{
    m_Choice.portableMode = 0;
    m_Choice.allUsers = 0;
    m_Choice.portableConfigFiles = 0;
    m_bStartupCheckUpdates = false;
    m_bDisplayExtraWarnings = true;
    m_bScanInTheBackground = false;
}
