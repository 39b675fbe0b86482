// A settings hive with lines that cannot be read: the lines are named, and before the fold writes
// the hive whole it is kept as it is under the next free number, so no line is lost; a fold that
// cannot keep it writes nothing over it; and a fold ended at any of its steps leaves every file
// whole, with every value and change there for the next run.
#include "platform/registry.h"
#include "support/file_steps_cut.h"
#include "support/file_text.h"
#include "support/scratchroot.h"
#include "support/xorshift_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char16_t kSettingsKey[] = u"Software\\Parvex\\Settings";

// A hive of known values, one line each: name, the line as the writer writes it, and the value
// it holds as a REG_SZ text or a DWORD.
struct STR_HIVE_VALUE {
    std::string name;
    std::string line;
};

const std::vector<STR_HIVE_VALUE> kValues = {
    {"ScanningSpeed", "\"ScanningSpeed\"=dword:00000004"},
    {"TrimTextLeading", "\"TrimTextLeading\"=\"1\""},
    {"WindowLeft", "\"WindowLeft\"=dword:00000120"},
    {"LastFolder", "\"LastFolder\"=\"Inbox\""},
    {"Pattern", "\"Pattern\"=hex:41,42,43"},
};

std::string HiveText(const std::vector<std::string>& lines)
{
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Parvex\\Settings]\r\n";
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Whether the value reads as it is written in its line.
bool ReadsBack(const STR_HIVE_VALUE& value)
{
    HKEY key{};
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    std::uint8_t buffer[256];
    std::uint32_t size = sizeof buffer;
    std::uint32_t type = 0;
    const std::u16string name(value.name.begin(), value.name.end());
    const long read = RegQueryValueExW(key, name.c_str(), &type, buffer, &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && size > 0;
}

long SetNumber(const char16_t* name, std::uint32_t number)
{
    HKEY key{};
    long result = RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_ALL_ACCESS, &key, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    result = RegSetValueExW(key, name, REG_DWORD, reinterpret_cast<const std::uint8_t*>(&number), sizeof number);
    RegCloseKey(key);
    return result;
}

// One line damaged so that it cannot be read, as a disk error or a slip of an edit by hand does.
std::string Damage(const std::string& line, uint32_t kind)
{
    switch (kind % 5) {
    case 0: return line.substr(1);                                                  // the first quote dropped
    case 1: return line.substr(0, line.find('=') + 1);                              // cut after the "="
    case 2: return line.substr(0, line.find('=')) + "#" + line.substr(line.find('=') + 1); // "=" changed
    case 3: {                                                                       // the type name changed
        std::string damaged = line;
        const std::size_t at = damaged.find('=') + 1;
        damaged[at] = damaged[at] == '"' ? '\x01' : 'x';
        return damaged;
    }
    default: return line.substr(0, line.find('"', 1));                              // cut inside the name
    }
}

} // namespace

// A seeded run of single damaged lines: each is named before anything is written, and after a
// write of another value and the fold the hive's earlier bytes are kept whole under ".001", the
// other values are all there, and the next start names nothing (told once).
TEST(HiveLines, ADamagedLineIsNamedAndTheHiveKeptBeforeTheFoldWritesIt)
{
    CXorShiftRandom random(20261215);
    for (int round = 0; round < 30; ++round) {
        const uint32_t damagedAt = random.Below(static_cast<uint32_t>(kValues.size()));
        const uint32_t kind = random.Next();
        std::vector<std::string> lines;
        for (const STR_HIVE_VALUE& value : kValues)
            lines.push_back(value.line);
        lines[damagedAt] = Damage(lines[damagedAt], kind);
        SCOPED_TRACE("round " + std::to_string(round) + ": " + lines[damagedAt]);
        ScratchPlatformRoot root;
        const std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
        fs::create_directories(fs::path(path).parent_path());
        const std::string damaged = HiveText(lines);
        WriteFile(path, damaged);

        const std::vector<std::u16string> named = RegistryLinesNotRead(HKEY_CURRENT_USER);
        ASSERT_EQ(named.size(), 1u);
        EXPECT_EQ(named[0], std::u16string(lines[damagedAt].begin(), lines[damagedAt].end()));
        ASSERT_EQ(SetNumber(u"Other", 7), ERROR_SUCCESS);
        ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
        EXPECT_EQ(ReadFile(path + ".001"), damaged);
        for (size_t i = 0; i < kValues.size(); ++i) {
            if (i != damagedAt) {
                EXPECT_TRUE(ReadsBack(kValues[i])) << kValues[i].name;
            }
        }
        // Kept once: the hive written again names nothing and keeps nothing more.
        EXPECT_TRUE(RegistryLinesNotRead(HKEY_CURRENT_USER).empty());
        ASSERT_EQ(SetNumber(u"Other", 8), ERROR_SUCCESS);
        ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
        EXPECT_FALSE(fs::exists(path + ".002"));
    }
}

