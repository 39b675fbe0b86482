// Moving files to a trash folder: the file and its info file, names that clash, failures.
#include "platform/trash.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(TrashTest, FilesGoToTheTrashWithInfoAndKeepApartWhenNamesClash)
{
    ScratchFolder folder;
    const std::string trash = folder.Path() + "/Trash";
    fs::create_directories(folder.Path() + "/a b");
    fs::create_directories(folder.Path() + "/c");
    std::ofstream(folder.Path() + "/a b/m%1.eml") << "first";
    std::ofstream(folder.Path() + "/c/m%1.eml") << "second";

    std::string first, second;
    ASSERT_TRUE(MoveToTrash(folder.Path() + "/a b/m%1.eml", trash, &first));
    ASSERT_TRUE(MoveToTrash(folder.Path() + "/c/m%1.eml", trash, &second));
    EXPECT_EQ(first, trash + "/files/m%1.eml");
    EXPECT_EQ(second, trash + "/files/m%1.2.eml");
    EXPECT_EQ(ReadFile(first), "first");
    EXPECT_EQ(ReadFile(second), "second");
    EXPECT_FALSE(fs::exists(folder.Path() + "/a b/m%1.eml"));

    std::string info = ReadFile(trash + "/info/m%1.eml.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + folder.Path() + "/a%20b/m%251.eml\nDeletionDate=", 0), 0u) << info;
    EXPECT_EQ(info.size(), info.find("DeletionDate=") + 13 + 19 + 1) << info; // YYYY-MM-DDThh:mm:ss
    EXPECT_TRUE(fs::exists(trash + "/info/m%1.2.eml.trashinfo"));
}

TEST(TrashTest, FailuresLeaveTheFileAndNoInfoBehind)
{
    ScratchFolder folder;
    const std::string trash = folder.Path() + "/Trash";
    EXPECT_FALSE(MoveToTrash(folder.Path() + "/missing.eml", trash));
    EXPECT_FALSE(MoveToTrash(folder.Path(), trash)); // folders are not moved

    // A trash whose "files" folder cannot be made: the file stays, no info file is left.
    std::ofstream(folder.Path() + "/keep.eml") << "keep";
    fs::create_directories(folder.Path() + "/Bad/info");
    std::ofstream(folder.Path() + "/Bad/files") << "in the way";
    EXPECT_FALSE(MoveToTrash(folder.Path() + "/keep.eml", folder.Path() + "/Bad"));
    EXPECT_EQ(ReadFile(folder.Path() + "/keep.eml"), "keep");
    EXPECT_TRUE(fs::is_empty(folder.Path() + "/Bad/info"));
}

TEST(TrashTest, HomeTrashFollowsTheDataFolder)
{
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(GetHomeTrashFolder(), "/data/home/Trash");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
    EXPECT_EQ(GetHomeTrashFolder(), std::string(std::getenv("HOME")) + "/.local/share/Trash");
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

} // namespace
