// What a started program gets of this one: its standard input, output and error, and nothing
// else, whichever way it is started.
#include "app/app_instance.h"
#include "engine/key_state.h"
#include "engine/prvx_app.h"
#include "platform/launcher.h"
#include "platform/registry.h"
#include "support/browser_command.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "support/scratchroot.h"
#include "system/mailsend.h"
#include "system/shell_helpers.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Descriptors of this process that are not close-on-exec, as the web engine's files and sockets
// are: a child must not get them all the same.
class OpenDescriptors {
public:
    explicit OpenDescriptors(const std::string& file)
    {
        m_fds.push_back(::open(file.c_str(), O_RDONLY));
        int pair[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0)
            m_fds.insert(m_fds.end(), {pair[0], pair[1]});
        int pipe[2] = {-1, -1};
        if (::pipe(pipe) == 0)
            m_fds.insert(m_fds.end(), {pipe[0], pipe[1]});
    }
    ~OpenDescriptors()
    {
        for (const int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    OpenDescriptors(const OpenDescriptors&) = delete;
    OpenDescriptors& operator=(const OpenDescriptors&) = delete;
    bool AllOpen() const { return m_fds.size() == 5 && std::find(m_fds.begin(), m_fds.end(), -1) == m_fds.end(); }

private:
    std::vector<int> m_fds;
};

} // namespace

// Each way the program starts another: the launcher's own ways (waiting, not waiting, waiting a
// while, with a file as input), the program again after "Reset...", the browser, the desktop's
// opener for a web address and for a file, the portal's chooser, the file manager and the mail
// program. The child that each starts lists the descriptors it was given.
TEST(ChildDescriptors, EveryStartedProgramSeesOnlyStandardInputOutputAndError)
{
    using namespace std::chrono_literals;
    ResetAppState();
    ScratchPlatformRoot root;
    ScratchFolder scratch;
    const std::string lister = PRVX_DESCRIPTOR_LIST_PROGRAM;
    ASSERT_TRUE(fs::exists(lister)) << lister;
    // The desktop's programs are stand-ins that list their descriptors.
    fs::create_directories(scratch.Native("bin"));
    for (const char* name : {"xdg-open", "xdg-email", "gdbus", "dbus-send"})
        fs::create_symlink(lister, scratch.Native("bin/") + name);
    const char* path = std::getenv("PATH");
    const ScopedVariable searched("PATH", scratch.Native("bin") + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
    const std::string list = scratch.Native("descriptors.txt");
    const ScopedVariable told("PRVX_DESCRIPTOR_LIST", list);
    const std::string file = scratch.Write("a file.txt", "text\n");
    const std::u16string fileText = scratch.Text("a file.txt");
    fs::create_directories(scratch.Native("instance"));
    fs::permissions(scratch.Native("instance"), fs::perms::owner_all);
    SetBrowserCommand(u"\"" + scratch.Text("bin/xdg-open") + u"\" \"%1\"");

    struct Case {
        const char* name;
        std::function<void()> start;
    };
    const Case cases[] = {
        {"a program waited for", [&] { GetProcessLauncher().Launch({lister}, true); }},
        {"a program left to run", [&] { GetProcessLauncher().Launch({lister}, false); }},
        {"a program waited for a while", [&] { GetProcessLauncher().LaunchAndWait({lister}, 20s); }},
        {"a program reading a file", [&] { GetProcessLauncher().LaunchWithInput({lister}, file, true); }},
        {"the program again after a reset",
         [&] {
             STR_APP_HOOKS hooks;
             hooks.InstanceFolder = scratch.Native("instance");
             CAppInstance instance({}, hooks);
             theApp.m_strModulePath = scratch.Text("bin/xdg-open");
             theApp.m_bRestart = true;
             instance.ExitInstance();
             theApp.m_bRestart = false;
         }},
        {"the browser",
         [&] {
             SetShiftKeyQuery([] { return true; });
             theApp.OpenUrl(u"https://example.org/");
             SetShiftKeyQuery(nullptr);
         }},
        {"the desktop's opener for an address", [&] { theApp.OpenUrl(u"https://example.org/"); }},
        {"the desktop's opener for a file", [&] { ShellOpenFile(fileText, false); }},
        {"the portal's chooser", [&] { ShowOpenWithDialog(fileText); }},
        {"the file manager", [&] { ShowInExplorer(fileText); }},
        {"the mail program", [&] { SendMailByMapi(u"", u"support@example.org", u"Subject", u"Text"); }},
    };
    const OpenDescriptors held(file);
    ASSERT_TRUE(held.AllOpen());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(list);
        c.start();
        for (int wait = 0; wait < 2000 && !fs::exists(list); ++wait)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(fs::exists(list));
        EXPECT_EQ(scratch.Read("descriptors.txt"), "0 1 2");
    }
    ResetAppState();
}

// What a started program gets of this one's environment: what the user started it with. The
// program reads the time zone from the system's file when the user named none, and runs its
// preview's engine without the sandbox when it runs as root; neither setting reaches a browser,
// a file manager or the mail program it starts, and a value the user gave reaches them unchanged.
// Each case is a program started afresh with the user's environment, which prepares itself as the
// program does at its start and then starts a child that lists the two variables.
TEST(ChildEnvironment, EveryStartedProgramGetsTheEnvironmentTheUserStartedTheProgramWith)
{
    ScratchFolder scratch;
    const std::string list = scratch.Native("variables.txt");
    const ScopedVariable told("PRVX_DESCRIPTOR_LIST", list);
    const ScopedVariable listed("PRVX_LISTED_VARIABLES", "TZ,QTWEBENGINE_DISABLE_SANDBOX");
    struct Case {
        const char* zone;    // the user's TZ, or none
        const char* sandbox; // the user's QTWEBENGINE_DISABLE_SANDBOX, or none
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "TZ\nQTWEBENGINE_DISABLE_SANDBOX"},
        {"Europe/Berlin", "0", "TZ=Europe/Berlin\nQTWEBENGINE_DISABLE_SANDBOX=0"},
        {"", "1", "TZ=\nQTWEBENGINE_DISABLE_SANDBOX=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const ScopedVariable zone("TZ", c.zone);
        const ScopedVariable sandbox("QTWEBENGINE_DISABLE_SANDBOX", c.sandbox);
        fs::remove(list);
        std::string output;
        ASSERT_EQ(RunProgram(PRVX_ENVIRONMENT_CHILD_PROGRAM, {PRVX_DESCRIPTOR_LIST_PROGRAM}, output, true), 0) << output;
        const std::string got = scratch.Read("variables.txt");
        EXPECT_EQ(got.substr(std::min(got.size(), got.find('\n') + 1)), c.expected);
    }
}
