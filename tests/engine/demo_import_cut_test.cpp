// The demo tool's import stopped in the middle: by Ctrl+C (or the session's end), which it answers
// by removing the store it had begun, and killed outright, whose half store the next run of the
// same command removes before it makes the store whole.
#include "support/file_text.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The number of entries directly in a folder (0 when it is not there).
std::size_t EntryCount(const std::string& folder)
{
    std::size_t count = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        ++count;
    return count;
}

TEST(DemoImportCut, AStoppedOrKilledImportLeavesNothingThatBlocksTheSameCommand)
{
    ScratchFolder scratch;
    constexpr int kFiles = 300;
    const std::string body(1000, 'x');
    for (int i = 0; i < kFiles; ++i)
        scratch.Write("import/m" + std::to_string(100000 + i) + ".eml",
                      "From: a@example.com\r\nSubject: Message " + std::to_string(i) + "\r\n\r\n" + body + "\r\n");
    const std::string tool = BuiltToolPath("prvx-demo");
    for (const int signal : {SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        const std::string root = scratch.Native("root-" + std::to_string(signal));
        const std::vector<std::string> arguments{root, "--import", "Big=" + scratch.Native("import")};
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Quiet: the progress lines are not this test's to show.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ExecProgram(tool, arguments);
        }
        // Held still while a part of the messages is in the store, then the signal comes.
        const std::string imported = root + "/Windows Live Mail/Storage Folders/Big";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (EntryCount(imported) < 30 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(child, SIGSTOP);
        const std::size_t copied = EntryCount(imported);
        ::kill(child, signal);
        ::kill(child, SIGCONT);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_GE(copied, 30u);
        ASSERT_LT(copied, static_cast<std::size_t>(kFiles)) << "the import ended before the signal";
        if (signal == SIGKILL) {
            ASSERT_TRUE(WIFSIGNALED(status));
        } else {
            // Stopped after the file in hand, with the store it had begun removed.
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 1);
            EXPECT_FALSE(fs::exists(root + "/Windows Live Mail"));
        }
        // The same command again makes the whole store.
        std::string output;
        ASSERT_EQ(RunProgram(tool, arguments, output, true), 0) << output;
        EXPECT_EQ(EntryCount(imported), static_cast<std::size_t>(kFiles));
        for (const auto& entry : fs::directory_iterator(root))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
        // And a third run finds a store made, as before.
        EXPECT_EQ(RunProgram(tool, arguments, output, true), 1);
        EXPECT_NE(output.find("exists already"), std::string::npos) << output;
    }
}

} // namespace
