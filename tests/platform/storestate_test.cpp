// The store's record of message states: changed by two processes at once under the lock, neither
// loses the other's marks; a change answered as made is in the file, one that cannot be written
// changes nothing; a file with lines that cannot be read is kept under a number before it is
// written whole; and ended at any step, every file is whole and the next run loses nothing.
#include "platform/storecom/storestate.h"

#include "platform/kept_copies.h"
#include "platform/trash.h"

#include "support/file_steps_cut.h"
#include "support/line_end_damage.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kChanges = 150;

// One mark per change, each under the lock: Load, one more state, Save.
bool MarkAll(const std::string& path, uint32_t folderId)
{
    CStoreStateFile state(path);
    for (uint32_t message = 1; message <= kChanges; ++message) {
        const CStoreStateFile::CLock lock(state);
        if (!lock.Held() || !state.Load())
            return false;
        state.SetState(folderId, message, message);
        if (!state.Save())
            return false;
    }
    return true;
}

} // namespace

TEST(StoreStateFile, TwoProcessesChangingTheRecordKeepEachOthersMarks)
{
    ScratchFolder folder;
    const std::string path = folder.Native("Mail.StoreState");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(MarkAll(path, 2) ? 0 : 1);
    const bool marked = MarkAll(path, 3);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(marked);

    CStoreStateFile state(path);
    ASSERT_TRUE(state.Load());
    uint32_t lost = 0;
    for (const uint32_t folderId : {2u, 3u}) {
        for (uint32_t message = 1; message <= kChanges; ++message) {
            uint32_t value = 0;
            if (!state.FindState(folderId, message, value) || value != message)
                ++lost;
        }
    }
    EXPECT_EQ(lost, 0u);
}

