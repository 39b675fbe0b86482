/*
 * Checks CDirList, which scans folders into STR_DIR_ITEM entries, and the free folder helpers,
 * using a small tree in a ScratchFolder. Each Scan appends to the list rather than replacing it.
 * This is how the size and sort tests build one list from several masks before calling
 * IsSizeUnique, SortByTitle, SortAndGroup or AddIfAbsent.
 */
#include "system/dir_list.h"

#include "support/scratch_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The base prefix is cut from each full path, so the expected paths can be relative. Every entry
// must lie under base.
std::vector<std::u16string> Paths(const CDirList& list, const std::u16string& base)
{
    std::vector<std::u16string> paths;
    for (const STR_DIR_ITEM& item : list)
        paths.push_back(item.fullPath.substr(base.size()));
    return paths;
}

// a/ (x.eml, sub/ (y.eml)), b.EML, c.txt, Z.eml
void MakeTree(const ScratchFolder& folder)
{
    // The files have distinct sizes of 1 to 5 bytes.
    folder.Write("a/x.eml", "1");
    folder.Write("a/sub/y.eml", "22");
    folder.Write("b.EML", "333");
    folder.Write("c.txt", "4444");
    folder.Write("Z.eml", "55555");
}

} // namespace

TEST(DirListScan, FoldersFirstEachFollowedByItsContent)
{
    ScratchFolder folder;
    MakeTree(folder);
    const std::u16string base = folder.Text() + u"/";
    struct Case {
        bool addFolders;
        bool listFiles;
        const char16_t* fileMask;
        bool recurse;
        std::vector<std::u16string> paths;
    };
    // Folder entries end with "/". Each folder is followed by its subfolders and files before the
    // next top-level entry. Files are ordered without case, so "b.EML" comes before "Z.eml", and
    // "*.eml" matches "EML". Without recursion, subfolders and their contents are not listed.
    const Case cases[] = {
        { true, true, u"*.eml", true, { u"a/", u"a/sub/", u"a/sub/y.eml", u"a/x.eml", u"b.EML", u"Z.eml" } },
        { false, true, u"*.eml", true, { u"a/sub/y.eml", u"a/x.eml", u"b.EML", u"Z.eml" } },
        { false, true, u"*.eml", false, { u"b.EML", u"Z.eml" } },
        { true, false, u"*.*", false, { u"a/" } },
        { false, true, u"*.*", false, { u"b.EML", u"c.txt", u"Z.eml" } },
    };
    for (const Case& c : cases) {
        CDirList list;
        // The trailing blanks in the path are ignored, and the return value is the number of
        // entries added.
        const int64_t count = list.Scan(folder.Text() + u"  ", c.addFolders, u"*.*", c.listFiles, c.fileMask, c.recurse);
        EXPECT_EQ(Paths(list, base), c.paths);
        EXPECT_EQ(count, static_cast<int64_t>(c.paths.size()));
    }
}

TEST(DirListScan, EntriesCarryTheirParts)
{
    ScratchFolder folder;
    MakeTree(folder);
    CDirList list;
    list.Scan(folder.Text(), true, u"*.*", true, u"*.*", false);
    ASSERT_EQ(list.size(), 4u);
    const STR_DIR_ITEM& a = list[0];
    EXPECT_EQ(a.fullPath, folder.Text("a/"));
    EXPECT_EQ(a.isFolder, 1);
    // An entry's folder is its parent path with a trailing slash. Its title is the name without
    // the extension, and the extension has no dot.
    EXPECT_EQ(a.folder, folder.Text() + u"/");
    const STR_DIR_ITEM& b = list[1];
    EXPECT_EQ(b.name, u"b.EML");
    EXPECT_EQ(b.title, u"b");
    EXPECT_EQ(b.extension, u"EML");
    EXPECT_EQ(b.size, 3u);
    EXPECT_EQ(b.isFolder, 0);
    EXPECT_EQ(b.filled, 1);
    EXPECT_NE(FileTimeToCount(b.lastWriteTime), 0u);

    // A path of blanks only returns -1 and adds nothing.
    EXPECT_EQ(list.Scan(u"   ", true, u"*.*", true, u"*.*", true), -1);
    EXPECT_EQ(list.size(), 4u);
    // A missing folder returns 0.
    EXPECT_EQ(list.Scan(folder.Text("missing"), true, u"*.*", true, u"*.*", true), 0);
    // Scanning again appends the same four entries, giving eight.
    list.Scan(folder.Text(), true, u"*.*", true, u"*.*", false);
    EXPECT_EQ(list.size(), 8u);
    list.Clear(10);
    EXPECT_TRUE(list.empty());
}

