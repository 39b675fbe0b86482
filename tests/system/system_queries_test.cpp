/*
 * Tests the system queries: the UAC setting read from a registry policy value under a scratch
 * platform root, and the integrity level for the superuser and for an unprivileged child. It also
 * covers the unavailable antivirus listing, service lookups that fail, antivirus product text,
 * battery state from a folder of power supplies, processor texts and error message texts.
 * SetEnableLua needs the scratch root that the UAC test creates before calling it.
 */
#include "system/system_queries.h"

#include "platform/registry.h"
#include "platform/win_error.h"
#include "support/scratch_folder.h"
#include "support/scratchroot.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

namespace {

// A null value deletes EnableLUA; any other value is stored as a four-byte DWORD.
void SetEnableLua(const uint32_t* value)
{
    HKEY key{};
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", &key),
              ERROR_SUCCESS);
    if (value) RegSetValueExW(key, u"EnableLUA", REG_DWORD, reinterpret_cast<const uint8_t*>(value), sizeof *value);
    else RegDeleteValueW(key, u"EnableLUA");
    RegCloseKey(key);
}

} // namespace

TEST(SystemQueries, UacFromPolicyValue)
{
    ScratchPlatformRoot root;
    // An absent value reads as UAC off, then 1 turns it on and 0 turns it off again.
    SetEnableLua(nullptr);
    EXPECT_FALSE(IsUacEnabled());
    const uint32_t on = 1, off = 0;
    SetEnableLua(&on);
    EXPECT_TRUE(IsUacEnabled());
    SetEnableLua(&off);
    EXPECT_FALSE(IsUacEnabled());
}

// The superuser's process is "High", like an elevated one; any other user's "Medium".
TEST(SystemQueries, IntegrityLevelFollowsTheUsersRights)
{
    std::u16string name;
    // Only a run as the superuser can check level 4, "High".
    if (geteuid() == 0) {
        EXPECT_EQ(GetIntegrityLevel(name), 4);
        EXPECT_EQ(name, u"High");
    }
    // The lambda runs in a child without superuser rights and returns 0 only when it sees level 3,
    // "Medium". kCannotDropRights means the child could not drop those rights, so the test is
    // skipped.
    const int failed = RunWithoutSuperuser([] {
        std::u16string level;
        return GetIntegrityLevel(level) == 3 && level == u"Medium" ? 0 : 1;
    });
    if (failed == kCannotDropRights)
        GTEST_SKIP() << "cannot run as a user without superuser rights";
    EXPECT_EQ(failed, 0);
}

TEST(SystemQueries, NotAvailableAnswers)
{
    std::vector<std::u16string> list = {u"kept"};
    // The query reports -1 and leaves the list untouched.
    EXPECT_EQ(ListAntivirusProducts(list, true, true), -1);
    EXPECT_EQ(list, std::vector<std::u16string>{u"kept"});
}

TEST(SystemQueries, ServiceStateFailures)
{
    // Unknown, empty and path-like names all give state 0 and the same error text.
    for (const char16_t* name : {u"prvx-no-such-service", u"", u"../../etc/passwd", u"a/b", u"-x"}) {
        std::u16string error;
        EXPECT_EQ(GetServiceState(name, error), 0);
        EXPECT_EQ(error, u"OpenService failed.");
    }
}

TEST(SystemQueries, AntivirusProductText)
{
    AntivirusProduct product{u"Guard", u"{1-2}", u"C:\\g.exe", u"C:\\r.exe", 397312};
    // The short form (true) holds only name and path; the long form adds the GUID, the reporting
    // path and the state in decimal. Each line starts with a tab and ends in CRLF, except the
    // closing rule line.
    EXPECT_EQ(FormatAntivirusProduct(product, true),
              u"\tName: Guard\r\n\tPath: C:\\g.exe\r\n\t------------------------------");
    EXPECT_EQ(FormatAntivirusProduct(product, false),
              u"\tName: Guard\r\n\tPath: C:\\g.exe\r\n\tGUID: {1-2}\r\n\tReporting Path: C:\\r.exe\r\n"
              u"\tState: 397312\r\n\t------------------------------");
}

