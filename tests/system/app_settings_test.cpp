#include "system/app_settings.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/registry.h"
#include "platform/win_error.h"
#include "system/setting_access.h"
#include "system/settings_keys.h"
#include "platform/profile.h"
#include "support/file_text.h"
#include "support/scratchroot.h"
#include "support/unprivileged.h"
#include "text/numbers.h"

namespace {

std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

enum class Store { Registry, Ini };

class AppSettingsTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override
    {
        settings.m_productName = u"Parvex";
        settings.m_mode = GetParam() == Store::Ini ? 1 : 0;
        settings.m_iniPath = Wide(root.Path() + "/PRVX.ini");
    }
    bool Registry() const { return GetParam() == Store::Registry; }

    ScratchPlatformRoot root;
    CAppSettings settings;
};

TEST_P(AppSettingsTest, BehavesAsEachStoreReadsAndWrites)
{
    // Never written: the default.
    EXPECT_EQ(settings.GetString(u"Settings", u"Missing", u"default"), u"default");
    EXPECT_EQ(settings.GetInt(u"Settings", u"Missing", 42), 42);
    EXPECT_TRUE(settings.GetBool(u"Settings", u"Missing", true));

    // Blanks leave value names: Main Left and MainLeft are one value.
    settings.SetLong(u"Windows", u"Main Left", 123);
    EXPECT_EQ(settings.GetInt(u"Windows", u"MainLeft", 0), 123);
    EXPECT_EQ(settings.GetLong(u"Windows", u" Main  Left ", 0), 123);

    // An empty text: the default in the registry, the empty text in the INI file.
    settings.SetString(u"Settings", u"AutoStopAt", u"");
    EXPECT_EQ(settings.GetString(u"Settings", u"AutoStopAt", u"default"), Registry() ? u"default" : u"");
    EXPECT_EQ(settings.GetBool(u"Settings", u"AutoStopAt", false), !Registry());

    // 300 characters: too long for the registry buffer, cut to 254 in the INI file.
    std::u16string longText(300, u'x');
    settings.SetString(u"Settings", u"Long", longText);
    EXPECT_EQ(settings.GetString(u"Settings", u"Long", u"default"),
              Registry() ? std::u16string(u"default") : std::u16string(254, u'x'));
    std::u16string fits(254, u'y');
    settings.SetString(u"Settings", u"Fits", fits);
    EXPECT_EQ(settings.GetString(u"Settings", u"Fits", u"default"), fits);

    // The low 16 bits of a stored 70000.
    settings.SetInt(u"Settings", u"Method", 70000);
    EXPECT_EQ(settings.GetShort(u"Settings", u"Method", 0), 4464);
    settings.SetInt(u"Settings", u"Negative", -5);
    EXPECT_EQ(settings.GetInt(u"Settings", u"Negative", 0), -5);
    EXPECT_EQ(settings.GetShort(u"Settings", u"Negative", 0), -5);

    // Booleans: only "0" is false.
    settings.SetString(u"Settings", u"Yes", u"yes");
    EXPECT_TRUE(settings.GetBool(u"Settings", u"Yes", false));
    settings.SetBool(u"Settings", u"No", false);
    EXPECT_FALSE(settings.GetBool(u"Settings", u"No", true));
    EXPECT_EQ(settings.GetString(u"Settings", u"No", u""), u"0");

    // A number read of a text: the registry gives the raw bytes of "1" (31 00 00 00), the INI
    // file reads the digits; a longer text does not fit the registry's 4 bytes.
    settings.SetString(u"Settings", u"Digit", u"1");
    EXPECT_EQ(settings.GetInt(u"Settings", u"Digit", 7), Registry() ? 0x31 : 1);
    settings.SetString(u"Settings", u"Digits", u"12");
    EXPECT_EQ(settings.GetInt(u"Settings", u"Digits", 7), Registry() ? 7 : 12);

    // Blanks escaped only in the INI file.
    settings.SetString(u"Settings", u"Spaced", u"a b", true);
    EXPECT_EQ(settings.GetString(u"Settings", u"Spaced", u"", true), u"a b");
    EXPECT_EQ(settings.GetString(u"Settings", u"Spaced", u""), Registry() ? u"a b" : u"a%SPACE%b");

    // Wiping the store: every read gives its default again; the INI file is gone.
    EXPECT_TRUE(settings.DeleteAll());
    EXPECT_EQ(settings.GetInt(u"Windows", u"MainLeft", 10), 10);
    EXPECT_EQ(settings.GetString(u"Settings", u"Fits", u"default"), u"default");
    if (Registry()) {
        HKEY key{};
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Parvex", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    } else {
        EXPECT_FALSE(std::filesystem::exists(root.Path() + "/PRVX.ini"));
    }
    EXPECT_TRUE(settings.DeleteAll()); // nothing left to wipe
}

