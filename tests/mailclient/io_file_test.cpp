/*
 * Tests the buffered file class ioFile, its retrying variant ioFileEx, the helper functions for
 * deleting, measuring free space, moving and copying, and two reader callbacks. ScopedHooks
 * installs one IoFileHooks set for a scope and restores the earlier set in its destructor, letting
 * tests replace open, sleep, free-space, move, replace and event-pump calls with recording
 * lambdas. Writes stay in the buffer until it fills or the file is flushed or closed, while Tell
 * and Seek work from the logical position that counts bytes still waiting or already read ahead.
 * The move tests check the scratch folder's top-level listing to show that no backup file is left
 * behind.
 */
#include "mailclient/io_file.h"

#include "platform/file_operations.h"
#include "text/native_path.h"
#include "platform/win_error.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// Creates the file or empties an existing one.
constexpr int kWrite = O_WRONLY | O_CREAT | O_TRUNC;

// Installs hooks for one test and puts the earlier ones back.
class ScopedHooks {
public:
    // SetIoFileHooks returns the set it replaced, which the destructor installs again.
    explicit ScopedHooks(IoFileHooks hooks) : m_previous(SetIoFileHooks(std::move(hooks))) {}
    ~ScopedHooks() { SetIoFileHooks(m_previous); }

private:
    IoFileHooks m_previous;
};

// Counts entries in /proc/self/fd; the descriptor held by the iterator itself is counted each
// time, so it cancels out when two counts are compared.
size_t OpenDescriptors()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

} // namespace

TEST(IoFile, WritesWaitInTheBufferUntilItIsFull)
{
    struct Case {
        int bufferSize;
        int count;
        int onDisk; // before the close
    };
    // Worked cases: with a 4-byte buffer, 10 bytes leave two full buffers (8 bytes) on disk and 2
    // waiting, while 3 bytes stay waiting; a 1-byte buffer writes every byte at once.
    const Case cases[] = {{4, 10, 8}, {4, 8, 8}, {4, 3, 0}, {1, 5, 5}, {16, 10, 0}};
    ScratchFolder folder;
    for (const Case& c : cases) {
        const std::string data = std::string("0123456789").substr(0, static_cast<size_t>(c.count));
        ioFile file(c.bufferSize);
        ASSERT_EQ(file.Open(folder.Text("out"), kWrite, 1, 0), S_OK);
        EXPECT_EQ(file.Write(data.data(), c.count), S_OK);
        EXPECT_EQ(folder.Read("out").size(), static_cast<size_t>(c.onDisk)) << c.bufferSize << " " << c.count;
        int64_t position = 0;
        EXPECT_EQ(file.Tell(&position), S_OK);
        EXPECT_EQ(position, c.count); // waiting bytes count ahead
        EXPECT_EQ(file.Close(), S_OK);
        // Close writes out the bytes still waiting, so the file then holds all the data.
        EXPECT_EQ(folder.Read("out"), data);
    }
}

TEST(IoFile, WriteReportsAFailedWriteAndLinesGetTheirEnds)
{
    {
        // A device is never opened by name; a file whose writes fail is stood in for by one.
        ioFile device(4);
        EXPECT_NE(device.Open(u"/dev/full", O_WRONLY, 1, 0), S_OK);
        // Swapping in an empty set returns the current hooks, which are put straight back; the
        // copy is then changed and installed for this scope only.
        IoFileHooks hooks = SetIoFileHooks({});
        SetIoFileHooks(hooks);
        // Whatever path is asked for, the hook opens /dev/full, where every write fails with
        // ENOSPC.
        hooks.open = [](const std::string&, int flags, int) { return ::open("/dev/full", flags | O_CLOEXEC); };
        ScopedHooks scoped(hooks);
        ioFile full(4);
        ASSERT_EQ(full.Open(u"full", O_WRONLY, 1, 0), S_OK);
        // A length of -1 measures the text up to its NUL: 3 bytes go into the 4-byte buffer, and
        // nothing is written yet.
        EXPECT_EQ(full.Write("abc", -1), S_OK); // still waiting
        // Four more bytes overfill the buffer, the write to disk fails, and the errno is kept for
        // LastError.
        EXPECT_EQ(full.Write("defg", 4), IOF_E_WRITE);
        EXPECT_EQ(full.LastError(), ENOSPC);
    }

    ScratchFolder folder;
    ioFile file(8);
    ASSERT_EQ(file.Open(folder.Text("lines"), kWrite, 1, 0), S_OK);
    EXPECT_EQ(file.EnsureLineEnd(), S_OK); // an empty buffer gets CR LF too
    EXPECT_EQ(file.WriteLine("one", 3), S_OK);
    EXPECT_EQ(file.EnsureLineEnd(), S_OK); // already ended
    // A line that already ends with a bare LF counts as ended, so no CR LF is added after it.
    EXPECT_EQ(file.Write("two\n", -1), S_OK);
    EXPECT_EQ(file.EnsureLineEnd(), S_OK);
    EXPECT_EQ(file.Write("three", -1), S_OK);
    EXPECT_EQ(file.EnsureLineEnd(), S_OK);
    // A null pointer writes nothing and still succeeds.
    EXPECT_EQ(file.Write(nullptr, 5), S_OK);
    EXPECT_EQ(file.Close(), S_OK);
    EXPECT_EQ(folder.Read("lines"), "\r\none\r\ntwo\nthree\r\n");
}

