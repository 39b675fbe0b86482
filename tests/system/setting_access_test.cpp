/*
 * Tests the settings layer that keeps values either in a private INI file or in the registry,
 * chosen by a mode argument (0 for the registry, 1 for the INI file, as the instantiation below
 * names them). Every test first makes a ScratchPlatformRoot so the INI files and registry hives it
 * touches start empty; a nested root redirects reads and writes, and its end brings the outer
 * root's values back. The tests cover integer parsing of the bootstrap file, list sections and
 * their REG_MULTI_SZ form, which deletions are refused, and registry keys kept open between
 * writes, also under several threads. RoundHalfUp and NextListEntry are checked last.
 */
#include "system/setting_access.h"
#include "support/file_text.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/win_error.h"
#include "support/scratchroot.h"

namespace {

// Widens each char to one char16_t unit, so it is only meant for the ASCII paths and names these
// tests build.
std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

TEST(BootstrapFile, ReadsItsThreeValues)
{
    ScratchPlatformRoot root;
    std::string path = root.Path() + "/PRVX.cfg";
    std::u16string cfg = Wide(path);
    // With no file yet, each of the three bootstrap values reads as the default passed in, here 0.
    for (const char16_t* name : {kBootstrapPortableMode, kBootstrapAllUsers, kBootstrapPortableConfigFiles})
        EXPECT_EQ(ReadIniInt(kBootstrapSection, name, 0, cfg), 0);

    // The values probe the integer parsing: "yes" is no number and reads as 0, while " -3x" reads
    // as -3, so leading blanks are skipped and parsing stops at the first non-digit.
    std::ofstream(path) << "[Settings]\r\nPortableMode=1\r\nAllUsers=yes\r\nPortableConfigFiles= -3x\r\n";
    EXPECT_EQ(ReadIniInt(kBootstrapSection, kBootstrapPortableMode, 0, cfg), 1);
    EXPECT_EQ(ReadIniInt(kBootstrapSection, kBootstrapAllUsers, 0, cfg), 0);
    EXPECT_EQ(ReadIniInt(kBootstrapSection, kBootstrapPortableConfigFiles, 0, cfg), -3);
    // An absent key gives the caller's default, 7, not 0.
    EXPECT_EQ(ReadIniInt(kBootstrapSection, u"Missing", 7, cfg), 7);
}

TEST(BootstrapFile, WritingZeroCreatesTheFile)
{
    ScratchPlatformRoot root;
    std::string path = root.Path() + "/PRVX.cfg";
    // Writing 0 still makes the file; the read with default 5 returning 0 shows the value is
    // stored and not taken as absent.
    EXPECT_TRUE(WriteIniInt(kBootstrapSection, kBootstrapPortableMode, 0, Wide(path)));
    EXPECT_EQ(ReadIniInt(kBootstrapSection, kBootstrapPortableMode, 5, Wide(path)), 0);
    ASSERT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, Wide(path).c_str())); // fold the journal in
    // On disk the file holds only the section header and the one key, each line ending in CRLF.
    EXPECT_EQ(ReadFile(path), "[Settings]\r\nPortableMode=0\r\n");
}

// The parameter is the store mode passed as the first argument to every Setting call, so each test
// body runs once per store.
class SettingSectionTest : public ::testing::TestWithParam<int> {
protected:
    std::u16string Ini() const { return Wide(root.Path() + "/lists.ini"); }
    ScratchPlatformRoot root;
};

