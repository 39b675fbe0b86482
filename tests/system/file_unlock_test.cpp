#include "system/file_unlock.h"

#include "platform/wait_clock.h"
#include "support/holder_process.h"
#include "support/scratch_folder.h"
#include "text/file_block_hooks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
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
