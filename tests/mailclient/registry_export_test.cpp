/*
 * Tests the registry export and import and the small registry helpers. FormatValueData turns one
 * value's type and bytes into the text after "=". ExportToRegFile and ExportKeyToRegFile walk a
 * key tree and write a header line, then for each key a bracketed key line followed by its values.
 * ImportFromRegFile reads such a file back, writes only inside the settings key of the given
 * settings, and records in a RegImportReport the keys and values written and the lines refused.
 * Tests that touch the registry or files create a ScratchPlatformRoot first and write their files
 * under its path.
 */
#include "mailclient/registry_export.h"
#include "mailclient/registry_values.h"

#include "system/app_settings.h"
#include "system/registry_keys.h"
#include "tests/support/ends_within.h"
#include "tests/support/scratchroot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Creates the key path if needed and stores one value. An ASSERT failure inside this void helper
// returns only from the helper, not from the calling test.
void SetValue(HKEY root, const std::u16string& path, const std::u16string& name, uint32_t type, const std::string& data)
{
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(root, path.c_str(), &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), type, reinterpret_cast<const uint8_t*>(data.data()),
                             static_cast<uint32_t>(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// UTF-16 little-endian with a terminating NUL, the form REG_SZ data takes, so u"ab" gives 61 00 62
// 00 00 00.
std::string Utf16Bytes(const std::u16string& text)
{
    std::string bytes;
    for (const char16_t c : text + u'\0') {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Byte i is the low eight bits of i, so 30 gives 00 through 1d.
std::string Bytes(size_t count)
{
    std::string bytes;
    for (size_t i = 0; i < count; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

std::string Format(uint32_t type, const std::string& data)
{
    std::string text;
    FormatValueData(type, reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()), text);
    return text;
}

// m_allUsers 0 puts the settings key under HKEY_CURRENT_USER and 1 puts it under
// HKEY_LOCAL_MACHINE, as the tests below show. The product name is the key's last part.
CAppSettings Settings(int allUsers)
{
    CAppSettings settings;
    settings.m_productName = u"Prvx";
    settings.m_allUsers = allUsers;
    return settings;
}

// The settings key of the tests: values of every kind and three levels of keys.
void FillSettingsKey()
{
    const std::u16string key = u"Software\\Prvx";
    // An empty value name is the key's default value, which the export writes as @.
    SetValue(HKEY_CURRENT_USER, key, u"", REG_DWORD, std::string("\xff\0\0\0", 4));
    SetValue(HKEY_CURRENT_USER, key, u"Folder", REG_SZ, Utf16Bytes(u"C:\\Mail \"old\"\\"));
    SetValue(HKEY_CURRENT_USER, key, u"Blob", REG_BINARY, Bytes(30));
    SetValue(HKEY_CURRENT_USER, key, u"Path", REG_EXPAND_SZ, Utf16Bytes(u"%A%"));
    SetValue(HKEY_CURRENT_USER, key + u"\\Results", u"Font", REG_SZ, Utf16Bytes(u"Gr\u00FC\u00DFe"));
    SetValue(HKEY_CURRENT_USER, key + u"\\Results\\Columns", u"Empty", REG_BINARY, "");
    // A string with CR LF and key-line text is exported as hex(1) bytes, so it never forms a line
    // of its own.
    SetValue(HKEY_CURRENT_USER, key + u"\\Windows", u"Note", REG_SZ,
             Utf16Bytes(u"x\r\n[HKEY_LOCAL_MACHINE\\Software\\Evil]\r\n\"Run\"=\"boom\""));
}

} // namespace

TEST(RegistryExport, ValueDataTexts)
{
    // Thirty bytes break after the 22nd: the first line ends in ",\" and the other eight follow on
    // the next line.
    const std::string thirtyBytes =
        "hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
        "16,17,18,19,1a,1b,1c,1d,\r\n";
    // REG_SZ text is quoted, with backslash and quote escaped, up to its first NUL. A REG_SZ
    // holding a line break falls back to hex(1), and REG_EXPAND_SZ is always hex(2). Other types
    // use hex(n) with n in lowercase hex, so type 10 gives hex(a) and REG_QWORD gives hex(b).
    const std::pair<std::pair<uint32_t, std::string>, std::string> cases[] = {
        {{REG_BINARY, Bytes(30)}, thirtyBytes},
        {{REG_BINARY, ""}, "hex:\r\n"},
        {{REG_DWORD, std::string("\xff\0\0\0", 4)}, "dword:000000ff\r\n"},
        {{REG_DWORD, std::string("\x78\x56\x34\x12", 4)}, "dword:12345678\r\n"},
        {{REG_SZ, Utf16Bytes(u"a\\b \"c\"")}, "\"a\\\\b \\\"c\\\"\"\r\n"},
        {{REG_SZ, Utf16Bytes(u"x") + Utf16Bytes(u"ignored")}, "\"x\"\r\n"}, // up to the first NUL
        {{REG_SZ, Utf16Bytes(u"a\nb")}, "hex(1):61,00,0a,00,62,00,00,00,\r\n"},
        {{REG_EXPAND_SZ, Utf16Bytes(u"%A%")}, "hex(2):25,00,41,00,25,00,00,00,\r\n"},
        {{10, "\x01"}, "hex(a):01,\r\n"},
        {{REG_NONE, "\x01"}, "hex(0):01,\r\n"},
        {{REG_QWORD, std::string(8, '\0')}, "hex(b):00,00,00,00,00,00,00,00,\r\n"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(Format(input.first, input.second), expected);
    // A list that fills its first line exactly still ends with one line end after the "\".
    EXPECT_EQ(Format(REG_BINARY, Bytes(22)).substr(67), "15,\\\r\n\r\n");
}

TEST(RegistryExport, WritesTheGoldenText)
{
    ScratchPlatformRoot root;
    FillSettingsKey();
    const std::string output = root.Path() + "/export.reg";
    ASSERT_TRUE(ExportToRegFile(Settings(0), ScratchFolder::Utf16(output)));
    // Keys come parents first, each value follows its key line in the order FillSettingsKey stored
    // them, and non-ASCII REG_SZ text is written as UTF-8.
    const std::string expected =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n[HKEY_CURRENT_USER\\Software\\Prvx]\r\n"
        "@ = dword:000000ff\r\n"
        "\"Folder\" = \"C:\\\\Mail \\\"old\\\"\\\\\"\r\n"
        "\"Blob\" = hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
        "16,17,18,19,1a,1b,1c,1d,\r\n"
        "\"Path\" = hex(2):25,00,41,00,25,00,00,00,\r\n"
        "\r\n[HKEY_CURRENT_USER\\Software\\Prvx\\Results]\r\n"
        "\"Font\" = \"Gr\xC3\xBC\xC3\x9F" "e\"\r\n"
        "\r\n[HKEY_CURRENT_USER\\Software\\Prvx\\Results\\Columns]\r\n"
        "\"Empty\" = hex:\r\n"
        "\r\n[HKEY_CURRENT_USER\\Software\\Prvx\\Windows]\r\n"
        "\"Note\" = hex(1):78,00,0d,00,0a,00,5b,00,48,00,4b,00,45,00,59,00,5f,00,4c,00,4f,00,\\\r\n"
        "43,00,41,00,4c,00,5f,00,4d,00,41,00,43,00,48,00,49,00,4e,00,45,\\\r\n"
        "00,5c,00,53,00,6f,00,66,00,74,00,77,00,61,00,72,00,65,00,5c,00,\\\r\n"
        "45,00,76,00,69,00,6c,00,5d,00,0d,00,0a,00,22,00,52,00,75,00,6e,\\\r\n"
        "00,22,00,3d,00,22,00,62,00,6f,00,6f,00,6d,00,22,00,00,00,\r\n";
    EXPECT_EQ(ReadFile(output), expected);
}

TEST(RegistryExport, MissingKeysGiveErrorLinesAndTheWholeRootCanBeWritten)
{
    ScratchPlatformRoot root;
    SetValue(HKEY_CURRENT_CONFIG, u"A", u"v", REG_DWORD, std::string(4, '\0'));
    const std::string output = root.Path() + "/out.reg";
    // A missing key returns false and leaves a file holding only the header and an Error line. An
    // unknown root name also returns false.
    EXPECT_FALSE(ExportKeyToRegFile(u"HKEY_CURRENT_USER", u"Software\\Missing", ScratchFolder::Utf16(output)));
    EXPECT_EQ(ReadFile(output), "Windows Registry Editor Version 5.00\r\n\r\nError\r\n");
    EXPECT_FALSE(ExportKeyToRegFile(u"HKEY_NOWHERE", u"", ScratchFolder::Utf16(output)));

    // An empty path exports the whole root, starting with a key line for the root itself.
    ASSERT_TRUE(ExportKeyToRegFile(u"HKEY_CURRENT_CONFIG", u"", ScratchFolder::Utf16(output)));
    EXPECT_EQ(ReadFile(output), "Windows Registry Editor Version 5.00\r\n"
                                "\r\n[HKEY_CURRENT_CONFIG]\r\n"
                                "\r\n[HKEY_CURRENT_CONFIG\\A]\r\n\"v\" = dword:00000000\r\n");
}

TEST(RegistryExport, DeepTreesHaveNoDepthLimit)
{
    ScratchPlatformRoot root;
    std::u16string path = u"Software\\Prvx";
    // 120 levels of \k plus the settings key itself should give 121 key lines.
    for (int level = 0; level < 120; ++level)
        path += u"\\k";
    SetValue(HKEY_CURRENT_USER, path, u"deep", REG_DWORD, std::string(4, '\0'));
    const std::string output = root.Path() + "/deep.reg";
    ASSERT_TRUE(ExportToRegFile(Settings(0), ScratchFolder::Utf16(output)));
    const std::string text = ReadFile(output);
    EXPECT_NE(text.find("\\k]\r\n\"deep\" = dword:00000000\r\n"), std::string::npos);
    size_t keys = 0;
    // Every key line follows an empty line, so "\r\n[" occurs exactly once per key.
    for (size_t at = text.find("\r\n["); at != std::string::npos; at = text.find("\r\n[", at + 1))
        ++keys;
    EXPECT_EQ(keys, 121u);
}

TEST(RegistryExport, NamesWithLineBreaksNeverReachTheExportedText)
{
    // No escape keeps such a name on one line: written, it could start a key line of its own. The
    // registry refuses to store one, and the export leaves out any it is handed.
    ScratchPlatformRoot root;
    SetValue(HKEY_CURRENT_USER, u"Software\\Prvx", u"Plain", REG_DWORD, std::string(4, '\0'));
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Prvx", &key), ERROR_SUCCESS);
    const uint8_t zero[4] = {};
    EXPECT_NE(RegSetValueExW(key, u"v\r\n[HKEY_LOCAL_MACHINE\\Software\\Evil1]", REG_DWORD, zero, 4), ERROR_SUCCESS);
    HKEY child{};
    EXPECT_NE(RegCreateKeyW(key, u"k\n[HKEY_LOCAL_MACHINE\\Software\\Evil2]", &child), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string output = root.Path() + "/names.reg";
    ASSERT_TRUE(ExportToRegFile(Settings(0), ScratchFolder::Utf16(output)));
    const std::string text = ReadFile(output);
    // The plain value shows that the export went through this key. No text of either rejected name
    // may appear anywhere in the file.
    EXPECT_NE(text.find("\"Plain\" = dword:00000000\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Evil"), std::string::npos);
}

TEST(RegistryImport, ExportedSettingsComeBackAndCannotInjectKeys)
{
    ScratchPlatformRoot root;
    FillSettingsKey();
    // A text dump of the key is taken before the export, so the round trip can be compared with it
    // exactly.
    const std::string before = RegistryKeyText(HKEY_CURRENT_USER, u"Software\\Prvx");
    const std::string file = root.Path() + "/settings.reg";
    ASSERT_TRUE(ExportToRegFile(Settings(0), ScratchFolder::Utf16(file)));
    std::u16string key = u"Software\\Prvx";
    ASSERT_TRUE(DeleteRegistryTree(HKEY_CURRENT_USER, key));

    RegImportReport report;
    EXPECT_TRUE(ImportFromRegFile(Settings(0), ScratchFolder::Utf16(file), report));
    // The Note value comes back as a value under the settings key and creates no key under
    // HKEY_LOCAL_MACHINE.
    EXPECT_EQ(RegistryKeyText(HKEY_CURRENT_USER, u"Software\\Prvx"), before);
    EXPECT_EQ(RegistryKeyText(HKEY_LOCAL_MACHINE, u"Software\\Evil"), "");
    // Four keys and seven values: four in the settings key and one in each subkey. Each value is
    // reported as its key path plus its name, with @ for the default value.
    EXPECT_EQ(report.keys.size(), 4u);
    EXPECT_EQ(report.keys[0], u"HKEY_CURRENT_USER\\Software\\Prvx");
    EXPECT_EQ(report.values.size(), 7u);
    EXPECT_EQ(report.values[0], u"HKEY_CURRENT_USER\\Software\\Prvx\\@");
    EXPECT_TRUE(report.refused.empty());
}

TEST(RegistryImport, WritesOnlyInsideTheSettingsKeyAndReportsTheRest)
{
    ScratchPlatformRoot root;
    SetValue(HKEY_LOCAL_MACHINE, u"Software\\Other", u"Keep", REG_SZ, Utf16Bytes(u"me"));
    const std::string file = root.Path() + "/mixed.reg";
    // With all-users settings, only HKEY_LOCAL_MACHINE\Software\Prvx and its subkeys may be
    // written. A key that merely starts with Prvx, another Software key, the user hive's key and a
    // key deletion line are refused, along with their values. A value deletion inside the settings
    // key is refused as well.
    WriteFile(file, "Windows Registry Editor Version 5.00\r\n"
                    "\r\n[HKEY_LOCAL_MACHINE\\Software\\Prvx]\r\n\"Count\"=dword:00000002\r\n"
                    "\r\n[HKEY_LOCAL_MACHINE\\Software\\Prvx2]\r\n\"No\"=\"x\"\r\n"
                    "\r\n[HKEY_LOCAL_MACHINE\\Software\\Run]\r\n\"Evil\"=\"x\"\r\n"
                    "\r\n[HKEY_CURRENT_USER\\Software\\Prvx]\r\n\"Wrong\"=\"hive\"\r\n"
                    "\r\n[-HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
                    "\r\n[HKEY_LOCAL_MACHINE\\Software\\Prvx\\Sub]\r\n\"Gone\"=-\r\n\"Kept\" = \"yes\"\r\n");
    RegImportReport report;
    // The call returns false here even though the allowed values are written.
    EXPECT_FALSE(ImportFromRegFile(Settings(1), ScratchFolder::Utf16(file), report));
    EXPECT_EQ(report.refused, (std::vector<std::u16string>{u"[HKEY_LOCAL_MACHINE\\Software\\Prvx2]",
                                                           u"[HKEY_LOCAL_MACHINE\\Software\\Run]",
                                                           u"[HKEY_CURRENT_USER\\Software\\Prvx]",
                                                           u"[-HKEY_LOCAL_MACHINE\\Software\\Other]",
                                                           u"\"Gone\"=-"}));
    EXPECT_EQ(report.values, (std::vector<std::u16string>{u"HKEY_LOCAL_MACHINE\\Software\\Prvx\\Count",
                                                          u"HKEY_LOCAL_MACHINE\\Software\\Prvx\\Sub\\Kept"}));
    // Kept is stored despite the spaces around its "=". The refused deletion line left
    // Software\Other and its value in place.
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, u"Software\\Prvx\\Sub", u"Kept"), u"yes");
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, u"Software\\Other", u"Keep"), u"me");
    EXPECT_EQ(RegistryKeyText(HKEY_LOCAL_MACHINE, u"Software\\Run"), "");
    EXPECT_EQ(RegistryKeyText(HKEY_LOCAL_MACHINE, u"Software\\Prvx2"), "");
    EXPECT_EQ(RegistryKeyText(HKEY_CURRENT_USER, u"Software\\Prvx"), "");

    WriteFile(file, "not registration text\r\n");
    // A file without the header line and a file that does not exist both fail.
    EXPECT_FALSE(ImportFromRegFile(Settings(1), ScratchFolder::Utf16(file), report));
    EXPECT_FALSE(ImportFromRegFile(Settings(1), ScratchFolder::Utf16(root.Path() + "/missing.reg"), report));

    // A key deeper than the registry's 512 levels refuses the file: nothing is written.
    std::string deep = "[HKEY_LOCAL_MACHINE\\Software\\Prvx\\Deep";
    for (int level = 0; level < 600; ++level)
        deep += "\\k";
    WriteFile(file, "Windows Registry Editor Version 5.00\r\n\r\n" + deep + "]\r\n\"V\"=\"x\"\r\n");
    EXPECT_FALSE(ImportFromRegFile(Settings(1), ScratchFolder::Utf16(file), report));
    // The same report object is reused across these calls, and after this failure its key list is
    // empty.
    EXPECT_TRUE(report.keys.empty());
    EXPECT_EQ(RegistryKeyText(HKEY_LOCAL_MACHINE, u"Software\\Prvx\\Deep"), "");

    // A named pipe is refused at once (a plain open would wait for a writer).
    const std::string pipe = root.Path() + "/pipe.reg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(ImportFromRegFile(Settings(1), ScratchFolder::Utf16(pipe), report));
    // An empty product name leaves no settings key, and the export returns false.
    CAppSettings nameless = Settings(1);
    nameless.m_productName.clear();
    EXPECT_FALSE(ExportToRegFile(nameless, ScratchFolder::Utf16(file)));
}

TEST(RegistryValues, WritersReportFailureAndReadersKeepTheirLimits)
{
    ScratchPlatformRoot root;
    // SetDwordValue writes only into an existing key and does not create it, while
    // WriteRegistryString creates the path as needed.
    EXPECT_EQ(SetDwordValue(HKEY_CURRENT_USER, u"Software\\Prvx", u"n", 1), static_cast<long>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegistryKeyText(HKEY_CURRENT_USER, u"Software\\Prvx"), ""); // never created
    EXPECT_EQ(WriteRegistryString(HKEY_CURRENT_USER, u"Software\\Prvx\\A", u"s", u"text"), ERROR_SUCCESS);
    EXPECT_EQ(SetDwordValue(HKEY_CURRENT_USER, u"Software\\Prvx\\A", u"n", 7), ERROR_SUCCESS);
    EXPECT_EQ(WriteRegistryDword(HKEY_CLASSES_ROOT, u".prvx", u"d", 3), ERROR_SUCCESS); // under its own root
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, u"Software\\Prvx\\A", u"s"), u"text");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, u"Software\\Prvx\\A", u"missing"), u"");
    EXPECT_EQ(WriteRegistryString(HKEY_CURRENT_USER, u"Software\\Prvx\\A", u"long", std::u16string(300, u'x')),
              ERROR_SUCCESS);
    // ReadRegistryString returns empty both for a missing value and for one longer than 255 UTF-16
    // units.
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, u"Software\\Prvx\\A", u"long"), u""); // beyond 255 units

    SetRegistryHiveWritable(HKEY_LOCAL_MACHINE, false);
    // EXPECT rather than ASSERT lets the restoring call below run even when one of these checks
    // fails.
    EXPECT_NE(WriteRegistryString(HKEY_LOCAL_MACHINE, u"Software\\Prvx", u"s", u"x"), ERROR_SUCCESS);
    EXPECT_NE(WriteRegistryDword(HKEY_LOCAL_MACHINE, u"Software\\Prvx", u"d", 1), ERROR_SUCCESS);
    SetRegistryHiveWritable(HKEY_LOCAL_MACHINE, true);
}