TEST(DirListScan, AFileOfFourGibibytesHasSizeZero)
{
    ScratchFolder folder;
    const int fd = open(folder.Native("big.eml").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate makes a file of exactly 2^32 bytes without writing any data.
    ASSERT_EQ(ftruncate(fd, 4294967296ll), 0);
    close(fd);
    CDirList list;
    list.Scan(folder.Text(), false, u"*.*", true, u"*.eml", false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].size, 0u);
}

TEST(DirListSizes, UniqueUnlessAnotherEntryHasTheSize)
{
    ScratchFolder folder;
    folder.Write("one.eml", "abc");
    CDirList list;
    list.Scan(folder.Text(), false, u"*.*", true, u"*.eml", false);
    EXPECT_TRUE(list.IsSizeUnique(folder.Text("one.eml"), 3));
    // The entry's own path, matched without case, does not count against it.
    EXPECT_TRUE(list.IsSizeUnique(folder.Text("ONE.EML"), 3));
    // Another path of the same size is not unique, while a size no entry has is unique.
    EXPECT_FALSE(list.IsSizeUnique(folder.Text("other.eml"), 3));
    EXPECT_TRUE(list.IsSizeUnique(folder.Text("other.eml"), 4));
    folder.Write("two.eml", "xyz");
    // The second scan appends two.eml, so both files of size 3 now see each other.
    list.Scan(folder.Text(), false, u"*.*", true, u"two.eml", false);
    EXPECT_FALSE(list.IsSizeUnique(folder.Text("one.eml"), 3));
    EXPECT_FALSE(list.IsSizeUnique(folder.Text("two.eml"), 3));
}