TEST_P(SettingSectionTest, WrittenLinesReadBack)
{
    int mode = GetParam();
    // A section is written as CRLF-separated key=value lines.
    WriteSettingSection(mode, u"PRVX", Ini(), u"Lists", u"Headers", u"a=1\r\nb=2\r\n", 0);
    EXPECT_EQ(ReadSettingSection(mode, u"PRVX", Ini(), u"Lists", u"Headers", false, u"none", 0), u"a=1\r\nb=2\r\n");
    // With the flag set, only the text after each '=' comes back, still one entry per CRLF line.
    EXPECT_EQ(ReadSettingSection(mode, u"PRVX", Ini(), u"Lists", u"Headers", true, u"none", 0), u"1\r\n2\r\n");
    // A single line without a closing CRLF replaces the whole section, and the read adds the CRLF
    // back.
    WriteSettingSection(mode, u"PRVX", Ini(), u"Lists", u"Headers", u"only", 0);
    EXPECT_EQ(ReadSettingSection(mode, u"PRVX", Ini(), u"Lists", u"Headers", false, u"none", 0), u"only\r\n");

    WriteSettingString(mode, u"PRVX", Ini(), u"Lists", u"Text", u"value", 0);
    WriteSettingInt(mode, u"PRVX", Ini(), u"Lists", u"Number", -12, 0);
    EXPECT_EQ(ReadSettingString(mode, u"PRVX", Ini(), u"Lists", u"Text", u"d", 0), u"value");
    EXPECT_EQ(ReadSettingInt(mode, u"PRVX", Ini(), u"Lists", u"Number", 0, 0), -12);
    EXPECT_EQ(ReadSettingInt(mode, u"PRVX", Ini(), u"Lists", u"Missing", 9, 0), 9);

    // Deleting the section also removes the single values in it, so the Text read falls back to
    // its default "d".
    DeleteSettingSection(mode, u"PRVX", Ini(), u"Lists", 0);
    EXPECT_EQ(ReadSettingString(mode, u"PRVX", Ini(), u"Lists", u"Text", u"d", 0), u"d");
    EXPECT_TRUE(DeleteAllSettings(mode, u"PRVX", Ini(), 0));
}