// CR LF, a bare LF and a lone CR each end a line, and the byte count includes the end; a capacity
// of 4 holds 3 bytes plus the NUL, so "abcdef\n" gives "abc" taking 3, then "def" taking 4 with
// its LF.
TEST(IoFile, ReadLineSplitsAtEveryKindOfLineEndAndAlwaysTerminates)
{
    struct Case {
        std::string input;
        int capacity;
        std::vector<std::pair<std::string, int>> lines; // text and bytes taken
    };
    const Case cases[] = {
        {"a\r\nb\nc\rd", 16, {{"a", 3}, {"b", 2}, {"c", 2}, {"d", 1}}},
        {"\n\r\n\r", 16, {{"", 1}, {"", 2}, {"", 1}}},
        {"abcdef\n", 4, {{"abc", 3}, {"def", 4}}},        // too long: the rest comes next
        {"abc\r\nx", 4, {{"abc", 5}, {"x", 1}}},          // a full line still takes its end
        {"", 16, {}},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        for (const int bufferSize : {2, 64}) { // refills fall inside CR LF with the small buffer
            folder.Write("in", c.input);
            ioFile file(bufferSize);
            ASSERT_EQ(file.Open(folder.Text("in"), O_RDONLY, 1, 0), S_OK);
            for (const auto& [text, taken] : c.lines) {
                // The '#' fill shows that ReadLine writes its own NUL instead of relying on the
                // buffer.
                std::vector<char> line(static_cast<size_t>(c.capacity), '#');
                int count = -1;
                const HRESULT result = file.ReadLine(line.data(), c.capacity, &count);
                // End of file is signalled by S_FALSE together with a count of 0.
                EXPECT_EQ(result, taken == 0 ? S_FALSE : S_OK);
                EXPECT_EQ(std::string(line.data()), text) << c.input << " buffer " << bufferSize;
                EXPECT_EQ(count, taken) << c.input << " buffer " << bufferSize;
                if (taken == 0)
                    break;
            }
            char rest[8];
            int count = -1;
            EXPECT_EQ(file.ReadLine(rest, 1, &count), E_INVALIDARG); // no room for a byte and the NUL
            // Past the end, each call keeps returning S_FALSE with an empty, terminated line.
            EXPECT_EQ(file.ReadLine(rest, sizeof rest, &count), S_FALSE) << c.input;
            EXPECT_EQ(count, 0);
            EXPECT_EQ(rest[0], '\0');
        }
    }
}

