/*
 * Checks process lookup, termination and command-line search against real children. Each child is
 * a copy of sleep under a private name, spawned and reaped by SleepingChild, and WaitUntil polls
 * until the process table reflects the change. Shutdown and running commands as a user are checked
 * through a RecordingLauncher, which records each argument vector and returns its preset result.
 * Every test that installs one restores the previous launcher before any assertion or skip can
 * leave the function. The remaining tests check version queries, thread identity, working-set
 * trimming and splitting at either separator.
 */
#include "system/process_control.h"
#include "system/process_list.h"

#include "platform/launcher.h"
#include "support/recording_launcher.h"
#include "support/scratch_folder.h"
#include "support/unprivileged.h"
#include "text/nocase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// A copy of sleep under a name of our own, so that no other process shares it.
class SleepingChild
{
public:
    // The copy's unique name ensures that only this child matches a lookup by name. A failed spawn
    // leaves the pid at -1, which the tests assert against.
    SleepingChild(const ScratchFolder& folder, const std::string& name, const std::string& seconds)
    {
        const std::string program = folder.Native(name);
        std::filesystem::copy_file("/bin/sleep", program);
        std::vector<std::string> args = {program, seconds};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) m_pid = -1;
    }
    ~SleepingChild()
    {
        // Kills and reaps a child the test did not reap itself, so no process outlives the test.
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            Reap();
        }
    }
    int Reap()
    {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_reaped = true;
        return status;
    }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
};

