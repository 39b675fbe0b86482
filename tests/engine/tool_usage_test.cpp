// Every tool, asked for its usage, prints it on standard output and ends with 0; a wrong command
// line gives the usage on standard error and the exit code 2. The window demos answer --help
// and refuse an unknown option before they need a display.
#include "support/run_program.h"
#include "support/file_text.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

// The program built beside the tools ("<build>/prvx").
std::string BuiltProgramPath(const std::string& name)
{
    return (std::filesystem::path(BuiltToolPath(name)).parent_path().parent_path() / name).string();
}

// One run of a program in a working folder of its own, which is its home too, without a display:
// its exit code, and what it wrote to standard output and standard error.
struct ProgramRun {
    std::string label;
    std::string program;
    std::vector<std::string> arguments;
    std::string folder; // holds "work" (the working folder), "out" and "err"
    int exitCode = -1;
    std::string out{}, err{};
};

pid_t Start(const ProgramRun& run)
{
    std::filesystem::create_directories(run.folder + "/work");
    const pid_t child = ::fork();
    if (child == 0) {
        const int outFd = ::open((run.folder + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = ::open((run.folder + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string work = run.folder + "/work";
        if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0 || ::chdir(work.c_str()) != 0)
            ::_exit(127);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                 "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            ::unsetenv(name);
        ::setenv("HOME", work.c_str(), 1);
        ::setenv("PRVX_PLATFORM_ROOT", (work + "/platform").c_str(), 1);
        ExecProgram(run.program, run.arguments);
    }
    return child;
}

// Runs them all, a few at a time (the window demos take most of a second to load).
void RunAll(std::vector<ProgramRun>& runs)
{
    constexpr size_t kAtOnce = 6;
    std::vector<std::pair<pid_t, ProgramRun*>> running;
    size_t next = 0;
    while (next < runs.size() || !running.empty()) {
        while (next < runs.size() && running.size() < kAtOnce) {
            running.emplace_back(Start(runs[next]), &runs[next]);
            ++next;
        }
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended < 0)
            break;
        for (auto at = running.begin(); at != running.end(); ++at) {
            if (at->first != ended)
                continue;
            ProgramRun& run = *at->second;
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            run.out = ReadFile(run.folder + "/out");
            run.err = ReadFile(run.folder + "/err");
            running.erase(at);
            break;
        }
    }
}

TEST(ToolUsageTest, HelpGoesToStandardOutputAndAWrongCommandLineToStandardError)
{
    struct Case {
        const char* tool;
        bool refuses;                   // refuses a wrong command line without a display
        std::vector<std::string> wrong; // such a command line
    };
    std::vector<Case> cases = {
        {"prvx-demo", true, {}},
        {"prvx-html", true, {"no-such-command", "file"}},
        {"prvx-key", true, {"--no-such-option"}},
        {"prvx-ls", true, {"only-a-folder"}},
        {"prvx-mimedump", true, {}},
        {"prvx-partdump", true, {}},
        {"prvx-reg", true, {"no-such-command"}},
        {"prvx-scan", true, {"--no-such-option"}},
        {"prvx-storedump", true, {"one", "two"}},
    };
#if PRVX_WINDOW_DEMOS
    cases.insert(cases.end(), {
        {"prvx-about-demo", true, {"--no-such-option"}},
        {"prvx-compare-demo", true, {"only-one-file"}},
        {"prvx-maindlg-demo", true, {"--no-such-option"}},
        {"prvx-controls-demo", false, {}},
        {"prvx-controls2-demo", false, {}},
        {"prvx-preview-demo", false, {}},
        {"prvx-prompt-demo", false, {}},
        {"prvx-settings-demo", false, {}},
    });
#endif
    for (const Case& test : cases) {
        SCOPED_TRACE(test.tool);
        const std::string usage = std::string("usage: ") + test.tool;
        for (const char* asked : {"--help", "-h"}) {
            std::string output;
            EXPECT_EQ(RunProgram(BuiltToolPath(test.tool), {asked}, output), 0) << asked;
            EXPECT_EQ(output.find(usage), 0u) << asked << ": " << output;
        }
        if (!test.refuses)
            continue;
        std::string output;
        EXPECT_EQ(RunProgram(BuiltToolPath(test.tool), test.wrong, output), 2);
        EXPECT_EQ(output, "") << "the usage of a wrong command line went to standard output";
        EXPECT_EQ(RunProgram(BuiltToolPath(test.tool), test.wrong, output, true), 2);
        EXPECT_NE(output.find(usage), std::string::npos) << output;
    }
}

TEST(ToolUsageTest, AnUnknownOptionAnywhereIsRefusedBeforeAnythingIsWrittenOrADisplayIsNeeded)
{
    struct Case {
        const char* tool;
        std::vector<std::string> right; // a command line the unknown option goes in front of or after
        bool program = false;           // the program itself, not a tool
    };
    std::vector<Case> cases = {
        {"prvx-demo", {"root"}},
        {"prvx-html", {"imgs", "page.html"}},
        {"prvx-key", {"message.eml"}},
        {"prvx-ls", {"folder", "*"}},
        {"prvx-mimedump", {"message.eml"}},
        {"prvx-partdump", {"message.eml"}},
        {"prvx-reg", {"dump"}},
        {"prvx-scan", {"--folder", "Inbox"}},
        {"prvx-storedump", {"root"}},
    };
#if PRVX_WINDOW_DEMOS
    cases.insert(cases.end(), {
        {"prvx-about-demo", {"--grab", "about.png"}},
        {"prvx-compare-demo", {"one.eml", "two.eml"}},
        {"prvx-maindlg-demo", {"--reduced"}},
        {"prvx-controls-demo", {"--grab", "controls.png"}},
        {"prvx-controls2-demo", {"--grab", "controls.png"}},
        {"prvx-preview-demo", {"--select", "1", "message.eml"}},
        {"prvx-prompt-demo", {"one.eml", "two.eml"}},
        {"prvx-settings-demo", {"--toolbar"}},
        {"prvx", {"/startup"}, true},
    });
#endif
    // The unknown option in front of a right command line for one tool, after it for the next.
    ScratchFolder scratch;
    std::vector<ProgramRun> runs;
    for (const Case& test : cases) {
        const std::string path = test.program ? BuiltProgramPath(test.tool) : BuiltToolPath(test.tool);
        const bool first = runs.size() % 2 == 0;
        std::vector<std::string> arguments = test.right;
        arguments.insert(first ? arguments.begin() : arguments.end(), first ? "--no-such-option" : "-x");
        runs.push_back({test.tool, path, arguments, scratch.Native(std::to_string(runs.size()))});
        // The program's usage, asked for, and nothing started.
        if (test.program)
            runs.push_back({test.tool, path, {"--help"}, scratch.Native(std::to_string(runs.size()))});
    }
    RunAll(runs);
    for (const ProgramRun& run : runs) {
        SCOPED_TRACE(run.label + " " + ::testing::PrintToString(run.arguments));
        const std::string usage = "usage: " + run.label + " ";
        const bool asked = run.arguments.front() == "--help";
        EXPECT_EQ(run.exitCode, asked ? 0 : 2);
        EXPECT_EQ((asked ? run.out : run.err).find(usage), 0u) << run.out << run.err;
        EXPECT_EQ(asked ? run.err : run.out, "");
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(run.folder + "/work"))
            written.push_back(entry.path().filename().string());
        EXPECT_TRUE(written.empty()) << ::testing::PrintToString(written);
    }
}

// The README's synopses of the tools it gives one for name every option their usage has.
TEST(ToolUsageTest, TheReadmeNamesEveryOptionOfTheToolsItShowsTheUsageOf)
{
    const std::string readme = ReadFile(std::string(PRVX_TEST_DATA_DIR) + "/../../README.md");
    ASSERT_FALSE(readme.empty());
    std::vector<std::string> tools = {"prvx-scan", "prvx-demo", "prvx-storedump", "prvx-mimedump", "prvx-partdump"};
#if PRVX_WINDOW_DEMOS
    tools.insert(tools.end(), {"prvx-maindlg-demo", "prvx-preview-demo", "prvx-compare-demo", "prvx-prompt-demo",
                               "prvx-settings-demo"});
#endif
    for (const std::string& tool : tools) {
        SCOPED_TRACE(tool);
        std::string usage;
        ASSERT_EQ(RunProgram(BuiltToolPath(tool), {"--help"}, usage), 0);
        EXPECT_NE(readme.find("`" + tool), std::string::npos);
        for (size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
            const size_t end = usage.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
            const std::string option = usage.substr(at, end - at);
            EXPECT_NE(readme.find(option), std::string::npos) << option;
            at = end == std::string::npos ? usage.size() : end;
        }
    }
}

} // namespace