TEST(IoFile, ReadsThroughTheBufferAndSeeksFromTheLogicalPosition)
{
    ScratchFolder folder;
    folder.Write("digits", "0123456789");
    ioFile file(4);
    ASSERT_EQ(file.Open(folder.Text("digits"), O_RDWR, 1, 0), S_OK);
    char two[3] = {};
    // With a 4-byte buffer, reading 2 bytes pulls 4 from disk, yet the reported position is 2.
    ASSERT_EQ(file.Read(two, 2), S_OK);
    EXPECT_STREQ(two, "01");
    int64_t position = -1;
    EXPECT_EQ(file.Tell(&position), S_OK);
    EXPECT_EQ(position, 2); // the bytes read ahead count back
    // Origin 1 moves from the current position: 2 + 1 = 3, and the next byte read is '3'.
    EXPECT_EQ(file.Seek(1, 1, &position), S_OK);
    EXPECT_EQ(position, 3);
    char one = 0;
    ASSERT_EQ(file.Read(&one, 1), S_OK);
    EXPECT_EQ(one, '3');
    // A write after reading lands where reading stopped.
    EXPECT_EQ(file.Write("x", 1), S_OK);
    EXPECT_EQ(file.Flush(), S_OK);
    char rest[16] = {};
    // Only the 5 bytes after offset 5 remain, so the call returns S_FALSE and they are in the
    // buffer.
    EXPECT_EQ(file.Read(rest, 10), S_FALSE); // end of file before 10 bytes: what came is there
    EXPECT_STREQ(rest, "56789");
    EXPECT_EQ(file.Close(), S_OK);
    // The 'x' replaced the '4' at offset 4 and no other byte.
    EXPECT_EQ(folder.Read("digits"), "0123x56789");

    int count = 0;
    // A zero-byte raw read is rejected as an invalid argument.
    EXPECT_EQ(file.ReadRaw(rest, 0, &count), E_INVALIDARG);
    EXPECT_EQ(file.Close(), IOF_E_CLOSE); // not open
    int64_t length = 0;
    // A closed file has no length to report.
    EXPECT_EQ(file.GetLength(&length), S_FALSE);
}

TEST(IoFile, LengthTruncationAndCopyingARange)
{
    ScratchFolder folder;
    folder.Write("source", "0123456789");
    ioFile source(3);
    ASSERT_EQ(source.Open(folder.Text("source"), O_RDWR, 1, 0), S_OK);
    ioFile target(8);
    ASSERT_EQ(target.Open(folder.Text("target"), kWrite, 1, 0), S_OK);
    EXPECT_EQ(target.Write("<", 1), S_OK); // waits in the target's buffer, goes first
    // Copies the 5 bytes from offset 2, "23456", after the '<' already waiting in the target.
    EXPECT_EQ(source.CopyTo(2, 5, target), S_OK);
    // From offset 8 only "89" exist: those are copied, and the shortfall is reported as S_FALSE.
    EXPECT_EQ(source.CopyTo(8, 5, target), S_FALSE); // only 2 bytes left
    EXPECT_EQ(target.Close(), S_OK);
    EXPECT_EQ(folder.Read("target"), "<2345689");

    int64_t length = 0;
    EXPECT_EQ(source.SetLength(12), S_OK); // extended with zeros
    EXPECT_EQ(source.GetLength(&length), S_OK);
    EXPECT_EQ(length, 12);
    EXPECT_EQ(source.Seek(4, 0, nullptr), S_OK);
    EXPECT_EQ(source.TruncateAt(6), IOF_E_LENGTH); // the position lies before it
    // The cut at 3 lies before the current position 4, so it is allowed, and the file keeps "012".
    EXPECT_EQ(source.TruncateAt(3), S_OK);
    EXPECT_EQ(source.Close(), S_OK);
    EXPECT_EQ(folder.Read("source"), "012");
}

// Only EACCES is retried: at most 5 opens with a 250 ms sleep between them, so 2 failures mean 3
// opens and 2 sleeps; other errors stop after one open, and the error code depends on whether the
// flags ask for writing.
TEST(IoFile, OpenRetriesOnlyWhileAccessIsDenied)
{
    struct Case {
        int error;        // what the fake open fails with
        int failures;     // how many times it fails before it works
        int flags;
        HRESULT expected;
        int opens;
    };
    const Case cases[] = {
        {EACCES, 99, O_RDONLY, IOF_E_OPENREAD, 5},
        {EACCES, 99, O_WRONLY | O_CREAT, IOF_E_OPENWRITE, 5},
        {EACCES, 2, O_RDONLY, S_OK, 3},
        {ENOENT, 99, O_RDONLY, IOF_E_OPENREAD, 1},
    };
    ScratchFolder folder;
    folder.Write("file", "x");
    for (const Case& c : cases) {
        int opens = 0;
        std::vector<uint32_t> sleeps;
        IoFileHooks hooks;
        hooks.open = [&](const std::string& path, int flags, int mode) {
            if (++opens <= c.failures) {
                errno = c.error;
                return -1;
            }
            return ::open(path.c_str(), flags, mode);
        };
        hooks.sleep = [&](uint32_t ms) { sleeps.push_back(ms); };
        ScopedHooks scoped(hooks);
        ioFileEx file(16, 0);
        EXPECT_EQ(file.OpenWithRetry(folder.Text("file"), c.flags), c.expected);
        EXPECT_EQ(opens, c.opens);
        EXPECT_EQ(sleeps, std::vector<uint32_t>(static_cast<size_t>(c.opens - 1), 250u));
        if (c.expected != S_OK) {
            // On failure, LastError holds the errno from the last open.
            EXPECT_EQ(file.LastError(), c.error);
        }
    }
}

