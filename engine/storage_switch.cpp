#include "engine/storage_switch.h"

#include "engine/prvx_app.h"
#include "system/file_tests.h"
#include "platform/profile.h"
#include "system/setting_access.h"
#include "system/settings_keys.h"
#include "system/text_files.h"
#include "text/native_path.h"

#include <atomic>
#include <charconv>
#include <climits>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

std::atomic<void (*)(const char*)> g_stepHook {nullptr};

void AfterStep(const char* step)
{
    if (void (*hook)(const char*) = g_stepHook.load())
        hook(step);
}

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

const std::pair<const char16_t*, int STR_STORAGE_CHOICE::*> kBootstrapValues[] = {
    {kBootstrapPortableMode, &STR_STORAGE_CHOICE::portableMode},
    {kBootstrapAllUsers, &STR_STORAGE_CHOICE::allUsers},
    {kBootstrapPortableConfigFiles, &STR_STORAGE_CHOICE::portableConfigFiles}};

bool WriteBootstrap(const std::u16string& path, const STR_STORAGE_CHOICE& choice)
{
    bool written = true;
    for (const auto& [name, value] : kBootstrapValues)
        written = WriteIniInt(kBootstrapSection, name, choice.*value, path) && written;
    if (!written)
        return false;
    // Read back as start-up reads them: a value that does not come back keeps the old store.
    for (const auto& [name, value] : kBootstrapValues)
        if (ReadIniInt(kBootstrapSection, name, choice.*value == 0 ? 1 : 0, path) != choice.*value)
            return false;
    // Through to the file: the switch is decided from here on.
    static_cast<void>(WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str()));
    return true;
}

void ApplyChoice(CPrvxApp& app, const STR_STORAGE_CHOICE& choice)
{
    app.m_Settings.m_mode = choice.portableMode;
    app.m_Settings.m_allUsers = choice.allUsers;
    app.m_nPortableConfigFiles = choice.portableConfigFiles;
    app.InitDataPaths();
}

// The settings store a choice names, the application's paths left as they are.
CAppSettings StoreOfChoice(CPrvxApp& app, const STR_STORAGE_CHOICE& choice)
{
    const STR_STORAGE_CHOICE current = CurrentStorageChoice(app);
    ApplyChoice(app, choice);
    const CAppSettings store = app.m_Settings;
    ApplyChoice(app, current);
    return store;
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

// The note of a switch: the place it moves from and the place it moves to, one line each.
std::string NoteText(const STR_STORAGE_CHOICE& from, const STR_STORAGE_CHOICE& to)
{
    std::string text;
    for (const auto& [name, choice] : {std::pair{"from", &from}, std::pair{"to", &to}}) {
        text += name;
        for (const auto& [value, member] : kBootstrapValues)
            text += " " + std::to_string(choice->*member);
        text += "\r\n";
    }
    return text;
}

bool ReadNote(const std::u16string& path, STR_STORAGE_CHOICE& from, STR_STORAGE_CHOICE& to)
{
    std::string text;
    if (!ReadFileBytes(path, text))
        return false;
    const auto readLine = [&text](std::string_view name, STR_STORAGE_CHOICE& choice) {
        const std::size_t at = text.find(std::string(name) + " ");
        if (at == std::string::npos || (at > 0 && text[at - 1] != '\n'))
            return false;
        const char* cursor = text.data() + at + name.size();
        const char* end = text.data() + text.size();
        for (const auto& [value, member] : kBootstrapValues) {
            while (cursor < end && *cursor == ' ')
                ++cursor;
            const auto [next, error] = std::from_chars(cursor, end, choice.*member);
            if (error != std::errc())
                return false;
            cursor = next;
        }
        return true;
    };
    return readLine("from", from) && readLine("to", to);
}

void RemoveNote(const std::u16string& path)
{
    ::unlink(ToNativePath(path).c_str());
}

const std::u16string kSwitchFinishedText =
    u"The last move of the settings to another place (Settings, Miscellaneous) was cut short after the "
    u"settings had reached their new place. It was finished now: the settings are read from there, and "
    u"the old place was emptied.";
const std::u16string kSwitchUndoneText =
    u"The last move of the settings to another place (Settings, Miscellaneous) was cut short before it was "
    u"done. The settings stay where they were, whole; choose the new place again to move them.";

} // namespace

