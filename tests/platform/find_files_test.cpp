/*
 * Tests the folder listing FindFiles, its counting twin CountFindFiles, and the helpers they rest
 * on: wildcard matching, name order and file times. Tests build real entries in a ScratchFolder,
 * among them symbolic links, a pipe and a folder that cannot be searched, and compare names and
 * fields with what those entries should give. FileNameLessNoCase is held to ReferenceNameLess pair
 * by pair and by sorting shuffled real folders. FindKind picks which entries come back, and the
 * counts must equal the size of the listing with the same pattern and kind.
 */
#include "platform/find_files.h"

#include "support/file_permissions.h"
#include "support/scratch_folder.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps only the names, in listing order, so whole listings can be compared as vectors.
std::vector<std::u16string> Names(const std::vector<WIN32_FIND_DATAW>& entries)
{
    std::vector<std::u16string> names;
    for (const auto& entry : entries)
        names.push_back(entry.cFileName);
    return names;
}

// The order of names as the listing sorted them at first, kept here to hold the faster one to it.
bool ReferenceNameLess(const std::u16string& left, const std::u16string& right)
{
    // The dot names sort ahead of all others. Names that are equal apart from case fall back to
    // plain unit order, so A comes before a and no two different names tie.
    const bool leftDot = left == u"." || left == u"..";
    const bool rightDot = right == u"." || right == u"..";
    if (leftDot != rightDot)
        return leftDot;
    const int order = CompareFileNamesNoCase(left, right);
    return order != 0 ? order < 0 : left < right;
}

} // namespace

// Case is ignored only for ASCII, so Ä and ä do not match. *. matches only names without a dot,
// and an empty name matches *.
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

    // all[5] is sub, after the two dot names and the three files A.EML, b.eml and c.txt.
    const auto all = FindFiles(folder.Text("*.*"));
    EXPECT_EQ(Names(all), (std::vector<std::u16string> { u".", u"..", u"A.EML", u"b.eml", u"c.txt", u"sub", u"z.eml" }));
    EXPECT_NE(all[5].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

    // A missing folder, a wildcard in the folder part and an empty pattern all give empty
    // listings; an exact name in a subfolder gives one entry.
    EXPECT_TRUE(FindFiles(folder.Text("missing/*.*")).empty());
    EXPECT_TRUE(FindFiles(folder.Text("s*/x.eml")).empty());
    EXPECT_EQ(FindFiles(folder.Text("sub/x.eml")).size(), 1u);
    EXPECT_TRUE(FindFiles(folder.Text("")).empty());
}

TEST(FindFiles, TimesAreFileTimesSince1601)
{
    // 116444736000000000 is the number of 100-nanosecond ticks from 1601 to 1970. One second and
    // 500 nanoseconds add 10000000 and 5 ticks.
    EXPECT_EQ(FileTimeToCount(UnixToFileTime(0, 0)), 116444736000000000ull);
    EXPECT_EQ(FileTimeToCount(UnixToFileTime(1, 500)), 116444736010000005ull);
    ScratchFolder folder;
    folder.Write("f.txt", "x");
    WIN32_FIND_DATAW data;
    ASSERT_TRUE(FindFirstFile(folder.Text("f.txt"), data));
    const uint64_t now = FileTimeToCount(GetSystemTimeAsFileTime());
    const uint64_t written = FileTimeToCount(data.ftLastWriteTime);
    EXPECT_LE(written, now);
    // The written time must be no later than now and at most 600 seconds, at 10^7 ticks each,
    // before it.
    EXPECT_GT(written + 600ull * 10000000ull, now);
}

// 9000 names alternate M and m and count down, so creation order is neither sorted nor of one
// case. The size i % 7 lets each entry's size be checked against the number in its name.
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
        // The number sits between the first letter and the four-character extension; name number n
        // came from i = 9000 - n, so its size is (9000 - n) % 7.
        const int number = std::stoi(std::string(file.cFileName.begin() + 1, file.cFileName.end() - 4));
        EXPECT_EQ(file.nFileSizeLow, static_cast<uint32_t>((kFiles - number) % 7));
    }
    // FoldersOnly keeps the dot names and sub, which FilesOnly left out above.
    const auto folders = FindFiles(folder.Text("*.*"), FindKind::FoldersOnly);
    EXPECT_EQ(Names(folders), (std::vector<std::u16string> { u".", u"..", u"sub" }));
    // Every third i gets .eml: 3000 of the 9000.
    EXPECT_EQ(FindFiles(folder.Text("*.eml")).size(), static_cast<size_t>(kFiles / 3));
}