TEST(DirListSort, ByTitleWithoutCaseEqualTitlesKeepTheirOrder)
{
    ScratchFolder folder;
    for (const char* name : { "b.txt", "B.eml", "a.txt", "c.eml", "A.eml", "b.dat" })
        folder.Write(name, "");
    CDirList list;
    // The three scans append the .txt, .eml and .dat files in that order.
    list.Scan(folder.Text(), false, u"*.*", true, u"*.txt", false);
    list.Scan(folder.Text(), false, u"*.*", true, u"*.eml", false);
    list.Scan(folder.Text(), false, u"*.*", true, u"*.dat", false);
    list.SortByTitle();
    const std::u16string base = folder.Text() + u"/";
    // Titles are compared without case, and equal titles keep their scan order, so a.txt comes
    // before A.eml and b.txt before B.eml before b.dat.
    EXPECT_EQ(Paths(list, base),
              (std::vector<std::u16string> { u"a.txt", u"A.eml", u"b.txt", u"B.eml", u"b.dat", u"c.eml" }));
    // An existing entry is found by its full path, matched without case.
    EXPECT_FALSE(list.AddIfAbsent(folder.Text("C.EML")));
    // A path with no file behind it is still added. It ends up first, with INVALID_FILE_ATTRIBUTES
    // and filled set.
    EXPECT_TRUE(list.AddIfAbsent(folder.Text("0.new")));
    EXPECT_EQ(list[0].name, u"0.new");
    EXPECT_EQ(list[0].attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(list[0].filled, 1);
}

TEST(DirListSort, GroupsFoldersThatHaveSubfolders)
{
    ScratchFolder folder;
    folder.Write("b/inner/x", "");
    folder.Write("d/inner/x", "");
    folder.Write("a/x", "");
    folder.Write("c.txt", "");
    const std::u16string base = folder.Text() + u"/";
    for (uint32_t mode : { 0u, 1u, 2u }) {
        CDirList list;
        list.Scan(folder.Text(), true, u"*.*", true, u"*.*", false);
        list.SortAndGroup(mode, u"*.*");
        // Mode 0 keeps plain name order. Mode 1 moves folders that have subfolders to the end, and
        // mode 2 moves them to the front.
        const std::vector<std::vector<std::u16string>> expected = {
            { u"a/", u"b/", u"c.txt", u"d/" },
            { u"a/", u"c.txt", u"b/", u"d/" },
            { u"b/", u"d/", u"a/", u"c.txt" },
        };
        EXPECT_EQ(Paths(list, base), expected[mode]) << mode;
    }
}

TEST(FolderHelpers, CountsEmptinessAndNeighbours)
{
    ScratchFolder folder;
    MakeTree(folder);
    // Without recursion only "a" counts, while recursion adds "a/sub". A blank path gives -1.
    EXPECT_EQ(CountSubfolders(folder.Text(), u"*.*", false), 1);
    EXPECT_EQ(CountSubfolders(folder.Text(), u"*.*", true), 2);
    EXPECT_EQ(CountSubfolders(u" ", u"*.*", true), -1);
    // The top level has two .eml files, and recursion adds the two in "a".
    EXPECT_EQ(CountFiles(folder.Text(), u"*.eml", false), 2);
    EXPECT_EQ(CountFiles(folder.Text(), u"*.eml", true), 4);
    EXPECT_FALSE(IsFolderEmpty(folder.Text()));
    // Writing a file creates the folder, and removing the file leaves it empty.
    folder.Write("empty/.keep", "");
    std::remove(folder.Native("empty/.keep").c_str());
    EXPECT_TRUE(IsFolderEmpty(folder.Text("empty")));
    // A missing folder counts as empty.
    EXPECT_TRUE(IsFolderEmpty(folder.Text("missing")));

    std::u16string other;
    // Neighbours are files with the same extension, ordered without case, and the order wraps
    // round. The next file after Z.eml is therefore b.EML.
    EXPECT_TRUE(GetNextFileInFolder(folder.Text("Z.eml"), other));
    EXPECT_EQ(other, folder.Text("b.EML"));
    EXPECT_TRUE(GetPreviousFileInFolder(folder.Text("b.EML"), other));
    EXPECT_EQ(other, folder.Text("Z.eml"));
    // The name given is matched without case.
    EXPECT_TRUE(GetNextFileInFolder(folder.Text("B.eml"), other));
    EXPECT_EQ(other, folder.Text("Z.eml"));
    // c.txt has no other .txt file, and q.eml does not exist, so both fail.
    EXPECT_FALSE(GetNextFileInFolder(folder.Text("c.txt"), other));
    EXPECT_FALSE(GetNextFileInFolder(folder.Text("q.eml"), other));
}

TEST(FolderHelpers, FindTextInFile)
{
    ScratchFolder folder;
    folder.Write("m.eml", "ab\r\nSubject: Hello\r\n");
    struct Case {
        const char* text;
        bool matchCase;
        int64_t offset;
    };
    // "Hello" starts at 4 + 9 = 13. "b\r\nS" is not found, so a match does not run across a line
    // break. An empty text is never found.
    const Case cases[] = {
        { "ab", true, 0 },       { "Hello", true, 13 },   { "hello", true, -1 },
        { "HELLO", false, 13 },  { "", false, -1 },       { "b\r\nS", true, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindTextInFile(folder.Text("m.eml"), c.text, c.matchCase), c.offset) << c.text;
    EXPECT_EQ(FindTextInFile(folder.Text("missing.eml"), "ab", true), -1);
    EXPECT_EQ(FindTextInFile(u"/dev/zero", "ab", true), -1); // a device that never ends is no file
    ASSERT_EQ(mkfifo(folder.Native("pipe.eml").c_str(), 0600), 0);
    EXPECT_EQ(FindTextInFile(folder.Text("pipe.eml"), "ab", true), -1); // refused at once, not waited on
    // A path with an embedded NUL is refused rather than cut to m.eml.
    EXPECT_EQ(FindTextInFile(folder.Text("m.eml") + std::u16string(1, u'\0') + u"x", "ab", true), -1);
    folder.Write("nul.bin", std::string("a\0b\nxyz", 7));
    // The zero byte does not stop the search, so "y" is found at offset 5.
    EXPECT_EQ(FindTextInFile(folder.Text("nul.bin"), "y", true), 5);

    const int fd = open(folder.Native("m.eml").c_str(), O_RDONLY);
    // The descriptor is wrapped in a stream that reads from the start of the file.
    std::FILE* stream = OpenStreamFromHandle(fd, "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::fgetc(stream), 'a');
    std::fclose(stream);
    // An invalid descriptor gives a null stream.
    EXPECT_EQ(OpenStreamFromHandle(-1, "rb"), nullptr);
}
