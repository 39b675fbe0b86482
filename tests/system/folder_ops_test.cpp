/*
 * Tests the folder operations. Deleted files go to a Trash folder under XDG_DATA_HOME, holding the
 * file under "files" and a ".trashinfo" under "info". Trees are removed permanently or emptied
 * with or without recursion, and links to folders are removed without following them. Files are
 * listed by extension, folders and files are copied, and files are compared three ways. The trash
 * fixture redirects XDG_DATA_HOME into its scratch folder, so no test touches the user's trash.
 */
#include "system/folder_ops.h"

#include "platform/trash.h"
#include "platform/win_error.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class TrashTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The value is copied into a string before setenv runs, because setenv may invalidate the
        // pointer that getenv returned.
        const char* old = std::getenv("XDG_DATA_HOME");
        if (old != nullptr)
            saved = old, hadValue = true;
        setenv("XDG_DATA_HOME", (scratch.Path() + "/data").c_str(), 1);
        // Fixing the zone to UTC makes the DeletionDate text independent of the machine's zone.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        if (hadValue)
            setenv("XDG_DATA_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    ScratchFolder scratch;
    std::string saved;
    bool hadValue = false;
};

// The file keeps its name in Trash/files. Its info holds the original path percent-encoded ("a b"
// as "a%20b") and a DeletionDate whose year begins "20".
TEST_F(TrashTest, RecycledFileLandsInTrashWithInfo)
{
    scratch.Write("work/a b.eml", "message");
    EXPECT_TRUE(RecycleFile(scratch.Text("work/a b.eml")));
    EXPECT_FALSE(fs::exists(scratch.Native("work/a b.eml")));
    EXPECT_EQ(scratch.Read("data/Trash/files/a b.eml"), "message");
    const std::string info = scratch.Read("data/Trash/info/a b.eml.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    EXPECT_NE(info.find("Path=" + PercentEncodePath(scratch.Path()) + "/work/a%20b.eml\n"), std::string::npos)
        << info;
    EXPECT_NE(info.find("\nDeletionDate=20"), std::string::npos) << info;
}

// A second "x.txt" gets a number placed before the extension ("x.2.txt"), and its info file is
// named after that new name.
TEST_F(TrashTest, SameNameTwiceGetsSecondName)
{
    scratch.Write("one/x.txt", "1");
    scratch.Write("two/x.txt", "2");
    EXPECT_TRUE(DeleteFileOrRecycle(scratch.Text("one/x.txt"), false));
    EXPECT_TRUE(DeleteFileOrRecycle(scratch.Text("two/x.txt"), false));
    EXPECT_EQ(scratch.Read("data/Trash/files/x.txt"), "1");
    EXPECT_EQ(scratch.Read("data/Trash/files/x.2.txt"), "2");
    EXPECT_TRUE(fs::exists(scratch.Native("data/Trash/info/x.2.txt.trashinfo")));
}

TEST_F(TrashTest, MissingFileLeavesNothingBehind)
{
    EXPECT_FALSE(RecycleFile(scratch.Text("nothing.txt")));
    EXPECT_FALSE(DeleteFileOrRecycle(scratch.Text("nothing.txt"), false));
    EXPECT_FALSE(fs::exists(scratch.Native("data/Trash/info/nothing.txt.trashinfo")));
}

// 86400 seconds is one day after the epoch, which in UTC gives "1970-01-02T00:00:00". "ä", space
// and "%" become "%C3%A4", "%20" and "%25".
TEST(TrashInfo, PathIsPercentEncodedAndDateLocal)
{
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(MakeTrashInfo("/home/u/ä %.txt", 86400),
              "[Trash Info]\nPath=/home/u/%C3%A4%20%25.txt\nDeletionDate=1970-01-02T00:00:00\n");
}

TEST(FolderOps, PermanentDeleteRemovesFolderTree)
{
    ScratchFolder scratch;
    scratch.Write("tree/sub/f.txt", "x");
    EXPECT_TRUE(DeleteFileOrRecycle(scratch.Text("tree"), true));
    EXPECT_FALSE(fs::exists(scratch.Native("tree")));
}

// Without recursion only files directly in the folder go, and "sub" with its contents stays. With
// recursion everything goes, including the folder itself.
TEST(FolderOps, DeleteFolderContentsKeepsSubfolderWithoutRecursion)
{
    ScratchFolder scratch;
    scratch.Write("f/a.txt", "a");
    scratch.Write("f/sub/b.txt", "b");
    EXPECT_EQ(DeleteFolderContents(scratch.Text("f"), false), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(scratch.Native("f/a.txt")));
    EXPECT_TRUE(fs::exists(scratch.Native("f/sub/b.txt")));

    EXPECT_EQ(DeleteFolderContents(scratch.Text("f"), true), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(scratch.Native("f")));
}

// Dot files are skipped, so the folder cannot be removed and ERROR_DIR_NOT_EMPTY is returned after
// the other files are gone. A missing folder counts as success.
TEST(FolderOps, DeleteFolderContentsLeavesDotFileAndReportsRemoval)
{
    ScratchFolder scratch;
    scratch.Write("f/.hidden", "h");
    scratch.Write("f/a.txt", "a");
    EXPECT_EQ(DeleteFolderContents(scratch.Text("f"), true), ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(fs::exists(scratch.Native("f/.hidden")));
    EXPECT_FALSE(fs::exists(scratch.Native("f/a.txt")));
    EXPECT_EQ(DeleteFolderContents(scratch.Text("missing"), true), ERROR_SUCCESS);
}

// Each form, with or without a trailing "/", must remove only the link and leave every file in the
// target.
TEST(FolderOps, ALinkToAFolderIsRemovedWithoutTouchingItsTarget)
{
    struct Case {
        const char* link;
        std::function<bool(const std::u16string&)> remove;
    };
    const Case cases[] = {
        {"tree-link", [](const std::u16string& path) { return DeleteFolderTree(path) != 0; }},
        {"tree-link/", [](const std::u16string& path) { return DeleteFolderTree(path) != 0; }},
        {"deep-link", [](const std::u16string& path) { return DeleteFolderContents(path, true) == ERROR_SUCCESS; }},
        {"flat-link/", [](const std::u16string& path) { return DeleteFolderContents(path, false) == ERROR_SUCCESS; }},
    };
    ScratchFolder scratch;
    scratch.Write("target/keep.txt", "k");
    scratch.Write("target/sub/deep.txt", "d");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // The trailing "/" is cut to get the link's own name for creating and checking it.
        const std::string link = std::string(c.link).substr(0, std::string(c.link).find('/'));
        fs::create_directory_symlink(scratch.Native("target"), scratch.Native(link));
        EXPECT_TRUE(c.remove(scratch.Text(c.link)));
        EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.Native(link))));
        EXPECT_EQ(scratch.Read("target/keep.txt"), "k");
        EXPECT_EQ(scratch.Read("target/sub/deep.txt"), "d");
    }
}

