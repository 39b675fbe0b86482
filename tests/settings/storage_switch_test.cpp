#include "settings/misc_page.h"
#include "settings_fixture.h"

#include "support/file_text.h"
#include "system/setting_access.h"
#include "system/settings_keys.h"
#include "text/codepage.h"
#include "text/native_path.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

std::string Utf8(std::u16string_view text)
{
    return WideToNarrow(text, kCodePageUtf8, kCodePageUtf8);
}

// A value for every catalogued setting that differs from its default.
int ChangedNumber(const SettingKey& key)
{
    return key.kind == SettingKind::Bool ? (key.defaultNumber == 0 ? 1 : 0) : key.defaultNumber + 7;
}

std::u16string ChangedText(const SettingKey& key)
{
    return std::u16string(u"kept ") + key.name;
}

void WriteEverySetting(const CAppSettings& store)
{
    for (const SettingKey& key : GetSettingKeys()) {
        if (key.kind == SettingKind::Text)
            WriteSettingText(store, key, ChangedText(key));
        else
            WriteSettingNumber(store, key, ChangedNumber(key));
    }
}

// Every catalogued setting reads back as WriteEverySetting wrote it.
void ExpectEverySetting(const CAppSettings& store, const char* where)
{
    for (const SettingKey& key : GetSettingKeys()) {
        SCOPED_TRACE(std::string(where) + " " + Utf8(key.section) + "/" + Utf8(key.name));
        if (key.kind == SettingKind::Text)
            EXPECT_EQ(ReadSettingText(store, key), ChangedText(key));
        else
            EXPECT_EQ(ReadSettingNumber(store, key), ChangedNumber(key));
    }
}

class StorageSwitchTest : public SettingsTestBase {
protected:
    // The page applied with a new place for the settings.
    bool ApplyChoice(int mode, int allUsers, int portableFiles)
    {
        CMiscPageLogic page(theApp, true);
        page.Load();
        page.m_Choice = {mode, allUsers, portableFiles};
        page.MarkChanged();
        const bool applied = page.Apply();
        m_error = page.LastError();
        return applied;
    }
    int Bootstrap(const char16_t* name) const { return ReadIniInt(kBootstrapSection, name, -1, theApp.m_strConfigFile); }

    std::u16string m_error;
};

TEST_F(StorageSwitchTest, RegistryToConfigurationFileAndBackKeepsEverySetting)
{
    WriteEverySetting(theApp.m_Settings);
    theApp.ReadSettingsMirror();
    const CAppSettings registry = theApp.m_Settings;

    ASSERT_TRUE(ApplyChoice(1, 0, 0)) << Utf8(m_error);
    EXPECT_TRUE(m_error.empty());
    EXPECT_EQ(theApp.m_Settings.m_mode, 1);
    EXPECT_EQ(Bootstrap(kBootstrapPortableMode), 1);
    ExpectEverySetting(theApp.m_Settings, "in the INI file");
    const CAppSettings ini = theApp.m_Settings;
    const SettingKey& any = *FindSettingKey(kSectionSettings, u"ThresholdHours");
    EXPECT_EQ(ReadSettingNumber(registry, any), any.defaultNumber) << "the registry store is wiped";

    ASSERT_TRUE(ApplyChoice(0, 0, 0)) << Utf8(m_error);
    EXPECT_EQ(theApp.m_Settings.m_mode, 0);
    EXPECT_EQ(Bootstrap(kBootstrapPortableMode), 0);
    ExpectEverySetting(theApp.m_Settings, "back in the registry");
    EXPECT_EQ(ReadSettingNumber(ini, any), any.defaultNumber) << "the INI store is wiped";
}

