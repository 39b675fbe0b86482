#include "system/file_unlock.h"

#include "platform/wait_clock.h"
#include "support/file_permissions.h"
#include "support/holder_process.h"
#include "support/scratch_folder.h"
#include "text/file_block_hooks.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FileUnlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetWaitStepDivisor(100);
        FileBlockHooks hooks;
        hooks.pumpEvents = [this] { ++m_pumps; };
        SetFileBlockHooks(hooks);
    }
    void TearDown() override
    {
        SetWaitStepDivisor(1);
        FileBlockHooks hooks;
        hooks.pumpEvents = [] {};
        SetFileBlockHooks(hooks);
    }
    int m_pumps = 0;
};

} // namespace

TEST_F(FileUnlockTest, AFreeFileOpensAtOnce)
{
    ScratchFolder folder;
    folder.Write("m.eml", "x");
    EXPECT_FALSE(WaitForFileUnlock(folder.Text("m.eml"), 10));
    EXPECT_EQ(m_pumps, 0);
}

TEST_F(FileUnlockTest, MissingAndNetworkPaths)
{
    ScratchFolder folder;
    EXPECT_TRUE(WaitForFileUnlock(folder.Text("missing.eml"), 0));
    EXPECT_EQ(m_pumps, 0);
    EXPECT_TRUE(WaitForFileUnlock(folder.Text("missing.eml"), 1));
    EXPECT_EQ(m_pumps, 10);
    EXPECT_TRUE(WaitForFileUnlock(folder.Text(""), 0));
    EXPECT_FALSE(WaitForFileUnlock(u"//server/share/m.eml", 10));
}

TEST_F(FileUnlockTest, AFileHeldOpenByAnotherProcessCountsAsLocked)
{
    ScratchFolder folder;
    folder.Write("m.eml", "x");
    for (int flags : { O_RDONLY, O_RDWR }) {
        HolderProcess holder(folder.Native("m.eml"), flags);
        ASSERT_TRUE(holder.Holding());
        m_pumps = 0;
        EXPECT_TRUE(WaitForFileUnlock(folder.Text("m.eml"), 1));
        EXPECT_EQ(m_pumps, 10);
        holder.Release();
        EXPECT_FALSE(WaitForFileUnlock(folder.Text("m.eml"), 1));
    }
}

TEST_F(FileUnlockTest, AFolderIsNeverFree)
{
    ScratchFolder folder;
    EXPECT_TRUE(WaitForFileUnlock(folder.Text(), 0));
}

TEST_F(FileUnlockTest, OpenWhenUnlockedKeepsTheOpenThatFoundTheFileFree)
{
    ScratchFolder folder;
    folder.Write("m.eml", "message bytes");
    const int fd = OpenWhenUnlocked(folder.Text("m.eml"), 10);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(m_pumps, 0);
    char buffer[32] = {};
    EXPECT_EQ(pread(fd, buffer, sizeof buffer, 0), 13);
    EXPECT_STREQ(buffer, "message bytes");
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);

    // Whatever WaitForFileUnlock counts as locked gives no descriptor, after the same wait.
    EXPECT_EQ(OpenWhenUnlocked(folder.Text("missing.eml"), 0), -1);
    EXPECT_EQ(m_pumps, 0);
    EXPECT_EQ(OpenWhenUnlocked(folder.Text("missing.eml"), 1), -1);
    EXPECT_EQ(m_pumps, 10);
    EXPECT_EQ(OpenWhenUnlocked(folder.Text(), 0), -1);
    EXPECT_EQ(OpenWhenUnlocked(u"", 0), -1);
    for (int flags : { O_RDONLY, O_RDWR }) {
        HolderProcess holder(folder.Native("m.eml"), flags);
        ASSERT_TRUE(holder.Holding());
        m_pumps = 0;
        EXPECT_EQ(OpenWhenUnlocked(folder.Text("m.eml"), 1), -1);
        EXPECT_EQ(m_pumps, 10);
        holder.Release();
        const int freed = OpenWhenUnlocked(folder.Text("m.eml"), 1);
        EXPECT_GE(freed, 0);
        if (freed >= 0)
            close(freed);
    }

    // A network path is opened for reading without the test.
    m_pumps = 0;
    EXPECT_EQ(OpenWhenUnlocked(u"//server/share/m.eml", 10), -1);
    EXPECT_EQ(m_pumps, 0);
}

namespace {

// A message file "m.eml", a folder "sub" with one, a pipe "pipe.eml", a link to the folder
// "link.eml" and one to the file "file-link.eml". Call through ASSERT_NO_FATAL_FAILURE.
void WriteKindsOfNames(const ScratchFolder& folder)
{
    folder.Write("m.eml", "message bytes");
    folder.Write("sub/n.eml", "x");
    ASSERT_EQ(mkfifo(folder.Native("pipe.eml").c_str(), 0600), 0);
    ASSERT_EQ(symlink(folder.Native("sub").c_str(), folder.Native("link.eml").c_str()), 0);
    ASSERT_EQ(symlink(folder.Native("m.eml").c_str(), folder.Native("file-link.eml").c_str()), 0);
}

// An open of "m.eml": a regular file of 13 bytes with its status, readable, closed on exec; the
// descriptor is closed.
void ExpectMessageOpened(int fd, const struct stat& info)
{
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 13);
    char buffer[32] = {};
    EXPECT_EQ(pread(fd, buffer, sizeof buffer, 0), 13);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);
}

} // namespace