TEST(RegistryValues, TypeCodesOfStoredSettings)
{
    ScratchPlatformRoot root;
    // Type 5 shares REG_DWORD's code 3, types 6 to 10 have codes of their own, and REG_NONE and
    // REG_QWORD share 12.
    const std::pair<uint32_t, int> types[] = {{REG_SZ, 5},  {REG_EXPAND_SZ, 4}, {REG_BINARY, 7}, {REG_DWORD, 3},
                                              {5, 3},       {6, 11},            {7, 6},          {8, 9},
                                              {9, 8},       {10, 10},           {REG_NONE, 12},  {REG_QWORD, 12}};
    for (const auto& [type, code] : types) {
        // Adding the type to 'a' gives each type its own value name, so REG_NONE (0) is stored as
        // va.
        const std::u16string name = u"v" + std::u16string(1, static_cast<char16_t>(u'a' + type));
        SetValue(HKEY_CURRENT_USER, u"Software\\Prvx\\Section", name, type, "\x01\x00\x00\x00");
        int found = -1;
        GetValueTypeCode(Settings(0), u"Section", name, found);
        EXPECT_EQ(found, code) << type;
    }
    // At 400 units this value is longer than the string reader returns.
    SetValue(HKEY_CURRENT_USER, u"Software\\Prvx", u"Long", REG_SZ, Utf16Bytes(std::u16string(400, u'x')));
    int code = -1;
    GetValueTypeCode(Settings(0), u"", u"Long", code);
    EXPECT_EQ(code, 5); // a long value has its type as well
    // A missing value sets the code to 0, overwriting the 5 left by the previous call.
    GetValueTypeCode(Settings(0), u"", u"Missing", code);
    EXPECT_EQ(code, 0);
    // va exists only under the user hive, so with all-users settings it is not found.
    GetValueTypeCode(Settings(1), u"Section", u"va", code); // the other root
    EXPECT_EQ(code, 0);
}

