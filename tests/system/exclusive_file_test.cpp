/*
 * Checks that WriteNewFileExclusive writes only where nothing exists yet. A second write to the
 * same path fails and leaves the first file's 4 bytes and its owner-only 0600 mode. A path that is
 * a dangling symbolic link is refused without creating the link's target, and a missing parent
 * folder makes the write fail.
 */
#include "system/exclusive_file.h"
#include "system/procquery.h"

#include "text/native_path.h"
#include "system/file_tests.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(ExclusiveFile, FilesAreCreatedExclusivelyAndNeverThroughALink)
{
    const std::u16string folder = GetTempFolder();
    const std::u16string file = folder + u"/part.bin";
    ASSERT_TRUE(WriteNewFileExclusive(file, "data"));
    EXPECT_FALSE(WriteNewFileExclusive(file, "other"));
    struct stat info {};
    ASSERT_EQ(stat(ToNativePath(file).c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 4);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string target = ToNativePath(folder + u"/target.txt");
    const std::u16string link = folder + u"/link.txt";
    ASSERT_EQ(symlink(target.c_str(), ToNativePath(link).c_str()), 0);
    EXPECT_FALSE(WriteNewFileExclusive(link, "x"));
    EXPECT_FALSE(FileExists(folder + u"/target.txt"));
    EXPECT_FALSE(WriteNewFileExclusive(folder + u"/missing/x", "x"));
    unlink(ToNativePath(link).c_str());
    unlink(ToNativePath(file).c_str());
}
