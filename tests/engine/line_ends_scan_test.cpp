// A corpus of generated messages (the demo store's messages and the benchmark's), imported
// into a store once with CR LF line ends and once with bare LF: the scan tool reads both alike.
#include "bench/generated_messages.h"
#include "support/file_text.h"
#include "support/run_program.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string WithoutCr(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out.push_back(text[i]);
    }
    return out;
}

// The scan's output with the root named "ROOT"; the lines of space taken are left out, since
// they count the files' bytes, which LF line ends make fewer.
std::string ScanOutput(const std::string& root)
{
    std::string output;
    EXPECT_EQ(RunProgram(BuiltToolPath("prvx-scan"), {"--root", root}, output), 0) << output;
    std::istringstream lines(output);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Space by ", 0) == 0)
            continue;
        for (std::size_t at = line.find(root); at != std::string::npos; at = line.find(root, at))
            line.replace(at, root.size(), "ROOT");
        kept += line + "\n";
    }
    return kept;
}

} // namespace

TEST(LineEndsScan, CrLfAndLfCorporaGiveTheSameScan)
{
    ScratchFolder scratch;
    const ScopedVariable dataHome{"XDG_DATA_HOME", scratch.Native("data")};
    std::string output;
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {scratch.Native("source")}, output), 0) << output;

    // The corpus: every message of a demo store (its duplicate groups of every kind), and
    // benchmark messages with and without attachments, each twice.
    std::vector<std::string> messages;
    for (const auto& entry : fs::recursive_directory_iterator(scratch.Native("source")))
        if (entry.is_regular_file() && entry.path().extension() == ".eml")
            messages.push_back(ReadFile(entry.path().string()));
    std::sort(messages.begin(), messages.end());
    ASSERT_GT(messages.size(), 100u);
    for (int i = 0; i < 6; ++i) {
        messages.push_back(MakeMessage(i, i % 2 == 0));
        messages.push_back(MakeMessage(i, i % 2 == 0));
    }
    for (std::size_t i = 0; i < messages.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "m%04zu.eml", i);
        scratch.Write(std::string("crlf/") + name, messages[i]);
        scratch.Write(std::string("lf/") + name, WithoutCr(messages[i]));
    }
    ASSERT_NE(ReadFile(scratch.Native("crlf/m0000.eml")), ReadFile(scratch.Native("lf/m0000.eml")));

    for (const char* form : {"crlf", "lf"}) {
        ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"),
                             {scratch.Native(std::string("root-") + form), "--import",
                              "Corpus=" + scratch.Native(form)},
                             output),
                  0)
            << output;
    }
    const std::string crlf = ScanOutput(scratch.Native("root-crlf"));
    const std::string lf = ScanOutput(scratch.Native("root-lf"));
    EXPECT_NE(crlf.find("/Corpus/"), std::string::npos) << crlf;
    EXPECT_EQ(lf, crlf);
}
