/*
 * Tests how output files and folders are named. SanitizeFileName drops characters not allowed in
 * names, trims trailing blanks and cuts the result to a length. BuildFilePath joins a folder, a
 * cleaned name and an extension, numbering the name with _1, _2 and so on past existing files.
 * Depending on its flags it either only returns the path or also creates the folders and the file.
 * CUniqueFileNames remembers the numbers it has given out for each name. The folder helpers create
 * chains of folders part by part, and names taken from a message must neither leave the folder nor
 * exceed name lengths.
 */
#include "system/file_names.h"

#include "system/file_tests.h"
#include "support/scratch_folder.h"

#include <filesystem>
#include <vector>
#include <gtest/gtest.h>

TEST(SanitizeFileName, RemovesCharactersTrimsAndCuts)
{
    struct Case {
        const char16_t* name;
        int maximum;
        bool noName;
        const char16_t* result;
    };
    // Leading blanks are kept while trailing ones, tabs included, are removed. With noName set, a
    // name left empty becomes "No Name". Cutting "ab cd" to 3 keeps "ab " with its blank, so
    // trimming happens before the cut.
    const Case cases[] = {
        { u"Re: <report>?", 100, true, u"Re report" },
        { u"\\/:*?!\"'<>|", 100, true, u"No Name" },
        { u"\\/:*?!\"'<>|", 100, false, u"" },
        { u"name  \t", 100, true, u"name" },
        { u"ab cd", 3, true, u"ab " },
        { u"  lead", 100, true, u"  lead" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SanitizeFileName(c.name, c.maximum, c.noName), c.result) << static_cast<int>(c.maximum);
}

TEST(BuildFilePath, CleansNamesAndNumbersWithoutCreating)
{
    ScratchFolder folder;
    const std::u16string base = folder.Text() + u"/";
    // With these flags BuildFilePath only computes the path. Numbering starts only once a file
    // with the plain name exists.
    EXPECT_EQ(BuildFilePath(base, u"Re: <report>?", u".txt", true, true, false), folder.Text("Re report.txt"));
    EXPECT_FALSE(FileExists(folder.Text("Re report.txt")));
    folder.Write("Re report.txt", "x");
    EXPECT_EQ(BuildFilePath(base, u"Re: <report>?", u".txt", true, true, false), folder.Text("Re report_1.txt"));
    folder.Write("Re report_1.txt", "x");
    // The extension is accepted with or without its leading dot.
    EXPECT_EQ(BuildFilePath(base, u"Re: <report>?", u"txt", true, true, false), folder.Text("Re report_2.txt"));
    EXPECT_EQ(BuildFilePath(base, u"", u"", false, true, false), folder.Text("No Name"));
    std::filesystem::create_directory(folder.Native("taken.txt"));
    // A folder named taken.txt does not count as a taken file, so no number is added.
    EXPECT_EQ(BuildFilePath(base, u"taken", u"txt", true, true, false), folder.Text("taken.txt"));
}

TEST(BuildFilePath, NamesFromAMessageNeverLeaveTheFolder)
{
    ScratchFolder folder;
    // Each case pairs a name with an extension that uses parent references, dots, slashes or an
    // embedded NUL in a seven-character string. Every result must be a created file directly
    // inside the folder, not named "." or "..".
    const std::pair<std::u16string, std::u16string> cases[] = {
        { u"../x", u"" },     { u"..", u"" },      { u".", u"" },     { u"a", u"./b" },
        { u"a", u"../../x" }, { u"a./b", u"" },    { u"a", u"a./b" }, { std::u16string(u"x\0/../y", 7), u"" },
        { u"..", u"..." },    { u"../../etc/passwd", u"/" },
    };
    const std::u16string prefix = folder.Text() + u"/";
    for (const auto& [name, extension] : cases) {
        const std::u16string path = BuildFilePath(folder.Text(), name, extension, true, false, false);
        ASSERT_EQ(path.substr(0, prefix.size()), prefix);
        const std::u16string rest = path.substr(prefix.size());
        EXPECT_EQ(rest.find(u'/'), std::u16string::npos);
        EXPECT_NE(rest, u".");
        EXPECT_NE(rest, u"..");
        EXPECT_EQ(rest.find(u'\0'), std::u16string::npos);
        EXPECT_TRUE(FileExists(path));
    }
}

TEST(BuildFilePath, LongNamesFitTheFileSystem)
{
    ScratchFolder folder;
    // The name is 200 CJK characters, more than one name can hold once encoded. The built path
    // still yields an existing file, and a second call yields a different path.
    std::u16string name;
    for (int i = 0; i < 200; ++i)
        name += u"\u4e2d";
    const std::u16string path = BuildFilePath(folder.Text(), name, u"txt", true, false, false);
    EXPECT_TRUE(FileExists(path));
    const std::u16string again = BuildFilePath(folder.Text(), name, u"txt", true, false, false);
    EXPECT_NE(again, path);
    EXPECT_TRUE(FileExists(again));

    // An extension too long for a file name is cut as well (to 64 bytes, whole characters).
    const struct {
        std::u16string extension;
        std::u16string kept;
    } extensions[] = {
        {std::u16string(600, u'e'), std::u16string(64, u'e')},
        {std::u16string(200, u'\u00E9'), std::u16string(32, u'\u00E9')},
        {u"x" + std::u16string(100, u'\u4e2d'), u"x" + std::u16string(21, u'\u4e2d')},
    };
    for (const auto& c : extensions) {
        const std::u16string cut = BuildFilePath(folder.Text(), u"y", c.extension, true, false, false);
        EXPECT_EQ(cut, folder.Text() + u"/y." + c.kept);
        EXPECT_TRUE(FileExists(cut));
    }
}

// Names given out in turn: numbered past the ones given before, and past files that exist.
TEST(UniqueFileNames, NumbersEachNameOnFromWhereItStopped)
{
    ScratchFolder folder;
    CUniqueFileNames names;
    // a_2.txt already exists, so after a.txt and a_1.txt the number 2 is skipped and a_3.txt and
    // a_4.txt follow.
    folder.Write("a_2.txt", "");
    std::vector<std::u16string> given;
    for (int i = 0; i < 4; ++i) {
        given.push_back(names.Next(folder.Text(), u"a", u"txt"));
        // Each given path is written as a file, so the names are taken on disk as well as
        // remembered.
        WriteFile(WideToNarrow(given.back(), kCodePageUtf8, kCodePageUtf8), "");
    }
    // The folder's trailing slash, the ? in the name and the extension's dot are cleaned as in
    // BuildFilePath, giving b.txt.
    given.push_back(names.Next(folder.Text() + u"/", u"b?", u".txt"));
    EXPECT_EQ(given, (std::vector<std::u16string>{folder.Text("a.txt"), folder.Text("a_1.txt"), folder.Text("a_3.txt"),
                                                  folder.Text("a_4.txt"), folder.Text("b.txt")}));
    // Each path is the one BuildFilePath gives at that moment.
    EXPECT_EQ(names.Next(folder.Text(), u"a", u"txt"), BuildFilePath(folder.Text(), u"a", u"txt", true, true, false));
    // Clear forgets the numbers given out, and b.txt was never written, so it is handed out again.
    names.Clear();
    EXPECT_EQ(names.Next(folder.Text(), u"b", u"txt"), folder.Text("b.txt"));
}

TEST(FolderChains, CreatesWhatIsMissingAndStopsAtAnInvalidPart)
{
    ScratchFolder folder;
    EXPECT_TRUE(CreateFolderChain(folder.Text("a/b/c")));
    EXPECT_TRUE(IsFolder(folder.Text("a/b/c")));
    EXPECT_TRUE(CreateFolderChain(folder.Text("a/b/c/")));
    // The invalid part y|z stops the chain: x is created before it, and nothing from that part
    // onward exists.
    EXPECT_FALSE(CreateFolderChain(folder.Text("x/y|z/w")));
    EXPECT_TRUE(IsFolder(folder.Text("x")));
    EXPECT_FALSE(IsFolder(folder.Text("x/y|z")));

    // With true, the last part is taken as a file name, so only s and t become folders.
    EXPECT_TRUE(CreateFolderChainSimple(folder.Text("s/t/file.txt"), true));
    EXPECT_TRUE(IsFolder(folder.Text("s/t")));
    EXPECT_FALSE(IsFolder(folder.Text("s/t/file.txt")));

    // The folder path comes back with a trailing slash, and the extension is joined with a dot.
    const std::u16string made = BuildFolderPath(folder.Text() + u"/", u"out", u"d", true, false);
    EXPECT_EQ(made, folder.Text("out.d/"));
    // Once out.d exists, this call numbers the name and gives out_1.d/.
    EXPECT_EQ(BuildFolderPath(folder.Text(), u"out", u"d", true, true), folder.Text("out_1.d/"));

    EXPECT_TRUE(EnsureFolder(folder.Text("new")));
    EXPECT_TRUE(EnsureFolder(folder.Text("new")));
    // EnsureFolder makes one level only: an existing folder succeeds again, but a path whose
    // parent is missing fails.
    EXPECT_FALSE(EnsureFolder(folder.Text("none/deeper")));
}

TEST(BuildFilePath, CreatesTheFolderChainAndTheFile)
{
    ScratchFolder folder;
    folder.Write("keep/old.txt", "content");
    // With all flags false, the missing chain deep/er is created together with the empty file.
    const std::u16string path = BuildFilePath(folder.Text("deep/er"), u"file", u"txt", false, false, false);
    EXPECT_EQ(path, folder.Text("deep/er/file.txt"));
    EXPECT_TRUE(FileExists(path));
    BuildFilePath(folder.Text("keep"), u"old", u"txt", false, false, false);
    EXPECT_EQ(folder.Read("keep/old.txt"), "content");
    // The last flag empties an existing file; without it, the old content stays.
    BuildFilePath(folder.Text("keep"), u"old", u"txt", false, false, true);
    EXPECT_EQ(folder.Read("keep/old.txt"), "");
}
