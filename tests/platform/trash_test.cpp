// Moving files into the desktop's trash, on the trash's own file system and (as across file
// systems) by a copy: what the trash holds afterwards when everything works, when a step fails,
// and when the process ends between the steps.
#include "platform/trash.h"

#include "support/file_text.h"
#include "support/own_mounts.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "support/trash_restore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every name in the trash's "files" and "info" folders, hidden ones too ("files/x", "info/x").
std::set<std::string> TrashNames(const std::string& trash)
{
    std::set<std::string> names;
    for (const char* part : {"files", "info"}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(trash + "/" + part, error))
            names.insert(std::string(part) + "/" + entry.path().filename().string());
    }
    return names;
}

// Moves the file to the trash in a child process and gives the child's wait status (-1 when no
// child could be made); the test's hooks decide where the child ends.
int MoveToTrashInChild(const std::string& source)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        [[maybe_unused]] const bool moved = MoveToTrash(source); // the files tell what was done
        ::_exit(1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Moves the file to the trash in a child process that ends, as a kill would, when the move
// reaches the step; false when the child ended otherwise (the step was never reached).
bool CutMoveAt(STR_TRASH_TEST_HOOKS& hooks, const std::string& source, const std::string& step)
{
    static std::string endAt;
    endAt = step;
    hooks.afterStep = [](const char* reached) {
        if (endAt == reached)
            ::_exit(0);
    };
    const int status = MoveToTrashInChild(source);
    hooks.afterStep = nullptr;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class TrashFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTrashTestHooks(&hooks);
        source = scratch.Write("store/msg-1A.eml", "From: a\r\n\r\nbody\r\n");
    }
    void TearDown() override { SetTrashTestHooks(nullptr); }

    ScratchFolder scratch;
    ScopedVariable dataHome{"XDG_DATA_HOME", (scratch.Path() + "/data").c_str()};
    std::string trash = scratch.Path() + "/data/Trash";
    STR_TRASH_TEST_HOOKS hooks;
    std::string source;
};

// Each test once with the entry renamed into the trash, once copied as to another file system.
class TrashTest : public TrashFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        TrashFixture::SetUp();
        hooks.alwaysCopy = GetParam();
    }
};