TEST(FindFiles, NameOrderIsTheOrderOfFoldedUnitsThenExactUnits)
{
    // Names that differ only in case, in length, around the letters' neighbours ('@', '[', '_',
    // '`', '{'), beyond ASCII, and the dot names.
    const std::vector<std::u16string> names = {
        u".", u"..", u"...", u".a", u"a", u"A", u"aa", u"aA", u"Aa", u"AA", u"a.", u"A.", u"ab", u"aB",
        u"abc", u"ABC", u"abC", u"a@", u"a[", u"a_", u"a`", u"a{", u"@", u"[", u"_", u"`", u"{", u"Z", u"z",
        u"\u00c4", u"\u00e4", u"\u00e4a", u"\u00c4A", u"\ufffd", u"\U0001F600", std::u16string(1, char16_t(0xD800)), u"\uff21", u"", u"msg-1a.eml",
        u"msg-1A.eml", u"MSG-1a.EML", u"msg-1a.emlx", u"msg-1b.eml", u"msg-01a.eml", u"msg-1a", u"msg-1a.eml",
        u"0", u"9", u"-", u".eml", u".EML", u"..a",
    };
    // Every ordered pair, each name with itself and the repeated msg-1a.eml included, must agree
    // with the reference, so ties match as well as orderings.
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = 0; j < names.size(); ++j)
            EXPECT_EQ(FileNameLessNoCase(names[i], names[j]), ReferenceNameLess(names[i], names[j]))
                << i << " " << j;

    // The listing's sort gives the same sequence as sorting with the reference order: names of
    // all kinds, and names that share a long beginning in different cases, some of them ending
    // just after it.
    std::vector<std::string> mixed;
    // Numbers 0 to 36 with letters in changing case, now and then an underscore or a non-ASCII
    // letter, then the round i / 37 and an extension in either case.
    for (int i = 0; i < 400; ++i) {
        std::string name = std::to_string(i % 37) + (i % 2 ? "a" : "A") + (i % 3 ? "b" : "B");
        if (i % 5 == 0)
            name += "_";
        if (i % 7 == 0)
            name += "\xc3\x84";
        mixed.push_back(name + std::to_string(i / 37) + (i % 4 ? ".eml" : ".EML"));
    }
    mixed.insert(mixed.end(), { "abc", "ABC", "aBc", "Abc", "a[c", "a_c", "a`c", "a{c", ".x", "X" });
    std::vector<std::string> shared;
    for (int i = 0; i < 300; ++i) {
        char hex[16];
        // i * 37 % 1000 spreads the numbers, printed as five hex digits in lower or upper case, so
        // many names share msg-000 and differ only in case or in the last digits.
        std::snprintf(hex, sizeof hex, i % 3 ? "%05x" : "%05X", i * 37 % 1000);
        shared.push_back(std::string(i % 2 ? "msg-000" : "MSG-000") + hex + (i % 5 ? ".eml" : ".EML"));
    }
    shared.insert(shared.end(), { "msg-000", "MSG-000", "msg-0000", "msg-000a", "msg-000A", "msg-000_", "msg-000\xc3\x84" });
    // Each list is shuffled with a fixed seed so runs repeat, written to a fresh folder and listed
    // with *. The listing must equal the reference sort of the same names plus the dot names.
    for (std::vector<std::string> files : { mixed, shared }) {
        std::shuffle(files.begin(), files.end(), std::mt19937(7));
        ScratchFolder folder;
        for (const std::string& name : files)
            folder.Write(name, "");
        std::vector<std::u16string> expected = { u".", u".." };
        for (const std::string& name : files)
            expected.push_back(ScratchFolder::Utf16(name));
        std::sort(expected.begin(), expected.end(), ReferenceNameLess);
        EXPECT_EQ(Names(FindFiles(folder.Text("*"))), expected);
    }
}

namespace {

// A folder with every kind of entry: files, folders, a pipe, links to each and a dangling link.
void MakeEveryKindOfEntry(ScratchFolder& folder)
{
    // Case variants of the extension, no extension, hidden names, extensions that only begin or
    // end with eml, a name not in UTF-8, and folders, one named like a file.
    for (const char* name : { "a.eml", "B.EML", "c.Eml", "noext", "README", ".hidden", ".hidden.eml", "x.emlx",
                              "e.eml.txt", "\xff.eml", "dir/inner.eml", "dir.eml/inner.eml", ".dotdir/x" })
        folder.Write(name, "x");
    // Links point at a file, a folder, a missing name, another link and the pipe.
    const std::pair<const char*, const char*> links[] = {
        { "a.eml", "linkfile.eml" }, { "a.eml", "linkfile" },     { "dir", "linkdir.eml" },
        { "dir", "linkdir" },        { "gone", "dangling.eml" },  { "gone", "dangling" },
        { "linkfile.eml", "linklink.eml" }, { "pipe.eml", "linkpipe.eml" },
    };
    // mkfifo creates pipe.eml, which linkpipe.eml then points at.
    ASSERT_EQ(mkfifo(folder.Native("pipe.eml").c_str(), 0600), 0);
    for (const auto& [target, name] : links)
        ASSERT_EQ(symlink(folder.Native(target).c_str(), folder.Native(name).c_str()), 0) << name;
}

// Masks span wildcards, the exact names of each kind of entry, the dot names, an empty mask and
// patterns with a folder part.
const char* const kEveryKindMasks[] = { "*", "*.*", "*.eml", "*.EML", "*.", "?", "??", ".*", "*.e?l", "*link*", "a.eml",
                                        "dir", "linkdir", "linkfile", "dangling.eml", "pipe.eml", "missing", "", ".", "..",
                                        "d*/x", "dir/*.*", "missing/*" };

} // namespace