TEST(IoFile, PathRulesAndReopeningWithoutLeaks)
{
    ScratchFolder folder;
    folder.Write("sub/file", "x");
    ioFile file(16);
    // A path with "." and ".." parts opens as it is written.
    EXPECT_EQ(file.Open(folder.Text("sub/../sub/./file"), O_RDONLY, 1, 0), S_OK); // "." and ".." stay
    // A 260-character path fails to open and leaves the stored path empty.
    EXPECT_EQ(file.Open(u"/" + std::u16string(259, u'a'), O_RDONLY, 1, 0), IOF_E_OPENREAD);
    EXPECT_EQ(file.Path(), u"");

    const size_t before = OpenDescriptors();
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(file.Open(folder.Text("sub/file"), O_RDONLY, 1, 0), S_OK);
    // Each Open releases the previous descriptor, so five reopenings hold only one.
    EXPECT_EQ(OpenDescriptors(), before + 1);
    // Delete removes the file at the path last opened.
    EXPECT_EQ(file.Delete(), S_OK);
    EXPECT_FALSE(std::filesystem::exists(folder.Native("sub/file")));
}

// A folder whose name ends in a dot stays distinct from the same name without the dot.
TEST(IoFile, AFolderNameEndingInADotIsItsOwnFolder)
{
    ScratchFolder folder;
    folder.Write("dotdir./f.txt", "in dotdir.");
    folder.Write("dotdir/f.txt", "in dotdir");
    folder.Write("only./g.txt", "only");
    char text[32] = {};
    ioFile file(16);
    ASSERT_EQ(file.Open(folder.Text("dotdir./f.txt"), O_RDONLY, 1, 0), S_OK);
    EXPECT_EQ(file.Path(), folder.Text("dotdir./f.txt"));
    int got = 0;
    EXPECT_EQ(file.ReadRaw(text, sizeof text - 1, &got), S_OK);
    EXPECT_STREQ(text, "in dotdir.");
    EXPECT_EQ(file.Delete(), S_OK);
    EXPECT_FALSE(std::filesystem::exists(folder.Native("dotdir./f.txt")));
    EXPECT_EQ(folder.Read("dotdir/f.txt"), "in dotdir"); // the other folder's file is untouched

    EXPECT_EQ(file.Open(folder.Text("only./g.txt"), O_RDONLY, 1, 0), S_OK);
    // The trailing dot is never stripped, so the name without it does not exist.
    EXPECT_EQ(file.Open(folder.Text("only/g.txt"), O_RDONLY, 1, 0), IOF_E_OPENREAD);
}

