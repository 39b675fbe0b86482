// The logic of the "Miscellaneous" page: where the settings and data files are kept, and three
// general options; and the switch of the settings storage that applying a new place starts.
#pragma once

#include "settings/page_protocol.h"

#include <string>

class CAppSettings;

// Where the settings live: the three bootstrap values of "PRVX.cfg".
struct STR_STORAGE_CHOICE {
    int32_t portableMode = 0;        // 1: "PRVX.ini" in the data folder; 0: the registry
    int32_t allUsers = 0;            // 1: the machine's hive and the common data folder
    int32_t portableConfigFiles = 0; // with allUsers 1: the data folder is the program folder
    bool operator==(const STR_STORAGE_CHOICE&) const = default;
};

enum class StorageSwitch {
    Unchanged,        // the choice is the one in use
    Switched,         // the settings live in the new place, the old store is gone
    OldStoreKept,     // switched, but the old store could not be wiped
    StoreUnreadable,  // the old store cannot be read: nothing was done, so it is not lost
    BootstrapFailed,  // "PRVX.cfg" could not be written or read back: nothing changed
    CopyFailed,       // the settings could not be written into the new place: nothing changed
};

struct STR_STORAGE_SWITCH_RESULT {
    StorageSwitch result = StorageSwitch::Unchanged;
    std::u16string text;    // for the user; empty when all went well
    std::u16string details;
};

// The choice the application runs with now.
STR_STORAGE_CHOICE CurrentStorageChoice(const CPrvxApp& app);

// Moves the settings to the chosen place, in an order that never loses them: the bootstrap
// values are written to "PRVX.cfg" and read back; every setting of the store in use is copied
// into the new store and read back; only then is the old store wiped, and the application
// switches to the new store and data folder. When a step before the wipe fails, "PRVX.cfg"
// gets its old values again and the program goes on with the old store. A choice that names
// the store in use (another data folder for the registry) changes "PRVX.cfg" and the data
// folder but copies and wipes nothing.
STR_STORAGE_SWITCH_RESULT SwitchSettingsStorage(CPrvxApp& app, const STR_STORAGE_CHOICE& choice);

// Copies every catalogued setting that the source store holds into the target store and reads
// each back; false when one does not come back as written.
bool CopyStoredSettings(const CAppSettings& source, const CAppSettings& target);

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
