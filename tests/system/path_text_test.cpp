/*
 * Checks the path and URL text helpers against tables of expected pieces, using slash-separated
 * paths. It also checks that the module path is the running program's absolute path and folder.
 */
#include "system/path_text.h"

#include <gtest/gtest.h>

TEST(PathText, TakesPathsApart)
{
    struct Case {
        const char16_t* path;
        const char16_t* lastComponent;
        const char16_t* nameKept;
        const char16_t* nameCut;
        const char16_t* parent;
        const char16_t* extension;
    };
    // A trailing slash, or space and slash, is dropped for the last component but makes the file
    // name empty. The extension is taken after the last dot anywhere, so "/a.d/readme" yields
    // "d/readme". A path with no separator is its own parent.
    const Case cases[] = {
        { u"/data/mail/Inbox /", u"Inbox", u"", u"", u"/data/mail", u"" },
        { u"/a/b.tar.gz", u"b.tar.gz", u"b.tar.gz", u"b.tar", u"/a", u"gz" },
        { u"/a.d/readme", u"readme", u"readme", u"readme", u"/a.d", u"d/readme" },
        { u"/a/name.", u"name.", u"name.", u"name", u"/a", u"" },
        { u"plain", u"plain", u"plain", u"plain", u"plain", u"" },
        { u"/a/b//", u"b", u"", u"", u"/a", u"" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetLastPathComponent(c.path), c.lastComponent);
        EXPECT_EQ(GetFileNameFromPath(c.path, true), c.nameKept);
        EXPECT_EQ(GetFileNameFromPath(c.path, false), c.nameCut);
        EXPECT_EQ(GetParentFolder(c.path, false), c.parent);
        EXPECT_EQ(GetFileExtension(c.path), c.extension);
    }
    // With true, the parent keeps its trailing separator.
    EXPECT_EQ(GetParentFolder(u"/a/b/", true), u"/a/");
}

TEST(PathText, UrlsServersRelativePathsAndQuotes)
{
    // The name ends at "?" or "&". False also drops the extension, and a trailing slash yields the
    // last folder.
    EXPECT_EQ(GetFileNameFromUrl(u"https://example.org/get/setup.zip?x=1&y=2", false), u"setup");
    EXPECT_EQ(GetFileNameFromUrl(u"https://example.org/get/setup.zip&x", true), u"setup.zip");
    EXPECT_EQ(GetFileNameFromUrl(u"https://example.org/files/", true), u"files");
    EXPECT_EQ(GetUncServerName(u"//server/share/x"), u"server");
    EXPECT_EQ(GetUncServerName(u"//server"), u"server");
    EXPECT_EQ(GetRelativePath(u"/base", u"/base/sub/file.txt", false), u"sub/file");
    // "/othe" is not a prefix of the path, yet the result equals the one for "/base", which has
    // the same length.
    EXPECT_EQ(GetRelativePath(u"/othe", u"/base/sub/file.txt", true), u"sub/file.txt");
    // A base longer than the path gives an empty result.
    EXPECT_EQ(GetRelativePath(u"/a/very/long/base", u"/a", true), u"");
    std::u16string quoted = u"a b";
    QuoteIfContainsBlank(quoted);
    EXPECT_EQ(quoted, u"\"a b\"");
    std::u16string plain = u"ab";
    QuoteIfContainsBlank(plain);
    EXPECT_EQ(plain, u"ab");
    EXPECT_EQ(GetShortPath(u"/does/not/exist"), u"/does/not/exist");
    EXPECT_TRUE(IsLocalPath(u"/a/b"));
    EXPECT_FALSE(IsLocalPath(u"//server/share"));
    EXPECT_TRUE(BeginsWithNoCase(u"Content-Type", u"CONTENT-"));
    EXPECT_FALSE(BeginsWithNoCase(u"Con", u"Content"));
}

TEST(PathText, ModulePathIsTheRunningProgram)
{
    std::u16string full = u"unchanged";
    std::u16string folder = u"unchanged";
    // Both strings start as "unchanged", so the checks show that each one was overwritten.
    GetModulePath(full, folder);
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(full[0], u'/');
    EXPECT_EQ(folder.back(), u'/');
    EXPECT_EQ(full.substr(0, folder.size()), folder);
    EXPECT_EQ(GetCodeModulePath(), full);
}