TEST(FlagBits, TestAndSetWithinSixteenBits)
{
    uint16_t flags = 0;
    // Bits 0, 3 and 15 give 1 + 8 + 0x8000 = 0x8009. Indexes outside 0..15 leave the flags
    // unchanged and always test false.
    for (const int index : {0, 3, 15})
        SetFlagBit(flags, index, true);
    EXPECT_EQ(flags, 0x8009);
    for (const int index : {-1, 16, 100})
        SetFlagBit(flags, index, true);
    EXPECT_EQ(flags, 0x8009);
    SetFlagBit(flags, 3, false);
    EXPECT_EQ(flags, 0x8001);
    const std::pair<int, bool> cases[] = {{0, true}, {1, false}, {15, true}, {16, false}, {-1, false}};
    for (const auto& [index, expected] : cases)
        EXPECT_EQ(TestFlagBit(0x8001, index), expected) << index;
    EXPECT_FALSE(TestFlagBit(0xFFFF, 16));
}

// The import looks at the first line before it reads the rest, reads no more than a registration
// file can hold, and writes in proportion to the file: keys 509 levels deep with long names,
// twice as many, write twice as much into the registry.
TEST(RegistryImport, LooksAtTheFirstLineFirstAndWritesInProportionToTheFile)
{
    ScratchPlatformRoot root;
    const std::string huge = root.Path() + "/huge.reg";
    WriteFile(huge, "");
    // truncate makes a 1 GiB file of zeros without writing them, so a reader that took it whole
    // would be slow.
    ASSERT_EQ(::truncate(huge.c_str(), int64_t{1} << 30), 0); // sparse zeros: no line end anywhere
    const std::string headed = root.Path() + "/headed.reg";
    WriteFile(headed, "Windows Registry Editor Version 5.00\r\n");
    // This file has a valid header and then the same zeros, so only a size limit, not the header
    // check, can stop it.
    ASSERT_EQ(::truncate(headed.c_str(), int64_t{1} << 30), 0);
    for (const std::string& file : {huge, headed}) {
        // Each import must fail within 30 seconds and report no keys.
        EXPECT_TRUE(EndsWithin(std::chrono::seconds(30), [&] {
            RegImportReport report;
            return !ImportFromRegFile(Settings(1), ScratchFolder::Utf16(file), report) && report.keys.empty();
        })) << file;
    }

    // Each key lies under the settings key plus 507 more levels, 506 of them with 100-character
    // names, and holds one DWORD. The lambda returns the machine hive file's size after a flush.
    const auto importedBytes = [&](int lines) {
        std::string text = "Windows Registry Editor Version 5.00\r\n";
        for (int line = 0; line < lines; ++line) {
            text += "\r\n[HKEY_LOCAL_MACHINE\\Software\\Prvx\\L" + std::to_string(line);
            for (int level = 0; level < 506; ++level)
                text += "\\" + std::string(100, static_cast<char>('a' + level % 26));
            text += "]\r\n\"V\"=dword:00000001\r\n";
        }
        const std::string file = root.Path() + "/deep.reg";
        WriteFile(file, text);
        std::u16string settingsKey = u"Software\\Prvx";
        // (Before the first import there is no hive to delete from: only the sizes below tell.)
        [[maybe_unused]] const bool cleared = DeleteRegistryTree(HKEY_LOCAL_MACHINE, settingsKey);
        RegImportReport report;
        EXPECT_TRUE(ImportFromRegFile(Settings(1), ScratchFolder::Utf16(file), report));
        EXPECT_EQ(report.keys.size(), static_cast<size_t>(lines));
        EXPECT_EQ(report.values.size(), static_cast<size_t>(lines));
        // What the registry holds for it, folded into its file.
        HKEY key{};
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
        // The flush writes the hive to its file, so the file size reflects this import.
        EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
        RegCloseKey(key);
        const auto written = std::filesystem::file_size(RegistryHiveFile(HKEY_LOCAL_MACHINE));
        // The hive must stay under twice the size of the registration text.
        EXPECT_LT(written, 2 * text.size()) << lines;
        return written;
    };
    const auto once = importedBytes(8);
    const auto twice = importedBytes(16);
    // Doubling the keys should about double the hive, within 4096 bytes either way.
    EXPECT_LT(twice, 2 * once + 4096);
    EXPECT_GT(twice, 2 * once - 4096);
}
