/*
 * Tests the existence and name checks. FileExists is true only for files, IsFolder and
 * DirectoryExists only for folders, and PathExists for either. Wildcards in any part of a path are
 * taken as plain characters, never as a pattern. The tests also cover which characters and lengths
 * IsValidFileName accepts and which paths IsValidLocalPath takes as local.
 */
#include "system/file_tests.h"

#include "support/scratch_folder.h"
#include "system/dir_list.h"
#include "system/text_files.h"

#include <filesystem>

#include <gtest/gtest.h>

TEST(FileTests, FilesFoldersAndPatterns)
{
    ScratchFolder folder;
    folder.Write("a.eml", "x");
    folder.Write("sub/b.txt", "");
    EXPECT_TRUE(FileExists(folder.Text("a.eml")));
    EXPECT_FALSE(FileExists(folder.Text("sub")));
    EXPECT_FALSE(FileExists(folder.Text("missing")));
    EXPECT_FALSE(FileExists(u"/a"));
    EXPECT_TRUE(IsFolder(folder.Text("sub")));
    EXPECT_TRUE(IsFolder(folder.Text("sub/")));
    EXPECT_FALSE(IsFolder(folder.Text("a.eml")));
    EXPECT_FALSE(IsFolder(u"/"));
    EXPECT_TRUE(PathExists(folder.Text("a.eml")));
    EXPECT_TRUE(PathExists(folder.Text("sub")));
    EXPECT_TRUE(DirectoryExists(folder.Text("sub//")));
    EXPECT_FALSE(DirectoryExists(folder.Text("a.eml")));
    EXPECT_TRUE(FileExistsWithAccess(folder.Text("a.eml"), true));
    EXPECT_FALSE(FileExistsWithAccess(folder.Text("sub"), false));
}

// An existence test names one file: "?" and "*" in the name are its characters, not a pattern.
TEST(FileTests, WildcardsInAFileNameAreNoPattern)
{
    ScratchFolder folder;
    folder.Write("abc.txt", "x");
    for (const char* name : {"a?c.txt", "*.txt", "a*", "???.txt"})
        EXPECT_FALSE(FileExists(folder.Text(name))) << name;
    folder.Write("a?c.txt", "x");
    folder.Write("*.txt", "x");
    EXPECT_TRUE(FileExists(folder.Text("a?c.txt")));
    EXPECT_TRUE(FileExists(folder.Text("*.txt")));
    // Now that a?c.txt and *.txt are real files, a* still matches neither of them.
    EXPECT_FALSE(FileExists(folder.Text("a*")));
}

// "*" and "?" are legal in folder names here: a folder part is never taken as a pattern, so
// files in such folders exist, are kept and are listed.
TEST(FileTests, WildcardsInAFolderNameAreItsCharacters)
{
    for (const char* name : {"what?", "all*", "*"}) {
        ScratchFolder folder;
        const std::string list = std::string(name) + "/Headers.lst";
        // The list holds 10 bytes ("From\r\n" is 6, "To\r\n" is 4), so the later size check shows
        // CreateEmptyFile with false left the existing file as it was.
        folder.Write(list, "From\r\nTo\r\n");
        // whatX sits beside what?, so a folder name with ? taken as a pattern would wrongly find
        // other.txt.
        folder.Write("whatX/other.txt", "");
        EXPECT_TRUE(FileExists(folder.Text(list))) << name;
        EXPECT_FALSE(FileExists(folder.Text(std::string(name) + "/*.lst"))) << name; // no pattern
        EXPECT_FALSE(FileExists(folder.Text(std::string(name) + "/other.txt"))) << name;
        EXPECT_TRUE(CreateEmptyFile(folder.Text(list), false)) << name;
        EXPECT_EQ(std::filesystem::file_size(folder.Native(list)), 10u) << name;
        // CountFiles in the wildcard-named folder counts only its one file.
        EXPECT_EQ(CountFiles(folder.Text(name), u"*.*", false), 1) << name;
        EXPECT_FALSE(IsFolderEmpty(folder.Text(name))) << name;
    }
}

TEST(FileTests, NamesAndLocalPaths)
{
    struct Case {
        const char16_t* name;
        bool valid;
    };
    const Case names[] = {
        { u"Report 1.txt", true }, { u"", false },     { u"a/b", false }, { u"a\\b", false },
        { u"a:b", false },         { u"a*", false },   { u"a?", false },  { u"\"a\"", false },
        { u"<a>", false },         { u"a|b", false },  { u"a!b", true },
    };
    for (const Case& c : names)
        EXPECT_EQ(IsValidFileName(c.name), c.valid);
    // 255 characters is the longest name accepted; 256 is refused.
    EXPECT_TRUE(IsValidFileName(std::u16string(255, u'a')));
    EXPECT_FALSE(IsValidFileName(std::u16string(256, u'a')));
    // Accepted paths are absolute and free of characters invalid in names. A relative path, a path
    // starting with two slashes and the short /tm are all refused.
    EXPECT_TRUE(IsValidLocalPath(u"/tmp/file.txt"));
    EXPECT_FALSE(IsValidLocalPath(u"/tm"));
    EXPECT_FALSE(IsValidLocalPath(u"relative/file"));
    EXPECT_FALSE(IsValidLocalPath(u"//server/share"));
    EXPECT_FALSE(IsValidLocalPath(u"/tmp/a|b.txt"));
}