// In the registry a list is a REG_MULTI_SZ value: every line with its NUL, then the empty string
// that closes the list. A value without that closing string reads back the same.
TEST(SettingSectionRegistry, AListValueEndsWithTheEmptyString)
{
    // Each case holds the text written, the exact UTF-16 units expected in the registry value
    // (given with explicit lengths because of the embedded NULs) and the text read back; the
    // second case shows that a missing final CRLF changes neither the stored value nor the read.
    const struct {
        std::u16string text;
        std::u16string stored; // the UTF-16 units of the value
        std::u16string read;
    } lists[] = {
        {u"a=1\r\nb=2\r\n", std::u16string(u"a=1\0b=2\0\0", 9), u"a=1\r\nb=2\r\n"},
        {u"a=1\r\nb=2", std::u16string(u"a=1\0b=2\0\0", 9), u"a=1\r\nb=2\r\n"},
        {u"x", std::u16string(u"x\0\0", 3), u"x\r\n"},
    };
    ScratchPlatformRoot root;
    for (const auto& list : lists) {
        // Mode 0 with an empty INI path sends the section to the registry.
        WriteSettingSection(0, u"PRVX", u"", u"Lists", u"Headers", list.text, 0);
        std::vector<std::uint8_t> data;
        ASSERT_TRUE(ReadRegistryBinary(u"PRVX", u"Lists", u"Headers", data, 0));
        std::vector<std::uint8_t> expected;
        // The value's bytes are little-endian, low byte first: u'a' (0x61) becomes 0x61 then 0x00,
        // and each NUL unit becomes two zero bytes.
        for (char16_t unit : list.stored) {
            expected.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            expected.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        EXPECT_EQ(data, expected);
        EXPECT_EQ(ReadSettingSection(0, u"PRVX", u"", u"Lists", u"Headers", false, u"none", 0), list.read);

        // The same value without its closing empty string.
        expected.resize(expected.size() - 2);
        // The raw write skips the list encoding, so this value ends with only the NUL of its last
        // line and the read must still give the same text.
        ASSERT_TRUE(WriteRegistryBinary(u"PRVX", u"Lists", u"Headers", expected, 0));
        EXPECT_EQ(ReadSettingSection(0, u"PRVX", u"", u"Lists", u"Headers", false, u"none", 0), list.read);
    }
}

// Names each instantiation by its store, so a failure shows "Ini" for mode 1 and "Registry" for
// mode 0.
INSTANTIATE_TEST_SUITE_P(BothStores, SettingSectionTest, ::testing::Values(0, 1),
                         [](const auto& test) { return test.param == 1 ? "Ini" : "Registry"; });

TEST(SettingAccess, RegistrySectionWithSubkeysIsNotDeleted)
{
    ScratchPlatformRoot root;
    // A backslash in the section name makes a nested key, Inner below Outer.
    WriteSettingInt(0, u"PRVX", u"", u"Outer\\Inner", u"x", 1, 0);
    // Outer still has the subkey Inner, so this deletion leaves both keys and the value x in
    // place.
    DeleteSettingSection(0, u"PRVX", u"", u"Outer", 0);
    EXPECT_EQ(ReadSettingInt(0, u"PRVX", u"", u"Outer\\Inner", u"x", 0, 0), 1);
    // A key without subkeys is deleted, and the read falls back to the default 0.
    DeleteSettingSection(0, u"PRVX", u"", u"Outer\\Inner", 0);
    EXPECT_EQ(ReadSettingInt(0, u"PRVX", u"", u"Outer\\Inner", u"x", 0, 0), 0);
    // No section: the key of the program itself stays.
    WriteSettingInt(0, u"PRVX", u"", u"", u"top", 5, 0);
    DeleteSettingSection(0, u"PRVX", u"", u"", 0);
    EXPECT_EQ(ReadSettingInt(0, u"PRVX", u"", u"", u"top", 0, 0), 5);
    // All users: the machine's hive.
    WriteSettingString(0, u"PRVX", u"", u"S", u"v", u"machine", 1);
    EXPECT_EQ(ReadSettingString(0, u"PRVX", u"", u"S", u"v", u"d", 1), u"machine");
    EXPECT_EQ(ReadSettingString(0, u"PRVX", u"", u"S", u"v", u"d", 0), u"d");
}

// A write opens the section's key when it is there and makes the keys only when it is not: keys
// deleted since the last write are made again, and a hive without write rights gets nothing.
TEST(SettingAccess, RegistryWritesRemakeDeletedKeysAndRespectTheRights)
{
    ScratchPlatformRoot root;
    EXPECT_TRUE(WriteRegistryString(u"PRVX", u"Debug", u"Last", u"one", 0));
    // The section key is removed after the write; the next write must make it again, and the read
    // between shows the old value gone.
    DeleteSettingSection(0, u"PRVX", u"", u"Debug", 0);
    EXPECT_EQ(ReadRegistryString(u"PRVX", u"Debug", u"Last", u"d", 0), u"d");
    EXPECT_TRUE(WriteRegistryString(u"PRVX", u"Debug", u"Last", u"two", 0));
    EXPECT_EQ(ReadRegistryString(u"PRVX", u"Debug", u"Last", u"d", 0), u"two");
    // After all of the program's settings are deleted, a write of another value makes Debug again
    // but the earlier Last does not return.
    EXPECT_TRUE(DeleteAllSettings(0, u"PRVX", u"", 0));
    EXPECT_TRUE(WriteRegistryInt(u"PRVX", u"Debug", u"Count", 3, 0));
    EXPECT_EQ(ReadRegistryInt(u"PRVX", u"Debug", u"Count", 0, 0), 3);
    EXPECT_EQ(ReadRegistryString(u"PRVX", u"Debug", u"Last", u"d", 0), u"d");

    EXPECT_TRUE(WriteRegistryString(u"PRVX", u"Debug", u"Last", u"machine", 1));
    // With the machine's hive read-only, writes fail both into an existing key (Debug) and into
    // one that would have to be made (Other); the reads after show the old value kept and Other
    // never made.
    SetRegistryHiveWritable(HKEY_LOCAL_MACHINE, false);
    EXPECT_FALSE(WriteRegistryString(u"PRVX", u"Debug", u"Last", u"refused", 1));
    EXPECT_FALSE(WriteRegistryString(u"PRVX", u"Other", u"Last", u"refused", 1));
    SetRegistryHiveWritable(HKEY_LOCAL_MACHINE, true);
    EXPECT_EQ(ReadRegistryString(u"PRVX", u"Debug", u"Last", u"d", 1), u"machine");
    EXPECT_EQ(ReadRegistryString(u"PRVX", u"Other", u"Last", u"d", 1), u"d");
}

// Writes follow a change of the platform root, and threads writing to more sections than are
// kept open at once (so that keys are closed while other threads use them) lose nothing.
TEST(SettingAccess, RegistryWritesFollowTheRootAndThreadsLoseNothing)
{
    ScratchPlatformRoot root;
    EXPECT_TRUE(WriteRegistryString(u"PRVX", u"Debug", u"Last", u"first", 0));
    {
        // The nested root sees none of the outer root's values and keeps its own until it ends.
        ScratchPlatformRoot other;
        EXPECT_EQ(ReadRegistryString(u"PRVX", u"Debug", u"Last", u"d", 0), u"d");
        EXPECT_TRUE(WriteRegistryString(u"PRVX", u"Debug", u"Last", u"other", 0));
        EXPECT_EQ(ReadRegistryString(u"PRVX", u"Debug", u"Last", u"d", 0), u"other");
    }
    EXPECT_EQ(ReadRegistryString(u"PRVX", u"Debug", u"Last", u"d", 0), u"first");

    constexpr int kThreads = 4;
    // Each thread writes its own value name T<t> into every section key S0 to S12, so threads
    // share keys but never a value.
    constexpr int kSections = 13;
    constexpr int kRounds = 50;
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failed] {
            std::u16string name = Wide("T" + std::to_string(t));
            for (int round = 0; round < kRounds; ++round) {
                for (int section = 0; section < kSections; ++section) {
                    if (!WriteRegistryInt(u"PRVX", Wide("S" + std::to_string(section)), name, round, 0))
                        ++failed;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failed.load(), 0);
    // Every value must hold the last round written, kRounds - 1, which is 49.
    for (int t = 0; t < kThreads; ++t) {
        for (int section = 0; section < kSections; ++section) {
            EXPECT_EQ(ReadRegistryInt(u"PRVX", Wide("S" + std::to_string(section)), Wide("T" + std::to_string(t)), -1, 0),
                      kRounds - 1)
                << t << " " << section;
        }
    }
}

// Keys kept open between writes are told apart by hive and whole path: product names that
// begin alike, a section and no section, sections that begin alike, the same path in both
// hives. The second round of writes goes through the kept keys.
TEST(SettingAccess, KeptRegistryKeysOfLookAlikePathsStayApart)
{
    ScratchPlatformRoot root;
    struct Place {
        std::u16string keyName, section;
        int allUsers;
    };
    // The places pair up so that joining product name and section without a separator gives equal
    // text, e.g. PRV with section X against PRVX with none, or PRVXDebug against PRVX with Debug;
    // the last differs from the third only by hive.
    const Place places[] = {
        {u"PRVX", u"", 0}, {u"PRV", u"X", 0},      {u"PRVX", u"Debug", 0},
        {u"PRVX", u"Debug2", 0}, {u"PRVXDebug", u"", 0}, {u"PRVX", u"Debug", 1},
    };
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < std::size(places); ++i) {
            const Place& p = places[i];
            // Round 0 writes i and round 1 writes i + 10; every place must read i + 10 afterwards,
            // e.g. place 5, machine Debug, reads 15.
            EXPECT_TRUE(WriteRegistryInt(p.keyName, p.section, u"Which", static_cast<int>(i) + 10 * round, p.allUsers));
        }
    }
    for (std::size_t i = 0; i < std::size(places); ++i) {
        const Place& p = places[i];
        EXPECT_EQ(ReadRegistryInt(p.keyName, p.section, u"Which", -1, p.allUsers), static_cast<int>(i) + 10) << i;
    }
}