// Unlike DeleteFolderContents, this removes ".dot" too and leaves the working directory as it was.
// A second call on the now missing tree returns 0.
TEST(FolderOps, DeleteFolderTreeKeepsCurrentDirectory)
{
    ScratchFolder scratch;
    scratch.Write("t/.dot", "d");
    scratch.Write("t/a/b/c.txt", "c");
    const fs::path before = fs::current_path();
    EXPECT_NE(DeleteFolderTree(scratch.Text("t")), 0);
    EXPECT_FALSE(fs::exists(scratch.Native("t")));
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_EQ(DeleteFolderTree(scratch.Text("t")), 0);
}

TEST(FolderOps, ListFilesByExtensionIgnoresCase)
{
    ScratchFolder scratch;
    scratch.Write("m/A.EML", "");
    scratch.Write("m/b.txt", "");
    scratch.Write("m/sub/c.Eml", "");
    scratch.Write("m/.d.eml", "");
    std::list<std::u16string> flat, deep;
    // The extension matches regardless of case, and the dot file ".d.eml" is skipped. Only the
    // recursive call reaches "sub/c.Eml".
    EXPECT_EQ(ListFilesByExtension(flat, scratch.Text("m"), u"eml", false), ERROR_SUCCESS);
    EXPECT_EQ(flat, (std::list<std::u16string>{scratch.Text("m/A.EML")}));
    EXPECT_EQ(ListFilesByExtension(deep, scratch.Text("m"), u"eml", true), ERROR_SUCCESS);
    EXPECT_EQ(deep, (std::list<std::u16string>{scratch.Text("m/A.EML"), scratch.Text("m/sub/c.Eml")}));

    std::vector<std::u16string> all;
    ListFilesRecursive(scratch.Text("m/"), all, true);
    EXPECT_EQ(all.size(), 4u);
}

