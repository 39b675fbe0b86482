// The registry tool, run as the tests and the demo run it to seed values.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <cerrno>
#include <sys/mount.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/registry.h"
#include "platform/win_error.h"
#include "platform/win_messages.h"
#include "platform/utf8names.h"
#include "support/own_mounts.h"
#include "support/run_program.h"
#include "support/scratchroot.h"

namespace {

// Where the build put the prvx-reg tool; each test skips when no file is there.
std::string ToolPath()
{
    return BuiltToolPath("prvx-reg");
}

// Runs the tool; its exit code, with what it wrote to standard output.
int RunTool(const std::vector<std::string>& arguments, std::string& output)
{
    return RunProgram(ToolPath(), arguments, output);
}

TEST(PrvxRegTool, SeedsDumpsAndDeletesValues)
{
    if (!std::filesystem::exists(ToolPath()))
        GTEST_SKIP() << "prvx-reg is not built";
    ScratchPlatformRoot root;
    std::string out;
    // The short root HKCU is accepted, as is the full name HKEY_LOCAL_MACHINE on the next call,
    // where @ names the key's default value.
    ASSERT_EQ(RunTool({"set", "HKCU\\Software\\Microsoft\\Windows Live Mail", "Store Root", "sz", "C:\\Store"}, out), 0);
    ASSERT_EQ(RunTool({"set", "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\wlmail.exe",
                       "@", "sz", "C:\\Mail\\wlmail.exe"}, out), 0);
    ASSERT_EQ(RunTool({"set", "HKCU\\Software\\T", "Count", "dword", "0x2a"}, out), 0);
    // A dword that is not a number and an unknown root each make the tool exit nonzero.
    EXPECT_NE(RunTool({"set", "HKCU\\Software\\T", "Bad", "dword", "12z"}, out), 0);
    EXPECT_NE(RunTool({"set", "HKNOWHERE\\Software", "x", "sz", "y"}, out), 0);

    HKEY key{};
    // The key is opened through the registry functions with other letter case, so names match
    // case-insensitively.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\microsoft\\windows live mail", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    std::uint8_t data[64];
    std::uint32_t size = sizeof data, type = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"Store Root", &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // The size is in bytes and counts the terminating NUL, so size / 2 - 1 units are the text.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data), size / 2 - 1), u"C:\\Store");
    RegCloseKey(key);

    ASSERT_EQ(RunTool({"dump", "HKCU\\Software\\T"}, out), 0);
    // The dump uses the .reg text layout with CRLF lines, and a dword prints as eight hex digits.
    EXPECT_EQ(out, "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\T]\r\n\"Count\"=dword:0000002a\r\n");
    ASSERT_EQ(RunTool({"dump"}, out), 0);
    // Backslashes in a value are doubled, and the default value prints as @.
    EXPECT_NE(out.find("@=\"C:\\\\Mail\\\\wlmail.exe\""), std::string::npos);
    EXPECT_EQ(out.find("[HKEY_USERS]"), std::string::npos);

    ASSERT_EQ(RunTool({"delete", "HKCU\\Software\\T", "Count"}, out), 0);
    // Deleting a value that is already gone fails.
    EXPECT_NE(RunTool({"delete", "HKCU\\Software\\T", "Count"}, out), 0);
    // With no value name the key itself is deleted even though it holds subkeys, so dumping it
    // afterwards fails.
    ASSERT_EQ(RunTool({"delete", "HKCU\\Software"}, out), 0);
    EXPECT_NE(RunTool({"dump", "HKCU\\Software"}, out), 0);
}

} // namespace

TEST(PrvxRegTool, RefusesKeysDeeperThan512LevelsAndNamesThoseItsFileHolds)
{
    if (!std::filesystem::exists(ToolPath()))
        GTEST_SKIP() << "prvx-reg is not built";
    ScratchPlatformRoot root;
    std::string deep = "HKCU\\Software";
    // Software plus 511 more levels is 512 below HKCU, the deepest the tool accepts; one more is
    // refused.
    for (int level = 0; level < 511; ++level)
        deep += "\\k";
    std::string out;
    EXPECT_EQ(RunTool({"set", deep, "v", "sz", "x"}, out), 0); // 512 levels below the root
    EXPECT_NE(RunTool({"set", deep + "\\k", "v", "sz", "x"}, out), 0);

    // The HKLM hive file is written directly with a key 600 levels deep, which the tool refuses to
    // create itself.
    const std::string hive = RegistryHiveFile(HKEY_LOCAL_MACHINE);
    std::string line = "HKEY_LOCAL_MACHINE\\Software";
    for (int level = 0; level < 600; ++level)
        line += "\\d";
    std::filesystem::create_directories(std::filesystem::path(hive).parent_path());
    FILE* file = std::fopen(hive.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(("Windows Registry Editor Version 5.00\r\n\r\n[" + line + "]\r\n\"V\"=\"x\"\r\n").c_str(), file);
    std::fclose(file);
    // The output must name the left-out key by its opening levels.
    ASSERT_EQ(RunProgram(ToolPath(), {"dump", "HKLM\\Software"}, out, true), 1); // no such key
    EXPECT_NE(out.find("prvx-reg: left out, deeper than 512 levels: [HKEY_LOCAL_MACHINE\\Software\\d\\d"),
              std::string::npos)
        << out;
}

// A write the disk refuses names the system's own error, not only the registry's number: a full
// disk and a read-only registry folder each read as what they are.
TEST(PrvxRegTool, AWriteTheDiskRefusesNamesTheSystemsError)
{
    if (!std::filesystem::exists(ToolPath()))
        GTEST_SKIP() << "prvx-reg is not built";
    for (const int error : {ENOSPC, EROFS}) {
        SCOPED_TRACE(error);
        ScratchPlatformRoot root;
        std::string out;
        // Seeding first creates the hive file, so its folder exists to mount over.
        ASSERT_EQ(RunTool({"set", "HKCU\\Software\\Parvex\\Settings", "Before", "dword", "1"}, out), 0);
        const std::string folder = std::filesystem::path(RegistryHiveFile(HKEY_CURRENT_USER)).parent_path().string();
        // The message the system gives for the Windows error that this errno value maps to, in
        // UTF-8.
        const std::string expected = NameToUtf8(SystemErrorMessage(WinErrorFromErrno(error)));
        ASSERT_FALSE(expected.empty());
        const int result = RunWithOwnMounts([&] {
            // A read-only mount stands for EROFS and a 64k file system for ENOSPC; when neither
            // can be mounted the test is skipped.
            if (error == EROFS ? !MountReadOnly(folder) : !MountSmallFileSystem(folder, "64k", 0))
                return kNoOwnMounts;
            std::string told;
            if (RunProgram(ToolPath(), {"set", "HKCU\\Software\\Parvex\\Settings", "After", "sz", std::string(8000, 'x')},
                           told, true) == 0)
                return 1;
            // Zero means the write failed and reported the system's message; 1 means it succeeded,
            // 2 that the message was missing.
            return told.find(expected) != std::string::npos ? 0 : 2;
        });
        if (result == kNoOwnMounts)
            GTEST_SKIP() << "no file systems of a test's own can be mounted here";
        EXPECT_EQ(result, 0) << expected;
    }
}