// For every mask and kind, the count must equal the listing's size, and the count with false must
// equal that size less the . and .. entries.
TEST(FindFiles, CountsAreTheSizesOfTheListings)
{
    ScratchFolder folder;
    MakeEveryKindOfEntry(folder);
    for (const char* mask : kEveryKindMasks) {
        const std::u16string pattern = folder.Text(mask);
        for (FindKind kind : { FindKind::Any, FindKind::FilesOnly, FindKind::FoldersOnly, FindKind::FileNames }) {
            const auto found = FindFiles(pattern, kind);
            const size_t withoutDots = static_cast<size_t>(std::count_if(found.begin(), found.end(), [](const auto& e) {
                return e.cFileName != u"." && e.cFileName != u"..";
            }));
            EXPECT_EQ(CountFindFiles(pattern, kind), found.size()) << mask << " kind " << static_cast<int>(kind);
            EXPECT_EQ(CountFindFiles(pattern, kind, false), withoutDots)
                << mask << " kind " << static_cast<int>(kind);
        }
    }
    // The table above has to reach what the counts tell apart.
    EXPECT_EQ(CountFindFiles(folder.Text("*.eml"), FindKind::FilesOnly), 7u); // a B c .hidden linkfile linklink and the one not in UTF-8
    EXPECT_EQ(CountFindFiles(folder.Text("*"), FindKind::FoldersOnly, false), 3u); // dir dir.eml .dotdir
    // With the dot names counted, the same mask gives two more.
    EXPECT_EQ(CountFindFiles(folder.Text("*"), FindKind::FoldersOnly), 5u);
}

// For every mask, FileNames must return the same names as FilesOnly.
TEST(FindFiles, FileNamesFindWhatFilesOnlyFindsAndReadNoStatusOfPlainFiles)
{
    ScratchFolder folder;
    MakeEveryKindOfEntry(folder);
    for (const char* mask : kEveryKindMasks) {
        const std::u16string pattern = folder.Text(mask);
        EXPECT_EQ(Names(FindFiles(pattern, FindKind::FileNames)), Names(FindFiles(pattern, FindKind::FilesOnly))) << mask;
    }
    // A plain file is taken by its name; a link to a file is still looked at.
    for (const WIN32_FIND_DATAW& entry : FindFiles(folder.Text("*.eml"), FindKind::FileNames)) {
        // Plain files report size 0 although each holds one byte, which shows their status was not
        // read. Links report their target's single byte and the reparse flag, and every entry
        // carries the archive attribute.
        const bool link = entry.cFileName.starts_with(u"link");
        EXPECT_EQ(entry.nFileSizeLow, link ? 1u : 0u) << std::string(entry.cFileName.begin(), entry.cFileName.end());
        EXPECT_EQ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, link);
        EXPECT_NE(entry.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE, 0u);
    }
}

TEST(FindFiles, AFolderThatCannotBeSearchedListsAndCountsNothing)
{
    ScratchFolder folder;
    // When permissions cannot be relied on here, the test is skipped with the reason given.
    const PermissionsHold permissions;
    if (!permissions)
        GTEST_SKIP() << permissions.WhyNot();
    folder.Write("locked/a.eml", "x");
    folder.Write("locked/sub/b.eml", "x");
    // 0400 leaves the names readable but the folder not searchable, so its entries cannot be
    // looked at.
    ASSERT_EQ(chmod(folder.Native("locked").c_str(), 0400), 0);
    for (FindKind kind : { FindKind::Any, FindKind::FilesOnly, FindKind::FoldersOnly, FindKind::FileNames })
        EXPECT_EQ(CountFindFiles(folder.Text("locked/*"), kind), FindFiles(folder.Text("locked/*"), kind).size());
    // Even FileNames, which takes plain files by name alone, lists nothing from a folder that
    // cannot be searched.
    EXPECT_TRUE(FindFiles(folder.Text("locked/*"), FindKind::FileNames).empty());
    // Search permission is given back so the scratch folder can be removed.
    chmod(folder.Native("locked").c_str(), 0700);
}