TEST_P(AppSettingsTest, ValuesOutliveTheStoreObjectAndDefaultsComeFromTheCatalogue)
{
    const SettingKey* threshold = FindSettingKey(kSectionSettings, u"ThresholdScanned");
    ASSERT_NE(threshold, nullptr);
    EXPECT_EQ(ReadSettingNumber(settings, *threshold), 50000);
    WriteSettingNumber(settings, *threshold, 20000);

    CAppSettings nextRun;
    nextRun.m_productName = settings.m_productName;
    nextRun.m_mode = settings.m_mode;
    nextRun.m_iniPath = settings.m_iniPath;
    EXPECT_EQ(ReadSettingNumber(nextRun, *threshold), 20000);

    struct Expect {
        const char16_t* section;
        const char16_t* name;
        int number;
    } windows[] = {{kSectionWindows, u"MainLeft", 10},       {kSectionWindows, u"MainTop", 10},
                   {kSectionWindows, u"MainWidth", 700},     {kSectionWindows, u"MainHight", 500},
                   {kSectionResults, u"WindowLeft", 10},     {kSectionResults, u"WindowTop", 10},
                   {kSectionResults, u"WindowWidth", 810},   {kSectionResults, u"WindowHeight", 610},
                   {kSectionResults, u"SplitterTop", 160},   {kSectionPrompt, u"WindowLeft", 100},
                   {kSectionPrompt, u"WindowTop", 100},      {kSectionPrompt, u"WindowWidth", 600},
                   {kSectionPrompt, u"WindowHeight", 500},   {kSectionWindows, u"CompareFiesTop", 10},
                   {kSectionSettings, u"CrossFoldersComparison", 1}};
    for (const Expect& expect : windows) {
        const SettingKey* key = FindSettingKey(expect.section, expect.name);
        ASSERT_NE(key, nullptr) << std::string(expect.name, expect.name + std::char_traits<char16_t>::length(expect.name));
        EXPECT_EQ(ReadSettingNumber(nextRun, *key), expect.number);
    }
    const SettingKey* stats = FindSettingKey(kSectionSettings, u"Stats");
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(ReadSettingText(nextRun, *stats), u"");
    EXPECT_EQ(ReadSettingText(nextRun, *FindSettingKey(kSectionResults, u"FontName")), u"Tahoma");
    EXPECT_EQ(FindSettingKey(kSectionWindows, u"MainHeight"), nullptr);
}

// Every value of the catalogue, written by name the way the windows and pages write it when the
// program ends, reads back by name the way start-up reads it, in a later run of the store: a
// missing value gives the catalogue's default, a written one what was written (16-bit values
// with their sign, texts with blanks).
TEST_P(AppSettingsTest, EveryCataloguedValueReadsBackAsItWasWritten)
{
    const auto changed = [](const SettingKey& key) {
        switch (key.kind) {
        case SettingKind::Bool:
            return key.defaultNumber == 0 ? 1 : 0;
        case SettingKind::Int16:
            return -(key.defaultNumber + 2);
        case SettingKind::Int:
        case SettingKind::Long:
        case SettingKind::Text:
            break;
        }
        return -(key.defaultNumber + 70000);
    };
    const auto text = [](const SettingKey& key) { return std::u16string(u"a ") + key.name + u" b"; };
    CAppSettings nextRun;
    nextRun.m_productName = settings.m_productName;
    nextRun.m_mode = settings.m_mode;
    nextRun.m_iniPath = settings.m_iniPath;
    for (const SettingKey& key : GetSettingKeys()) {
        const std::u16string section = key.section;
        const std::u16string name = key.name;
        SCOPED_TRACE(std::string(section.begin(), section.end()) + "/" + std::string(name.begin(), name.end()));
        if (key.kind == SettingKind::Text) {
            EXPECT_EQ(ReadSettingText(settings, section, name), key.defaultText);
            WriteSettingText(settings, section, name, text(key));
            EXPECT_EQ(ReadSettingText(nextRun, section, name), text(key));
        } else {
            EXPECT_EQ(ReadSettingNumber(settings, section, name), key.defaultNumber);
            EXPECT_EQ(ReadSettingBool(settings, section, name), key.defaultNumber != 0);
            WriteSettingNumber(settings, section, name, changed(key));
            EXPECT_EQ(ReadSettingNumber(nextRun, section, name), changed(key));
            EXPECT_EQ(ReadSettingBool(nextRun, section, name), changed(key) != 0);
            EXPECT_EQ(ReadSettingText(nextRun, section, name), IntToText(changed(key)));
        }
    }
    // A name outside the catalogue is a plain number; a reader's own fallback replaces the
    // default of a missing value only.
    EXPECT_EQ(ReadSettingNumber(nextRun, kSectionResults, u"Unknown"), 0);
    WriteSettingNumber(settings, kSectionResults, u"Unknown", -5);
    EXPECT_EQ(ReadSettingNumber(nextRun, kSectionResults, u"Unknown"), -5);
    EXPECT_EQ(ReadSettingNumber(nextRun, kSectionResults, u"Missing", 77), 77);
    EXPECT_EQ(ReadSettingNumber(nextRun, kSectionResults, u"ColumnWidthTo", 77), -70100);
}