// A switch cut short at each of its steps (the process ending there, as a kill would), in both
// directions, then the next start on the same files: every setting the user had reads back, from
// the place "PRVX.cfg" names; the switch was finished or undone as the step it reached decides,
// the start says so, and neither place keeps a half copy.
TEST_F(StorageSwitchTest, ASwitchCutShortIsFinishedOrUndoneByTheNextStart)
{
    static std::string endAt;
    static int valuesLeft;
    SetStorageSwitchStepHook([](const char* step) {
        if (endAt == step && (endAt != "value" || --valuesLeft == 0))
            ::_exit(0);
    });
    const struct {
        const char* step;
        int values; // for "value": the cut comes after this many settings were copied
        bool decided;
    } cuts[] = {
        {"noted", 0, false},  {"emptied", 0, false},  {"value", 1, false},   {"value", 3, false},
        {"value", 40, false}, {"copied", 0, false},   {"committed", 0, true}, {"wiped", 0, true},
    };
    const SettingKey& any = *FindSettingKey(kSectionSettings, u"ThresholdHours");
    for (const int from : {0, 1})
        for (const auto& cut : cuts) {
            SCOPED_TRACE(std::string(from == 0 ? "registry to file" : "file to registry") + ", cut after " +
                         cut.step + (cut.values > 0 ? " " + std::to_string(cut.values) : std::string()));
            // The settings as the user has them, in the place the switch starts from.
            for (const int mode : {0, 1}) {
                theApp.m_Settings.m_mode = mode;
                theApp.InitDataPaths();
                static_cast<void>(theApp.m_Settings.DeleteAll());
            }
            std::filesystem::remove(m_scratch.Native("program/PRVX.cfg"));
            theApp.m_Settings.m_mode = from;
            theApp.InitDataPaths();
            if (from == 1) {
                ASSERT_TRUE(WriteIniInt(kBootstrapSection, kBootstrapPortableMode, 1, theApp.m_strConfigFile));
            }
            WriteEverySetting(theApp.m_Settings);
            const CAppSettings oldStore = theApp.m_Settings;

            endAt = cut.step;
            valuesLeft = cut.values;
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ApplyChoice(1 - from, 0, 0);
                ::_exit(1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the step was never reached";

            // The next start on the same files.
            theApp.m_Settings.m_mode = -1;
            theApp.ReadBootstrapValues(true);
            ASSERT_TRUE(theApp.InitDataPaths());
            const std::u16string told = SettleStorageSwitch(theApp, true);
            EXPECT_FALSE(told.empty());
            EXPECT_EQ(theApp.m_Settings.m_mode, cut.decided ? 1 - from : from);
            EXPECT_EQ(ReadIniInt(kBootstrapSection, kBootstrapPortableMode, 0, theApp.m_strConfigFile),
                      cut.decided ? 1 - from : from);
            ExpectEverySetting(theApp.m_Settings, "the place in use");
            // The other place holds nothing of them: the half copy, or the old store, went.
            CAppSettings other = theApp.m_Settings;
            other.m_mode = 1 - other.m_mode;
            other.m_iniPath = oldStore.m_iniPath;
            EXPECT_EQ(ReadSettingNumber(other, any), any.defaultNumber);
            EXPECT_FALSE(std::filesystem::exists(ToNativePath(StorageSwitchNotePath(theApp.m_strConfigFile))));
            // A start after that has nothing more to put right.
            EXPECT_TRUE(SettleStorageSwitch(theApp, true).empty());
        }
    SetStorageSwitchStepHook(nullptr);
}

TEST_F(StorageSwitchTest, APRVXcfgThatCannotBeWrittenLeavesTheOldStoreAndSaysSo)
{
    WriteEverySetting(theApp.m_Settings);
    theApp.ReadSettingsMirror();
    // The program folder is a file: nothing can be written into it.
    WriteFile(m_scratch.Native("program/blocked"), "");
    theApp.m_strConfigFile = m_scratch.Text("program/blocked/PRVX.cfg");
    const std::u16string dataFolder = theApp.m_strDataFolder;

    CMiscPageLogic page(theApp, true);
    page.Load();
    page.m_Choice.portableMode = 1;
    page.MarkChanged();
    EXPECT_FALSE(page.Apply());
    EXPECT_EQ(page.Changed(), 1) << "the page keeps its change for another try";
    EXPECT_NE(page.LastError().find(u"PRVX.cfg"), std::u16string::npos) << Utf8(page.LastError());
    EXPECT_EQ(page.LastSwitch().result, StorageSwitch::BootstrapFailed);
    EXPECT_EQ(theApp.m_Settings.m_mode, 0);
    EXPECT_EQ(theApp.m_strDataFolder, dataFolder);
    ExpectEverySetting(theApp.m_Settings, "the old store");
}

TEST_F(StorageSwitchTest, APlaceThatNamesTheSameStoreWipesNothing)
{
    theApp.m_Settings.m_allUsers = 1;
    theApp.InitDataPaths();
    WriteEverySetting(theApp.m_Settings);
    theApp.ReadSettingsMirror();
    // Settings in the machine's registry either way; only the data folder moves.
    ASSERT_TRUE(ApplyChoice(0, 1, 1)) << Utf8(m_error);
    EXPECT_EQ(theApp.m_strDataFolder, theApp.m_strProgramFolder);
    EXPECT_EQ(Bootstrap(kBootstrapPortableConfigFiles), 1);
    ExpectEverySetting(theApp.m_Settings, "the same store");
}

TEST_F(StorageSwitchTest, OptionsAloneTouchNeitherPRVXcfgNorThePlace)
{
    CMiscPageLogic page(theApp, true);
    page.Load();
    page.m_bStartupCheckUpdates = true;
    page.MarkChanged();
    ASSERT_TRUE(page.Apply());
    EXPECT_EQ(page.LastSwitch().result, StorageSwitch::Unchanged);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(theApp.m_strConfigFile)));
    EXPECT_TRUE(theApp.m_Settings.GetBool(kSectionSettings, u"StartupCheckUpdates", false));
}

TEST_F(StorageSwitchTest, TheToolbarFileGoesAlongToTheNewDataFolder)
{
    WriteFile(Utf8(theApp.m_strToolbarsFile), "<Toolbars/>");
    const std::u16string oldFile = theApp.m_strToolbarsFile;
    ASSERT_TRUE(ApplyChoice(1, 1, 1)) << Utf8(m_error);
    EXPECT_NE(theApp.m_strToolbarsFile, oldFile);
    EXPECT_EQ(ReadFile(Utf8(theApp.m_strToolbarsFile)), "<Toolbars/>");
}

TEST_F(StorageSwitchTest, ForAnOrdinaryUserTheAdministratorChoicesAreOff)
{
    CMiscPageLogic page(theApp, false);
    page.Load();
    EXPECT_FALSE(page.ConfigFileEnabled());
    EXPECT_FALSE(page.AllUsersEnabled());
    EXPECT_FALSE(page.PortableFilesEnabled());
    page.m_Choice.allUsers = 1;
    EXPECT_TRUE(page.PortableFilesEnabled());
    page.ResetToDefaults();
    EXPECT_EQ(page.m_Choice, (STR_STORAGE_CHOICE{0, 0, 0}));
    EXPECT_TRUE(page.m_bDisplayExtraWarnings);
}

} // namespace