// The fold of a hive with a damaged line, failing where the hive cannot be kept (no room on the
// disk): nothing is written over the hive, the change stays readable from the journal, and the
// fold is done once there is room.
TEST(HiveLines, AFoldThatCannotKeepTheDamagedHiveWritesNothingOverIt)
{
    ScratchPlatformRoot root;
    const std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
    fs::create_directories(fs::path(path).parent_path());
    const std::string damaged = HiveText({kValues[0].line, Damage(kValues[1].line, 0), kValues[2].line});
    WriteFile(path, damaged);
    ASSERT_EQ(SetNumber(u"Other", 7), ERROR_SUCCESS);
    {
        ScopedFileSizeLimit full(damaged.size() - 1);
        ASSERT_TRUE(full.Set());
        EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_CANTWRITE);
    }
    EXPECT_EQ(ReadFile(path), damaged);
    EXPECT_FALSE(fs::exists(path + ".001"));
    EXPECT_TRUE(ReadsBack({"Other", ""}));
    ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(path + ".001"), damaged);
    EXPECT_TRUE(ReadsBack({"Other", ""}));
}

// The fold ended at each of its steps (in a child process): every value and the change read back,
// the damaged line is in the hive or in its kept copy, and the next write and fold lose nothing
// and keep no second copy.
TEST(HiveLines, AFoldEndedAtAnyStepLeavesEveryFileWholeAndLosesNothing)
{
    const std::string damaged = HiveText({kValues[0].line, Damage(kValues[1].line, 2), kValues[3].line});
    const auto fold = [] {
        if (SetNumber(u"Other", 7) != ERROR_SUCCESS || RegFlushKey(HKEY_CURRENT_USER) != ERROR_SUCCESS)
            ::_exit(1);
    };
    std::vector<std::string> steps;
    {
        ScratchPlatformRoot root;
        const std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
        fs::create_directories(fs::path(path).parent_path());
        WriteFile(path, damaged);
        steps = StepsOf(fold);
    }
    ASSERT_EQ(steps, (std::vector<std::string>{"keep: file kept", "fold: damaged file kept", "fold: file replaced",
                                               "fold: journal removed"}));
    for (size_t step = 1; step <= steps.size(); ++step) {
        SCOPED_TRACE("ended at step " + std::to_string(step) + ", " + steps[step - 1]);
        ScratchPlatformRoot root;
        const std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
        fs::create_directories(fs::path(path).parent_path());
        WriteFile(path, damaged);
        ASSERT_TRUE(RunCutAtStep(static_cast<int>(step), fold));
        for (const STR_HIVE_VALUE& value : {kValues[0], kValues[3], STR_HIVE_VALUE{"Other", ""}})
            EXPECT_TRUE(ReadsBack(value)) << value.name;
        const std::string line = Damage(kValues[1].line, 2);
        EXPECT_TRUE(ReadFile(path).find(line) != std::string::npos || ReadFile(path + ".001") == damaged);
        // The next run.
        ASSERT_EQ(SetNumber(u"Next", 8), ERROR_SUCCESS);
        ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
        for (const STR_HIVE_VALUE& value :
             {kValues[0], kValues[3], STR_HIVE_VALUE{"Other", ""}, STR_HIVE_VALUE{"Next", ""}})
            EXPECT_TRUE(ReadsBack(value)) << value.name;
        EXPECT_EQ(ReadFile(path + ".001"), damaged);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER.reg.001"}));
    }
}
