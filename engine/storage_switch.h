// The switch of the settings storage (the registry or "PRVX.ini", per user or for all users) and
// its recovery. "PRVX.cfg" is the switch's one point of no return: the settings are copied into
// the new store and written through to its file first, the new place is written to "PRVX.cfg"
// in one change after that, and only then is the old store wiped. A note beside "PRVX.cfg"
// ("PRVX.cfg.switch") names both places while a switch runs, so that the next start finds a
// switch cut short and finishes it (the new place is in "PRVX.cfg": the old store is wiped) or
// undoes it (it is not: the half-filled new store is wiped), and says so.
#pragma once

#include <cstdint>
#include <string>

class CAppSettings;
class CPrvxApp;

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

// Moves the settings to the chosen place, in an order that never loses them: the note of the
// switch is written; the new store is emptied and every setting of the store in use is copied
// into it, read back and written through to its file; the new place is written to "PRVX.cfg" in
// one change and read back; only then is the old store wiped, the note removed, and the
// application switched to the new store and data folder. When a step before "PRVX.cfg" fails, the
// new store is emptied again and the program goes on with the old store. A choice that names the
// store in use (another data folder for the registry) changes "PRVX.cfg" and the data folder but
// copies and wipes nothing.
STR_STORAGE_SWITCH_RESULT SwitchSettingsStorage(CPrvxApp& app, const STR_STORAGE_CHOICE& choice);

// Copies every catalogued setting that the source store holds into the target store and reads
// each back; false when one does not come back as written.
bool CopyStoredSettings(const CAppSettings& source, const CAppSettings& target);

// At start-up, once the bootstrap values are read and the data paths set: a switch cut short
// (its note is there) is finished or undone, as "PRVX.cfg" says. The text for a box telling what
// was done; empty when no switch was cut short (or for a user who is no administrator, for whom
// "PRVX.cfg" is not read).
std::u16string SettleStorageSwitch(CPrvxApp& app, bool userIsAdmin);

// The path of the switch's note for the bootstrap file.
std::u16string StorageSwitchNotePath(const std::u16string& bootstrapPath);

// For tests: called after each step of the switch ("noted", "emptied", "value" after each
// setting copied, "copied", "committed", "wiped"; null: nothing).
void SetStorageSwitchStepHook(void (*hook)(const char* step));
