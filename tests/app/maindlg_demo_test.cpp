// The main dialog's demo draws the README's pictures; it starts as the program does, so its scan
// of a demo store finds what the program finds, and it is as quiet on the terminal. prvx-scan
// predicts that scan: the same pairs, each with the same original.
#include "support/file_text.h"
#include "support/run_program.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct STR_PRINTED_SCAN {
    std::set<std::pair<std::string, std::string>> pairs; // duplicate, original
    std::map<std::string, std::string> counters;         // "Duplicates" -> "35"
};

// The lines "duplicate<TAB>original" and "Name: value" that both programs print.
STR_PRINTED_SCAN ReadPrintedScan(const std::string& output)
{
    STR_PRINTED_SCAN scan;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        const size_t colon = line.find(": ");
        if (tab != std::string::npos)
            scan.pairs.emplace(line.substr(0, tab), line.substr(tab + 1));
        else if (colon != std::string::npos)
            scan.counters[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return scan;
}

TEST(MainDialogDemo, ScansTheDemoStoreAsTheProgramAndPrvxScanDo)
{
    ScratchFolder scratch;
    // Start-up writes the autostart entry; the trash and the data stay in the scratch folder.
    ScopedVariable config("XDG_CONFIG_HOME", scratch.Native("config"));
    ScopedVariable data("XDG_DATA_HOME", scratch.Native("data"));
    const std::string root = scratch.Native("root");
    std::string output;
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {root}, output), 0) << output;

    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-scan"), {"--root", root, "--action", "display"}, output), 0) << output;
    const STR_PRINTED_SCAN tool = ReadPrintedScan(output);
    // Its standard error goes to a file of its own.
    const std::string errorsPath = scratch.Native("errors.txt");
    const int savedErrors = ::dup(2);
    const int errorsFile = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(errorsFile, 0);
    ::dup2(errorsFile, 2);
    const int exitCode = RunProgram(BuiltToolPath("prvx-maindlg-demo"),
                                    {"--root", root, "--check-all", "--grab-results", scratch.Native("results.png")},
                                    output);
    ::dup2(savedErrors, 2);
    ::close(savedErrors);
    ::close(errorsFile);
    const std::string errors = ReadFile(errorsPath);
    ASSERT_EQ(exitCode, 0) << output << errors;
    const STR_PRINTED_SCAN demo = ReadPrintedScan(output);
    // The results window's preview started the web engine, which tells its set-up only when
    // asked to.
    EXPECT_EQ(errors.find("Sandboxing disabled"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("qt.webenginecontext"), std::string::npos) << errors;

    // The header names are loaded as at the program's start: without them no header is compared
    // and messages with other subjects pair up (45 duplicates instead of 35).
    ASSERT_FALSE(tool.pairs.empty());
    ASSERT_EQ(demo.counters.count("Duplicates"), 1u) << output;
    EXPECT_EQ(demo.counters.at("Duplicates"), tool.counters.at("Duplicates"));
    EXPECT_EQ(demo.counters.at("Originals"), tool.counters.at("Originals"));
    EXPECT_EQ(demo.counters.at("Messages scanned"), tool.counters.at("Messages scanned"));
    // The folders in the program's order: a copy met first stays the original (the Junk E-mail
    // copies before their Inbox copies).
    EXPECT_EQ(demo.pairs.size(), tool.pairs.size());
    for (const auto& [duplicate, original] : demo.pairs)
        EXPECT_TRUE(tool.pairs.count({duplicate, original}) == 1) << duplicate << " has the original " << original;
}

} // namespace