// A store file that exists but cannot be read gives defaults, refuses every change and is
// never replaced, by a change or by a fold; the store says so, so that start-up can tell.
TEST_P(AppSettingsTest, AnUnreadableStoreFileKeepsEverySetting)
{
    settings.SetInt(u"Settings", u"Method", 1);
    settings.SetInt(u"Settings", u"ThresholdScanned", 20000);
    ASSERT_TRUE(Registry() ? RegFlushKey(HKEY_CURRENT_USER) == ERROR_SUCCESS
                           : WritePrivateProfileStringW(nullptr, nullptr, nullptr, settings.m_iniPath.c_str()));
    const std::string file = Registry() ? RegistryHiveFile(HKEY_CURRENT_USER) : root.Path() + "/PRVX.ini";
    const std::string before = ReadFile(file);
    ASSERT_NE(before.find("ThresholdScanned"), std::string::npos) << before;
    EXPECT_FALSE(settings.IsStoreUnreadable());

    ASSERT_TRUE(OpenFolderToEveryone(root.Path()));
    ASSERT_TRUE(OpenFolderToEveryone(std::filesystem::path(file).parent_path().string()));
    ASSERT_TRUE(MakeUnreadableWithoutSuperuser(file));
    const int failedStep = RunWithoutSuperuser([&] {
        if (!settings.IsStoreUnreadable())
            return 1;
        if (settings.GetInt(u"Settings", u"ThresholdScanned", 50000) != 50000)
            return 2;
        settings.SetInt(u"Settings", u"LastCategory", 3);
        settings.SetInt(u"Settings", u"Method", 2);
        if (settings.GetInt(u"Settings", u"LastCategory", 0) != 0)
            return 3; // the change was refused: nothing to read back
        const bool folded = Registry() ? RegFlushKey(HKEY_CURRENT_USER) == ERROR_SUCCESS
                                       : WritePrivateProfileStringW(nullptr, nullptr, nullptr,
                                                                    settings.m_iniPath.c_str());
        (void)folded;
        return 0;
    });
    if (failedStep == kCannotDropRights)
        GTEST_SKIP() << "cannot run as a user without superuser rights";
    EXPECT_EQ(failedStep, 0);
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_FALSE(std::filesystem::exists(file + ".journal"));
    EXPECT_EQ(settings.GetInt(u"Settings", u"ThresholdScanned", 50000), 20000);
    EXPECT_EQ(settings.GetInt(u"Settings", u"Method", 0), 1);
}

INSTANTIATE_TEST_SUITE_P(BothStores, AppSettingsTest, ::testing::Values(Store::Registry, Store::Ini),
                         [](const auto& test) { return test.param == Store::Ini ? "Ini" : "Registry"; });

