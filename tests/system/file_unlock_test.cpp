#include "system/file_unlock.h"

#include "platform/wait_clock.h"
#include "support/scratch_folder.h"
#include "text/file_block_hooks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Another process that holds a file open until it is let go.
class HolderProcess {
public:
    HolderProcess(const std::string& path, int flags)
    {
        int ready[2];
        if (pipe(ready) != 0 || pipe(m_release) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            const int fd = open(path.c_str(), flags);
            char byte = fd >= 0 ? 'y' : 'n';
            (void)!write(ready[1], &byte, 1);
            (void)!read(m_release[0], &byte, 1);
            _exit(0);
        }
        char byte = 0;
        (void)!read(ready[0], &byte, 1);
        m_holding = byte == 'y';
        close(ready[0]);
        close(ready[1]);
    }
    ~HolderProcess() { Release(); }
    bool Holding() const { return m_holding; }
    void Release()
    {
        if (m_pid <= 0)
            return;
        (void)!write(m_release[1], "x", 1);
        waitpid(m_pid, nullptr, 0);
        close(m_release[0]);
        close(m_release[1]);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_release[2] = { -1, -1 };
    bool m_holding = false;
};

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
