/*
 * Tests the platform registry functions inside a fresh scratch platform root. Keys are created and
 * opened without regard to case, values keep their type and bytes and follow the buffer size
 * rules, and each hive is a registration text file with a journal of changes kept beside it. Small
 * helpers encode UTF-16 little-endian text, read a value's raw bytes and list subkeys; the fixture
 * gives each RegistryTest its own root. Several tests fork a child that reads the hive afresh, so
 * the check rests only on what the hive file and journal hold on disk, never on the parent's
 * memory. Other tests pin the journal line format, a change of root, and writers in several
 * processes and threads.
 */
#include "platform/registry.h"
#include "support/file_text.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/journalfile.h"
#include "support/scratchroot.h"

namespace {

// Encodes each UTF-16 unit low byte first and ends with a two-byte NUL, the layout a REG_SZ value
// holds; u"Ab" becomes 41 00 62 00 00 00, six bytes.
std::vector<std::uint8_t> Wide(std::u16string_view text)
{
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The size passed includes the terminator, so "Tahoma" is stored as 14 bytes, the size the query
// tests below expect.
long SetString(HKEY key, const char16_t* name, std::u16string_view text)
{
    std::vector<std::uint8_t> bytes = Wide(text);
    return RegSetValueExW(key, name, REG_SZ, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// Passes the number's four bytes as they lie in memory; the tests compare them with strings such
// as 05 00 00 00, so they assume a little-endian host.
long SetDword(HKEY key, const char16_t* name, std::uint32_t number)
{
    return RegSetValueExW(key, name, REG_DWORD, reinterpret_cast<const std::uint8_t*>(&number), 4);
}

// Any failure, whether the value is absent, the handle lacks the query right or the 600-byte
// buffer is too small, gives "<missing>". On success the string's length is the size the call
// wrote back.
std::string QueryRaw(HKEY key, const char16_t* name, std::uint32_t* type = nullptr)
{
    std::uint8_t buffer[600];
    std::uint32_t size = sizeof buffer;
    if (RegQueryValueExW(key, name, type, buffer, &size) != ERROR_SUCCESS)
        return "<missing>";
    return std::string(reinterpret_cast<char*>(buffer), size);
}

// Walks indexes from 0 and stops at the first failure, which is ERROR_NO_MORE_ITEMS after the last
// key but could be any error. chars is reset on each turn because the call replaces it with the
// length of the name it found, without the NUL.
std::vector<std::u16string> SubKeys(HKEY key)
{
    std::vector<std::u16string> names;
    char16_t name[256];
    for (std::uint32_t i = 0;; ++i) {
        std::uint32_t chars = 256;
        if (RegEnumKeyExW(key, i, name, &chars) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, chars);
    }
    return names;
}

// Built before and destroyed after each test body, so the hive files of one test never reach
// another.
class RegistryTest : public ::testing::Test {
protected:
    ScratchPlatformRoot root;
};

TEST_F(RegistryTest, CreatesKeyChainsAndOpensThemWithoutRegardToCase)
{
    HKEY key{};
    std::uint32_t disposition = 0;
    // The first creation reports a new key; the second, in other case and with a trailing
    // separator, must open the very same key.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Parvex\\Settings", 0, KEY_ALL_ACCESS, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\parvex\\settings\\", 0, KEY_READ, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);

    HKEY middle{};
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\PARVEX", 0, KEY_READ, &middle), ERROR_SUCCESS);
    // The subkey keeps the case it was created with, whatever case was used to reach its parent.
    EXPECT_EQ(SubKeys(middle), std::vector<std::u16string>{u"Settings"});
    HKEY below{};
    EXPECT_EQ(RegOpenKeyExW(middle, u"SETTINGS", 0, KEY_READ, &below), ERROR_SUCCESS);
    RegCloseKey(below);
    RegCloseKey(middle);

    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // A failed open leaves the handle zero.
    EXPECT_EQ(key, HKEY{});
    // Another hive is another file.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Parvex", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ValuesKeepTypeAndBytesAndFollowTheBufferRules)
{
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Parvex\\Settings", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, u"FontName", u"Tahoma"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, u"Digit", u"1"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"Method", 70000), ERROR_SUCCESS);
    std::uint64_t big = 0x1122334455667788ull;
    ASSERT_EQ(RegSetValueExW(key, u"Big", REG_QWORD, reinterpret_cast<const std::uint8_t*>(&big), 8), ERROR_SUCCESS);
    // A null value name sets the default value, which the empty name at the first query below
    // reads back.
    ASSERT_EQ(RegSetValueExW(key, nullptr, REG_BINARY, reinterpret_cast<const std::uint8_t*>("\x01\x00\xff"), 3),
              ERROR_SUCCESS);

    std::uint32_t type = 0;
    // 14 bytes are the six units of "Tahoma" plus the NUL, two bytes each, found under a name in
    // other case.
    EXPECT_EQ(QueryRaw(key, u"fontname", &type), std::string("T\0a\0h\0o\0m\0a\0\0\0", 14));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(QueryRaw(key, u"", &type), std::string("\x01\x00\xff", 3));
    EXPECT_EQ(type, REG_BINARY);

    // A number read of a text gets its raw bytes, whatever the type: "1" is 31 00 00 00.
    std::uint32_t number = 0;
    std::uint32_t size = 4;
    // The text "1" and its NUL are the bytes 31 00 00 00, so a four-byte read yields 0x31, with no
    // conversion for the type.
    ASSERT_EQ(RegQueryValueExW(key, u"Digit", nullptr, reinterpret_cast<std::uint8_t*>(&number), &size), ERROR_SUCCESS);
    EXPECT_EQ(number, 0x31u);
    size = 4;
    ASSERT_EQ(RegQueryValueExW(key, u"METHOD", &type, reinterpret_cast<std::uint8_t*>(&number), &size), ERROR_SUCCESS);
    EXPECT_EQ(number, 70000u);
    EXPECT_EQ(type, REG_DWORD);

    // Size query, too small a buffer, exact fit.
    size = 0;
    // A null buffer asks only for the size.
    EXPECT_EQ(RegQueryValueExW(key, u"FontName", nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 14u);
    std::uint8_t buffer[14];
    size = 13;
    // 13 bytes are one short, so the call fails and writes the 14 bytes needed back into size.
    EXPECT_EQ(RegQueryValueExW(key, u"FontName", nullptr, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 14u);
    size = 4;
    // The QWORD needs 8 bytes; 4 is reported as too small, with 8 written back.
    EXPECT_EQ(RegQueryValueExW(key, u"Big", nullptr, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    size = 14;
    EXPECT_EQ(RegQueryValueExW(key, u"FontName", nullptr, buffer, &size), ERROR_SUCCESS);

    EXPECT_EQ(QueryRaw(key, u"Missing"), "<missing>");
    size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);

    // Overwriting keeps the value's place; deleting removes it.
    ASSERT_EQ(SetDword(key, u"fontNAME", 5), ERROR_SUCCESS);
    // Overwriting under another case replaced both the type and the bytes: 5 is 05 00 00 00.
    EXPECT_EQ(QueryRaw(key, u"FontName", &type), std::string("\x05\0\0\0", 4));
    EXPECT_EQ(RegDeleteValueW(key, u"FONTNAME"), ERROR_SUCCESS);
    // A second delete of the same value finds nothing.
    EXPECT_EQ(RegDeleteValueW(key, u"FontName"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(QueryRaw(key, u"FontName"), "<missing>");
    RegCloseKey(key);
}

// A value name with a line break could not be written to the hive's file: it is refused.
TEST_F(RegistryTest, ValueNamesWithLineBreaksAreRefused)
{
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Parvex\\Settings", &key), ERROR_SUCCESS);
    // CR and LF are refused alike, also as a name's only character.
    for (const char16_t* name : {u"a\nb", u"a\rb", u"\n"})
        EXPECT_EQ(SetString(key, name, u"v"), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(SetString(key, u"other", u"w"), ERROR_SUCCESS);
    RegCloseKey(key);
    // The flush writes the hive file, so its text can be read and checked for the names that were
    // refused.
    ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    const std::string text = ReadFile(RegistryHiveFile(HKEY_CURRENT_USER));
    EXPECT_NE(text.find("\"other\"=\"w\""), std::string::npos) << text;
    // No name beginning with a survived into the file.
    EXPECT_EQ(text.find("\"a"), std::string::npos) << text;
}

TEST_F(RegistryTest, DeletesOnlyKeysWithoutSubkeys)
{
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Parvex\\Settings\\Deep", &key), ERROR_SUCCESS);
    SetString(key, u"a", u"b");
    RegCloseKey(key);
    // Settings still has the subkey Deep, so the delete is refused.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Parvex\\Settings"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"software\\parvex\\settings\\deep"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Parvex\\Settings\\Deep"), ERROR_FILE_NOT_FOUND);
    // A trailing separator names the same key as without it.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Parvex\\Settings\\"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Parvex\\Settings", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // Neither a hive's root nor an empty path is ever deleted.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
    // A path of a lone separator counts as the root as well.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"\\"), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, HandlesOfDeletedKeysAndBadHandlesFail)
{
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Gone", &key), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Gone"), ERROR_SUCCESS);
    // The handle still exists, but its key does not, so writes and creating children report
    // ERROR_KEY_DELETED.
    EXPECT_EQ(SetString(key, u"x", u"y"), ERROR_KEY_DELETED);
    HKEY sub{};
    EXPECT_EQ(RegCreateKeyW(key, u"Child", &sub), ERROR_KEY_DELETED);
    // It can still be closed once; afterwards every use of it is an invalid handle.
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetString(key, u"x", u"y"), ERROR_INVALID_HANDLE);
    // No place for the result handle is a parameter error, even though the key exists.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, AccessRightsAreChecked)
{
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Parvex", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // KEY_QUERY_VALUE alone grants neither setting values nor enumerating subkeys.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Parvex", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    EXPECT_EQ(SetString(key, u"a", u"b"), ERROR_ACCESS_DENIED);
    char16_t name[10];
    std::uint32_t chars = 10;
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &chars), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Parvex", 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    EXPECT_EQ(SetString(key, u"a", u"b"), ERROR_SUCCESS);
    // KEY_SET_VALUE alone grants the write but not the read back.
    EXPECT_EQ(QueryRaw(key, u"a"), "<missing>"); // no right to query
    RegCloseKey(key);

    // With the hive marked unwritable, creating a key and opening one with all access are refused
    // until the flag is set back.
    SetRegistryHiveWritable(HKEY_LOCAL_MACHINE, false);
    EXPECT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\Parvex", &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
    SetRegistryHiveWritable(HKEY_LOCAL_MACHINE, true);
    EXPECT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\Parvex", &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, EnumeratesKeysByNameAndValuesInWrittenOrder)
{
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\List", &key), ERROR_SUCCESS);
    for (const char16_t* name : {u"beta", u"Alpha", u"GAMMA"}) {
        HKEY sub{};
        RegCreateKeyW(key, name, &sub);
        RegCloseKey(sub);
    }
    // Created as beta, Alpha, GAMMA but listed as Alpha, beta, GAMMA: subkeys come sorted by name
    // without regard to case.
    EXPECT_EQ(SubKeys(key), (std::vector<std::u16string>{u"Alpha", u"beta", u"GAMMA"}));
    // Values, unlike keys, are listed in the order they were written: Zeta, alpha, then the
    // default.
    SetString(key, u"Zeta", u"1");
    SetDword(key, u"alpha", 2);
    SetString(key, nullptr, u"default");

    char16_t name[6];
    std::uint32_t chars = 6, type = 0, size = 0;
    // With no data buffer, size receives the data's length: "1" and its NUL take 4 bytes.
    ASSERT_EQ(RegEnumValueW(key, 0, name, &chars, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, chars), u"Zeta");
    EXPECT_EQ(size, 4u);
    chars = 6;
    ASSERT_EQ(RegEnumValueW(key, 1, name, &chars, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"alpha");
    EXPECT_EQ(type, REG_DWORD);
    chars = 6;
    ASSERT_EQ(RegEnumValueW(key, 2, name, &chars, &type, nullptr, nullptr), ERROR_SUCCESS);
    // The default value has an empty name, so chars comes back 0.
    EXPECT_EQ(chars, 0u); // the default value
    chars = 6;
    EXPECT_EQ(RegEnumValueW(key, 3, name, &chars, &type, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    chars = 5; // "alpha" and its NUL need 6
    EXPECT_EQ(RegEnumValueW(key, 1, name, &chars, &type, nullptr, nullptr), ERROR_MORE_DATA);
    std::uint8_t data[2];
    chars = 6;
    size = 2;
    // The name fits, but two bytes cannot hold the DWORD; size receives the 4 bytes needed.
    EXPECT_EQ(RegEnumValueW(key, 1, name, &chars, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    chars = 5;
    // "Alpha" needs 6 characters with its NUL, so 5 is too few.
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &chars), ERROR_MORE_DATA);
    chars = 6;
    EXPECT_EQ(RegEnumKeyExW(key, 3, name, &chars), ERROR_NO_MORE_ITEMS);

    std::uint32_t subKeys = 0, longestKey = 0, values = 0, longestName = 0, longestData = 0;
    // Lengths are counted without NULs: longest key 5 ("Alpha", "GAMMA"), longest value name 5
    // ("alpha"), longest data 16 ("default" is 7 units plus the NUL, 2 bytes each).
    ASSERT_EQ(RegQueryInfoKeyW(key, &subKeys, &longestKey, &values, &longestName, &longestData), ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(longestKey, 5u);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(longestName, 5u);
    EXPECT_EQ(longestData, 16u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, HiveFileIsRegistrationTextThatRoundTrips)
{
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Parvex\\Settings", &key), ERROR_SUCCESS);
    // The quotes and backslashes come out escaped in the file, as the search for the Path line
    // below shows.
    SetString(key, u"Path", u"C:\\a \"b\"");
    SetDword(key, u"Method", 255);
    // The default value is written as @, and é appears in the file as the UTF-8 bytes C3 A9.
    SetString(key, nullptr, u"d\u00e9faut");
    // Texts that quotes cannot carry unchanged are kept as bytes.
    RegSetValueExW(key, u"NoNul", REG_SZ, reinterpret_cast<const std::uint8_t*>("a\0"), 2);
    // The text with CR LF must survive the file unchanged; only its read back below is checked.
    std::vector<std::uint8_t> lines = Wide(u"one\r\ntwo");
    RegSetValueExW(key, u"Lines", REG_SZ, lines.data(), static_cast<std::uint32_t>(lines.size()));
    std::string bytes(60, '\x7f');
    RegSetValueExW(key, u"Blob", REG_BINARY, reinterpret_cast<const std::uint8_t*>(bytes.data()), 60);
    // The trailing NULs of this REG_MULTI_SZ are kept as hex(7) bytes.
    RegSetValueExW(key, u"Multi", REG_MULTI_SZ, reinterpret_cast<const std::uint8_t*>("a\0\0\0\0\0"), 6);
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    RegCloseKey(key);

    std::string path = RegistryHiveFile(HKEY_CURRENT_USER);
    std::string text = ReadFile(path);
    // The file must begin with the registration header line.
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Parvex\\Settings]\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"Path\"=\"C:\\\\a \\\"b\\\"\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"Method\"=dword:000000ff\r\n"), std::string::npos);
    EXPECT_NE(text.find("@=\"d\xc3\xa9" "faut\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"NoNul\"=hex(1):61,00\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"Multi\"=hex(7):61,00,00,00,00,00\r\n"), std::string::npos);
    // After the flush no journal file stands beside the hive.
    EXPECT_FALSE(std::filesystem::exists(path + ".journal"));

    // Another process sees the file as it stands on disk: rewrite it by hand and read it back.
    std::string edited = text + "\r\n[HKEY_CURRENT_USER\\Software\\Hand]\r\n\"Long\"=hex:01,02,\\\r\n  03\r\n"
                                "; a comment\r\n\"Q\"=hex(b):01,00,00,00,00,00,00,00\r\n";
    // Replacing the file by hand must change what the next open sees. The added lines carry a hex
    // value continued by a trailing backslash, a comment line, and hex(b), which must read back as
    // REG_QWORD.
    WriteFile(path, edited);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Parvex\\Settings", 0, KEY_READ, &key), ERROR_SUCCESS);
    std::uint32_t type = 0;
    // The file keeps the name Path, but lookup by the name is still without regard to case.
    EXPECT_EQ(QueryRaw(key, u"Path"), QueryRaw(key, u"path"));
    std::vector<std::uint8_t> expectPath = Wide(u"C:\\a \"b\"");
    EXPECT_EQ(QueryRaw(key, u"Path"), std::string(expectPath.begin(), expectPath.end()));
    EXPECT_EQ(QueryRaw(key, u"NoNul", &type), std::string("a\0", 2));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(QueryRaw(key, u"Lines"), std::string(lines.begin(), lines.end()));
    EXPECT_EQ(QueryRaw(key, u"Blob"), bytes);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Hand", 0, KEY_READ, &key), ERROR_SUCCESS);
    // The two hex lines join: 01,02 and 03 give three bytes.
    EXPECT_EQ(QueryRaw(key, u"Long", &type), "\x01\x02\x03");
    EXPECT_EQ(QueryRaw(key, u"Q", &type), std::string("\x01\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(type, REG_QWORD);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ReadsRegistrationFilesSavedAsUtf16)
{
    // A UTF-16 file with a byte order mark. Its HKEY_CURRENT_USER section lies outside the
    // HKEY_LOCAL_MACHINE hive and is expected to be skipped, as the last check shows.
    std::u16string text = u"\uFEFFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\X]\r\n"
                          u"\"Name\"=\"Wert \u00fc\"\r\n[HKEY_CURRENT_USER\\Elsewhere]\r\n\"Skip\"=\"me\"\r\n";
    std::string bytes;
    // Low byte first and no terminator, so the file ends right after its last line.
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    std::string path = RegistryHiveFile(HKEY_LOCAL_MACHINE);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, bytes);
    HKEY key{};
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\X", 0, KEY_READ, &key), ERROR_SUCCESS);
    std::vector<std::uint8_t> expect = Wide(u"Wert \u00fc");
    EXPECT_EQ(QueryRaw(key, u"Name"), std::string(expect.begin(), expect.end()));
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Elsewhere", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, JournalLineCutByACrashIsIgnored)
{
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Crash", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"Before", 1), ERROR_SUCCESS);
    // A write that is not flushed leaves its change in the journal beside the hive.
    std::string journal = RegistryHiveFile(HKEY_CURRENT_USER) + ".journal";
    ASSERT_TRUE(std::filesystem::exists(journal));
    {
        std::ofstream out(journal, std::ios::binary | std::ios::app);
        // Each journal line is a 16-character digest, a space and the change, so this half line is
        // formed like one but has no line end.
        out << "0123456789abcdef V\tSoftware\\Crash\tHalf\t4\t0"; // no line end, wrong digest
    }
    EXPECT_EQ(QueryRaw(key, u"Half"), "<missing>");
    // A write after the cut line must still land, and the value before it must stay.
    ASSERT_EQ(SetDword(key, u"After", 2), ERROR_SUCCESS);
    EXPECT_EQ(QueryRaw(key, u"Before"), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(QueryRaw(key, u"After"), std::string("\x02\0\0\0", 4));
    // A fresh reader (a child process) replays the same journal.
    pid_t child = fork();
    // The child has no state of its own, so it must rebuild the hive from the file and journal and
    // skip the cut line just as this process does.
    if (child == 0) {
        HKEY again{};
        bool ok = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Crash", 0, KEY_READ, &again) == ERROR_SUCCESS &&
                  QueryRaw(again, u"After") == std::string("\x02\0\0\0", 4) && QueryRaw(again, u"Half") == "<missing>";
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    RegCloseKey(key);
}

// The journal's change lines, without their checksums (the journal's first line is binary).
std::vector<std::string> JournalChanges()
{
    std::string text = ReadFile(RegistryHiveFile(HKEY_CURRENT_USER) + ".journal");
    std::vector<std::string> changes;
    // The first line is taken as 17 bytes by its length, not by a search, since its binary bytes
    // may hold a line break. Each later line drops its digest and the space after it, 17 bytes,
    // and a last line with no line end is not returned.
    std::size_t start = 17;
    std::size_t end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        changes.push_back(text.substr(start + 17, end - start - 17));
        start = end + 1;
    }
    return changes;
}

TEST_F(RegistryTest, JournalLinesKeepTheirFormatAndReplayInAnotherProcess)
{
    HKEY key{};
    // A key name with a tab and non-ASCII letters, to show how the journal escapes paths.
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Tab\tKey\\\u00c9t\u00e9", &key), ERROR_SUCCESS);
    struct Case {
        const char16_t* name;
        std::uint32_t type;
        std::string data;
        std::string change;
    } cases[] = {
        {u"a\\b\tc d", REG_SZ, std::string("x\0\0\0", 4),
         "V\tSoftware\\\\Tab\\tKey\\\\\xc3\x89t\xc3\xa9\ta\\\\b\\tc d\t1\t78000000"},
        {nullptr, REG_BINARY, std::string("\x00\xff\x10", 3),
         "V\tSoftware\\\\Tab\\tKey\\\\\xc3\x89t\xc3\xa9\t\t3\t00ff10"},
        {u"Smile \U0001F600", 0x12345678u, std::string(),
         "V\tSoftware\\\\Tab\\tKey\\\\\xc3\x89t\xc3\xa9\tSmile \xf0\x9f\x98\x80\t305419896\t"},
        {u"gone", REG_DWORD, std::string("\x01\x00\x00\x00", 4),
         "V\tSoftware\\\\Tab\\tKey\\\\\xc3\x89t\xc3\xa9\tgone\t4\t01000000"},
    };
    // Creating the key writes a K line. A backslash in the path becomes \\, a tab becomes \t, and
    // É becomes its UTF-8 bytes.
    std::vector<std::string> expected = {"K\tSoftware\\\\Tab\\tKey\\\\\xc3\x89t\xc3\xa9"};
    // Each V line holds the path, the escaped name, the type in decimal and the data in lowercase
    // hex. The default value leaves the name empty, and 0x12345678 is written as 305419896 with
    // empty data.
    for (const Case& test : cases) {
        ASSERT_EQ(RegSetValueExW(key, test.name, test.type, reinterpret_cast<const std::uint8_t*>(test.data.data()),
                                 static_cast<std::uint32_t>(test.data.size())),
                  ERROR_SUCCESS);
        expected.push_back(test.change);
    }
    // The same bytes again write nothing; a name in other case is the same value.
    ASSERT_EQ(RegSetValueExW(key, u"GONE", REG_DWORD, reinterpret_cast<const std::uint8_t*>("\x01\0\0\0"), 4),
              ERROR_SUCCESS);
    // The delete writes a D line with the name as the caller spelled it, GONE. Setting the same
    // bytes just before wrote no line.
    ASSERT_EQ(RegDeleteValueW(key, u"GONE"), ERROR_SUCCESS);
    expected.push_back("D\tSoftware\\\\Tab\\tKey\\\\\xc3\x89t\xc3\xa9\tGONE");
    HKEY sub{};
    ASSERT_EQ(RegCreateKeyW(key, u"Sub", &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    ASSERT_EQ(RegDeleteKeyW(key, u"sub"), ERROR_SUCCESS);
    expected.push_back("K\tSoftware\\\\Tab\\tKey\\\\\xc3\x89t\xc3\xa9\\\\Sub");
    // Creating Sub and deleting it as sub give a K line and an X line, each with the name as
    // passed.
    expected.push_back("X\tSoftware\\\\Tab\\tKey\\\\\xc3\x89t\xc3\xa9\\\\sub");
    EXPECT_EQ(JournalChanges(), expected);
    RegCloseKey(key);

    // A fresh process replays the lines into the same values, and into the same hive as this
    // process holds after writing them.
    std::string written = RegistryKeyText(HKEY_CURRENT_USER, u"Software");
    // A type the file has no name for is written as hex with its own number.
    ASSERT_NE(written.find("\"Smile \xf0\x9f\x98\x80\"=hex(12345678):"), std::string::npos) << written;
    pid_t child = fork();
    if (child == 0) {
        HKEY again{};
        // The child opens the key in other case, É and é included, so the folding holds beyond
        // ASCII too.
        bool ok = RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\tab\tkey\\\u00e9T\u00c9", 0, KEY_READ, &again) ==
                  ERROR_SUCCESS;
        for (const Case& test : cases) {
            std::uint32_t type = 0;
            // The value deleted above must read as missing in the fresh process as well.
            bool gone = test.name != nullptr && std::u16string_view(test.name) == u"gone";
            ok = ok && QueryRaw(again, test.name, &type) == (gone ? "<missing>" : test.data) &&
                 (gone || type == test.type);
        }
        // The replayed key has no subkeys left, and its text equals the parent's text byte for
        // byte.
        ok = ok && SubKeys(again).empty() && RegistryKeyText(HKEY_CURRENT_USER, u"Software") == written;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Each platform root has its own hive files, also when the root changes between two calls.
TEST_F(RegistryTest, APlatformRootChangeIsFollowedAtTheNextCall)
{
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Roots", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"Where", 1), ERROR_SUCCESS);
    std::string first = RegistryHiveFile(HKEY_CURRENT_USER);
    {
        // A second root while the first is alive: the hive path changes, and the old handle now
        // names a key that is absent in the new root.
        ScratchPlatformRoot other;
        ASSERT_NE(RegistryHiveFile(HKEY_CURRENT_USER), first);
        EXPECT_EQ(QueryRaw(key, u"Where"), "<missing>");
        // Writing through the old handle fails the way a deleted key does.
        EXPECT_EQ(SetDword(key, u"Where", 2), ERROR_KEY_DELETED);
        HKEY there{};
        ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Roots", &there), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(there, u"Where", 2), ERROR_SUCCESS);
        // Once the key exists in the new root, the old handle reads it there: the handle follows
        // the current root's key.
        EXPECT_EQ(QueryRaw(key, u"Where"), std::string("\x02\0\0\0", 4));
        RegCloseKey(there);
    }
    // With the inner root gone, the handle reads the first root's value again.
    EXPECT_EQ(QueryRaw(key, u"Where"), std::string("\x01\0\0\0", 4));
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    EXPECT_NE(ReadFile(first).find("\"Where\"=dword:00000001"), std::string::npos);
    RegCloseKey(key);
}

TEST_F(RegistryTest, TwoProcessesWritingOneHiveLoseNothing)
{
    SetJournalCompactThreshold(4096); // fold the journal often while both write
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Race", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    constexpr int kValues = 300;
    std::vector<pid_t> children;
    // The A and B prefixes keep the two writers' names apart, so 600 distinct values are expected.
    for (int writer = 0; writer < 2; ++writer) {
        pid_t child = fork();
        if (child == 0) {
            HKEY own{};
            bool ok = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Race", 0, KEY_SET_VALUE, &own) == ERROR_SUCCESS;
            for (int i = 0; ok && i < kValues; ++i) {
                std::string ascii = (writer == 0 ? "A" : "B") + std::to_string(i);
                std::u16string name(ascii.begin(), ascii.end());
                ok = SetDword(own, name.c_str(), static_cast<std::uint32_t>(i)) == ERROR_SUCCESS;
            }
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Sets the threshold back for the tests that follow in this process.
    SetJournalCompactThreshold(1u << 20);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Race", 0, KEY_READ, &key), ERROR_SUCCESS);
    std::uint32_t values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
    // Both writers' values are all there, none lost while the journal was folded.
    EXPECT_EQ(values, 2u * kValues);
    RegCloseKey(key);
}

TEST(RegistryNames, RootNamesMapBothWays)
{
    EXPECT_EQ(RegistryRootName(HKEY_LOCAL_MACHINE), u"HKEY_LOCAL_MACHINE");
    EXPECT_EQ(RegistryRootFromName(u"hkey_classes_root"), HKEY_CLASSES_ROOT);
    EXPECT_EQ(RegistryRootFromName(u"HKCU"), HKEY_CURRENT_USER);
    // An unknown name gives the zero handle, and the zero handle gives an empty name.
    EXPECT_EQ(RegistryRootFromName(u"HKEY_NOWHERE"), HKEY{});
    EXPECT_EQ(RegistryRootName(HKEY{}), u"");
}

} // namespace

namespace {

TEST(RegistryThreads, ThreadsWritingOneKeyLoseNothing)
{
    ScratchPlatformRoot root;
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Threads", &key), ERROR_SUCCESS);
    std::vector<std::thread> threads;
    // Four threads with 200 names each give 800 distinct values. A failed open is skipped, so any
    // lost write shows as a lower count.
    for (int writer = 0; writer < 4; ++writer) {
        threads.emplace_back([writer] {
            for (int i = 0; i < 200; ++i) {
                HKEY own{};
                if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Threads", 0, KEY_SET_VALUE, &own) != ERROR_SUCCESS)
                    continue;
                std::string ascii = "T" + std::to_string(writer) + "-" + std::to_string(i);
                std::u16string name(ascii.begin(), ascii.end());
                std::uint32_t number = static_cast<std::uint32_t>(i);
                RegSetValueExW(own, name.c_str(), REG_DWORD, reinterpret_cast<const std::uint8_t*>(&number), 4);
                RegCloseKey(own);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::uint32_t values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(values, 800u);
    RegCloseKey(key);
}

} // namespace

namespace {

TEST(RegistryProcesses, AnotherProcessesChangeIsSeenAtTheNextRead)
{
    ScratchPlatformRoot root;
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Seen", &key), ERROR_SUCCESS);
    std::uint32_t number = 1;
    ASSERT_EQ(RegSetValueExW(key, u"A", REG_DWORD, reinterpret_cast<const std::uint8_t*>(&number), 4), ERROR_SUCCESS);
    auto read = [&] {
        std::uint32_t value = 0, size = 4;
        RegQueryValueExW(key, u"A", nullptr, reinterpret_cast<std::uint8_t*>(&value), &size);
        return value;
    };
    ASSERT_EQ(read(), 1u);
    // A write left in the journal, then a write folded into the file: each is seen at once.
    for (std::uint32_t next : {2u, 3u}) {
        pid_t child = fork();
        if (child == 0) {
            HKEY own{};
            bool ok = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Seen", 0, KEY_SET_VALUE, &own) == ERROR_SUCCESS &&
                      RegSetValueExW(own, u"A", REG_DWORD, reinterpret_cast<const std::uint8_t*>(&next), 4) ==
                          ERROR_SUCCESS &&
                      (next == 2 || RegFlushKey(own) == ERROR_SUCCESS);
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The parent reads through the handle it already holds, without reopening the key.
        EXPECT_EQ(read(), next);
    }
    // The child's flush folded the journal into the file, so no journal remains.
    EXPECT_FALSE(std::filesystem::exists(RegistryHiveFile(HKEY_CURRENT_USER) + ".journal"));
    RegCloseKey(key);
}

} // namespace