// OpenRegularWhenUnlocked over a table of paths: what names nothing or no regular file gives
// -1 at once, without a wait; a held file is waited for as OpenWhenUnlocked waits; a file that
// opens alone, at once or later in the wait, comes with its status.
TEST_F(FileUnlockTest, OpenRegularWhenUnlockedLooksAtWhatThePathNames)
{
    ScratchFolder folder;
    ASSERT_NO_FATAL_FAILURE(WriteKindsOfNames(folder));
    struct Case {
        const char* what;
        std::u16string path;
        int holdFlags;     // -1: nobody else has the file open
        int releaseAfter;  // pumps after which the holder lets go; 0: never
        bool opens;
        int pumps;
    };
    const Case cases[] = {
        {"a free file", folder.Text("m.eml"), -1, 0, true, 0},
        {"a link to a free file", folder.Text("file-link.eml"), -1, 0, true, 0},
        {"a missing file", folder.Text("missing.eml"), -1, 0, false, 0},
        {"below a missing folder", folder.Text("none/m.eml"), -1, 0, false, 0},
        {"below a file", folder.Text("m.eml/x.eml"), -1, 0, false, 0},
        {"a folder", folder.Text("sub"), -1, 0, false, 0},
        {"a link to a folder", folder.Text("link.eml"), -1, 0, false, 0},
        {"a pipe", folder.Text("pipe.eml"), -1, 0, false, 0},
        {"an empty path", u"", -1, 0, false, 0},
        {"a network path", u"//server/share/m.eml", -1, 0, false, 0},
        {"a file held for reading", folder.Text("m.eml"), O_RDONLY, 0, false, 10},
        {"a file held for writing", folder.Text("m.eml"), O_RDWR, 0, false, 10},
        {"a file let go during the wait", folder.Text("m.eml"), O_RDONLY, 3, true, 3},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::unique_ptr<HolderProcess> holder;
        if (test.holdFlags >= 0) {
            holder = std::make_unique<HolderProcess>(folder.Native("m.eml"), test.holdFlags);
            ASSERT_TRUE(holder->Holding());
        }
        m_pumps = 0;
        FileBlockHooks hooks;
        hooks.pumpEvents = [&] {
            if (++m_pumps == test.releaseAfter)
                holder->Release();
        };
        SetFileBlockHooks(hooks);
        struct stat info {};
        const int fd = OpenRegularWhenUnlocked(test.path, 1, info);
        EXPECT_EQ(fd >= 0, test.opens);
        EXPECT_EQ(m_pumps, test.pumps);
        if (fd >= 0)
            ExpectMessageOpened(fd, info);
    }
}

// The open of a name inside a folder held open gives what one attempt on the whole path gives,
// for every kind of name: a free file or a link to one opens with its status; what names nothing,
// no regular file or a path of more than one name, and a file another process holds, do not.
TEST_F(FileUnlockTest, OpenInFolderAnswersAsTheWholePathDoes)
{
    ScratchFolder folder;
    ASSERT_NO_FATAL_FAILURE(WriteKindsOfNames(folder));
    const int directory = open(folder.Native("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    struct Case {
        const char* name;
        int holdFlags; // -1: nobody else has the file open
        bool opens;
    };
    const Case cases[] = {
        {"m.eml", -1, true},        {"file-link.eml", -1, true}, {"missing.eml", -1, false},
        {"sub", -1, false},         {"link.eml", -1, false},     {"pipe.eml", -1, false},
        {"", -1, false},            {"sub/n.eml", -1, false},    {"m.eml", O_RDONLY, false},
        {"m.eml", O_RDWR, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.name) + " held " + std::to_string(test.holdFlags));
        std::unique_ptr<HolderProcess> holder;
        if (test.holdFlags >= 0) {
            holder = std::make_unique<HolderProcess>(folder.Native("m.eml"), test.holdFlags);
            ASSERT_TRUE(holder->Holding());
        }
        struct stat info {};
        const int fd = OpenRegularInFolderWhenUnlocked(directory, test.name, info);
        EXPECT_EQ(fd >= 0, test.opens);
        if (fd >= 0)
            ExpectMessageOpened(fd, info);
        // The whole path, once the descriptor above is closed, gives the same answer for the
        // same file (a name of more than one part is the path's own business).
        if (*test.name == 0 || std::string(test.name) == "sub/n.eml")
            continue;
        struct stat pathInfo {};
        const int pathFd = OpenRegularWhenUnlocked(folder.Text(test.name), 0, pathInfo);
        EXPECT_EQ(pathFd >= 0, test.opens);
        if (pathFd >= 0) {
            EXPECT_EQ(pathInfo.st_ino, info.st_ino);
            close(pathFd);
        }
    }
    close(directory);
}