// Polls up to 300 times at 10 ms, about 3 s, until the lookup matches the wanted state.
bool WaitUntil(const std::u16string& name, bool running)
{
    for (int i = 0; i < 300; ++i) {
        if (IsProcessRunningByModuleName(name) == running) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

TEST(ProcessControl, TerminateResults)
{
    // Both an empty name and one of 261 characters count as bad names.
    EXPECT_EQ(TerminateProcessByName(u""), kTerminateBadName);
    EXPECT_EQ(TerminateProcessByName(std::u16string(261, u'a')), kTerminateBadName);
    EXPECT_EQ(TerminateProcessByName(u"no-such-program-prvx.exe"), kTerminateNotFound);
    EXPECT_FALSE(IsProcessRunningByModuleName(u""));
    EXPECT_FALSE(IsProcessRunningByModuleName(u"no-such-program-prvx.exe"));
}

TEST(ProcessControl, TerminatesSpawnedChildByNameInAnyCase)
{
    ScratchFolder folder;
    SleepingChild child(folder, "PRVXSLEEP.EXE", "30");
    ASSERT_GT(child.Pid(), 0);
    ASSERT_TRUE(WaitUntil(u"prvxsleep.exe", true));
    // The lookup ignores case: the child was spawned as PRVXSLEEP.EXE.
    EXPECT_EQ(TerminateProcessByName(u"prvxsleep.exe"), kTerminateDone);
    // Reaping after the kill must show that a signal ended the child. The later lookups must then
    // find nothing.
    const int status = child.Reap();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(TerminateProcessByName(u"PRVXSLEEP.EXE"), kTerminateNotFound);
    EXPECT_FALSE(IsProcessRunningByModuleName(u"PRVXSLEEP.EXE"));
}

TEST(ProcessControl, CommandLineSearch)
{
    ScratchFolder folder;
    SleepingChild child(folder, "prvxcmd", "4711");
    ASSERT_GT(child.Pid(), 0);
    ASSERT_TRUE(WaitUntil(u"prvxcmd", true));
    const std::u16string line = GetProcessCommandLine(u"PRVXCMD 4711", false);
    // The text is matched without regard to case. The result is the whole command line in lower
    // case, with arguments joined by a space.
    EXPECT_EQ(line, ToLowerW(folder.Text("prvxcmd")) + u" 4711");
    EXPECT_EQ(GetProcessCommandLine(u"no command line holds this text 9f3a", false), u"");
}

TEST(ProcessControl, VersionsAndThreads)
{
    OSVERSIONINFOEXW info;
    ASSERT_TRUE(GetRtlVersion(info));
    EXPECT_EQ(info.dwPlatformId, 2u);
    EXPECT_GT(info.dwMajorVersion, 0u);
    EXPECT_TRUE(IsWindowsNtPlatform());

    struct Case { int major, minor; bool older; };
    // Versions below 6.1 count as older.
    for (const Case& c : {Case{5, 1, true}, Case{6, 0, true}, Case{6, 1, false}, Case{10, 0, false}}) {
        STR_OS_INFO version;
        version.major = c.major;
        version.minor = c.minor;
        EXPECT_EQ(IsVistaOrOlder(version), c.older) << c.major << "." << c.minor;
    }

    EXPECT_TRUE(IsMainThread());
    bool onWorker = true;
    std::thread([&] { onWorker = IsMainThread(); }).join();
    EXPECT_FALSE(onWorker);
    // The helper must return the same parent id that getppid returns.
    EXPECT_EQ(GetParentProcessId(), getppid());
}

TEST(ProcessControl, WhatIsNotAvailableSaysSo)
{
    EXPECT_TRUE(TrimWorkingSet(0));
    EXPECT_TRUE(TrimWorkingSet(getpid()));
    // Zero and the process's own id succeed, and another process's id is refused.
    EXPECT_FALSE(TrimWorkingSet(1));
}

// The process's resident size in MB, as the system counts it.
static long ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    // The second field of statm is resident pages, so this is pages × page size ÷ 1 MiB.
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// What a scan leaves: many small blocks made on a worker thread that has ended, freed on this
// one, as a scan's results are when their window closes.
TEST(ProcessControl, TrimmingGivesBackWhatAnEndedThreadMadeAndAnotherFreed)
{
#if !PRVX_MIMALLOC
    // GTEST_SKIP returns from the test, so nothing below runs in this build.
    GTEST_SKIP() << "this build keeps the C library's allocator";
#endif
    // Trimming first gives a baseline without earlier leftovers.
    TrimWorkingSet(0);
    const long before = ResidentMegabytes();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string>* strings = nullptr;
        std::thread([&strings] {
            strings = new std::vector<std::string>;
            // Strings of 40 to 239 characters are built on the worker, and the vector is freed
            // here after the worker has ended. Two rounds check that a second trim also returns
            // the memory, to within 20 MB.
            for (int i = 0; i < 1'000'000; ++i)
                strings->emplace_back(40 + i % 200, 'x');
        }).join();
        const long made = ResidentMegabytes();
        ASSERT_GT(made, before + 100);
        delete strings;
        EXPECT_TRUE(TrimWorkingSet(0));
        EXPECT_LT(ResidentMegabytes(), before + 20) << "made " << made << " MB, " << before << " MB before";
    }
}

// logind is asked to power off over the system bus, and its answer is the result.
TEST(ProcessControl, ShutdownAsksLogind)
{
    auto launcher = std::make_shared<RecordingLauncher>();
    auto previous = SetProcessLauncher(launcher);
    // The recorded launch succeeds by default and 1 is returned. With the result set to false, 0
    // is returned.
    EXPECT_EQ(ShutdownComputer(), 1);
    launcher->result = false;
    EXPECT_EQ(ShutdownComputer(), 0);
    // Restored before the ASSERT, so a failed check cannot leave the fake installed.
    SetProcessLauncher(previous);
    ASSERT_EQ(launcher->calls.size(), 2u);
    const std::vector<std::string>& argv = launcher->calls[0];
    EXPECT_EQ(argv.front(), "dbus-send");
    EXPECT_NE(std::find(argv.begin(), argv.end(), "--system"), argv.end());
    EXPECT_NE(std::find(argv.begin(), argv.end(), "--dest=org.freedesktop.login1"), argv.end());
    EXPECT_NE(std::find(argv.begin(), argv.end(), "org.freedesktop.login1.Manager.PowerOff"), argv.end());
    EXPECT_EQ(argv.back(), "boolean:true");
    EXPECT_TRUE(launcher->waited);
}

// A user's program runs the command as that user; the superuser's is refused.
TEST(ProcessControl, RunAsShellUserStartsTheCommandUnlessSuperuser)
{
    auto launcher = std::make_shared<RecordingLauncher>();
    auto previous = SetProcessLauncher(launcher);
    std::u16string status;
    // Only a superuser sees the refusal, and nothing is launched in that case.
    if (geteuid() == 0) {
        RunAsShellUser(u"\"/opt/my tool/run\" --x", status);
        EXPECT_EQ(status, u"Not available.");
        EXPECT_TRUE(launcher->calls.empty());
    }
    // The quoted path with a space and the quoted "a;b" each stay one argument. Returns 0 on
    // success, 1 for the wrong status and 2 for the wrong arguments.
    const int failed = RunWithoutSuperuser([&] {
        std::u16string text;
        RunAsShellUser(u"\"/opt/my tool/run\" --x \"a;b\"", text);
        if (text != u"Smooth operator.")
            return 1;
        return launcher->calls == std::vector<std::vector<std::string>>{{"/opt/my tool/run", "--x", "a;b"}} ? 0 : 2;
    });
    SetProcessLauncher(previous);
    if (failed == kCannotDropRights)
        GTEST_SKIP() << "cannot run as a user without superuser rights";
    EXPECT_EQ(failed, 0);
}

TEST(ProcessControl, RunOnDefaultDesktopUsesArgumentVector)
{
    auto launcher = std::make_shared<RecordingLauncher>();
    // Preset to true, so the final check shows that the launch reset it and did not wait.
    launcher->waited = true;
    auto previous = SetProcessLauncher(launcher);
    RunOnDefaultDesktop(u"\"/opt/my tool/run\" --x \"a;b\"");
    // An empty command launches nothing, so exactly one call is recorded.
    RunOnDefaultDesktop(u"");
    SetProcessLauncher(previous);
    ASSERT_EQ(launcher->calls.size(), 1u);
    EXPECT_EQ(launcher->calls[0], (std::vector<std::string>{"/opt/my tool/run", "--x", "a;b"}));
    EXPECT_FALSE(launcher->waited);
}

// A program started by an emulation layer shows a Windows path as its first argument.
TEST(ProcessList, LastPathComponentSplitsAtEitherSeparator)
{
    // Either slash splits, even when mixed. A trailing separator gives an empty component.
    struct Case { const char* path; const char* last; };
    for (const Case& c : {Case{"/usr/bin/sleep", "sleep"}, Case{"C:\\Program Files\\Mail\\MAIL.EXE", "MAIL.EXE"},
                          Case{"Z:/mixed\\dir/prog.exe", "prog.exe"}, Case{"plain", "plain"}, Case{"dir/", ""},
                          Case{"", ""}})
        EXPECT_EQ(LastPathComponent(c.path), c.last) << c.path;
}
