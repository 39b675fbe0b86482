/*
 * Tests the system information helpers: version text parsing, the OS caption and version taken
 * from an os-release file and a kernel release string, memory load from meminfo text, process and
 * user queries, random numbers and GUID text. The parsing helpers get fixed input, while the live
 * queries are checked only against ranges and formats.
 */
#include "system/sysinfo.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>

TEST(SysInfo, ParseVersionTable)
{
    struct Case
    {
        const char16_t* text;
        int major, minor, build;
    } cases[] = {
        {u"6.1.7601", 6, 1, 7601},      {u"10.0.19045", 10, 0, 19045}, {u"6.1.7601.24214", 6, 1, 7601},
        {u"6.2", 6, 2, 0},              {u"6.", 6, 0, 0},              {u"", 0, 0, 0},
        {u"12345678901.2.3", 0, 2, 3},  {u" 7.-1.x", 7, -1, 0},        {u"99999999999999999999", INT_MAX, 0, 0},
    };
    // Fields after the third are ignored, a leading space and a minus sign are accepted, and a
    // field that is not a number gives 0. The two overflow rows pin down distinct outcomes: an
    // 11-digit first field gives 0, and a 20-digit text gives INT_MAX.
    for (const auto& c : cases) {
        // Starting at -9 shows that every field is written, including fields missing from the
        // text, which become 0.
        int major = -9, minor = -9, build = -9;
        ParseVersion(c.text, major, minor, build);
        EXPECT_EQ(major, c.major) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_EQ(minor, c.minor);
        EXPECT_EQ(build, c.build);
    }
    int major = 5, minor = 5, build = 5;
    // A null text sets all three to zero.
    ParseVersion(nullptr, major, minor, build);
    EXPECT_EQ(major + minor + build, 0);
    EXPECT_EQ(GetVersionMajor(u"11.2"), 11);
    EXPECT_EQ(GetVersionMajor(u"abc"), 0);
}

TEST(SysInfo, OsInformationFromReleaseFileAndKernel)
{
    const ScratchFolder scratch;
    const std::filesystem::path dir = scratch.Path();
    auto file = dir / "os-release";
    std::ofstream(file) << "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"  Debian GNU/Linux 12 (bookworm) \"\n";
    STR_OS_INFO info;
    // PRETTY_NAME wins over NAME and loses its quotes and surrounding spaces. The kernel release
    // "6.1.0-13-amd64" gives version "6.1.0", so build is its third number, 0.
    EXPECT_TRUE(QueryOsInformationFrom(info, file.string(), "6.1.0-13-amd64"));
    EXPECT_EQ(info.caption, u"Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(info.version, u"6.1.0");
    EXPECT_EQ(info.major, 6);
    EXPECT_EQ(info.minor, 1);
    EXPECT_EQ(info.build, 0);

    STR_OS_INFO none;
    // A missing file fails and leaves caption empty.
    EXPECT_FALSE(QueryOsInformationFrom(none, (dir / "missing").string(), ""));
    EXPECT_TRUE(none.caption.empty());

    STR_OS_INFO real;
    EXPECT_TRUE(QueryOsInformation(real, true));
    EXPECT_GE(real.major, 1);
}

TEST(SysInfo, MemoryLoadUsesAvailableMemory)
{
    // Page cache is not in use: the load comes from MemAvailable, not MemFree.
    EXPECT_EQ(MemoryLoadFromMeminfo("MemTotal:       1000 kB\nMemFree:          50 kB\nMemAvailable:    750 kB\n"), 25);
    // The load is used memory as a percentage of the total: (1000 − 750) × 100 / 1000 = 25 above,
    // and (1000 − 0) × 100 / 1000 = 100 here.
    EXPECT_EQ(MemoryLoadFromMeminfo("MemTotal: 1000 kB\nMemAvailable: 0 kB\n"), 100);
    // A zero total gives -1 rather than a division, as does text without the fields.
    EXPECT_EQ(MemoryLoadFromMeminfo("MemTotal: 0 kB\nMemAvailable: 0 kB\n"), -1);
    EXPECT_EQ(MemoryLoadFromMeminfo("garbage"), -1);
    int load = GetMemoryLoad();
    EXPECT_GE(load, 0);
    EXPECT_LE(load, 100);
}

TEST(SysInfo, ProcessAndUserQueries)
{
    EXPECT_GT(GetProcessMemoryKB(0), 0);
    EXPECT_GT(GetProcessMemoryKB(static_cast<int>(getpid())), 0);
    // Both id 0 and this process's id give a size, while an id with no process gives -1.
    EXPECT_EQ(GetProcessMemoryKB(999999999), -1);
    // Admin here means an effective user id of 0.
    EXPECT_EQ(IsUserAdmin(), geteuid() == 0 ? 1 : 0);
    EXPECT_EQ(IsWow64(), 0);
    if (sizeof(void*) == 8) {
        EXPECT_TRUE(IsOperatingSystem64Bit()) << "a 64-bit program runs on a 64-bit system only";
    }
}

TEST(SysInfo, RandomNumbersAndGuids)
{
    // Each of 2000 draws must be non-negative or exactly the type's minimum.
    for (int i = 0; i < 2000; ++i) {
        int n = GetRandomNumber(true);
        EXPECT_TRUE(n >= 0 || n == INT_MIN);
        int16_t s = GetRandomShort(true);
        EXPECT_TRUE(s >= 0 || s == INT16_MIN);
    }
    std::u16string guid = CreateGuidText();
    std::string narrow(guid.begin(), guid.end());
    EXPECT_TRUE(std::regex_match(narrow, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9a-f]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << narrow;
    // A second call gives a different GUID.
    EXPECT_NE(CreateGuidText(), guid);
}

TEST(SysInfo, MemoryStatusTexts)
{
    std::u16string load, total, available, virt;
    GetMemoryStatusTexts(load, total, available, virt);
    // The load text must end in " Percent".
    EXPECT_EQ(load.substr(load.size() - 8), u" Percent");
    EXPECT_FALSE(total.empty());
    EXPECT_FALSE(available.empty());
    EXPECT_FALSE(virt.empty());
}