// The cases fit adding 0.5 and then truncating toward zero: 2.5 gives 3, 2.4 gives 2.9 and so 2,
// -2.5 gives -2, and -2.6 gives -2.1 and so -2. Values beyond int clamp to its limits, and NaN
// gives 0.
TEST(SettingAccess, RoundHalfUpTruncatesTowardZero)
{
    struct Case {
        double value;
        int expect;
    } cases[] = {{2.5, 3},
                 {2.4, 2},
                 {-2.5, -2},
                 {-2.6, -2},
                 {0.0, 0},
                 {1e300, std::numeric_limits<int>::max()},
                 {-1e300, std::numeric_limits<int>::min()},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& test : cases)
        EXPECT_EQ(RoundHalfUp(test.value), test.expect) << test.value;
}

TEST(SettingAccess, NextListEntryWalksANulSeparatedList)
{
    // The literal's own closing NUL follows the NUL after "two", so the list ends with the empty
    // string.
    const char16_t list[] = u"one\0two\0";
    EXPECT_EQ(NextListEntry(list), u"one");
    // A null argument carries on from the position kept by the previous call.
    EXPECT_EQ(NextListEntry(nullptr), u"two");
    EXPECT_EQ(NextListEntry(nullptr), u"");
    // Past the end, further calls keep returning the empty string.
    EXPECT_EQ(NextListEntry(nullptr), u"");
    // Passing a list again starts over at its first entry.
    EXPECT_EQ(NextListEntry(list), u"one");
}

} // namespace
