#include "system/registry_keys.h"

#include <gtest/gtest.h>

#include "platform/win_error.h"
#include "support/scratchroot.h"

namespace {

bool KeyExists(HKEY hive, const char16_t* path)
{
    HKEY key{};
    if (RegOpenKeyExW(hive, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void MakeKeyWithValue(const char16_t* path)
{
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, path, &key), ERROR_SUCCESS);
    const std::uint8_t data[] = {'x', 0, 0, 0};
    RegSetValueExW(key, u"Value", REG_SZ, data, 4);
    RegCloseKey(key);
}

TEST(RegistryKeys, EnsureCreatesEveryMissingKeyOfThePath)
{
    ScratchPlatformRoot root;
    EXPECT_TRUE(EnsureRegistryKey(u"Software\\PRVX\\Settings", 0));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\PRVX"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\PRVX\\Settings"));
    EXPECT_TRUE(EnsureRegistryKey(u"Software\\PRVX\\Settings", 0)); // already there
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\PRVX"));
    SetRegistryHiveWritable(HKEY_LOCAL_MACHINE, false);
    EXPECT_FALSE(EnsureRegistryKey(u"Software\\PRVX", 1));
    SetRegistryHiveWritable(HKEY_LOCAL_MACHINE, true);
    EXPECT_TRUE(EnsureRegistryKey(u"Software\\PRVX", 1));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\PRVX"));
}

TEST(RegistryKeys, DeleteTreeRemovesEveryLevelAndGivesThePathBack)
{
    ScratchPlatformRoot root;
    MakeKeyWithValue(u"Software\\PRVX\\A\\B\\C");
    MakeKeyWithValue(u"Software\\PRVX\\A\\B2");
    MakeKeyWithValue(u"Software\\PRVX\\Z");
    MakeKeyWithValue(u"Software\\PRVX");
    MakeKeyWithValue(u"Software\\Other");

    std::u16string path = u"Software\\PRVX\\";
    EXPECT_TRUE(DeleteRegistryTree(HKEY_CURRENT_USER, path));
    EXPECT_EQ(path, u"Software\\PRVX");
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\PRVX"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\Other"));

    path = u"Software\\Missing";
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
    EXPECT_FALSE(DeleteRegistryTree(HKEY_LOCAL_MACHINE, path));
    SetRegistryHiveWritable(HKEY_LOCAL_MACHINE, true);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\PRVX\\Settings"));
}

} // namespace
