#include "system/procquery.h"
#include "text/nocase.h"

#include "support/holder_process.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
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

// A run ended without its exit handlers (killed) leaves its private folder, which may hold a
// message's attachments: the next run removes it. Nothing else goes: not the folder of a run that
// still runs, nor one whose lock file a process holds (a run in another container sharing the
// folder, whose process id means nothing here), nor a folder of the earlier shape (no maker in
// its name) before it is a day old, nor anything not of this user's exact naming, nor a link.
TEST(ProcQuery, APrivateTemporaryFolderLeftByAKilledRunGoesAtTheNextRun)
{
    // The folder is made once per process: this test needs a process that has not made it yet
    // (ctest runs each test in a process of its own).
    const char* before = std::getenv("TMPDIR");
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(before != nullptr && *before ? before : "/tmp", error))
        if (entry.path().filename().string().rfind(
                "parvex-" + std::to_string(::getuid()) + "-" + std::to_string(::getpid()) + "-", 0) == 0)
            GTEST_SKIP() << "this process has made its temporary folder already";
    ScratchFolder parent;
    const ScopedVariable tmpdir{"TMPDIR", parent.Path()};
    // A run that makes its folder, keeps an attachment there and ends (or stays until let go).
    const auto madeInChild = [](bool stay, int release[2], pid_t& child) {
        int ready[2];
        if (::pipe(ready) != 0)
            return std::string();
        child = ::fork();
        if (child == 0) {
            const std::u16string folder = GetTempFolder();
            const std::string path(folder.begin(), folder.end());
            std::ofstream(path + "/attachment.pdf") << "attachment";
            (void)!::write(ready[1], path.data(), path.size());
            ::close(ready[1]);
            char byte = 0;
            if (stay)
                (void)!::read(release[0], &byte, 1);
            ::_exit(0); // without the exit handlers, as when killed
        }
        ::close(ready[1]);
        char buffer[4096];
        const ssize_t length = ::read(ready[0], buffer, sizeof buffer);
        ::close(ready[0]);
        return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
    };
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    pid_t killedRun = -1;
    pid_t runningRun = -1;
    const std::string killed = madeInChild(false, release, killedRun);
    const std::string running = madeInChild(true, release, runningRun);
    ASSERT_FALSE(killed.empty());
    ASSERT_FALSE(running.empty());
    ASSERT_EQ(::waitpid(killedRun, nullptr, 0), killedRun);
    const std::string uid = std::to_string(::getuid());
    const std::string ended = std::to_string(EndedProcessId());
    const auto name = [](const std::string& path) { return std::filesystem::path(path).filename().string(); };
    const std::string prefix = parent.Path() + "/parvex-" + uid + "-";
    std::filesystem::create_directories(prefix + ended + "-Ab12Cd");
    std::ofstream(prefix + ended + "-Ab12Cd.lock").flush();
    HolderProcess otherContainer(prefix + ended + "-Ab12Cd.lock", O_RDONLY, true);
    ASSERT_TRUE(otherContainer.Holding());
    for (const char* earlier : {"Zx81Lq", "Zx81Lr"})
        std::filesystem::create_directories(prefix + earlier + std::string("/x"));
    std::filesystem::last_write_time(prefix + "Zx81Lq", std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
    const std::string otherUser = parent.Path() + "/parvex-" + std::to_string(::getuid() + 1) + "-" + ended + "-Ab12Ce";
    std::filesystem::create_directories(otherUser);
    std::filesystem::create_directories(prefix + "notes");
    std::filesystem::create_directories(parent.Path() + "/kept/x");
    ASSERT_EQ(::symlink((parent.Path() + "/kept").c_str(), (prefix + ended + "-Ab12Cf").c_str()), 0);

    const std::u16string mine = GetTempFolder();
    const std::set<std::string> expected = {name(running),
                                            name(running) + ".lock",
                                            name(prefix + ended + "-Ab12Cd"),
                                            name(prefix + ended + "-Ab12Cd.lock"),
                                            name(prefix + "Zx81Lr"),
                                            name(otherUser),
                                            name(prefix + "notes"),
                                            name(prefix + ended + "-Ab12Cf"),
                                            "kept",
                                            name(std::string(mine.begin(), mine.end())),
                                            name(std::string(mine.begin(), mine.end())) + ".lock"};
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(parent.Path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(std::filesystem::exists(parent.Path() + "/kept/x"));
    // "parvex-<uid>-<pid>-XXXXXX"
    EXPECT_EQ(name(std::string(mine.begin(), mine.end())).rfind("parvex-" + uid + "-" + std::to_string(::getpid()) + "-", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(running + "/attachment.pdf"));
    (void)!::write(release[1], "x", 1);
    ::waitpid(runningRun, nullptr, 0);
    ::close(release[0]);
    ::close(release[1]);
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