TEST(StoreStateFile, TheLockIsHeldByOneOpenerAtATime)
{
    ScratchFolder folder;
    const CStoreStateFile state(folder.Native("Mail.StoreState"));
    {
        const CStoreStateFile::CLock first(state);
        ASSERT_TRUE(first.Held());
        // Another opener (here a child process) cannot take it meanwhile.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int fd = ::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Released with the object; a folder that is not there leaves the work unlocked.
    const CStoreStateFile::CLock again(state);
    EXPECT_TRUE(again.Held());
    const CStoreStateFile::CLock missing(CStoreStateFile(folder.Native("absent/Mail.StoreState")));
    EXPECT_FALSE(missing.Held());
}

namespace {

// Every state the record holds, as "folder message state" lines, and every deletion.
std::string RecordText(const CStoreStateFile& state, uint32_t folderId, uint32_t most)
{
    std::string text;
    for (uint32_t message = 0; message <= most; ++message) {
        uint32_t value = 0;
        if (state.FindState(folderId, message, value))
            text += std::to_string(message) + "=" + std::to_string(value) + " ";
    }
    return text;
}

} // namespace

TEST(StoreStateFile, EachChangeIsALineAppendedAndTheLinesAreReadInOrder)
{
    ScratchFolder folder;
    const ScopedVariable noTrash("XDG_DATA_HOME", folder.Native("no trash")); // no deletion is settled
    const std::string path = folder.Native("Mail.StoreState");
    CStoreStateFile state(path);
    ASSERT_TRUE(state.Load());
    ASSERT_TRUE(state.AppendState(2, 7, 2));
    ASSERT_TRUE(state.AppendDeleted(2, 7, "/store/Inbox/msg-7.eml"));
    ASSERT_TRUE(state.AppendState(2, 8, 0));
    const std::string first = ReadFile(path);
    EXPECT_EQ(first.substr(first.find('\n') + 1), "S 2 7 2\nD 2 7 /store/Inbox/msg-7.eml\nS 2 8 0\n");
    CStoreStateFile again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(RecordText(again, 2, 9), "7=2 8=0 ");
    EXPECT_TRUE(again.DamagedLines().empty());
    EXPECT_FALSE(again.NeedsRewrite());
    // A state written after the deletion: the id names a file again, the deletion goes.
    EXPECT_FALSE(again.ForgetDeleted(2, 8));
    ASSERT_TRUE(state.AppendState(2, 7, 0));
    ASSERT_TRUE(again.Load());
    EXPECT_FALSE(again.ForgetDeleted(2, 7));
    EXPECT_TRUE(again.NeedsRewrite()); // two lines of message 7
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(ReadFile(path).substr(first.find('\n') + 1), "S 2 7 0\nS 2 8 0\n");
    EXPECT_FALSE(fs::exists(path + ".001"));

    // A file written by hand whose last line has no end: the change is a line of its own.
    WriteFile(path, "S 3 1 2");
    ASSERT_TRUE(state.Load());
    ASSERT_TRUE(state.AppendState(3, 2, 2));
    EXPECT_EQ(ReadFile(path), "S 3 1 2\nS 3 2 2\n");
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(RecordText(again, 3, 3), "1=2 2=2 ");
}

// Each way a change cannot be written: it is refused with the system's error, the file keeps
// its bytes and the record its states.
TEST(StoreStateFile, AChangeThatCannotBeWrittenChangesNeitherTheFileNorTheRecord)
{
    const std::string before = "# states\nS 2 1 2\nS 2 2 2\n";
    struct Case {
        const char* name;
        int error; // the change's errno (0: any)
        std::function<void(const std::string& folder, const std::string& path)> make;
        bool unprivileged; // the change is tried as a user without the superuser's rights
    } cases[] = {
        {"no room on the disk for the line", EFBIG, nullptr, false},
        {"room for half of the line", EFBIG, nullptr, false},
        {"the folder read-only, no file yet", EACCES,
         [](const std::string& folder, const std::string& path) {
             fs::remove(path);
             ::chmod(folder.c_str(), 0555);
         },
         true},
        {"the file read-only", EACCES, [](const std::string&, const std::string& path) { ::chmod(path.c_str(), 0444); },
         true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScratchFolder scratch;
        const std::string folder = scratch.Native("store");
        fs::create_directories(folder);
        const std::string path = folder + "/Mail.StoreState";
        WriteFile(path, before);
        if (test.make)
            test.make(folder, path);
        const bool existed = fs::exists(path);
        ASSERT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);
        const auto change = [&] {
            CStoreStateFile state(path);
            if (!state.Load())
                return 1;
            const std::string record = RecordText(state, 2, 3);
            bool written;
            int error;
            {
                const uint64_t room = std::string(test.name) == "room for half of the line" ? before.size() + 4
                                                                                              : before.size();
                std::optional<ScopedFileSizeLimit> limit;
                if (!test.unprivileged)
                    limit.emplace(room);
                written = state.AppendState(2, 3, 0);
                error = errno;
            }
            if (written)
                return 2;
            if (test.error != 0 && error != test.error)
                return 3;
            return RecordText(state, 2, 3) == record ? 0 : 4;
        };
        const int result = test.unprivileged ? RunWithoutSuperuser(change) : change();
        if (result == kCannotDropRights)
            continue;
        EXPECT_EQ(result, 0);
        ::chmod(folder.c_str(), 0755);
        EXPECT_EQ(fs::exists(path), existed);
        if (existed) {
            EXPECT_EQ(ReadFile(path), before);
        }
    }
}

// A file with lines that cannot be read: they are named, and before the file is written whole
// it is kept as it is under the next free number, once; a file that cannot be kept is not
// written over.
TEST(StoreStateFile, AFileWithDamagedLinesIsKeptUnderANumberBeforeItIsWrittenWhole)
{
    ScratchFolder folder;
    const std::string path = folder.Native("Mail.StoreState");
    const std::string damaged = "# states\nS 2 1 2\nS 2 x 0\nQ 2 2 2\nS 2 3\nS 2 4 0\nS 2 4 2\n";
    WriteFile(path, damaged);
    WriteFile(path + ".001", "an older copy");
    CStoreStateFile state(path);
    ASSERT_TRUE(state.Load());
    EXPECT_EQ(state.DamagedLines(), (std::vector<std::string>{"S 2 x 0", "Q 2 2 2", "S 2 3"}));
    EXPECT_EQ(RecordText(state, 2, 5), "1=2 4=2 ");
    EXPECT_TRUE(state.NeedsRewrite());
    {
        // No room for the copy: nothing is written over, nothing half-kept.
        ScopedFileSizeLimit full(damaged.size() - 1);
        EXPECT_FALSE(state.Save());
    }
    EXPECT_EQ(ReadFile(path), damaged);
    EXPECT_FALSE(fs::exists(path + ".002"));
    ASSERT_TRUE(state.Save());
    EXPECT_EQ(state.KeptCopy(), path + ".002");
    EXPECT_EQ(ReadFile(path + ".002"), damaged);
    EXPECT_EQ(ReadFile(path + ".001"), "an older copy");
    CStoreStateFile again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_TRUE(again.DamagedLines().empty());
    EXPECT_EQ(RecordText(again, 2, 5), "1=2 4=2 ");
    // Kept once: a second writing keeps nothing more.
    ASSERT_TRUE(state.AppendState(2, 1, 0));
    ASSERT_TRUE(state.Save());
    EXPECT_FALSE(fs::exists(path + ".003"));
}

// A run of changes and the writing of the whole file, ended at each of their steps: the file
// then reads whole, with every state of before and each change either made or not, the damaged
// file in its place or kept whole, and the next run's changes and writing lose nothing.
TEST(StoreStateFile, EndedAtAnyStepTheFilesAreWholeAndTheNextRunLosesNothing)
{
    const std::string damaged = "# states\nS 2 1 2\nS 2 2 2\nS 2 x 0\n";
    const auto operation = [](const std::string& path) {
        CStoreStateFile state(path);
        if (!state.Load() || !state.AppendState(2, 1, 0) || !state.AppendState(2, 2, 0) || !state.Save())
            ::_exit(1);
    };
    ScratchFolder listing;
    const std::string listed = listing.Native("Mail.StoreState");
    WriteFile(listed, damaged);
    const std::vector<std::string> steps = StepsOf([&] { operation(listed); });
    ASSERT_EQ(steps, (std::vector<std::string>{"state: file opened for a change", "state: change written",
                                               "state: file opened for a change", "state: change written",
                                               "keep: file kept", "state: damaged file kept", "state: file replaced"}));
    for (size_t step = 1; step <= steps.size(); ++step) {
        SCOPED_TRACE("ended at step " + std::to_string(step) + ", " + steps[step - 1]);
        ScratchFolder folder;
        const std::string path = folder.Native("Mail.StoreState");
        WriteFile(path, damaged);
        ASSERT_TRUE(RunCutAtStep(static_cast<int>(step), [&] { operation(path); }));
        CStoreStateFile after(path);
        ASSERT_TRUE(after.Load());
        for (uint32_t message : {1u, 2u}) {
            uint32_t value = 99;
            EXPECT_TRUE(after.FindState(2, message, value) && (value == 0 || value == 2)) << message;
        }
        // The damaged line is in the file or in its kept copy, whole.
        const bool kept = fs::exists(path + ".001");
        EXPECT_TRUE(kept ? ReadFile(path + ".001").starts_with(damaged) : ReadFile(path).starts_with(damaged));
        // The next run.
        operation(path);
        CStoreStateFile next(path);
        ASSERT_TRUE(next.Load());
        EXPECT_EQ(RecordText(next, 2, 3), "1=0 2=0 ");
        EXPECT_TRUE(ReadFile(path + ".001").starts_with(damaged));
        EXPECT_FALSE(fs::exists(path + ".002"));
        for (const auto& entry : fs::directory_iterator(folder.Path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "Mail.StoreState" || name == "Mail.StoreState.001" || name == "Mail.StoreState.kept")
                << name;
        }
        // The kept copy waits to be named.
        EXPECT_EQ(TakeKeptCopyNotes(path), (std::vector<std::string>{"Mail.StoreState.001"}));
    }
}

namespace {

// A state file as the store writes it: marks and deletion records of two folders.
const std::string kStateText = "# Message states of the store (S folder message state; D folder message deleted file)\n"
                               "S 2 300 0\nS 2 301 2\nD 2 302 /store/Inbox/msg-302.eml\nS 3 7 2\n"
                               "D 3 8 /store/Sent Items/msg-8.eml\nS 3 9 0\n";

// The record lines of a state text (its first line left out).
std::vector<std::string> RecordLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

} // namespace

// Every damage of one line end (lost, changed into CR alone, VT, FF, NUL or a blank) and a file
// with CR alone: the file written whole again holds every record of the damaged text, or the copy
// kept before holds it and is noted to be named; a file with CR alone reads whole.
TEST(StoreStateFile, EveryRecordOfAFileWithADamagedLineEndIsInTheFileOrInANamedKeptCopy)
{
    ScratchFolder folder;
    const ScopedVariable noTrash("XDG_DATA_HOME", folder.Native("no trash")); // no deletion is settled
    const std::size_t lineEnds = LineEndsOf(kStateText).size();
    for (const LineEndDamage damage : kLineEndDamages) {
        for (std::size_t which = 0; which < (damage == LineEndDamage::CrOnlyFile ? 1 : lineEnds); ++which) {
            SCOPED_TRACE(std::string(LineEndDamageName(damage)) + " at line end " + std::to_string(which));
            const std::string path = folder.Native("s" + std::to_string(static_cast<int>(damage)) + "-" +
                                                   std::to_string(which) + "/Mail.StoreState");
            fs::create_directories(fs::path(path).parent_path());
            const std::string damaged = DamageLineEnd(kStateText, damage, which);
            WriteFile(path, damaged);
            CStoreStateFile state(path);
            ASSERT_TRUE(state.Load());
            if (damage == LineEndDamage::CrOnlyFile) {
                EXPECT_TRUE(state.DamagedLines().empty());
                EXPECT_EQ(RecordText(state, 2, 400), "300=0 301=2 ");
                EXPECT_EQ(RecordText(state, 3, 10), "7=2 9=0 ");
            }
            // A change and the tidy at the end, as a Mark run makes them.
            ASSERT_TRUE(state.AppendState(4, 1, 0));
            ASSERT_TRUE(state.AppendState(4, 1, 2));
            ASSERT_TRUE(state.NeedsRewrite());
            ASSERT_TRUE(state.Save());
            const std::vector<std::string> after = RecordLines(ReadFile(path));
            const std::vector<std::string> notes = TakeKeptCopyNotes(path);
            for (const std::string& line : RecordLines(kStateText)) {
                bool found = std::find(after.begin(), after.end(), line) != after.end();
                for (const std::string& kept : notes)
                    found = found || ReadFile(fs::path(path).parent_path() / kept).find(line) != std::string::npos;
                EXPECT_TRUE(found) << line << " of " << ::testing::PrintToString(damaged);
            }
        }
    }
}

// Joined lines: the first record of a joined state line is read and the line named; a deletion
// record followed by another record is named and left out.
TEST(StoreStateFile, ALineWithAnythingButBlanksAfterItsRecordIsNamed)
{
    ScratchFolder folder;
    const std::string path = folder.Native("Mail.StoreState");
    WriteFile(path, "S 2 300 0S 2 301 2\nD 2 302 /store/Inbox/msg-302.emlD 2 303 /store/Inbox/msg-303.eml\n"
                    "D 2 304 /store/Inbox/msg-304.emlS 2 305 2\nS 2 306 2 \t\nS 2 307 0\f\n");
    CStoreStateFile state(path);
    ASSERT_TRUE(state.Load());
    EXPECT_EQ(state.DamagedLines(), (std::vector<std::string>{"S 2 300 0S 2 301 2",
                                                              "D 2 302 /store/Inbox/msg-302.emlD 2 303 /store/Inbox/msg-303.eml",
                                                              "D 2 304 /store/Inbox/msg-304.emlS 2 305 2", "S 2 307 0\f"}));
    EXPECT_EQ(RecordText(state, 2, 400), "300=0 306=2 307=0 ");
}

// Deletion records that nothing needs any more go when the file is next written whole: that of a
// file brought back to its path (its state stays), and that of a file neither there nor in the
// trash (with its state); the record of a file in the trash stays, for the state it brings back.
TEST(StoreStateFile, SettledDeletionRecordsGoAndThoseOfTrashedFilesStay)
{
    ScratchFolder folder;
    const ScopedVariable data("XDG_DATA_HOME", folder.Native("data"));
    const std::string trashInfo = GetTrashFolder() + "/info";
    fs::create_directories(trashInfo);
    const std::string back = folder.Native("store/Inbox/msg-1.eml");
    const std::string trashed = folder.Native("store/Inbox/msg 2.eml");
    const std::string gone = folder.Native("store/Inbox/msg-3.eml");
    fs::create_directories(folder.Native("store/Inbox"));
    WriteFile(back, "brought back");
    WriteFile(trashInfo + "/msg 2.eml.trashinfo", MakeTrashInfo(trashed, 1700000000));
    const std::string path = folder.Native("store/Mail.StoreState");
    CStoreStateFile state(path);
    ASSERT_TRUE(state.Load());
    for (uint32_t message = 1; message <= 3; ++message)
        ASSERT_TRUE(state.AppendState(2, message, 2));
    ASSERT_TRUE(state.AppendDeleted(2, 1, back));
    ASSERT_TRUE(state.AppendDeleted(2, 2, trashed));
    ASSERT_TRUE(state.AppendDeleted(2, 3, gone));
    ASSERT_TRUE(state.NeedsRewrite());
    ASSERT_TRUE(state.Save());
    EXPECT_EQ(RecordLines(ReadFile(path)),
              (std::vector<std::string>{"S 2 1 2", "S 2 2 2", "D 2 2 Inbox/msg 2.eml"}));
    // The trash emptied: the last record goes too, and the file holds no deletion any more.
    fs::remove(trashInfo + "/msg 2.eml.trashinfo");
    CStoreStateFile again(path);
    ASSERT_TRUE(again.Load());
    ASSERT_TRUE(again.NeedsRewrite());
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(RecordLines(ReadFile(path)), (std::vector<std::string>{"S 2 1 2"}));
    EXPECT_FALSE(again.NeedsRewrite());
    // A trash that cannot be read tells nothing settled: the records stay.
    ASSERT_TRUE(again.AppendDeleted(2, 5, gone));
    fs::remove_all(trashInfo);
    CStoreStateFile unread(path);
    ASSERT_TRUE(unread.Load());
    EXPECT_FALSE(unread.NeedsRewrite());
}

// A deleted file's former path is kept relative to the record's folder: a store moved elsewhere (or
// copied) judges its own files by it. A message put back into the moved store keeps its mark, where
// the path of the store's old place would count it gone for good and drop the mark with it; and a
// copy does not count as brought back a file that only the original holds.
TEST(StoreStateFile, AMovedOrCopiedStoreJudgesItsOwnFiles)
{
    ScratchFolder folder;
    const ScopedVariable data("XDG_DATA_HOME", folder.Native("data"));
    fs::create_directories(GetTrashFolder() + "/info");
    fs::create_directories(folder.Native("store/Inbox"));
    {
        CStoreStateFile state(folder.Native("store/Mail.StoreState"));
        ASSERT_TRUE(state.Load());
        ASSERT_TRUE(state.AppendState(2, 1, 2));
        ASSERT_TRUE(state.AppendDeleted(2, 1, folder.Native("store/Inbox/msg-1.eml")));
    }
    EXPECT_NE(ReadFile(folder.Native("store/Mail.StoreState")).find("\nD 2 1 Inbox/msg-1.eml\n"), std::string::npos);
    fs::copy(folder.Native("store"), folder.Native("copy"), fs::copy_options::recursive);
    fs::rename(folder.Native("store"), folder.Native("moved"));
    WriteFile(folder.Native("moved/Inbox/msg-1.eml"), "put back");
    CStoreStateFile moved(folder.Native("moved/Mail.StoreState"));
    ASSERT_TRUE(moved.Load());
    ASSERT_TRUE(moved.NeedsRewrite());
    ASSERT_TRUE(moved.Save());
    EXPECT_EQ(RecordLines(ReadFile(moved.Path())), (std::vector<std::string>{"S 2 1 2"}));

    // A file at the old place again (another store's): it is not the copy's.
    fs::create_directories(folder.Native("store/Inbox"));
    WriteFile(folder.Native("store/Inbox/msg-1.eml"), "another store's file");
    CStoreStateFile copy(folder.Native("copy/Mail.StoreState"));
    ASSERT_TRUE(copy.Load());
    ASSERT_TRUE(copy.NeedsRewrite());
    ASSERT_TRUE(copy.Save());
    EXPECT_TRUE(RecordLines(ReadFile(copy.Path())).empty()) << ReadFile(copy.Path()); // gone for good
}

// A record of an earlier build names deleted files by their absolute paths: it is read as it is,
// and the file is written again with the paths below its folder made relative; a path elsewhere
// stays as it is.
TEST(StoreStateFile, AbsolutePathsOfAnEarlierRecordAreWrittenRelative)
{
    ScratchFolder folder;
    const ScopedVariable data("XDG_DATA_HOME", folder.Native("data"));
    const std::string trashInfo = GetTrashFolder() + "/info";
    fs::create_directories(trashInfo);
    const std::string inside = folder.Native("store/Inbox/msg-1.eml");
    const std::string elsewhere = folder.Native("other/Inbox/msg-2.eml");
    WriteFile(trashInfo + "/msg-1.eml.trashinfo", MakeTrashInfo(inside, 1700000000));
    WriteFile(trashInfo + "/msg-2.eml.trashinfo", MakeTrashInfo(elsewhere, 1700000000));
    const std::string path = folder.Native("store/Mail.StoreState");
    fs::create_directories(folder.Native("store"));
    WriteFile(path, "# Message states of the store (S folder message state; D folder message deleted file)\n"
                    "S 2 1 2\nD 2 1 " + inside + "\nD 2 2 " + elsewhere + "\n");
    CStoreStateFile state(path);
    ASSERT_TRUE(state.Load());
    EXPECT_TRUE(state.NeedsRewrite());
    ASSERT_TRUE(state.Save());
    EXPECT_EQ(RecordLines(ReadFile(path)),
              (std::vector<std::string>{"S 2 1 2", "D 2 1 Inbox/msg-1.eml", "D 2 2 " + elsewhere}));
    CStoreStateFile again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_FALSE(again.NeedsRewrite()); // both still in the trash: nothing to drop
}

// A state file larger than the files that are small by nature (many years of marks) is read, in
// blocks: its marks count, and no Mark is refused for its size.
TEST(StoreStateFile, AFileLargerThanSmallFilesIsRead)
{
    ScratchFolder folder;
    const std::string path = folder.Native("Mail.StoreState");
    {
        std::ofstream out(path, std::ios::binary);
        out << "# " << std::string(std::size_t{65} << 20, 'x') << "\r\nS 2 5 2\rS 2 6 0\n";
    }
    CStoreStateFile state(path);
    ASSERT_TRUE(state.Load());
    EXPECT_EQ(RecordText(state, 2, 9), "5=2 6=0 ");
    EXPECT_TRUE(state.DamagedLines().empty());
    ASSERT_TRUE(state.AppendState(2, 7, 0));
}
