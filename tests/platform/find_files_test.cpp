#include "platform/find_files.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

std::vector<std::u16string> Names(const std::vector<WIN32_FIND_DATAW>& entries)
{
    std::vector<std::u16string> names;
    for (const auto& entry : entries)
        names.push_back(entry.cFileName);
    return names;
}

} // namespace

TEST(WildcardMatch, FollowsWindowsRulesWithoutCase)
{
    struct Case {
        const char16_t* name;
        const char16_t* mask;
        bool match;
    };
    const Case cases[] = {
        { u"A.EML", u"*.eml", true },
        { u"a.eml", u"*.EML", true },
        { u"a.emlx", u"*.eml", false },
        { u"README", u"*.*", true },
        { u"README", u"*", true },
        { u"README", u"*.", true },
        { u"read.me", u"*.", false },
        { u"abc", u"a?c", true },
        { u"ac", u"a?c", false },
        { u"x-1a.eml", u"*-*.eml", true },
        { u"aaa", u"*a*a*a*", true },
        { u"aa", u"*a*a*a*", false },
        { u"\u00c4.eml", u"\u00e4.eml", false },
        { u"", u"*", true },
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(MatchWildcardNoCase(cases[i].name, cases[i].mask), cases[i].match) << "case " << i;
}

TEST(FindFiles, ListsByMaskSortedWithoutCaseAndSkipsLinksToFolders)
{
    ScratchFolder folder;
    folder.Write("b.eml", "12345");
    folder.Write("A.EML", "1");
    folder.Write("c.txt", "");
    folder.Write("sub/x.eml", "");
    ASSERT_EQ(symlink(folder.Native("sub").c_str(), folder.Native("linked").c_str()), 0);
    ASSERT_EQ(symlink(folder.Native("b.eml").c_str(), folder.Native("z.eml").c_str()), 0);
    ASSERT_EQ(symlink(folder.Native("gone").c_str(), folder.Native("dangling.eml").c_str()), 0);

    const auto emls = FindFiles(folder.Text("*.eml"));
    EXPECT_EQ(Names(emls), (std::vector<std::u16string> { u"A.EML", u"b.eml", u"z.eml" }));
    EXPECT_EQ(emls[1].nFileSizeLow, 5u);
    EXPECT_EQ(emls[2].nFileSizeLow, 5u);
    EXPECT_NE(emls[2].dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

    const auto all = FindFiles(folder.Text("*.*"));
    EXPECT_EQ(Names(all), (std::vector<std::u16string> { u".", u"..", u"A.EML", u"b.eml", u"c.txt", u"sub", u"z.eml" }));
    EXPECT_NE(all[5].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

    EXPECT_TRUE(FindFiles(folder.Text("missing/*.*")).empty());
    EXPECT_TRUE(FindFiles(folder.Text("s*/x.eml")).empty());
    EXPECT_EQ(FindFiles(folder.Text("sub/x.eml")).size(), 1u);
    EXPECT_TRUE(FindFiles(folder.Text("")).empty());
}

TEST(FindFiles, TimesAreFileTimesSince1601)
{
    EXPECT_EQ(FileTimeToCount(UnixToFileTime(0, 0)), 116444736000000000ull);
    EXPECT_EQ(FileTimeToCount(UnixToFileTime(1, 500)), 116444736010000005ull);
    ScratchFolder folder;
    folder.Write("f.txt", "x");
    WIN32_FIND_DATAW data;
    ASSERT_TRUE(FindFirstFile(folder.Text("f.txt"), data));
    const uint64_t now = FileTimeToCount(GetSystemTimeAsFileTime());
    const uint64_t written = FileTimeToCount(data.ftLastWriteTime);
    EXPECT_LE(written, now);
    EXPECT_GT(written + 600ull * 10000000ull, now);
}

TEST(FindFiles, ALargeFolderIsListedWholeAndInOrder)
{
    ScratchFolder folder;
    constexpr int kFiles = 9000;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = (i % 2 == 0 ? "M" : "m") + std::to_string(kFiles - i) + (i % 3 == 0 ? ".eml" : ".txt");
        folder.Write(name, std::string(static_cast<size_t>(i % 7), 'x'));
    }
    folder.Write("sub/inner.eml", "");
    const auto files = FindFiles(folder.Text("*.*"), FindKind::FilesOnly);
    ASSERT_EQ(files.size(), static_cast<size_t>(kFiles));
    for (size_t i = 1; i < files.size(); ++i)
        EXPECT_TRUE(FileNameLessNoCase(files[i - 1].cFileName, files[i].cFileName)) << i;
    for (const auto& file : files) {
        const int number = std::stoi(std::string(file.cFileName.begin() + 1, file.cFileName.end() - 4));
        EXPECT_EQ(file.nFileSizeLow, static_cast<uint32_t>((kFiles - number) % 7));
    }
    const auto folders = FindFiles(folder.Text("*.*"), FindKind::FoldersOnly);
    EXPECT_EQ(Names(folders), (std::vector<std::u16string> { u".", u"..", u"sub" }));
    EXPECT_EQ(FindFiles(folder.Text("*.eml")).size(), static_cast<size_t>(kFiles / 3));
}