TEST(SystemQueries, BatteryFromPowerSupplies)
{
    struct Case { std::vector<std::pair<std::string, std::string>> files; bool battery; };
    // Only the rows where a Battery supply reports Charging or Discharging expect true. No
    // supplies, an online Mains supply alone, a Full battery, or an offline AC with an online USB
    // Mains supply all give false.
    const Case cases[] = {
        {{}, false},
        {{{"AC/type", "Mains\n"}, {"AC/online", "1\n"}}, false},
        {{{"AC/type", "Mains\n"}, {"AC/online", "0\n"}, {"BAT0/type", "Battery\n"}, {"BAT0/status", "Charging\n"}}, true},
        {{{"BAT0/type", "Battery\n"}, {"BAT0/status", "Discharging\n"}}, true},
        {{{"BAT0/type", "Battery\n"}, {"BAT0/status", "Full\n"}}, false},
        {{{"AC/type", "Mains\n"}, {"AC/online", "0\n"}, {"USB/type", "Mains\n"}, {"USB/online", "1\n"}}, false},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        for (const auto& [path, content] : c.files) folder.Write("ps/" + path, content);
        // The empty case writes no files, so the ps folder is made here to exist in every case.
        std::filesystem::create_directories(folder.Native("ps"));
        EXPECT_EQ(IsOnBatteryPowerIn(folder.Native("ps")), c.battery) << c.files.size();
    }
    // A folder that does not exist reads as not on battery.
    EXPECT_FALSE(IsOnBatteryPowerIn("/nonexistent-prvx"));
}

TEST(SystemQueries, ProcessorTexts)
{
    std::u16string clock, vendor, type, count, architecture, level = u"unset", pageSize, highest, lowest, mask;
    GetProcessorInfo(clock, vendor, type, count, architecture, level, pageSize, highest, lowest, mask);
    EXPECT_TRUE(clock.ends_with(u" MHz"));
    EXPECT_FALSE(count.empty());
    EXPECT_NE(count, u"0");
    EXPECT_TRUE(pageSize.ends_with(u" bytes"));
    // highest is "0x" followed by 16 hex digits, 18 units in all.
    EXPECT_EQ(highest.size(), 18u);
    EXPECT_TRUE(highest.starts_with(u"0x"));
    EXPECT_TRUE(lowest.starts_with(u"0x"));
    EXPECT_LT(lowest, highest);
    EXPECT_NE(mask, u"0");
#if defined(__x86_64__)
    EXPECT_EQ(architecture, u"Native 64-bit process on AMD64");
    // On x86-64 the level is left as it was and the type is "Unknown".
    EXPECT_EQ(level, u"unset");
    EXPECT_EQ(type, u"Unknown");
#endif
}

TEST(SystemQueries, ErrorTexts)
{
    SetLastError(ERROR_ACCESS_DENIED);
    std::u16string text = u"old";
    // The call returns the code and writes the prefix, a space and the message.
    EXPECT_EQ(GetLastErrorText(u"Opening:", text), ERROR_ACCESS_DENIED);
    EXPECT_EQ(text, u"Opening: Access is denied.");

    SetLastError(7);
    text = u"  First  ";
    // With true the old text is trimmed and the message follows after a blank line. The "[7]" is
    // the last error set above, not the code passed.
    GetSystemMessageText(ERROR_FILE_NOT_FOUND, text, true);
    EXPECT_EQ(text, u"First\r\n\r\nThe system cannot find the file specified. [7]");
    // 0x80070005 keeps its low bits, 5, which is access denied, and is still tagged [7].
    GetSystemMessageText(0x80070005u, text, false); // only the low 16 bits count
    EXPECT_EQ(text, u"Access is denied. [7]");
    text = u"unchanged";
    // A code with no message leaves the text as it was.
    GetSystemMessageText(0xFFFF, text, false);
    EXPECT_EQ(text, u"unchanged");

    EXPECT_EQ(GetComErrorText(static_cast<int32_t>(0x80040201u)),
              u"Interface specific error [FACILITY_ITF]. No further information is available.");
    SetLastError(0);
    // The low bits, 2, give the message; with no prefix only the blank lines come first, and [0]
    // comes from SetLastError(0).
    EXPECT_EQ(GetComErrorText(static_cast<int32_t>(0x80070002u)),
              u"\r\n\r\nThe system cannot find the file specified. [0]");
    // A code with no message gives an empty text.
    EXPECT_EQ(GetComErrorText(static_cast<int32_t>(0x8007FFFFu)), u"");
}
