// Every tool, asked for its usage, prints it on standard output and ends with 0; a wrong command
// line gives the usage on standard error and the exit code 2. The window demos answer --help
// before they need a display.
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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

} // namespace
