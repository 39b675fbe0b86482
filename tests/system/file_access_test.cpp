/*
 * Exercises the file access queries on real files in a ScratchFolder. IsFileLocked reports a file
 * as locked only while a HolderProcess keeps it open. IsFileWritable and CanWriteToFolder follow
 * the permission bits, and CanWriteToFolder's probe leaves nothing behind. HasControlRights and
 * GetFileOwnerName are compared with the account name of the effective user. HasFileAccess
 * rewrites the generic rights in the mask it is given into file rights. The permission test is
 * skipped with the WhyNot text whenever PermissionsHold is false.
 */
#include "system/file_access.h"

#include "platform/file_security.h"
#include "support/file_permissions.h"
#include "support/holder_process.h"
#include "support/scratch_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

namespace {

// Gets the account name of the effective user id, converted to UTF-16. It is empty when getpwuid
// finds no entry, which the owner test asserts against.
std::u16string CurrentUserName()
{
    const passwd* entry = getpwuid(geteuid());
    return entry != nullptr ? ScratchFolder::Utf16(entry->pw_name) : std::u16string();
}

} // namespace

TEST(FileAccess, IsFileLocked)
{
    ScratchFolder folder;
    folder.Write("m.eml", "content");
    EXPECT_FALSE(IsFileLocked(folder.Text("missing.eml")));
    EXPECT_FALSE(IsFileLocked(folder.Text("m.eml")));
    EXPECT_EQ(folder.Read("m.eml"), "content");
    {
        // The holder keeps the file open read-only only until the end of this block, so the check
        // after the block expects the lock to be gone.
        HolderProcess holder(folder.Native("m.eml"), O_RDONLY);
        ASSERT_TRUE(holder.Holding());
        EXPECT_TRUE(IsFileLocked(folder.Text("m.eml")));
    }
    EXPECT_FALSE(IsFileLocked(folder.Text("m.eml")));
}

TEST(FileAccess, WritableFilesAndFolders)
{
    ScratchFolder folder;
    const PermissionsHold permissions;
    if (!permissions)
        GTEST_SKIP() << permissions.WhyNot();
    folder.Write("w.txt", "x");
    folder.Write("r.txt", "x");
    // Making the file read-only means IsFileWritable must report false for it, while the folder
    // itself stays writable.
    chmod(folder.Native("r.txt").c_str(), 0444);
    EXPECT_TRUE(IsFileWritable(folder.Text("w.txt")));
    EXPECT_FALSE(IsFileWritable(folder.Text("r.txt")));
    EXPECT_FALSE(IsFileWritable(folder.Text("missing.txt")));
    EXPECT_TRUE(IsFileWritable(folder.Text()));

    std::filesystem::create_directory(folder.Native("ro"));
    // With 0555 the folder can be listed but not written, so the probe must fail and leave it
    // empty. The mode goes back to 0755 before the test ends.
    chmod(folder.Native("ro").c_str(), 0555);
    EXPECT_FALSE(CanWriteToFolder(folder.Text("ro")));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Native("ro")));
    chmod(folder.Native("ro").c_str(), 0755);
}

TEST(FileAccess, FolderProbeLeavesNothingBehind)
{
    ScratchFolder folder;
    // A trailing double slash must not break the probe, and the probe file it writes is removed
    // again, leaving the folder empty.
    EXPECT_TRUE(CanWriteToFolder(folder.Text() + u"//"));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    // A file of the user that happens to carry the probe's name is left alone.
    folder.Write("Access.lok", "mine");
    EXPECT_TRUE(CanWriteToFolder(folder.Text()));
    EXPECT_EQ(folder.Read("Access.lok"), "mine");
    // A missing folder is reported as unwritable and is not created by the probe, so the user's
    // Access.lok stays the only entry.
    EXPECT_FALSE(CanWriteToFolder(folder.Text("missing")));
    EXPECT_FALSE(std::filesystem::exists(folder.Native("missing")));
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST(FileAccess, ControlRightsAndOwner)
{
    ScratchFolder folder;
    folder.Write("o.txt", "x");
    const std::u16string me = CurrentUserName();
    ASSERT_FALSE(me.empty());
    EXPECT_TRUE(HasControlRights(folder.Text("o.txt"), me));
    EXPECT_FALSE(HasControlRights(folder.Text("missing.txt"), me));
    EXPECT_FALSE(HasControlRights(folder.Text("o.txt"), u"no-such-account-here"));
    if (geteuid() != 0) {
        EXPECT_FALSE(HasControlRights(folder.Text("o.txt"), u"nobody"));
    }
    EXPECT_EQ(GetFileOwnerName(folder.Text("o.txt")), me);
    // For a missing file, the owner name is a text naming the failed step and a code rather than
    // an empty string.
    EXPECT_EQ(GetFileOwnerName(folder.Text("missing.txt")), u"Unknown [CreateFile: 2]");
}

TEST(FileAccess, HasFileAccessMapsTheMask)
{
    ScratchFolder folder;
    folder.Write("a.txt", "x");
    chmod(folder.Native("a.txt").c_str(), 0600);
    // Each case gives a generic mask, the file mask HasFileAccess must leave in the variable, and
    // whether a 0600 file grants it. Execute and all rights are refused because 0600 lacks the
    // execute bit.
    struct Case {
        uint32_t mask;
        uint32_t mapped;
        bool granted;
    } cases[] = {
        { GENERIC_READ, FILE_GENERIC_READ, true },
        { GENERIC_WRITE, FILE_GENERIC_WRITE, true },
        { GENERIC_READ | GENERIC_WRITE, FILE_GENERIC_READ | FILE_GENERIC_WRITE, true },
        { GENERIC_EXECUTE, FILE_GENERIC_EXECUTE, false },
        { GENERIC_ALL, FILE_ALL_ACCESS, false },
        { READ_CONTROL, READ_CONTROL, true },
    };
    for (const Case& c : cases) {
        uint32_t mask = c.mask;
        EXPECT_EQ(HasFileAccess(folder.Text("a.txt"), mask), c.granted) << std::hex << c.mask;
        EXPECT_EQ(mask, c.mapped) << std::hex << c.mask;
    }
    // Once the owner execute bit is added, the full mapped rights are granted.
    chmod(folder.Native("a.txt").c_str(), 0700);
    uint32_t all = GENERIC_ALL;
    EXPECT_TRUE(HasFileAccess(folder.Text("a.txt"), all));
    // For a missing file, HasFileAccess fails without mapping the mask, so the caller's value
    // stays GENERIC_READ.
    uint32_t untouched = GENERIC_READ;
    EXPECT_FALSE(HasFileAccess(folder.Text("missing.txt"), untouched));
    EXPECT_EQ(untouched, GENERIC_READ);
}
