#include "system/mailsend.h"

#include "platform/launcher.h"
#include "support/recording_launcher.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

TEST(MailSend, HandsTheMailToTheMailProgramWithoutAShell)
{
    auto fake = std::make_shared<RecordingLauncher>();
    SetProcessLauncher(fake);
    EXPECT_TRUE(SendMailByMapi(u"", u"support@example.org", u"Bug report \u00e9", u"Line 1\r\nLine 2; rm -rf /"));
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_TRUE(fake->waited);
    std::vector<std::string> expected = {"xdg-email", "--utf8", "--subject", "Bug report \xC3\xA9", "--body",
                                         "Line 1\r\nLine 2; rm -rf /", "\"[]\" <support@example.org>"};
    EXPECT_EQ(fake->calls[0], expected);

    // A display name cannot smuggle in another recipient.
    fake->result = false;
    EXPECT_FALSE(SendMailByMapi(u"Eve\", x@evil <y", u"a@b.c", u"s", u"t"));
    EXPECT_EQ(fake->calls[1].back(), "\"Eve\\\", x@evil <y\" <a@b.c>");
    EXPECT_FALSE(DeleteMailByMapi(u"1"));
    SetProcessLauncher(nullptr);
}

TEST(Launcher, SplitsCommandLinesLikeWindowsPrograms)
{
    EXPECT_EQ(SplitCommandLine("\"C:\\Program Files\\Mail\\mail.exe\" /mailurl:%1  x"),
              (std::vector<std::string>{"C:\\Program Files\\Mail\\mail.exe", "/mailurl:%1", "x"}));
    EXPECT_EQ(SplitCommandLine("a \"b \"\"c\"\"\" \"\""), (std::vector<std::string>{"a", "b \"c\"", ""}));
    EXPECT_TRUE(SplitCommandLine("   ").empty());
}

TEST(Launcher, RealLauncherRunsAndReportsExitStatus)
{
    EXPECT_TRUE(GetProcessLauncher().Launch({"true"}, true));
    EXPECT_FALSE(GetProcessLauncher().Launch({"false"}, true));
    EXPECT_FALSE(GetProcessLauncher().Launch({"/nonexistent/program"}, true));
    EXPECT_FALSE(GetProcessLauncher().Launch({}, true));
}

// A limited wait tells a program that ended well from one that failed or could not start, and
// leaves one that runs on to run.
TEST(Launcher, RealLauncherWaitsAtMostTheLimit)
{
    using namespace std::chrono_literals;
    IProcessLauncher& launcher = GetProcessLauncher();
    EXPECT_EQ(launcher.LaunchAndWait({"true"}, 10s), LaunchOutcome::Succeeded);
    EXPECT_EQ(launcher.LaunchAndWait({"sh", "-c", "exit 3"}, 10s), LaunchOutcome::Failed);
    EXPECT_EQ(launcher.LaunchAndWait({"/nonexistent/program"}, 10s), LaunchOutcome::Failed);
    EXPECT_EQ(launcher.LaunchAndWait({}, 10s), LaunchOutcome::Failed);
    // Had it waited for the end, the program would have ended with 0.
    EXPECT_EQ(launcher.LaunchAndWait({"sleep", "5"}, 100ms), LaunchOutcome::StillRunning);
}

// A program whose failure the caller reports keeps its complaints off this process's standard
// error; a program started otherwise writes there as it always does.
TEST(Launcher, AWaitedProgramsStandardErrorIsDropped)
{
    using namespace std::chrono_literals;
    ScratchFolder folder;
    const std::string errors = folder.Native("stderr.txt");
    const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    const int saved = dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    dup2(file, STDERR_FILENO);
    IProcessLauncher& launcher = GetProcessLauncher();
    const LaunchOutcome waited = launcher.LaunchAndWait({"sh", "-c", "echo quiet >&2; exit 4"}, 10s);
    const bool started = launcher.Launch({"sh", "-c", "echo loud >&2"}, true);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    EXPECT_EQ(waited, LaunchOutcome::Failed);
    EXPECT_TRUE(started);
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "loud\n");
}

// The program reads the file as its standard input; a file that cannot be opened starts nothing.
TEST(Launcher, RealLauncherHandsOverAFileAsInput)
{
    ScratchFolder folder;
    folder.Write("in.txt", "the file's text\n");
    folder.Write("same.txt", "the file's text\n");
    folder.Write("other.txt", "another text\n");
    IProcessLauncher& launcher = GetProcessLauncher();
    EXPECT_TRUE(launcher.LaunchWithInput({"cmp", "-s", "-", folder.Native("same.txt")}, folder.Native("in.txt"), true));
    EXPECT_FALSE(launcher.LaunchWithInput({"cmp", "-s", "-", folder.Native("other.txt")}, folder.Native("in.txt"), true));
    EXPECT_FALSE(launcher.LaunchWithInput({"true"}, folder.Native("missing.txt"), true));
    EXPECT_FALSE(launcher.LaunchWithInput({"true"}, "", true));
}