// The lease that found a file alone, kept on request, holds off another process's open of the
// file until it is given back or the descriptor is closed; the signal that tells of that open
// does not end this process. Without the request no lease stays behind.
TEST_F(FileUnlockTest, AKeptLeaseHoldsOffAnOpenElsewhereUntilGivenBack)
{
    ScratchFolder folder;
    folder.Write("m.eml", "x");
    const int directory = open(folder.Native("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    struct stat info {};
    const int plain = OpenRegularInFolderWhenUnlocked(directory, "m.eml", info);
    ASSERT_GE(plain, 0);
    EXPECT_EQ(fcntl(plain, F_GETLEASE), F_UNLCK);
    close(plain);
    for (const bool close_ : {false, true}) {
        SCOPED_TRACE(close_ ? "closed" : "given back");
        bool leased = false;
        const int fd = OpenRegularInFolderWhenUnlocked(directory, "m.eml", info, &leased);
        ASSERT_GE(fd, 0);
        if (!leased) {
            close(fd);
            close(directory);
            GTEST_SKIP() << "the scratch folder's file system gives no leases";
        }
        EXPECT_EQ(fcntl(fd, F_GETLEASE), F_WRLCK);
        const std::string path = folder.Native("m.eml");
        const pid_t child = fork();
        if (child == 0) {
            close(fd); // the parent's close must be the last one of the leased file
            const int opened = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            _exit(opened >= 0 ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        usleep(100000);
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the open elsewhere waits for the lease";
        if (close_) {
            close(fd);
        } else {
            GiveBackLease(fd);
            EXPECT_EQ(fcntl(fd, F_GETLEASE), F_UNLCK);
        }
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (!close_)
            close(fd);
    }
    close(directory);
}

namespace {

constexpr int kNoMountNamespace = 77;

// Runs the check in a child process that sees the folder's "src" through a read-only bind
// mount at its "ro"; the check's answer is the child's exit status. kNoMountNamespace where
// the system gives no mount namespace to this user.
int CheckInReadOnlyMount(const ScratchFolder& folder, const std::function<bool()>& check)
{
    const std::string source = folder.Native("src");
    const std::string target = folder.Native("ro");
    if (mkdir(target.c_str(), 0700) != 0)
        return kNoMountNamespace;
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const pid_t child = fork();
    if (child == 0) {
        const bool root = geteuid() == 0;
        if (unshare(CLONE_NEWNS | (root ? 0 : CLONE_NEWUSER)) != 0)
            _exit(kNoMountNamespace);
        if (!root) {
            const auto writeText = [](const char* path, const std::string& text) {
                const int fd = open(path, O_WRONLY | O_CLOEXEC);
                const bool done = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
                if (fd >= 0)
                    close(fd);
                return done;
            };
            if (!writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !writeText("/proc/self/setgroups", "deny") ||
                !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                _exit(kNoMountNamespace);
        }
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            _exit(kNoMountNamespace);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

// A file on a read-only mount opens for reading at once, without the wait; a file that
// another process holds open there still counts as held.
TEST_F(FileUnlockTest, AReadOnlyFileOpensAtOnceUnlessHeld)
{
    ScratchFolder folder;
    folder.Write("src/m.eml", "message bytes");
    const std::u16string path = folder.Text("ro/m.eml");
    const int result = CheckInReadOnlyMount(folder, [&] {
        char buffer[16] = {};
        const int plain = OpenWhenUnlocked(path, 10);
        bool ok = plain >= 0 && pread(plain, buffer, sizeof buffer, 0) == 13;
        if (plain >= 0)
            close(plain);
        struct stat info {};
        const int regular = OpenRegularWhenUnlocked(path, 10, info);
        ok = ok && regular >= 0 && S_ISREG(info.st_mode) && info.st_size == 13 && m_pumps == 0;
        if (regular >= 0)
            close(regular);
        HolderProcess holder(folder.Native("ro/m.eml"), O_RDONLY);
        ok = ok && holder.Holding() && OpenWhenUnlocked(path, 1) == -1 && m_pumps == 10;
        return ok;
    });
    if (result == kNoMountNamespace)
        GTEST_SKIP() << "no mount namespace for a read-only mount";
    EXPECT_EQ(result, 0);
}

// A file the user may not read is refused at once, with its own error: waiting does not make it
// readable, and a scan would otherwise spend the whole wait on each such message. A file another
// process holds is still waited out (above).
TEST_F(FileUnlockTest, AFileThatMayNotBeReadIsRefusedWithoutTheWait)
{
    const PermissionsHold permissions;
    if (!permissions)
        GTEST_SKIP() << permissions.WhyNot();
    ScratchFolder folder;
    folder.Write("m.eml", "message bytes");
    ASSERT_EQ(chmod(folder.Native("m.eml").c_str(), 0), 0);
    m_pumps = 0;
    EXPECT_EQ(OpenWhenUnlocked(folder.Text("m.eml"), 10), -1);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    struct stat info {};
    EXPECT_EQ(OpenRegularWhenUnlocked(folder.Text("m.eml"), 10, info), -1);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(m_pumps, 0);
}
