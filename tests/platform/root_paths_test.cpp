// Paths under the platform root kept relative to it: a copied or moved root reads its own
// files, a root made by an earlier build is rewritten in that form, and a path elsewhere is kept
// as it is.
#include "platform/registry.h"
#include "platform/root_paths.h"
#include "support/file_text.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "text/native_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char16_t kClientKey[] = u"Software\\Microsoft\\Windows Live Mail";

std::u16string Text(const std::string& path)
{
    return FromNativePath(path);
}

// A text value's type and its text up to the first NUL; type 0 when it cannot be read.
std::pair<uint32_t, std::u16string> ReadValue(HKEY hive, const char16_t* key, const char16_t* name)
{
    HKEY opened {};
    if (RegOpenKeyExW(hive, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return {0, {}};
    std::vector<char16_t> buffer(4097, u'\0');
    uint32_t size = static_cast<uint32_t>((buffer.size() - 1) * sizeof(char16_t));
    uint32_t type = 0;
    const long result = RegQueryValueExW(opened, name, &type, reinterpret_cast<uint8_t*>(buffer.data()), &size);
    RegCloseKey(opened);
    return result == ERROR_SUCCESS ? std::make_pair(type, std::u16string(buffer.data())) : std::make_pair(0u, std::u16string());
}

void WriteValue(HKEY hive, const char16_t* key, const char16_t* name, uint32_t type, const std::u16string& data)
{
    HKEY opened {};
    ASSERT_EQ(RegCreateKeyW(hive, key, &opened), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(opened, name, type, reinterpret_cast<const uint8_t*>(data.data()),
                             static_cast<uint32_t>(data.size() * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(opened);
}

class RootPathsTest : public ::testing::Test
{
  protected:
    // A hive as an earlier build wrote it and a user commented it, naming the store inside the
    // root by its absolute path (between the lines given); the hive file's path.
    std::string WriteEarlierHive(const std::string& before, const std::string& after) const
    {
        const std::string hive = RegistryHiveFile(HKEY_CURRENT_USER);
        fs::create_directories(fs::path(hive).parent_path());
        WriteFile(hive, "Windows Registry Editor Version 5.00\r\n; set up by hand\r\n\r\n"
                        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows Live Mail]\r\n" +
                            before + "\"Store Root\"=\"" + m_store + "\"\r\n" + after);
        return hive;
    }

    ScratchFolder m_scratch;
    const std::string m_root = m_scratch.Path() + "/root";
    const std::string m_store = m_root + "/Windows Live Mail";
    ScopedVariable m_platformRoot {"PRVX_PLATFORM_ROOT", m_root};
};

// The variable is the root only at the start of the value, in any case; a value without it, and
// one that names it further on (a folder of that name), is read as it is.
TEST_F(RootPathsTest, ALeadingRootVariableIsTheRoot)
{
    const std::u16string root = Text(m_root);
    const struct {
        std::u16string kept;
        std::u16string read;
    } cases[] = {
        {u"%PRVX_PLATFORM_ROOT%/Windows Live Mail", root + u"/Windows Live Mail"},
        {u"%prvx_platform_root%/Mail", root + u"/Mail"},
        {u"%PRVX_PLATFORM_ROOT%", root},
        {u"%PRVX_PLATFORM_ROOT%/%PRVX_PLATFORM_ROOT%/x.eml", root + u"/%PRVX_PLATFORM_ROOT%/x.eml"},
        {u"/home/u/%PRVX_PLATFORM_ROOT%/Mail", u"/home/u/%PRVX_PLATFORM_ROOT%/Mail"},
        {u"/home/u/Mail", u"/home/u/Mail"},
        {u"%USERPROFILE%/Mail", u"%USERPROFILE%/Mail"},
        {u"%PRVX_PLATFORM_ROOT", u"%PRVX_PLATFORM_ROOT"},
        {u"", u""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(ExpandPlatformRoot(test.kept), test.read) << ToNativePath(test.kept);
    // A root of any bytes comes back byte for byte.
    const std::string odd = m_scratch.Path() + "/r\xE9 o%25t\nx";
    const ScopedVariable oddRoot("PRVX_PLATFORM_ROOT", odd);
    EXPECT_EQ(ToNativePath(ExpandPlatformRoot(u"%PRVX_PLATFORM_ROOT%/Mail")), odd + "/Mail");
}

// Kept relative: a path inside the root, by whole components and after links; kept as it is: one
// outside, one that only begins like the root, and one inside that a link leads out of.
TEST_F(RootPathsTest, OnlyAPathInsideTheRootIsKeptRelativeToIt)
{
    fs::create_directories(m_root + "/Windows Live Mail");
    fs::create_directories(m_scratch.Path() + "/root2/Mail");
    fs::create_directory_symlink(m_root, m_scratch.Path() + "/linked");
    fs::create_directory_symlink(m_scratch.Path() + "/root2", m_root + "/elsewhere");
    const std::u16string v = kPlatformRootVariable;
    const struct {
        std::string path;
        std::u16string kept;
    } cases[] = {
        {m_root + "/Windows Live Mail", v + u"/Windows Live Mail"},
        {m_root + "/Windows Live Mail/", v + u"/Windows Live Mail"},
        {m_root + "/Program Files/Windows Live/Mail/wlmail.exe", v + u"/Program Files/Windows Live/Mail/wlmail.exe"},
        {m_root, v},
        {m_scratch.Path() + "/linked/Windows Live Mail", v + u"/Windows Live Mail"},
        {m_scratch.Path() + "/root2/Mail", Text(m_scratch.Path() + "/root2/Mail")},
        {m_root + "/../root2/Mail", Text(m_root + "/../root2/Mail")},
        {m_root + "/elsewhere/Mail", Text(m_root + "/elsewhere/Mail")},
        {"/home/u/Mail", u"/home/u/Mail"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(RootRelativeForm(Text(test.path)), test.kept) << test.path;
        // What is kept is read back as a path to the same folder.
        std::error_code error;
        EXPECT_TRUE(fs::equivalent(ToNativePath(ExpandPlatformRoot(test.kept)), test.path, error) ||
                    (error && ExpandPlatformRoot(test.kept) == Text(test.path)))
            << test.path;
    }
}

// A store set inside the root is written as an expandable value relative to it, one elsewhere as
// plain text: a copy of the root and the root moved each read their own store, and every one of
// them reads the store kept elsewhere.
TEST_F(RootPathsTest, ACopiedOrMovedRootReadsItsOwnStore)
{
    fs::create_directories(m_root + "/Windows Live Mail");
    const char16_t elsewhereKey[] = u"Software\\Parvex Test\\Elsewhere";
    const std::string elsewhere = m_scratch.Path() + "/elsewhere/Mail";
    ASSERT_EQ(SetRegistryPathValue(HKEY_CURRENT_USER, kClientKey, u"Store Root", Text(m_root + "/Windows Live Mail")),
              ERROR_SUCCESS);
    ASSERT_EQ(SetRegistryPathValue(HKEY_CURRENT_USER, elsewhereKey, u"Store Root", Text(elsewhere)), ERROR_SUCCESS);
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, kClientKey, u"Store Root"),
              std::make_pair(REG_EXPAND_SZ, std::u16string(kPlatformRootVariable) + u"/Windows Live Mail"));
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, elsewhereKey, u"Store Root"), std::make_pair(REG_SZ, Text(elsewhere)));
    ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

    const std::string copy = m_scratch.Path() + "/copy";
    const std::string moved = m_scratch.Path() + "/moved";
    fs::copy(m_root, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::rename(m_root, moved);
    for (const std::string& root : {copy, moved}) {
        const ScopedVariable platformRoot("PRVX_PLATFORM_ROOT", root);
        EXPECT_EQ(ToNativePath(ExpandPlatformRoot(ReadValue(HKEY_CURRENT_USER, kClientKey, u"Store Root").second)),
                  root + "/Windows Live Mail");
        EXPECT_EQ(ToNativePath(ExpandPlatformRoot(ReadValue(HKEY_CURRENT_USER, elsewhereKey, u"Store Root").second)),
                  elsewhere);
    }
}

// A root made by an earlier build names its own store by its absolute path: it is rewritten in the
// relative form (the hand-written comments of the hive kept); a value outside the root, a relative
// one, any other text and any other type stay as they are.
TEST_F(RootPathsTest, AnAbsolutePathInsideTheRootIsRewrittenRelativeToIt)
{
    const std::string& store = m_store;
    const std::string hive = WriteEarlierHive("; the demo's store\r\n", "");
    ASSERT_EQ(ReadValue(HKEY_CURRENT_USER, kClientKey, u"Store Root"), std::make_pair(REG_SZ, Text(store)));
    EXPECT_TRUE(MigrateRegistryPathValue(HKEY_CURRENT_USER, kClientKey, u"Store Root"));
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, kClientKey, u"Store Root"),
              std::make_pair(REG_EXPAND_SZ, std::u16string(kPlatformRootVariable) + u"/Windows Live Mail"));
    EXPECT_FALSE(MigrateRegistryPathValue(HKEY_CURRENT_USER, kClientKey, u"Store Root")); // once
    ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    const std::string written = ReadFile(hive);
    for (const char* comment : {"; set up by hand\r\n", "; the demo's store\r\n"})
        EXPECT_NE(written.find(comment), std::string::npos) << written;
    EXPECT_EQ(written.find(store), std::string::npos) << written;

    const char16_t key[] = u"Software\\Parvex Test\\Values";
    const std::u16string outside = Text(m_scratch.Path() + "/elsewhere/Mail");
    const struct {
        const char16_t* name;
        uint32_t type;
        std::u16string data; // as stored, NUL included where there is one
    } kept[] = {
        {u"Outside", REG_SZ, outside + u'\0'},
        {u"Expandable outside", REG_EXPAND_SZ, outside + u'\0'},
        {u"Relative", REG_EXPAND_SZ, std::u16string(kPlatformRootVariable) + u"/Mail" + u'\0'},
        {u"Profile", REG_EXPAND_SZ, u"%USERPROFILE%/Mail" + std::u16string(1, u'\0')},
        {u"Not a path", REG_SZ, u"Mail" + std::u16string(1, u'\0')},
        {u"More after the NUL", REG_SZ, Text(store) + u'\0' + u"x" + u'\0'},
        {u"Binary", REG_BINARY, Text(store)},
        {u"Several", REG_MULTI_SZ, Text(store) + u'\0' + u'\0'},
    };
    for (const auto& value : kept)
        ASSERT_NO_FATAL_FAILURE(WriteValue(HKEY_CURRENT_USER, key, value.name, value.type, value.data));
    const std::string before = RegistryKeyText(HKEY_CURRENT_USER, key);
    for (const auto& value : kept)
        EXPECT_FALSE(MigrateRegistryPathValue(HKEY_CURRENT_USER, key, value.name)) << ToNativePath(value.name);
    EXPECT_FALSE(MigrateRegistryPathValue(HKEY_CURRENT_USER, key, u"Missing"));
    EXPECT_EQ(RegistryKeyText(HKEY_CURRENT_USER, key), before);
    // The converse: the same absolute path as plain text in a value of its own is rewritten.
    ASSERT_NO_FATAL_FAILURE(WriteValue(HKEY_CURRENT_USER, key, u"Inside", REG_EXPAND_SZ, Text(store) + u'\0'));
    EXPECT_TRUE(MigrateRegistryPathValue(HKEY_CURRENT_USER, key, u"Inside"));
}

// A hive with a line that could not be read is left to the program's own changes, which keep it
// as it was first and name it: the absolute value goes on working as it is.
TEST_F(RootPathsTest, AHiveWithALineThatCannotBeReadIsNotRewritten)
{
    const std::string& store = m_store;
    const std::string hive = WriteEarlierHive("", "\"Damaged\"=dword:xyz\r\n");
    ASSERT_FALSE(RegistryLinesNotRead(HKEY_CURRENT_USER).empty());
    EXPECT_FALSE(MigrateRegistryPathValue(HKEY_CURRENT_USER, kClientKey, u"Store Root"));
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, kClientKey, u"Store Root"), std::make_pair(REG_SZ, Text(store)));
    EXPECT_FALSE(fs::exists(hive + ".001"));
}

} // namespace
