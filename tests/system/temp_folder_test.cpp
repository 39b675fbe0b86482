/*
 * Checks that GetTempFolder returns the same owner-only folder on each call, and that
 * WriteNewFileExclusive creates only files that do not exist yet, with owner-only permissions.
 */
#include "system/temp_folder.h"

#include "platform/native_path.h"
#include "system/file_tests.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(TempFolder, PrivateAndMadeOnce)
{
    const std::u16string folder = GetTempFolder();
    ASSERT_FALSE(folder.empty());
    // There is no trailing slash, so callers append "/name" themselves.
    EXPECT_NE(folder.back(), u'/');
    EXPECT_EQ(GetTempFolder(), folder);
    struct stat info {};
    ASSERT_EQ(stat(ToNativePath(folder).c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(TempFolder, FilesAreCreatedExclusivelyAndNeverThroughALink)
{
    const std::u16string folder = GetTempFolder();
    const std::u16string file = folder + u"/part.bin";
    ASSERT_TRUE(WriteNewFileExclusive(file, "data"));
    // An existing name is refused, so the first content stays at 4 bytes.
    EXPECT_FALSE(WriteNewFileExclusive(file, "other"));
    struct stat info {};
    ASSERT_EQ(stat(ToNativePath(file).c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 4);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string target = ToNativePath(folder + u"/target.txt");
    const std::u16string link = folder + u"/link.txt";
    ASSERT_EQ(symlink(target.c_str(), ToNativePath(link).c_str()), 0);
    // A symbolic link is refused even though its target does not exist, and the target is not
    // created through it.
    EXPECT_FALSE(WriteNewFileExclusive(link, "x"));
    EXPECT_FALSE(FileExists(folder + u"/target.txt"));
    // A missing parent folder is not made.
    EXPECT_FALSE(WriteNewFileExclusive(folder + u"/missing/x", "x"));
    unlink(ToNativePath(link).c_str());
    unlink(ToNativePath(file).c_str());
}