TEST(AppSettings, WipingRefusesAnEmptyProductName)
{
    ScratchPlatformRoot root;
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Another Program", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    CAppSettings settings;
    EXPECT_FALSE(settings.DeleteAll());
    settings.m_productName = u"\\";
    EXPECT_FALSE(settings.DeleteAll());
    EXPECT_FALSE(DeleteAllSettings(0, u"", u"", 0));
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Another Program", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(AppSettings, LoadsTheVersionBlockOrKeepsWhatItHad)
{
    CAppSettings settings;
    EXPECT_EQ(settings.LoadVersionInfo(u"/nonexistent/file.exe"), 0);
    EXPECT_EQ(settings.m_productName, u"");
    EXPECT_EQ(settings.m_spaceToken, u"%SPACE%");
    EXPECT_EQ(settings.LoadVersionInfo(u"/proc/self/exe"), 1000);
    EXPECT_EQ(settings.m_productName, u"Parvex");
    EXPECT_EQ(settings.m_productVersion, u"1.0.0.0");
    EXPECT_FALSE(settings.m_legalCopyright.empty());
    settings.m_productVersion = u"4.1.1.1";
    EXPECT_EQ(settings.LoadVersionInfo(u"/nonexistent/file.exe"), 4111);
    EXPECT_EQ(settings.m_productName, u"Parvex");
}

TEST(AppSettings, SwitchingStorageChecksTheBootstrapFileBeforeWiping)
{
    ScratchPlatformRoot root;
    CAppSettings settings;
    settings.m_productName = u"Parvex";
    settings.SetInt(u"Settings", u"Method", 1);

    // The bootstrap file cannot be written: the old store stays whole.
    std::u16string unwritable = Wide(root.Path() + "/missing-folder/PRVX.cfg");
    EXPECT_FALSE(SwitchSettingsStorage(settings, unwritable, 1, 0, 0));
    EXPECT_EQ(settings.GetInt(u"Settings", u"Method", 0), 1);

    std::u16string cfg = Wide(root.Path() + "/PRVX.cfg");
    EXPECT_TRUE(SwitchSettingsStorage(settings, cfg, 1, 0, 0));
    EXPECT_EQ(settings.GetInt(u"Settings", u"Method", 0), 0); // the old registry store is gone
    EXPECT_EQ(ReadIniInt(kBootstrapSection, kBootstrapPortableMode, 0, cfg), 1);
    EXPECT_EQ(ReadIniInt(kBootstrapSection, kBootstrapAllUsers, 5, cfg), 0);
    EXPECT_EQ(ReadIniInt(kBootstrapSection, kBootstrapPortableConfigFiles, 5, cfg), 0);

    // A named pipe in the bootstrap file's place is no file: its values read as their defaults at
    // once, and the switch, which cannot write it, keeps the old store.
    settings.SetInt(u"Settings", u"Method", 1);
    const std::u16string pipe = Wide(root.Path() + "/pipe.cfg");
    ASSERT_EQ(::mkfifo((root.Path() + "/pipe.cfg").c_str(), 0600), 0);
    EXPECT_EQ(ReadIniInt(kBootstrapSection, kBootstrapPortableMode, 7, pipe), 7);
    EXPECT_FALSE(SwitchSettingsStorage(settings, pipe, 0, 0, 0));
    EXPECT_EQ(settings.GetInt(u"Settings", u"Method", 0), 1);
}

TEST(AppSettings, BinaryValuesAndIniHelpers)
{
    ScratchPlatformRoot root;
    CAppSettings settings;
    settings.m_productName = u"Parvex";
    settings.m_iniPath = Wide(root.Path() + "/PRVX.ini");
    std::vector<std::uint8_t> data(10000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(settings.SetRegistryBinary(u"Results", u"Layout", data));
    std::vector<std::uint8_t> read;
    ASSERT_TRUE(settings.GetRegistryBinary(u"Results", u"Layout", read));
    EXPECT_EQ(read, data);
    EXPECT_FALSE(settings.GetRegistryBinary(u"Results", u"Missing", read));

    ASSERT_TRUE(settings.WriteIniStruct(u"S", u"Blob", {0x01, 0xAB}));
    ASSERT_TRUE(settings.GetIniBinary(u"S", u"Blob", read));
    EXPECT_EQ(read, (std::vector<std::uint8_t>{0x01, 0xAB, 0xAC})); // the checksum comes along
    ASSERT_TRUE(WriteIniString(u"S", u"Odd", u"ABC", settings.m_iniPath));
    ASSERT_TRUE(settings.GetIniBinary(u"S", u"Odd", read));
    EXPECT_EQ(read, (std::vector<std::uint8_t>{0xAB, 0x0C}));
    EXPECT_FALSE(settings.GetIniBinary(u"S", u"Missing", read));

    EXPECT_TRUE(settings.GetIniBool(u"S", u"Missing", true));
    ASSERT_TRUE(WriteIniString(u"S", u"Zero", u"0", settings.m_iniPath));
    EXPECT_FALSE(settings.GetIniBool(u"S", u"Zero", true));
    std::u16string lines(u"a=1\0b=2", 7);
    ASSERT_TRUE(settings.WriteIniSection(u"List", lines));
    EXPECT_EQ(settings.ReadIniSection(u"List"), u"a=1\r\nb=2\r\n");
}

} // namespace
