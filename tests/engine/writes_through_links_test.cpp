// A list file the user keeps elsewhere through a link (a "Filters.xml" linked into a synchronised
// folder) stays a link when the program writes the list: what it names takes the new list. What
// is not a regular file is never written over.
#include "engine/app_lifecycle.h"
#include "engine/filters.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

TEST(LinkedListFiles, TheFilterListThroughALinkIsWrittenWhereTheLinkLeads)
{
    ScratchFolder folder;
    std::filesystem::create_directories(folder.Native("synced"));
    STR_FILTER_ITEM filter;
    filter.TextField = u"first";
    ASSERT_TRUE(ReplaceFiltersFile(folder.Text("synced/Filters.xml"), {filter}));
    ASSERT_EQ(::symlink("synced/Filters.xml", folder.Native("Filters.xml").c_str()), 0);

    filter.TextField = u"second";
    ASSERT_TRUE(ReplaceFiltersFile(folder.Text("Filters.xml"), {filter}));
    struct stat info {};
    ASSERT_EQ(::lstat(folder.Native("Filters.xml").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    std::vector<STR_FILTER_ITEM> read;
    ASSERT_TRUE(LoadFilters(folder.Text("synced/Filters.xml"), read, false));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].TextField, u"second");

    // A link to a device, and a pipe: refused, and left as they were.
    const std::string device = folder.NullDevice();
    ASSERT_TRUE(folder.Link(device, "device.xml"));
    ASSERT_EQ(::mkfifo(folder.Native("pipe.xml").c_str(), 0600), 0);
    struct stat before {};
    ASSERT_EQ(::lstat(device.c_str(), &before), 0);
    EXPECT_FALSE(ReplaceFiltersFile(folder.Text("device.xml"), {filter}));
    EXPECT_FALSE(ReplaceFiltersFile(folder.Text("pipe.xml"), {filter}));
    ASSERT_EQ(::lstat(device.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode, before.st_mode);
    EXPECT_EQ(info.st_ino, before.st_ino);
    ASSERT_EQ(::lstat(folder.Native("pipe.xml").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}
