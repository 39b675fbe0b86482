/*
 * Tests EnsureRegistryKey and DeleteRegistryTree over the emulated registry, each test inside its
 * own ScratchPlatformRoot. KeyExists and MakeKeyWithValue probe and build keys through the
 * Win32-style registry calls. SetRegistryHiveWritable makes a hive refuse changes so the failure
 * paths can be checked, and each test sets it back before checking what the hive still holds. The
 * last test writes the hive file directly in the .reg text form, to hold a key name longer than a
 * path can name.
 */
#include "system/registry_keys.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/win_error.h"
#include "support/file_text.h"
#include "support/scratchroot.h"

namespace {

bool KeyExists(HKEY hive, const char16_t* path)
{
    HKEY key{};
    // Any failure to open counts as absent. The key is closed again at once.
    if (RegOpenKeyExW(hive, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void MakeKeyWithValue(const char16_t* path)
{
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, path, &key), ERROR_SUCCESS);
    // The REG_SZ data is "x" followed by a two-byte null, in UTF-16 low byte first.
    const std::uint8_t data[] = {'x', 0, 0, 0};
    RegSetValueExW(key, u"Value", REG_SZ, data, 4);
    RegCloseKey(key);
}

TEST(RegistryKeys, EnsureCreatesEveryMissingKeyOfThePath)
{
    ScratchPlatformRoot root;
    // The second argument picks the hive: 0 gives HKEY_CURRENT_USER and 1 gives
    // HKEY_LOCAL_MACHINE, as the checks below show.
    EXPECT_TRUE(EnsureRegistryKey(u"Software\\PRVX\\Settings", 0));
    // The parent Software\PRVX did not exist before and is made on the way.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\PRVX"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\PRVX\\Settings"));
    EXPECT_TRUE(EnsureRegistryKey(u"Software\\PRVX\\Settings", 0)); // already there
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\PRVX"));
    SetRegistryHiveWritable(HKEY_LOCAL_MACHINE, false);
    // Creating a key in a hive marked read-only fails.
    EXPECT_FALSE(EnsureRegistryKey(u"Software\\PRVX", 1));
    SetRegistryHiveWritable(HKEY_LOCAL_MACHINE, true);
    EXPECT_TRUE(EnsureRegistryKey(u"Software\\PRVX", 1));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\PRVX"));
}

TEST(RegistryKeys, DeleteTreeRemovesEveryLevelAndGivesThePathBack)
{
    ScratchPlatformRoot root;
    // These keys sit at several depths, and the root key gets a value of its own too, so the
    // delete must clear values and subkeys at each level. Software\Other is a sibling that must
    // survive.
    MakeKeyWithValue(u"Software\\PRVX\\A\\B\\C");
    MakeKeyWithValue(u"Software\\PRVX\\A\\B2");
    MakeKeyWithValue(u"Software\\PRVX\\Z");
    MakeKeyWithValue(u"Software\\PRVX");
    MakeKeyWithValue(u"Software\\Other");

    std::u16string path = u"Software\\PRVX\\";
    EXPECT_TRUE(DeleteRegistryTree(HKEY_CURRENT_USER, path));
    // The trailing backslash is stripped, and the path is handed back without it.
    EXPECT_EQ(path, u"Software\\PRVX");
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\PRVX"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\Other"));

    path = u"Software\\Missing";
    // A key that does not exist counts as deleted.
    EXPECT_TRUE(DeleteRegistryTree(HKEY_CURRENT_USER, path));
    // A path that names no key is refused; nothing below the hive is touched.
    for (std::u16string refused : {std::u16string(), std::u16string(u"\\"), std::u16string(u"\\\\")}) {
        EXPECT_FALSE(DeleteRegistryTree(HKEY_CURRENT_USER, refused));
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\Other"));
    }
}

TEST(RegistryKeys, DeleteTreeFailsWhereTheHiveRefusesChanges)
{
    ScratchPlatformRoot root;
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\PRVX\\Settings", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    SetRegistryHiveWritable(HKEY_LOCAL_MACHINE, false);
    std::u16string path = u"Software\\PRVX";
    // The hive refuses the change, so the call fails. Settings is still there once the hive is
    // writable again.
    EXPECT_FALSE(DeleteRegistryTree(HKEY_LOCAL_MACHINE, path));
    SetRegistryHiveWritable(HKEY_LOCAL_MACHINE, true);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\PRVX\\Settings"));
}

// A hive file may hold a key name longer than a path may name (256 and more characters): the
// delete ends, leaving that key (and its parent) in place, whatever the name's length.
TEST(RegistryKeys, DeleteTreeEndsAtAKeyItCannotName)
{
    // These lengths straddle 255, the longest name the delete can still name.
    for (std::size_t length : {std::size_t{255}, std::size_t{256}, std::size_t{258}, std::size_t{260},
                               std::size_t{300}}) {
        ScratchPlatformRoot root;
        const std::string file = RegistryHiveFile(HKEY_CURRENT_USER);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        // This is the .reg text form with CRLF line ends. The long key sits beside a normal
        // Settings key with a DWORD value.
        WriteFile(file, "Windows Registry Editor Version 5.00\r\n\r\n"
                        "[HKEY_CURRENT_USER\\Software\\PRVX\\" + std::string(length, 'x') + "]\r\n\r\n"
                        "[HKEY_CURRENT_USER\\Software\\PRVX\\Settings]\r\n\"Method\"=dword:00000001\r\n");
        std::u16string path = u"Software\\PRVX";
        const bool deleted = DeleteRegistryTree(HKEY_CURRENT_USER, path);
        // Up to 255 characters the whole tree goes. From 256 on, the delete returns false and
        // Software\PRVX stays.
        EXPECT_EQ(deleted, length <= 255) << length;
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, u"Software\\PRVX"), length > 255) << length;
    }
}

} // namespace