TEST(IoFileHelpers, DeleteAndFreeSpace)
{
    ScratchFolder folder;
    folder.Write("dir/inner", "x");
    folder.Write("file", "x");
    // An empty path is an error, a missing file counts as deleted, and a folder is refused with
    // access denied.
    EXPECT_EQ(DeleteFileIfExists(u""), IOF_E_DELETE);
    EXPECT_EQ(DeleteFileIfExists(folder.Text("missing")), S_OK);
    EXPECT_EQ(DeleteFileIfExists(folder.Text("file")), S_OK);
    EXPECT_FALSE(PathExists(folder.Text("file"), false));
    EXPECT_EQ(DeleteFileIfExists(folder.Text("dir")), HResultFromWin32(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(PathExists(folder.Text("dir"), true));
    EXPECT_FALSE(PathExists(u"", false));

    std::optional<uint64_t> free;
    IoFileHooks hooks;
    hooks.freeBytes = [&](const std::string&) { return free; };
    ScopedHooks scoped(hooks);
    struct Case {
        std::optional<uint64_t> free;
        int64_t expected;
    };
    // Known free space is capped at 0xFFFFFFFF, so 5 GiB reports that cap, 1000 stays 1000, and
    // unknown space gives -1.
    const Case cases[] = {{5ull << 30, 0xFFFFFFFF}, {1000, 1000}, {std::nullopt, -1}};
    for (const Case& c : cases) {
        free = c.free;
        EXPECT_EQ(GetDiskFreeBytes(folder.Text()), c.expected);
    }
    free = 1000;
    // The relative path "x" gives -1 even though the hook would report 1000.
    EXPECT_EQ(GetDiskFreeBytes(u"x"), -1);
}

// With free space -1 (unknown), the file is moved through the move hook; with 100 MiB known, it is
// copied and the source deleted instead.
TEST(IoFileHelpers, UnknownFreeSpaceMovesInsteadOfCopying)
{
    ScratchFolder folder;
    std::vector<std::pair<std::u16string, std::u16string>> moves;
    IoFileHooks hooks;
    hooks.moveFile = [&](const std::u16string& from, const std::u16string& to) {
        moves.emplace_back(from, to);
        return MoveFileW(from, to);
    };
    ScopedHooks scoped(hooks);
    folder.Write("a/file", "data");
    std::filesystem::create_directories(folder.Native("b"));
    EXPECT_EQ(MoveOrCopyFile(folder.Text("a/file"), folder.Text("b/file"), 4, -1), S_OK);
    EXPECT_EQ(moves.size(), 1u);
    EXPECT_EQ(MoveOrCopyFile(folder.Text("b/file"), folder.Text("a/file"), 4, 100ll << 20), S_OK);
    EXPECT_EQ(moves.size(), 1u); // copied, then the source deleted
    EXPECT_EQ(folder.Read("a/file"), "data");
    EXPECT_FALSE(std::filesystem::exists(folder.Native("b/file")));
}

// With replace, the replace hook is tried first; if that fails, the target is moved aside as a
// backup and the source is moved onto it, and if that also fails twice, the backup is put back.
TEST(IoFileHelpers, MoveFileSafeKeepsTheOldTargetUntilTheMoveWorked)
{
    struct Case {
        bool replaceWorks;
        bool moveOntoTargetWorks;
        const char* target; // content afterwards
        bool sourceLeft;
        bool ok;
    };
    const Case cases[] = {
        {true, true, "new", false, true},
        {false, true, "new", false, true},  // the replace step failed, the move with a backup worked
        {false, false, "old", true, false}, // both failed: the old target is back
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        folder.Write("source", "new");
        folder.Write("target", "old");
        const std::u16string source = folder.Text("source");
        const std::u16string target = folder.Text("target");
        int attemptsOntoTarget = 0;
        IoFileHooks hooks;
        hooks.replaceFile = [&](const std::u16string& from, const std::u16string& to) {
            if (!c.replaceWorks) {
                SetLastError(ERROR_ACCESS_DENIED);
                return false;
            }
            // rename stands in for the platform's replace call.
            return ::rename(ToNativePath(from).c_str(), ToNativePath(to).c_str()) == 0;
        };
        hooks.moveFile = [&](const std::u16string& from, const std::u16string& to) {
            // The comma expression counts only the source-to-target attempts, and fails them when
            // the case says so.
            if (from == source && to == target && (++attemptsOntoTarget, !c.moveOntoTargetWorks)) {
                SetLastError(ERROR_SHARING_VIOLATION);
                return false;
            }
            return MoveFileW(from, to);
        };
        ScopedHooks scoped(hooks);
        const HRESULT result = MoveFileSafe(source, target, true);
        EXPECT_EQ(result == S_OK, c.ok) << std::hex << result;
        if (!c.ok) {
            // When both steps fail, the error from the last move attempt is the one returned.
            EXPECT_EQ(result, HResultFromWin32(ERROR_SHARING_VIOLATION));
            EXPECT_EQ(attemptsOntoTarget, 2); // tried twice
        }
        EXPECT_EQ(folder.Read("target"), c.target);
        EXPECT_EQ(std::filesystem::exists(folder.Native("source")), c.sourceLeft);
        // No backup is left behind.
        EXPECT_EQ(folder.Files().size(), c.sourceLeft ? 2u : 1u);
    }
}

TEST(IoFileHelpers, MoveFileSafeWithoutReplaceAndWithMissingPaths)
{
    ScratchFolder folder;
    folder.Write("source", "new");
    folder.Write("target", "old");
    // An empty source is refused with IOF_E_MOVE.
    EXPECT_EQ(MoveFileSafe(u"", folder.Text("target"), true), IOF_E_MOVE);
    // Without replace, an existing target is an error and keeps its content.
    EXPECT_EQ(MoveFileSafe(folder.Text("source"), folder.Text("target"), false),
              HResultFromWin32(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(folder.Read("target"), "old");
    // Replace with no target to replace is a plain move.
    EXPECT_EQ(MoveFileSafe(folder.Text("source"), folder.Text("other"), true), S_OK);
    EXPECT_EQ(folder.Read("other"), "new");

    ioFile file(8);
    ASSERT_EQ(file.Open(folder.Text("other"), O_RDWR, 1, 0), S_OK);
    // After the move, the object stays closed but now holds the new path.
    EXPECT_EQ(file.MoveTo(folder.Text("target"), 1), S_OK); // closes first
    EXPECT_TRUE(file.IsClosed());
    EXPECT_EQ(file.Path(), folder.Text("target"));
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"target"});
}

TEST(IoFileHelpers, MoveFileSafeNeverPutsAnythingInTheWayOfAFoldersContent)
{
    // With replace: a folder that holds anything is never replaced, by a file or a folder, and
    // nothing moves; a folder takes the place of an empty folder; a link, dangling or not, is
    // replaced itself, never what it names.
    const struct {
        const char* name;
        // Builds the case's source and target inside a new scratch folder.
        void (*make)(ScratchFolder& folder); // the source "source" and the target "target"
        HRESULT result;
        std::vector<std::string> files;      // the scratch folder's top level afterwards
    } cases[] = {
        {"a file onto a folder that holds a file",
         [](ScratchFolder& folder) {
             folder.Write("source", "new");
             folder.Write("target/inner", "kept");
         },
         HResultFromWin32(ERROR_ACCESS_DENIED), {"source", "target"}},
        {"a file onto an empty folder",
         [](ScratchFolder& folder) {
             folder.Write("source", "new");
             std::filesystem::create_directory(folder.Native("target"));
         },
         HResultFromWin32(ERROR_ACCESS_DENIED), {"source", "target"}},
        {"a folder onto a folder that holds a file",
         [](ScratchFolder& folder) {
             folder.Write("source/moved", "new");
             folder.Write("target/inner", "kept");
         },
         HResultFromWin32(ERROR_ACCESS_DENIED), {"source", "target"}},
        {"a folder onto an empty folder",
         [](ScratchFolder& folder) {
             folder.Write("source/moved", "new");
             std::filesystem::create_directory(folder.Native("target"));
         },
         S_OK, {"target"}},
        {"a file onto a dangling link",
         [](ScratchFolder& folder) {
             folder.Write("source", "new");
             std::filesystem::create_symlink(folder.Native("nowhere"), folder.Native("target"));
         },
         S_OK, {"target"}},
        {"a file onto a link to a folder",
         [](ScratchFolder& folder) {
             folder.Write("source", "new");
             folder.Write("linked/inner", "kept");
             std::filesystem::create_directory_symlink(folder.Native("linked"), folder.Native("target"));
         },
         S_OK, {"linked", "target"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ScratchFolder folder;
        test.make(folder);
        // Read before the move, because the source is gone once the move succeeds.
        const bool sourceIsFolder = std::filesystem::is_directory(folder.Native("source"));
        EXPECT_EQ(MoveFileSafe(folder.Text("source"), folder.Text("target"), true), test.result);
        EXPECT_EQ(folder.Files(), test.files); // no backup left behind
        if (std::filesystem::exists(folder.Native("target/inner"))) {
            EXPECT_EQ(folder.Read("target/inner"), "kept");
        }
        if (std::filesystem::exists(folder.Native("linked"))) {
            EXPECT_EQ(folder.Read("linked/inner"), "kept");
        }
        if (test.result != S_OK)
            continue;
        // After a successful move, the target is a real entry and no longer a link.
        EXPECT_FALSE(std::filesystem::is_symlink(folder.Native("target")));
        EXPECT_EQ(folder.Read(sourceIsFolder ? "target/moved" : "target"), "new");
    }
}

// rename cannot cross file systems, so the move has to copy; the test checks that the copy keeps
// mode 0640 and removes the source.
TEST(IoFileHelpers, MoveFileSafeKeepsTheSourcesModeOnAnotherVolume)
{
    // /dev/shm is a memory file system; the scratch folder normally lies on the disk.
    std::string pattern = "/dev/shm/prvx-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        GTEST_SKIP() << "no /dev/shm here";
    struct Remove {
        std::string path;
        ~Remove() { std::filesystem::remove_all(path); }
    } other{pattern};
    ScratchFolder folder;
    struct stat a {}, b {};
    ASSERT_EQ(::stat(pattern.c_str(), &a), 0);
    ASSERT_EQ(::stat(folder.Path().c_str(), &b), 0);
    // Without two volumes, the copying path would not be exercised.
    if (a.st_dev == b.st_dev)
        GTEST_SKIP() << "/dev/shm and the scratch folder share a volume";

    // Replace is tried with an existing target, and no-replace with none.
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace);
        const std::string source = pattern + "/source";
        WriteFile(source, "new");
        ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
        folder.Write("target", "old");
        if (!replace)
            std::filesystem::remove(folder.Native("target"));
        EXPECT_EQ(MoveFileSafe(ScratchFolder::Utf16(source), folder.Text("target"), replace), S_OK);
        EXPECT_EQ(folder.Read("target"), "new");
        EXPECT_FALSE(std::filesystem::exists(source));
        struct stat moved {};
        ASSERT_EQ(::stat(folder.Native("target").c_str(), &moved), 0);
        EXPECT_EQ(moved.st_mode & 07777, 0640u);
        EXPECT_EQ(folder.Files(), std::vector<std::string>{"target"});
    }
}

// Each line comes back with a CR LF end whatever end it had, the last line unended as it is, with
// a NUL after the counted bytes; 0 means end of input.
TEST(ReaderCallbacks, LinesComeWithCrLfAndMemoryInPieces)
{
    ScratchFolder folder;
    folder.Write("lf", "one\ntwo\r\n\nlast");
    ioFile file(4);
    ASSERT_EQ(file.Open(folder.Text("lf"), O_RDONLY, 1, 0), S_OK);
    ReadLinesReader reader{&file, 0, false};
    std::vector<std::string> lines;
    char line[16];
    int got;
    while ((got = ReadLinesCallback(&reader, line, sizeof line)) > 0) {
        EXPECT_EQ(line[got], '\0');
        lines.emplace_back(line, static_cast<size_t>(got));
    }
    EXPECT_EQ(got, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"one\r\n", "two\r\n", "\r\n", "last"}));
    EXPECT_EQ(ReadLinesCallback(&reader, line, 2), -1); // no room for a line end

    const std::string data = "abcdefg";
    // The reader starts at offset 0 of the 7 bytes and hands out at most the requested count each
    // call.
    ReadMemoryReader memory{data.data(), 0, data.size()};
    char piece[3];
    EXPECT_EQ(ReadMemoryCallback(&memory, piece, 3), 3);
    EXPECT_EQ(ReadMemoryCallback(&memory, piece, 3), 3);
    // Only 1 byte is left, so the call returns 1 and 'g' is delivered.
    EXPECT_EQ(ReadMemoryCallback(&memory, piece, 3), 1);
    EXPECT_EQ(piece[0], 'g');
    EXPECT_EQ(ReadMemoryCallback(&memory, piece, 3), 0);
}

TEST(ReaderCallbacks, EscapeWhileEventsAreServedCancels)
{
    ScratchFolder folder;
    std::string text;
    for (int i = 0; i < 250; ++i)
        text += "line\n";
    folder.Write("long", text);
    ioFile file(64);
    ASSERT_EQ(file.Open(folder.Text("long"), O_RDONLY, 1, 0), S_OK);
    int pumps = 0;
    IoFileHooks hooks;
    // The event hook returns true on its third call, which the reader takes as Escape.
    hooks.pumpEvents = [&] { return ++pumps == 3; };
    ScopedHooks scoped(hooks);
    ReadLinesReader reader{&file, 0, false};
    char line[16];
    int delivered = 0;
    while (ReadLinesCallback(&reader, line, sizeof line) > 0)
        ++delivered;
    // Events are served before lines 1, 101 and 201; the third serving sees Escape.
    EXPECT_EQ(delivered, 200);
    EXPECT_TRUE(reader.cancelled);
    EXPECT_EQ(pumps, 3);
    // Once cancelled, the reader only returns -1.
    EXPECT_EQ(ReadLinesCallback(&reader, line, sizeof line), -1);
}