// The pattern answers true while the folder holds only a dot file and a subfolder. Adding a plain
// file makes it false, and a missing folder is false.
TEST(FolderOps, FolderStartsWithSubfolder)
{
    ScratchFolder scratch;
    scratch.Write("a/.hidden", "");
    scratch.Write("a/sub/x", "");
    EXPECT_TRUE(FolderStartsWithSubfolder(scratch.Text("a/*")));
    scratch.Write("a/file", "");
    EXPECT_FALSE(FolderStartsWithSubfolder(scratch.Text("a/*")));
    EXPECT_FALSE(FolderStartsWithSubfolder(scratch.Text("none/*")));
}

TEST(FolderOps, CopyFolderTreeStopsAtExistingFile)
{
    ScratchFolder scratch;
    scratch.Write("src/a.txt", "a");
    scratch.Write("src/sub/b.txt", "b");
    scratch.Write("src/.skip", "s");
    // A trailing "/" is accepted, dot files are not copied, and 0 means success.
    EXPECT_EQ(CopyFolderTree(scratch.Text("src/"), scratch.Text("dst/")), 0);
    EXPECT_EQ(scratch.Read("dst/sub/b.txt"), "b");
    EXPECT_FALSE(fs::exists(scratch.Native("dst/.skip")));

    scratch.Write("dst2/a.txt", "old");
    // When a target file already exists, the copy stops with ERROR_FILE_EXISTS and leaves the old
    // content in place.
    EXPECT_EQ(CopyFolderTree(scratch.Text("src"), scratch.Text("dst2")),
              static_cast<long>(ERROR_FILE_EXISTS));
    EXPECT_EQ(scratch.Read("dst2/a.txt"), "old");
}

TEST(FolderOps, CopyFileByBlocksReportsFailures)
{
    ScratchFolder scratch;
    const std::string big(10000, 'x');
    scratch.Write("s.bin", big);
    scratch.Write("t.bin", "previous content that is longer than nothing");
    // The longer existing target is replaced by exactly the 10000 source bytes, so it is truncated
    // rather than overwritten in place.
    EXPECT_TRUE(CopyFileByBlocks(scratch.Text("s.bin"), scratch.Text("t.bin")));
    EXPECT_EQ(scratch.Read("t.bin"), big);
    EXPECT_FALSE(CopyFileByBlocks(scratch.Text("missing"), scratch.Text("u.bin")));
    EXPECT_FALSE(CopyFileByBlocks(scratch.Text("s.bin"), scratch.Text("no/such/folder/u.bin")));
    EXPECT_FALSE(CopyFileByBlocks(scratch.Text(""), scratch.Text("v.bin")));
    // Failures from a missing source, a missing target folder or an empty path return false
    // without creating the target.
    EXPECT_FALSE(fs::exists(scratch.Native("v.bin")));
    // A named pipe is refused at once.
    ASSERT_EQ(::mkfifo(scratch.Native("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(CopyFileByBlocks(scratch.Text("pipe"), scratch.Text("v.bin")));
    EXPECT_FALSE(fs::exists(scratch.Native("v.bin")));
}

// 300 CRLF lines make the files span more than a small buffer. "b" differs from "a" only by one
// extra byte at the end, so each compare must read to the end of both files and is checked in both
// orders.
TEST(FolderOps, ComparisonsSeeOneMoreByte)
{
    ScratchFolder scratch;
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    scratch.Write("a", text);
    scratch.Write("b", text + "!");
    scratch.Write("c", text);
    ASSERT_EQ(::mkfifo(scratch.Native("pipe").c_str(), 0600), 0);
    for (auto compare : {&CompareFilesByLines, &CompareFilesBinary, &CompareFilesRaw}) {
        EXPECT_TRUE(compare(scratch.Text("a"), scratch.Text("a")));
        EXPECT_TRUE(compare(scratch.Text("a"), scratch.Text("c")));
        EXPECT_FALSE(compare(scratch.Text("a"), scratch.Text("b")));
        EXPECT_FALSE(compare(scratch.Text("b"), scratch.Text("a")));
        EXPECT_FALSE(compare(scratch.Text("a"), scratch.Text("missing")));
        // A named pipe is refused at once (a plain open would wait for a writer).
        EXPECT_FALSE(compare(scratch.Text("a"), scratch.Text("pipe")));
        EXPECT_FALSE(compare(scratch.Text("pipe"), scratch.Text("a")));
    }
}

} // namespace
