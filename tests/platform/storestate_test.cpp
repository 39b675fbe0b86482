// The store's record of message states, changed by two processes at once: each change is a
// read-modify-write of the whole file under the lock, so neither loses the other's marks.
#include "platform/storecom/storestate.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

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
