// Writing a file in one piece when the writer is ended at any step or a step fails: the file is
// always whole, the old or the new, and no work file stays once the next writer has been there.
#include "platform/replacement_file.h"

#include "support/file_text.h"
#include "support/holder_process.h"
#include "support/own_mounts.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The writer ends after each of its steps, as a kill would: the file is the old or the new one,
// whole; the next writer in that folder (another process) removes the work file left behind.
TEST(ReplacementFileTest, ACutAtEveryStepLeavesTheOldOrTheNewFileAndTheNextWriterTidies)
{
    const struct {
        const char* step;
        const char* content;
    } rows[] = {{"created", "old"}, {"flushed", "old"}, {"closed", "old"}, {"renamed", "new"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        ScratchFolder folder;
        const std::string target = folder.Write("Mail.StoreState", "old");
        static std::string endAt;
        endAt = row.step;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SetReplacementFileTestHook([](const char* reached) {
                if (endAt == reached)
                    ::_exit(0);
            });
            (void)ReplaceFileContent(target, "new");
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the step was never reached";
        EXPECT_EQ(ReadFile(target), row.content);

        ASSERT_TRUE(ReplaceFileContent(target, "third"));
        EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"Mail.StoreState"});
        EXPECT_EQ(ReadFile(target), "third");
    }
}

// Only the work files of writers that ended go: of this writer's exact name shape, regular files
// of this user, whose maker runs no more and which nobody holds locked (a writer on another
// system sharing the folder, whose process id means nothing here, holds its own locked).
TEST(ReplacementFileTest, OnlyWorkFilesOfEndedWritersGo)
{
    ScratchFolder folder;
    const std::string ended = std::to_string(EndedProcessId());
    const std::string target = folder.Write("HKEY_CURRENT_USER.reg", "old");
    HolderProcess running(target, O_RDONLY);
    ASSERT_TRUE(running.Holding());
    const std::string live = std::to_string(running.Pid());
    const std::set<std::string> staying = {
        "HKEY_CURRENT_USER.reg",
        "HKEY_CURRENT_USER.reg.~" + live + "-0",   // its maker runs
        "HKEY_CURRENT_USER.reg.~" + ended + "-1",  // held locked
        "HKEY_CURRENT_USER.reg.~" + ended + "-x",  // not the shape
        "HKEY_CURRENT_USER.reg.~" + ended + "-2.bak",
        "HKEY_CURRENT_USER.reg~" + ended + "-3",
        ".~" + ended + "-4",
        "notes.~" + ended + "-5",                  // a link
        "notes.~" + ended + "-6",                  // a folder
        "notes.~" + ended + "-7",                  // another user's
    };
    for (const std::string& name : staying)
        if (name.find("notes") == std::string::npos)
            folder.Write(name, name);
    folder.Write("HKEY_CURRENT_USER.reg.~" + ended + "-0", "a killed writer's");
    folder.Write("Log.xml.~" + ended + "-12", "another killed writer's");
    ASSERT_EQ(::symlink("HKEY_CURRENT_USER.reg", folder.Native("notes.~" + ended + "-5").c_str()), 0);
    fs::create_directories(folder.Native("notes.~" + ended + "-6"));
    folder.Write("notes.~" + ended + "-7", "theirs");
    const bool otherOwner = ::geteuid() == 0 && ::chown(folder.Native("notes.~" + ended + "-7").c_str(), 65534, 65534) == 0;
    HolderProcess otherSystem(folder.Native("HKEY_CURRENT_USER.reg.~" + ended + "-1"), O_RDONLY, true);
    ASSERT_TRUE(otherSystem.Holding());

    ASSERT_TRUE(ReplaceFileContent(target, "new"));
    std::set<std::string> expected = staying;
    if (!otherOwner)
        expected.erase("notes.~" + ended + "-7");
    std::set<std::string> names = Names(folder.Path());
    if (!otherOwner)
        names.erase("notes.~" + ended + "-7");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(ReadFile(target), "new");
}

// Each step failing in turn: the file is not replaced, the failure is told with the step's own
// system error, and nothing is left beside the file.
TEST(ReplacementFileTest, AFailingStepLeavesTheFileAsItWasAndNothingBeside)
{
    const struct {
        const char* name;
        bool (*prepare)(const std::string& folder);
        int error;
    } rows[] = {
        {"a read-only folder", [](const std::string& folder) { return MountReadOnly(folder); }, EROFS},
        {"a full disk",
         [](const std::string& folder) {
             if (!MountSmallFileSystem(folder, "256k", 16 * 1024))
                 return false;
             WriteFile(folder + "/Log.xml", "old");
             return true;
         },
         ENOSPC},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder scratch;
        const std::string folder = scratch.Native("data");
        const std::string report = scratch.Native("report");
        scratch.Write("data/Log.xml", "old");
        const int result = RunWithOwnMounts([&] {
            if (!row.prepare(folder))
                return kNoOwnMounts;
            errno = 0;
            CReplacementFile file(folder + "/Log.xml");
            const bool written = file.IsOpen() && file.Write(std::string(64 * 1024, 'n'));
            const bool replaced = written && file.Commit();
            const int error = errno;
            file.Discard();
            std::string names;
            for (const std::string& name : Names(folder))
                names += name + " ";
            WriteFile(report, std::string(replaced ? "replaced " : "refused ") + std::to_string(error) + " " +
                                  ReadFile(folder + "/Log.xml") + " | " + names);
            return 0;
        });
        if (result == kNoOwnMounts)
            GTEST_SKIP() << "no file systems of a test's own can be mounted here";
        ASSERT_EQ(result, 0);
        const std::string beside = row.error == ENOSPC ? "Log.xml fill " : "Log.xml ";
        EXPECT_EQ(ReadFile(report), "refused " + std::to_string(row.error) + " old | " + beside);
    }
}

} // namespace