TEST_P(TrashTest, AnEntryGoesWithItsInfoFileAndNothingElse)
{
    ASSERT_TRUE(MoveToTrash(source));
    EXPECT_FALSE(fs::exists(source));
    // The same name again takes the next free one.
    scratch.Write("store/msg-1A.eml", "second");
    ASSERT_TRUE(MoveToTrash(source));
    EXPECT_EQ(TrashNames(trash), (std::set<std::string>{"files/msg-1A.eml", "files/msg-1A.2.eml",
                                                        "info/msg-1A.eml.trashinfo", "info/msg-1A.2.eml.trashinfo"}));
    EXPECT_EQ(ReadFile(trash + "/files/msg-1A.eml"), "From: a\r\n\r\nbody\r\n");
    EXPECT_EQ(ReadFile(trash + "/files/msg-1A.2.eml"), "second");
    const std::string info = ReadFile(trash + "/info/msg-1A.2.eml.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + PercentEncodePath(source) + "\nDeletionDate=", 0), 0u) << info;
}

// An original that cannot be removed (a read-only or unchangeable store folder) stays, and the
// trash keeps nothing of it: no copy without an info file, no info file without its copy.
TEST_F(TrashFixture, AnOriginalThatCannotBeRemovedLeavesNothingInTheTrash)
{
    hooks.removeSource = [](const std::string&) { return false; };
    hooks.alwaysCopy = true;
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_FALSE(MoveToTrash(source));
    EXPECT_EQ(ReadFile(source), "From: a\r\n\r\nbody\r\n");
    EXPECT_EQ(TrashNames(trash), std::set<std::string>{});
}

// What a user who restores everything the trash holds gets back: the trash must then be empty
// (every entry had its record, every record its entry) and hold no work file. The restored
// folder's files by path; "" and a failure message when the trash held something else.
// A work file left in the trash, an entry without its record or a record without its entry; ""
// when there is none.
std::string UnpairedOrWorkFiles(const std::string& trash)
{
    const std::set<std::string> before = TrashNames(trash);
    for (const std::string& name : before)
        if (name.find("/.") != std::string::npos)
            return "a work file left: " + name;
    for (const std::string& name : before) {
        if (name.rfind("files/", 0) == 0 && !before.count("info/" + name.substr(6) + ".trashinfo"))
            return "an entry without its record: " + name;
        if (name.rfind("info/", 0) == 0 && !before.count("files/" + name.substr(5, name.size() - 15)))
            return "a record without its entry: " + name;
    }
    return {};
}

std::string RestoredOrWhatIsLeft(const std::string& trash)
{
    if (const std::string left = UnpairedOrWorkFiles(trash); !left.empty())
        return left;
    RestoreTrash(trash);
    return TrashNames(trash).empty() ? std::string() : "not restored: " + ::testing::PrintToString(TrashNames(trash));
}

// The process ends after each step of a move (as a kill would), then another process moves
// another message: every message is in its folder or in the trash with the record that names
// it, whole, and no record or work file is left without its entry. Restoring the trash then
// gives back both messages as they were.
TEST_P(TrashTest, ACutAtEveryStepLeavesEachMessageInItsFolderOrRecordedInTheTrash)
{
    const std::vector<std::string> steps = GetParam()
                                               ? std::vector<std::string>{"pending", "taken", "info", "copy", "file", "original"}
                                               : std::vector<std::string>{"pending", "taken", "info", "file"};
    for (const std::string& step : steps) {
        SCOPED_TRACE(step);
        ScratchFolder round;
        const ScopedVariable home{"XDG_DATA_HOME", round.Path() + "/data"};
        const std::string message = round.Write("store/msg-1A.eml", "From: a\r\n\r\nbody\r\n");
        ASSERT_TRUE(CutMoveAt(hooks, message, step)) << "the step was never reached";
        ASSERT_TRUE(MoveToTrash(round.Write("store/msg-2B.eml", "From: b\r\n\r\nother\r\n")));

        EXPECT_EQ(RestoredOrWhatIsLeft(round.Path() + "/data/Trash"), "");
        EXPECT_EQ(FolderSnapshot(round.Path() + "/store"),
                  (std::map<std::string, std::string>{{"msg-1A.eml", "From: a\r\n\r\nbody\r\n"},
                                                      {"msg-2B.eml", "From: b\r\n\r\nother\r\n"}}));
    }
}

// A move cut short while the original lay under its private name, and meanwhile another program
// put a new file at the original's path: the next move puts the original back beside the new
// file under a name of its own, or, once its copy reached the trash with its record, removes it
// as the move would have. Either way both versions are kept.
TEST_P(TrashTest, AnOriginalTakenByACutMoveGoesBackBesideANewFileAtItsPath)
{
    const std::string original = "From: a\r\n\r\nbody\r\n";
    const std::string newer = "From: a\r\n\r\nwritten meanwhile\r\n";
    const struct {
        const char* step;
        std::map<std::string, std::string> store; // afterwards
        std::vector<std::string> inTrash;
    } rows[] = {
        {"taken", {{"msg-1A.eml", newer}, {"msg-1A.eml.kept", original}}, {}},
        {"info", {{"msg-1A.eml", newer}, {"msg-1A.eml.kept", original}}, {}},
        {"copy", {{"msg-1A.eml", newer}, {"msg-1A.eml.kept", original}}, {}},
        {"file", {{"msg-1A.eml", newer}}, {"msg-1A.eml"}},
    };
    for (const auto& row : rows) {
        if (!GetParam() && std::string(row.step) == "copy")
            continue;
        SCOPED_TRACE(row.step);
        ScratchFolder round;
        const ScopedVariable home{"XDG_DATA_HOME", round.Path() + "/data"};
        const std::string message = round.Write("store/msg-1A.eml", original);
        ASSERT_TRUE(CutMoveAt(hooks, message, row.step)) << "the step was never reached";
        round.Write("store/msg-1A.eml", newer);
        const std::string other = round.Write("elsewhere/msg-2B.eml", "From: b\r\n\r\nother\r\n");
        ASSERT_TRUE(MoveToTrash(other));

        EXPECT_EQ(FolderSnapshot(round.Path() + "/store"), row.store);
        std::vector<std::string> expected = row.inTrash;
        expected.push_back("msg-2B.eml");
        EXPECT_EQ(RestoreTrash(round.Path() + "/data/Trash"), expected);
    }
}

// What another program does to a message file while it is being moved to the trash.
enum class WriterAct {
    Replace,              // writes a new version beside it and renames that over it (a sync tool)
    Rewrite,              // writes the path again, emptied first (an editor saving in place)
    WriteIntoOpenFile,    // writes new bytes into the file it opened before the move began
    Remove,               // removes it
    WriteIntoAndSaveAnew, // writes into the open file, then saves another new file at the path
};

const std::string kCompared = "From: a\r\n\r\nthe version that was compared\r\n";
const std::string kWritten = "From: a\r\n\r\nthe version another program wrote meanwhile\r\n";
const std::string kSaved = "From: a\r\n\r\nsaved anew\r\n";

// The writer, acting once at the step of a move that it is given.
struct STR_WRITER {
    std::string step;
    WriterAct act = WriterAct::Replace;
    std::string path;
    int openFile = -1;
    bool acted = false;
};
STR_WRITER g_writer;

void WriterActs(const char* reached)
{
    if (g_writer.acted || g_writer.step != reached)
        return;
    g_writer.acted = true;
    const std::string& path = g_writer.path;
    const auto intoOpenFile = [] {
        return ::ftruncate(g_writer.openFile, 0) == 0 &&
               ::pwrite(g_writer.openFile, kWritten.data(), kWritten.size(), 0) == static_cast<ssize_t>(kWritten.size());
    };
    switch (g_writer.act) {
    case WriterAct::Replace:
        WriteFile(path + ".new", kWritten);
        fs::rename(path + ".new", path);
        break;
    case WriterAct::Rewrite:
        WriteFile(path, kWritten);
        break;
    case WriterAct::WriteIntoOpenFile:
        g_writer.acted = intoOpenFile();
        break;
    case WriterAct::Remove:
        ::unlink(path.c_str());
        break;
    case WriterAct::WriteIntoAndSaveAnew:
        g_writer.acted = intoOpenFile();
        WriteFile(path, kSaved);
        break;
    }
}

const char* ActName(WriterAct act)
{
    switch (act) {
    case WriterAct::Replace:
        return "replaced";
    case WriterAct::Rewrite:
        return "rewritten";
    case WriterAct::WriteIntoOpenFile:
        return "written into";
    case WriterAct::Remove:
        return "removed";
    case WriterAct::WriteIntoAndSaveAnew:
        return "written into and saved anew";
    }
    return "";
}

// What a move ends with: its result, the trash's entries and the store folder's files.
struct STR_MOVE_OUTCOME {
    bool moved = false;
    TrashStep step = TrashStep::None;
    std::string keptAs; // the name beside the path
    std::map<std::string, std::string> trash;
    std::map<std::string, std::string> store;

    bool operator==(const STR_MOVE_OUTCOME&) const = default;
};

std::string Describe(const STR_MOVE_OUTCOME& outcome)
{
    std::string text = outcome.moved ? "moved" : "refused at step " + std::to_string(static_cast<int>(outcome.step));
    if (!outcome.keptAs.empty())
        text += ", kept as " + outcome.keptAs;
    for (const auto& [part, files] : {std::pair{"trash", &outcome.trash}, std::pair{"store", &outcome.store}}) {
        text += std::string("; ") + part + ":";
        for (const auto& [name, bytes] : *files)
            text += " " + name + "=" + (bytes == kCompared ? "compared" : bytes == kWritten ? "written" : bytes == kSaved ? "saved" : "other");
    }
    return text;
}

// What must come of the writer's act at the step: the trash holds exactly the file that was
// compared (with expected) or the file taken from the path, never a version that changed under
// the move, and every other version is where its writer put it (or, when the path was taken
// meanwhile, beside it). A version a writer itself wrote over is gone by its own hand.
STR_MOVE_OUTCOME ExpectedOutcome(WriterAct act, const std::string& step, bool expected)
{
    const std::string name = "msg-1A.eml";
    STR_MOVE_OUTCOME outcome;
    if (step == "pending") { // before the take: the path names whatever the writer left there
        if (act == WriterAct::Remove) {
            outcome.step = TrashStep::Find;
            return outcome;
        }
        const std::string now = act == WriterAct::WriteIntoAndSaveAnew ? kSaved : kWritten;
        if (expected) {
            outcome.step = TrashStep::Changed;
            outcome.store = {{name, now}};
        } else {
            outcome.moved = true;
            outcome.trash = {{name, now}};
        }
        return outcome;
    }
    switch (act) {
    case WriterAct::Replace:
    case WriterAct::Rewrite:
        outcome.moved = true;
        outcome.trash = {{name, kCompared}};
        outcome.store = {{name, kWritten}};
        break;
    case WriterAct::Remove:
        outcome.moved = true;
        outcome.trash = {{name, kCompared}};
        break;
    case WriterAct::WriteIntoOpenFile:
        outcome.step = TrashStep::Changed;
        outcome.store = {{name, kWritten}};
        break;
    case WriterAct::WriteIntoAndSaveAnew:
        outcome.step = TrashStep::Changed;
        outcome.keptAs = name + ".kept";
        outcome.store = {{name, kSaved}, {name + ".kept", kWritten}};
        break;
    }
    return outcome;
}

// Whether the writer's act at the step tells a move that acts on the file at the path apart from
// one that acts on the file it took: a removal before the take leaves nothing to move either
// way; once the original is away (removed after its copy, or in the trash's folder), acting on
// the path touches it no more, and a write into the removed original is a write into a removed
// file.
bool Telling(const std::string& step, WriterAct act, bool copied)
{
    const bool intoTheFile = act == WriterAct::WriteIntoOpenFile || act == WriterAct::WriteIntoAndSaveAnew;
    if (step == "pending")
        return act != WriterAct::Remove;
    if (step == "copy")
        return act != WriterAct::Remove;
    if (step == "file")
        return copied ? act != WriterAct::Remove : intoTheFile;
    return step != "original";
}

// Moves a message while a writer acts on it at each step in turn, each act, with and without the
// stamp of the file that was compared; the cases whose outcome is not the one expected (or whose
// trash holds an entry without record, a record without entry or a work file), one per line.
std::string MovesUnderAWriter(bool copied, bool otherFileSystem)
{
    const std::vector<std::string> steps = copied ? std::vector<std::string>{"pending", "taken", "info", "copy", "file", "original"}
                                                  : std::vector<std::string>{"pending", "taken", "info", "file"};
    STR_TRASH_TEST_HOOKS hooks;
    hooks.alwaysCopy = copied && !otherFileSystem;
    hooks.afterStep = WriterActs;
    SetTrashTestHooks(&hooks);
    std::string failures;
    for (const std::string& step : steps) {
        for (WriterAct act : {WriterAct::Replace, WriterAct::Rewrite, WriterAct::WriteIntoOpenFile, WriterAct::Remove,
                              WriterAct::WriteIntoAndSaveAnew}) {
            if (!Telling(step, act, copied))
                continue;
            for (bool expected : {true, false}) {
                // Without the compared file named, the file at the path when the move begins is
                // the one to move, whatever it holds.
                if (step == "pending" && !expected)
                    continue;
                const std::string name = std::string(ActName(act)) + " after \"" + step + "\"" +
                                         (expected ? " (compared file named)" : "");
                ScratchFolder round;
                const std::string data = round.Path() + "/data";
                fs::create_directories(data);
                if (otherFileSystem && ::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=1m") != 0)
                    return "no file system of its own for the trash";
                const ScopedVariable home{"XDG_DATA_HOME", data};
                const std::string path = round.Write("store/msg-1A.eml", kCompared);
                struct stat info {};
                STR_FILE_STAMP stamp;
                ::stat(path.c_str(), &info);
                FileStampOf(info, stamp);
                g_writer = STR_WRITER{step, act, path, ::open(path.c_str(), O_RDWR | O_CLOEXEC), false};

                STR_TRASH_FAILURE failure;
                STR_MOVE_OUTCOME got;
                got.moved = MoveToTrash(path, &failure, expected ? &stamp : nullptr);
                got.step = failure.Step;
                if (!failure.KeptAs.empty())
                    got.keptAs = fs::path(failure.KeptAs).filename().string();
                ::close(g_writer.openFile);
                const std::string trash = data + "/Trash";
                for (const std::string& entry : TrashNames(trash)) {
                    if (entry.rfind("files/", 0) == 0)
                        got.trash[entry.substr(6)] = ReadFile(trash + "/" + entry);
                }
                got.store = FolderSnapshot(round.Path() + "/store");
                std::string left = UnpairedOrWorkFiles(trash);
                for (const auto& [entry, bytes] : got.trash) {
                    const std::string record = ReadFile(trash + "/info/" + entry + ".trashinfo");
                    if (record.find("\nPath=" + PercentEncodePath(path) + "\n") == std::string::npos)
                        left += "a record that does not name the path: " + record;
                }
                if (otherFileSystem)
                    ::umount(data.c_str());

                const STR_MOVE_OUTCOME want = ExpectedOutcome(act, step, expected);
                if (!g_writer.acted)
                    failures += name + ": the step was never reached (or the writer failed)\n";
                else if (!(got == want))
                    failures += name + ": " + Describe(got) + "; expected " + Describe(want) + "\n";
                else if (!left.empty())
                    failures += name + ": " + left + "\n";
            }
        }
    }
    SetTrashTestHooks(nullptr);
    return failures;
}

// Another program acts on the message at each step of its move to the trash (on the trash's file
// system, copied as to another one, and on a file system of its own for the trash): what ends in
// the trash is exactly the file that was compared (or without a stamp, the file taken), and every
// other version is where its writer put it.
TEST_F(TrashFixture, WhatEndsInTheTrashIsTheFileTakenAndEveryOtherVersionStays)
{
    SetTrashTestHooks(nullptr);
    EXPECT_EQ(MovesUnderAWriter(false, false), "");
    EXPECT_EQ(MovesUnderAWriter(true, false), "");
    const std::string report = scratch.Path() + "/report";
    const int result = RunWithOwnMounts([&] {
        WriteFile(report, MovesUnderAWriter(true, true));
        return 0;
    });
    if (result == kNoOwnMounts)
        GTEST_SKIP() << "no file systems of a test's own can be mounted here";
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadFile(report), "");
}

// Each step of a move failing in turn: the move says so, names the step and that step's own
// system error (not one of the tidying after it), and leaves the message in its folder and
// nothing of it in the trash. The store and the trash are on file systems of their own here
// (a read-only view of a folder is a mount of its own as well), so every move is a copy.
TEST_F(TrashFixture, EachStepThatFailsIsNamedAndLeavesNothingBehind)
{
    const std::string store = scratch.Path() + "/store";
    const std::string data = scratch.Path() + "/data";
    const std::string message(64 * 1024, 'm');
    const struct {
        const char* name;
        std::function<bool()> prepare;
        TrashStep step;
        int error;
        std::set<std::string> left; // in the trash afterwards
    } rows[] = {
        {"the message's own folder is read-only", [&] { return MountReadOnly(store); }, TrashStep::Removal, EROFS,
         {"files", "info"}},
        {"the trash is read-only",
         [&] {
             fs::create_directories(trash + "/files");
             fs::create_directories(trash + "/info");
             return MountReadOnly(trash);
         },
         TrashStep::Record, EROFS, {"files", "info"}},
        {"the trash's disk is full", [&] { return MountSmallFileSystem(data, "256k", 16 * 1024); }, TrashStep::Copy, ENOSPC,
         {"files", "info"}},
        {"a pipe is where the trash's files go",
         [&] {
             return MountSmallFileSystem(data, "1m", 512 * 1024) && fs::create_directories(trash) &&
                    ::mkfifo((trash + "/files").c_str(), 0600) == 0;
         },
         TrashStep::Folder, ENOTDIR, {"files"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        scratch.Write("store/msg-1A.eml", message);
        fs::create_directories(data);
        const std::string report = scratch.Path() + "/report";
        const int result = RunWithOwnMounts([&] {
            if (!row.prepare())
                return kNoOwnMounts;
            STR_TRASH_FAILURE failure;
            const bool moved = MoveToTrash(source, &failure);
            const int told = errno;
            std::set<std::string> names;
            std::error_code error;
            for (const auto& entry : fs::recursive_directory_iterator(trash, error))
                names.insert(fs::relative(entry.path(), trash).string());
            std::string left;
            for (const std::string& name : names)
                left += name + " ";
            WriteFile(report, std::string(moved ? "moved" : "refused") + " " +
                                  std::to_string(static_cast<int>(failure.Step)) + " " + std::to_string(failure.Error) +
                                  " " + (told == failure.Error ? "errno" : "other errno") + " " +
                                  (ReadFile(source) == message ? "whole" : "changed") + " | " + left);
            return 0;
        });
        if (result == kNoOwnMounts)
            GTEST_SKIP() << "no file systems of a test's own can be mounted here";
        ASSERT_EQ(result, 0);
        std::string left;
        for (const std::string& name : row.left)
            left += name + " ";
        EXPECT_EQ(ReadFile(report), "refused " + std::to_string(static_cast<int>(row.step)) + " " +
                                        std::to_string(row.error) + " errno whole | " + left);
        std::error_code error;
        fs::remove_all(data, error);
    }
}

// A trash on a file system that takes no second link of a file (FAT, some network and FUSE file
// systems): the record is written as a file of its own and the move goes on; the error the
// refused link left behind is no failure of that write.
TEST_P(TrashTest, ATrashWithoutLinksTakesTheRecordAsAFileOfItsOwn)
{
    for (const int refusal : {EPERM, EOPNOTSUPP, ENOTSUP, EMLINK}) {
        SCOPED_TRACE(refusal);
        static int refused;
        refused = refusal;
        hooks.link = [](const char*, const char*) {
            errno = refused;
            return -1;
        };
        const std::string message = scratch.Write("store/msg-1A.eml", "From: a\r\n\r\nbody\r\n");
        STR_TRASH_FAILURE failure;
        EXPECT_TRUE(MoveToTrash(message, &failure)) << "step " << static_cast<int>(failure.Step) << ", " << failure.Error;
        hooks.link = nullptr;
        EXPECT_FALSE(fs::exists(message));
        const std::string record = trash + "/info/msg-1A.eml.trashinfo";
        struct stat info {};
        ASSERT_EQ(::lstat(record.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_nlink, 1u);
        EXPECT_EQ(ReadFile(record).rfind("[Trash Info]\nPath=" + PercentEncodePath(message) + "\nDeletionDate=", 0), 0u);
        EXPECT_EQ(ReadFile(trash + "/files/msg-1A.eml"), "From: a\r\n\r\nbody\r\n");
        EXPECT_EQ(RestoredOrWhatIsLeft(trash), "");
    }
}

// Across file systems the original is removed after its copy is in the trash. Another program
// that holds the original open writes to it in the instant before its removal, or just after it
// (before the move looks again): that write is never lost: the file goes back to its path with
// it, as a message changed during its move does, and the trash keeps no copy of the old bytes.
// Without a write the move is done.
TEST_F(TrashFixture, AWriteThroughAHeldDescriptorAtTheOriginalsRemovalIsKept)
{
    hooks.alwaysCopy = true;
    static int when; // 0: no write, 1: before the removal, 2: after it
    const std::string compared = "From: a\r\n\r\nbody\r\n";
    const std::string appended = "written by another program\r\n";
    for (const int row : {0, 1, 2}) {
        SCOPED_TRACE(row);
        when = row;
        hooks.removeSource = [](const std::string& path) {
            const int held = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (held < 0)
                return false;
            const auto write = [held] {
                static const char text[] = "written by another program\r\n";
                return ::write(held, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1);
            };
            bool done = (when != 1 || write()) && ::unlink(path.c_str()) == 0 && (when != 2 || write());
            return ::close(held) == 0 && done;
        };
        std::error_code error;
        fs::remove_all(trash, error);
        const std::string message = scratch.Write("store/msg-1A.eml", compared);
        STR_TRASH_FAILURE failure;
        const bool moved = MoveToTrash(message, &failure);
        hooks.removeSource = nullptr;
        if (row == 0) {
            EXPECT_TRUE(moved);
            EXPECT_FALSE(fs::exists(message));
            EXPECT_EQ(ReadFile(trash + "/files/msg-1A.eml"), compared);
            EXPECT_EQ(RestoredOrWhatIsLeft(trash), "");
            continue;
        }
        EXPECT_FALSE(moved);
        EXPECT_EQ(failure.Step, TrashStep::Changed);
        EXPECT_TRUE(failure.KeptAs.empty());
        // At its path with every byte, nothing else in its folder, nothing in the trash.
        EXPECT_EQ(FolderSnapshot(scratch.Path() + "/store"),
                  (std::map<std::string, std::string>{{"msg-1A.eml", compared + appended}}));
        EXPECT_EQ(TrashNames(trash), (std::set<std::string>{}));
    }
}

// A process killed in the middle of a move leaves its hidden work files: the next move removes
// them, and never those of a process that still runs (the same id with another start time is
// another process). A trash folder shared with other machines or containers holds their work
// files too: an id from there means nothing here, so those go only once they are a day old.
TEST_P(TrashTest, LeftoversOfAKilledMoveGoAtTheNextOne)
{
    hooks.afterStep = [](const char* reached) {
        if (std::string(reached) == "file")
            ::kill(::getpid(), SIGKILL);
    };
    const int status = MoveToTrashInChild(source);
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFSIGNALED(status));
    hooks.afterStep = nullptr;
    std::set<std::string> left;
    for (const std::string& name : TrashNames(trash))
        if (name.find("/.") != std::string::npos)
            left.insert(name);
    // The waiting info file, and with a copy its (now empty) private folder.
    ASSERT_EQ(left.size(), GetParam() ? 2u : 1u) << ::testing::PrintToString(TrashNames(trash));
    // ".pending-<pid>-<start>-<this system>-XXXXXX"
    std::string machine;
    for (const std::string& name : left) {
        if (name.rfind("info/.pending-", 0) != 0)
            continue;
        const std::size_t last = name.rfind('-');
        const std::size_t before = name.rfind('-', last - 1);
        ASSERT_EQ(std::count(name.begin(), name.end(), '-'), 4) << name;
        machine = name.substr(before + 1, last - before - 1);
    }
    ASSERT_FALSE(machine.empty());

    // Beside them: work files of this running process, of a process that had this id before
    // (another start time), of another system (another boot or container) with an id that runs
    // nowhere here, of an earlier build (no system in the name) and of an earlier version (no
    // maker in the name), new and old.
    std::string stat = ReadFile("/proc/self/stat");
    std::size_t at = stat.rfind(')');
    for (int field = 2; field < 22; ++field)
        at = stat.find(' ', at + 1);
    const std::string start = stat.substr(at + 1, stat.find(' ', at + 1) - at - 1);
    const std::string self = ".pending-" + std::to_string(::getpid()) + "-";
    const std::string elsewhere = machine.substr(0, machine.find('.')) + ".1";
    const auto twoDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
    const struct {
        std::string name;
        bool old, stays;
    } rows[] = {
        {"info/" + self + start + "-" + machine + "-aB3dE9", false, true},       // running
        {"info/" + self + start + "0-" + machine + "-aB3dE9", false, false},     // reused id
        {"info/" + self + start + "-" + machine + "-aB3dE8", true, true},        // running for long
        {"info/" + self + start + "0-" + elsewhere + "-aB3dE9", false, true},    // another container
        {"info/" + self + start + "0-" + elsewhere + "-aB3dE8", true, false},
        {"info/.pending-99999999-1-0123456789abcdef0123456789abcdef.4026531836-Zx81Lr", false, true}, // another machine
        {"info/.pending-99999999-1-0123456789abcdef0123456789abcdef.4026531836-Zx81Ls", true, false},
        {"info/" + self + start + "0-Zx81Lt", false, true},                       // earlier build
        {"info/" + self + start + "0-Zx81Lu", true, false},
        {"info/.pending-Zx81Lp", false, true},                                     // earlier version
        {"info/.pending-Zx81Lq", true, false},
    };
    std::set<std::string> staying;
    for (const auto& row : rows) {
        scratch.Write("data/Trash/" + row.name, row.name);
        if (row.old)
            fs::last_write_time(trash + "/" + row.name, twoDaysAgo);
        if (row.stays)
            staying.insert(row.name);
    }
    const std::string running = "files/.partial-" + std::to_string(::getpid()) + "-" + start + "-" + machine + "-Qw12Er";
    fs::create_directories(trash + "/" + running + "/x");
    staying.insert(running);

    scratch.Write("store/msg-2B.eml", "From: b\r\n\r\nbody\r\n");
    ASSERT_TRUE(MoveToTrash(scratch.Path() + "/store/msg-2B.eml"));
    std::set<std::string> hidden;
    for (const std::string& name : TrashNames(trash))
        if (name.find("/.") != std::string::npos)
            hidden.insert(name);
    EXPECT_EQ(hidden, staying);
    EXPECT_TRUE(fs::exists(trash + "/files/msg-1A.eml"));
    EXPECT_TRUE(fs::exists(trash + "/files/msg-2B.eml"));
}

// The user's own trashed items stay whatever their names begin with and however old they are:
// only this program's work files, by the exact shape of their names, are ever removed, and in
// files/ never a name that an info record lists.
TEST_F(TrashFixture, TheUsersOwnTrashedItemsStayWhateverTheirNames)
{
    const auto threeDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(72);
    const auto trashed = [&](const std::string& name, bool folder) {
        if (folder)
            scratch.Write("data/Trash/files/" + name + "/notes.txt", "notes");
        else
            scratch.Write("data/Trash/files/" + name, "list");
        scratch.Write("data/Trash/info/" + name + ".trashinfo", "[Trash Info]\nPath=/home/u/" + name + "\n");
        fs::last_write_time(trash + "/files/" + name, threeDaysAgo);
        fs::last_write_time(trash + "/info/" + name + ".trashinfo", threeDaysAgo);
    };
    trashed(".partial-notes", true);
    trashed(".pending-list.txt", false);
    trashed(".partial-backup", true);       // the shape of an earlier version's work folder
    trashed(".partial-12-34-Ab12Cd", true); // the shape of an earlier build's
    trashed(".pending-Ab12Cd", false);
    // Beside them a work folder an earlier version left, which no record lists.
    fs::create_directories(trash + "/files/.partial-Zx81Lq/x");
    fs::last_write_time(trash + "/files/.partial-Zx81Lq", threeDaysAgo);
    const std::set<std::string> before = TrashNames(trash);

    ASSERT_TRUE(MoveToTrash(source));
    std::set<std::string> expected = before;
    expected.erase("files/.partial-Zx81Lq");
    expected.insert({"files/msg-1A.eml", "info/msg-1A.eml.trashinfo"});
    EXPECT_EQ(TrashNames(trash), expected);
    EXPECT_EQ(ReadFile(trash + "/files/.partial-notes/notes.txt"), "notes");
}

INSTANTIATE_TEST_SUITE_P(SameFileSystemAndCopy, TrashTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Copied" : "Renamed"; });

} // namespace