void SetStorageSwitchStepHook(void (*hook)(const char* step))
{
    g_stepHook.store(hook);
}

std::u16string StorageSwitchNotePath(const std::u16string& bootstrapPath)
{
    return bootstrapPath + u".switch";
}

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
        AfterStep("value");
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
    const CAppSettings newStore = StoreOfChoice(app, choice);
    const bool sameStore = SameStore(oldStore, newStore);
    const std::u16string note = StorageSwitchNotePath(app.m_strConfigFile);
    const auto bootstrapFailed = [&] {
        outcome.result = StorageSwitch::BootstrapFailed;
        outcome.text = u"The settings were not moved: \"PRVX.cfg\" could not be written.";
        outcome.details = u"The file is in the program folder: " + app.m_strConfigFile +
                          u"\r\nThe settings stay where they are.";
        return outcome;
    };
    // The note first: from here on the next start can tell a switch cut short.
    if (!ReplaceFileBytes(note, NoteText(current, choice)))
        return bootstrapFailed();
    AfterStep("noted");
    if (!sameStore) {
        // The new store holds this program's settings from here on, and nothing else of it: what a
        // switch cut short earlier left there goes first.
        const bool emptied = newStore.DeleteAll();
        AfterStep("emptied");
        if (!emptied || !CopyStoredSettings(oldStore, newStore) || !newStore.Flush()) {
            static_cast<void>(newStore.DeleteAll());
            RemoveNote(note);
            outcome.result = StorageSwitch::CopyFailed;
            outcome.text = u"The settings were not moved: they could not be written into the new place.";
            outcome.details = u"The settings stay where they are.";
            return outcome;
        }
        AfterStep("copied");
    }
    // "PRVX.cfg" names the new place: the switch is decided.
    if (!WriteBootstrap(app.m_strConfigFile, choice)) {
        WriteBootstrap(app.m_strConfigFile, current);
        if (!sameStore)
            static_cast<void>(newStore.DeleteAll());
        RemoveNote(note);
        return bootstrapFailed();
    }
    AfterStep("committed");
    outcome.result = StorageSwitch::Switched;
    if (!sameStore && !oldStore.DeleteAll()) {
        outcome.result = StorageSwitch::OldStoreKept;
        outcome.text = u"The settings were moved, but the old settings could not be deleted.";
    }
    AfterStep("wiped");
    RemoveNote(note);
    ApplyChoice(app, choice);
    CarryToolbarsFile(oldToolbars, app.m_strToolbarsFile);
    return outcome;
}

std::u16string SettleStorageSwitch(CPrvxApp& app, bool userIsAdmin)
{
    const std::u16string note = StorageSwitchNotePath(app.m_strConfigFile);
    if (!userIsAdmin || app.m_strConfigFile.empty() || !FileExists(note))
        return {};
    STR_STORAGE_CHOICE from;
    STR_STORAGE_CHOICE to;
    if (!ReadNote(note, from, to)) {
        RemoveNote(note); // not a note of a switch: nothing tells what to put right
        return {};
    }
    const STR_STORAGE_CHOICE current = CurrentStorageChoice(app);
    const CAppSettings oldStore = StoreOfChoice(app, from);
    const CAppSettings newStore = StoreOfChoice(app, to);
    const bool sameStore = SameStore(oldStore, newStore);
    if (current == to) {
        // Decided: the new store is whole; the old one goes, as the switch would have done.
        if (!sameStore && !oldStore.DeleteAll())
            return {}; // the note stays: tried again at the next start
        RemoveNote(note);
        return kSwitchFinishedText;
    }
    // Not decided ("PRVX.cfg" names the old place, or only part of the new one): the settings
    // stay in the old store, and what the switch copied of them goes.
    if (!(current == from)) {
        if (!WriteBootstrap(app.m_strConfigFile, from))
            return {};
        ApplyChoice(app, from);
    }
    if (!sameStore && !newStore.DeleteAll())
        return {};
    RemoveNote(note);
    return kSwitchUndoneText;
}
