// What the settling of a folder found under a private name is named in the error log with what
// became of it: a deletion cut short whose file went back to its path, beside a new file there,
// or stays where it is because nothing tells its path.
#include "engine/settled_files.h"

#include "platform/taken_file.h"
#include "support/file_text.h"
#include "support/scratch_folder.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(SettledFiles, EachFilePutRightIsNamedInTheErrorLog)
{
    ScratchFolder scratch;
    static std::u16string log;
    log = NarrowToWide(scratch.Path() + "/Errors.log", kCodePageUtf8, kCodePageUtf8);
    static std::vector<std::u16string> status;
    status.clear();
    TellSettledFilesInErrorLog([] { return log; }, {}, [](const std::u16string& summary) { status.push_back(summary); });
    const std::string folder = scratch.Path() + "/Inbox";
    // Work files of a process on another machine, two days old: left by a step cut short.
    const std::string tail = "99999999-1-0123456789abcdef0123456789abcdef.4026531836-Zx81Lr";
    const auto leave = [&](const std::string& taken, const std::string& bytes) {
        scratch.Write("Inbox/" + taken, bytes);
        fs::last_write_time(folder + "/" + taken, fs::file_time_type::clock::now() - std::chrono::hours(48));
    };
    const std::string back = fs::path(TakenNameBeside(folder + "/msg-1.eml", "trashing", tail)).filename().string();
    const std::string beside =
        fs::path(TakenNameBeside(folder + "/msg-2.eml", "taken", "99999999-1-0123456789abcdef0123456789abcdef.4026531836-000001"))
            .filename()
            .string();
    leave(back, "first");
    leave(beside, "second");
    scratch.Write("Inbox/msg-2.eml", "a new file at the path");
    leave(".trashing-" + tail.substr(0, tail.size() - 1) + "s", "third");

    EXPECT_EQ(SettleTakenFiles(folder).size(), 3u);
    EXPECT_EQ(ReadFile(folder + "/msg-1.eml"), "first");
    EXPECT_EQ(ReadFile(folder + "/msg-2.eml"), "a new file at the path");
    EXPECT_EQ(ReadFile(folder + "/msg-2.eml.kept"), "second");
    const std::string written = ReadFile(scratch.Path() + "/Errors.log");
    const std::string rule = std::string(30, '-');
    EXPECT_NE(written.find(folder + "\r\n" + folder + "/msg-1.eml\r\nError: A deletion that was cut short (the program or "
                           "a tool ended in the middle of it) had left this message file under the hidden name \"" +
                           back + "\".\r\nUndertaken Action: The file was put back at its path.\r\n" + rule),
              std::string::npos)
        << written;
    EXPECT_NE(written.find(folder + "/msg-2.eml\r\nError: A file action of the compare window that was cut short had "
                           "left this message file under the hidden name \"" +
                           beside + "\".\r\nUndertaken Action: Another file had taken its path meanwhile: both are kept, "
                           "the new file at the path and this one as \"msg-2.eml.kept\"."),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("Undertaken Action: None: nothing tells the path it was taken from, so it stays under that "
                           "name."),
              std::string::npos)
        << written;
    // The status line tells where each one is now, by its path.
    const auto told = [&](const std::string& text) {
        const std::u16string wide = NarrowToWide(text, kCodePageUtf8, kCodePageUtf8);
        return std::count_if(status.begin(), status.end(),
                             [&](const std::u16string& line) { return line.find(wide) != std::u16string::npos; });
    };
    ASSERT_EQ(status.size(), 3u);
    EXPECT_EQ(told(" is back at its path \"" + folder + "/msg-1.eml\"."), 1);
    EXPECT_EQ(told(" is kept beside a new file at its path, as \"" + folder + "/msg-2.eml.kept\"."), 1);
    EXPECT_EQ(told(" could not be put back: it lies at \"" + folder + "/.trashing-"), 1);
    EXPECT_EQ(told("The error log says more."), 3);
    // Told once: the file that stays is not named again at the next listing.
    fs::remove(scratch.Path() + "/Errors.log");
    SettleTakenFiles(folder);
    EXPECT_FALSE(fs::exists(scratch.Path() + "/Errors.log"));
    TellSettledFilesInErrorLog(nullptr);
}

} // namespace
