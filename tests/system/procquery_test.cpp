#include "system/procquery.h"
#include "text/nocase.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

pid_t Spawn(const std::string& program, const std::string& argv0)
{
    std::vector<std::string> args = {argv0, "30"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

void Stop(pid_t pid)
{
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// /proc shows a new process's name once it has executed its program.
bool WaitUntilRunning(const std::u16string& name, bool expected)
{
    for (int i = 0; i < 200; ++i) {
        if (IsProcessRunning(name) == expected) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A client name of this test process alone: tests run side by side, and each must see only the
// processes it started.
std::string ClientName(const std::string& tag)
{
    return tag + std::to_string(getpid() % 100000) + ".exe";
}

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::u16string Upper(std::u16string text)
{
    std::transform(text.begin(), text.end(), text.begin(), ToUpperChar);
    return text;
}

} // namespace

TEST(ProcQuery, FindsRunningClientByNameWithoutCase)
{
    const std::string name = ClientName("mail");
    const ScratchFolder scratch;
    const std::filesystem::path dir = scratch.Path();
    auto exe = dir / name;
    std::filesystem::copy_file("/bin/sleep", exe, std::filesystem::copy_options::overwrite_existing);

    EXPECT_FALSE(IsProcessRunning(Wide(name)));
    pid_t pid = Spawn(exe.string(), exe.string());
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitUntilRunning(Upper(Wide(name)), true));
    EXPECT_FALSE(IsProcessRunning(Wide(exe.string()))); // a path never matches
    Stop(pid);
    EXPECT_TRUE(WaitUntilRunning(Wide(name), false));
}

TEST(ProcQuery, FindsProgramRunUnderAnEmulationLayerByItsFirstArgument)
{
    const std::string name = ClientName("emul");
    pid_t pid = Spawn("/bin/sleep", "C:\\Program Files\\Windows Live\\Mail\\" + name);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitUntilRunning(Wide(name), true));
    Stop(pid);
    EXPECT_TRUE(WaitUntilRunning(Wide(name), false));
}

TEST(ProcQuery, PrivateTemporaryFolder)
{
    std::u16string folder = GetTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), u'/');
    EXPECT_EQ(GetTempFolder(), folder);
    struct stat st{};
    std::string path(folder.begin(), folder.end());
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
}

TEST(ProcQuery, SplitThunderbirdCommandTable)
{
    struct Case
    {
        const char16_t* command;
        bool ok;
        const char16_t* exe;
        const char16_t* profile;
    } cases[] = {
        {u"\"C:\\Program Files\\Thunderbird\\Thunderbird.exe\" -profile \"D:\\Mail\\P1\"", true,
         u"c:\\program files\\thunderbird\\thunderbird.exe", u"d:\\mail\\p1"},
        {u"thunderbird.exe", true, u"thunderbird.exe", u""},
        {u"C:\\mail.exe -profile x", false, u"", u""},
    };
    for (const auto& c : cases) {
        std::u16string exe, profile;
        EXPECT_EQ(SplitThunderbirdCommand(c.command, exe, profile), c.ok);
        EXPECT_EQ(exe, c.exe);
        EXPECT_EQ(profile, c.profile);
    }
}

TEST(ProcQuery, RecycleBinPaths)
{
    EXPECT_TRUE(IsRecycleBinPath(u"C:\\$Recycle.Bin\\S-1-5\\x.eml"));
    EXPECT_TRUE(IsRecycleBinPath(u"d:\\recycler\\x"));
    EXPECT_FALSE(IsRecycleBinPath(u"C:\\Mail\\Recycled"));
    EXPECT_TRUE(IsRecycleBinPath(u"/media/disk/.Trash-1000/files/a.eml"));
    EXPECT_FALSE(IsRecycleBinPath(u"/home/user/mail/a.eml"));
}
