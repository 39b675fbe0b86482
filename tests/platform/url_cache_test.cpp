/*
 * Tests for the folder-backed URL cache, which copies a source file into its folder under a
 * numbered name and records the entry in an index file that the cache API functions read back.
 * Entries added through one CUrlCacheFolder object are seen by the global cache installed with
 * SetUrlCache over the same folder, so the state lives in the folder and not in the object. The
 * entry-info and find calls follow a two-call buffer rule: a call whose buffer is too small fails
 * with ERROR_INSUFFICIENT_BUFFER and reports the exact size needed. A malformed index makes every
 * reader and writer fail with ERROR_INVALID_DATA and leaves the file as it was.
 */
#include "platform/url_cache.h"

#include "support/file_text.h"
#include "support/scratch_folder.h"
#include "support/scratchroot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <sys/stat.h>

namespace {

// Folder below the platform root where the default-constructed cache keeps its copies, as the
// first test expects.
const std::string kCache = "Temporary Internet Files";

// Zero-filled bytes; the entry-info calls write the struct into the start of it and the strings it
// points to elsewhere in the same block.
std::vector<std::byte> Buffer(uint32_t size)
{
    return std::vector<std::byte>(size);
}

// The struct's string pointers lead into this same buffer, so the buffer must stay alive and
// unresized while they are read.
INTERNET_CACHE_ENTRY_INFOW* Info(std::vector<std::byte>& buffer)
{
    return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
}

// A null pointer becomes "(null)", so a missing field fails the comparison with a readable value
// instead of constructing a string from null.
std::u16string Text(const char16_t* text)
{
    return text ? std::u16string(text) : u"(null)";
}

} // namespace

TEST(UrlCache, EntriesAddedToTheKnownFolderAreFoundWithTheBufferRule)
{
    ScratchPlatformRoot root;
    ScratchFolder source;
    source.Write("logo.png", "png bytes");
    CUrlCacheFolder cache;
    const std::u16string headers = u"HTTP/1.1 302 Found\r\nLocation: https://example.org/new.png\r\n\r\n";
    ASSERT_EQ(cache.AddEntry(u"https://example.org/img/logo.png?v=1", source.Text("logo.png"), u"png", headers),
              ERROR_SUCCESS);
    // The first copy of "logo.png" is named "logo[1].png": the query string is not part of the
    // name.
    const std::string copy = root.Path() + "/" + kCache + "/logo[1].png";

    uint32_t size = 0;
    // A null buffer with size 0 asks only for the size needed.
    EXPECT_FALSE(GetUrlCacheEntryInfoW(u"https://example.org/img/logo.png?v=1", nullptr, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GT(size, sizeof(INTERNET_CACHE_ENTRY_INFOW));
    const uint32_t needed = size;
    // A buffer one byte short still fails and reports the same size, so the reported size is exact
    // and not merely a lower bound.
    std::vector<std::byte> small = Buffer(needed - 1);
    size = needed - 1;
    EXPECT_FALSE(GetUrlCacheEntryInfoW(u"https://example.org/img/logo.png?v=1", Info(small), &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, needed);

    std::vector<std::byte> buffer = Buffer(needed);
    ASSERT_TRUE(GetUrlCacheEntryInfoW(u"https://example.org/img/logo.png?v=1", Info(buffer), &size));
    const INTERNET_CACHE_ENTRY_INFOW& info = *Info(buffer);
    EXPECT_EQ(info.dwStructSize, sizeof(INTERNET_CACHE_ENTRY_INFOW));
    EXPECT_EQ(Text(info.lpszSourceUrlName), u"https://example.org/img/logo.png?v=1");
    // The local name is the full path of the copy in UTF-16, not the source file's path.
    EXPECT_EQ(Text(info.lpszLocalFileName), ScratchFolder::Utf16(copy));
    EXPECT_EQ(Text(info.lpszFileExtension), u"png");
    EXPECT_EQ(Text(info.lpszHeaderInfo), headers);
    EXPECT_EQ(info.dwHeaderInfoSize, headers.size());
    EXPECT_EQ(ReadFile(copy), "png bytes");

    size = needed;
    // Lookup compares the whole URL with case: "LOGO" in the path names a different entry.
    EXPECT_FALSE(GetUrlCacheEntryInfoW(u"https://example.org/img/LOGO.png?v=1", Info(buffer), &size));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(UrlCache, CopiesAreNumberedAndANewEntryReplacesTheOldOne)
{
    ScratchFolder folder;
    folder.Write("in/a.gif", "first");
    folder.Write("in/b.gif", "second");
    folder.Write("in/c", "third");
    // A cache at an explicit folder, created below the scratch folder.
    CUrlCacheFolder cache(folder.Native("cache"));
    ASSERT_EQ(cache.AddEntry(u"http://x/a.gif", folder.Text("in/a.gif"), u"gif", u""), ERROR_SUCCESS);
    // The same file name from another host gets the next number, "a[2].gif", not a clash.
    ASSERT_EQ(cache.AddEntry(u"http://y/a.gif", folder.Text("in/b.gif"), u"gif", u""), ERROR_SUCCESS);
    ASSERT_EQ(cache.AddEntry(u"http://x/a.gif", folder.Text("in/c"), u"gif", u"H: v"), ERROR_SUCCESS);
    // A URL with no file name in its path and an empty extension gives the copy the name
    // "file[1]".
    ASSERT_EQ(cache.AddEntry(u"http://z/", folder.Text("in/c"), u"", u""), ERROR_SUCCESS);
    // A missing source fails with some error other than success and adds no entry (the count stays
    // three).
    EXPECT_NE(cache.AddEntry(u"http://z/missing", folder.Text("in/none"), u"", u""), ERROR_SUCCESS);
    // An extension that holds a folder step is refused outright.
    EXPECT_EQ(cache.AddEntry(u"http://z/bad", folder.Text("in/c"), u"../x", u""), ERROR_INVALID_PARAMETER);

    std::vector<UrlCacheEntry> entries;
    ASSERT_EQ(cache.ReadEntries(entries), ERROR_SUCCESS);
    // Expected order is y, then the replaced x, then z.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].sourceUrl, u"http://y/a.gif");
    EXPECT_EQ(entries[0].localFileName, folder.Text("cache/a[2].gif"));
    EXPECT_EQ(entries[1].sourceUrl, u"http://x/a.gif");
    EXPECT_EQ(entries[1].localFileName, folder.Text("cache/a[3].gif"));
    EXPECT_EQ(entries[1].headerInfo, u"H: v");
    EXPECT_EQ(entries[2].localFileName, folder.Text("cache/file[1]"));
    EXPECT_EQ(folder.Read("cache/a[3].gif"), "third");
    EXPECT_EQ(folder.Read("cache/a[2].gif"), "second");
    EXPECT_FALSE(std::filesystem::exists(folder.Native("cache/a[1].gif")));
}

TEST(UrlCache, EnumerationKeepsAnEntryThatDidNotFit)
{
    ScratchFolder folder;
    folder.Write("f", "x");
    CUrlCacheFolder cache(folder.Native("cache"));
    // A second object over the same folder is installed globally, so the find calls see what
    // `cache` adds below.
    auto previous = SetUrlCache(std::make_shared<CUrlCacheFolder>(folder.Native("cache")));
    std::vector<std::byte> buffer = Buffer(4096);
    uint32_t size = 4096;
    // An empty cache gives no handle and ERROR_NO_MORE_ITEMS, not a handle that finds nothing.
    EXPECT_EQ(FindFirstUrlCacheEntryW(nullptr, Info(buffer), &size), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);

    ASSERT_EQ(cache.AddEntry(u"http://h/one.txt", folder.Text("f"), u"txt", u""), ERROR_SUCCESS);
    // 3000 char16_t of headers are 6000 bytes, so this entry cannot fit the 4096-byte buffer.
    ASSERT_EQ(cache.AddEntry(u"http://h/two.txt", folder.Text("f"), u"txt", std::u16string(3000, u'h')),
              ERROR_SUCCESS);
    HURLCACHEFIND find = FindFirstUrlCacheEntryW(nullptr, Info(buffer), &size);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(Text(Info(buffer)->lpszSourceUrlName), u"http://h/one.txt");
    // Empty headers come back as a null pointer, not as an empty string.
    EXPECT_EQ(Info(buffer)->lpszHeaderInfo, nullptr);
    // The previous call may have rewritten size, so it is reset to the buffer's real length.
    size = 4096;
    // A failed fetch does not advance the enumeration: the next call with a larger buffer returns
    // the same entry.
    EXPECT_FALSE(FindNextUrlCacheEntryW(find, Info(buffer), &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_GT(size, 4096u);
    buffer = Buffer(size);
    ASSERT_TRUE(FindNextUrlCacheEntryW(find, Info(buffer), &size));
    EXPECT_EQ(Text(Info(buffer)->lpszSourceUrlName), u"http://h/two.txt");
    EXPECT_FALSE(FindNextUrlCacheEntryW(find, Info(buffer), &size));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    EXPECT_TRUE(FindCloseUrlCache(find));
    // A second close fails because the handle is gone after the first.
    EXPECT_FALSE(FindCloseUrlCache(find));
    // The earlier global cache is put back so later tests are not affected.
    SetUrlCache(previous);
}

TEST(UrlCache, MalformedIndexFailsClearlyAndStaysAsItIs)
{
    // An index line holds four tab-separated fields (URL, local file name, extension, headers) and
    // ends in a newline; this good line has empty headers.
    const std::string good = "http://h/ok\tok[1].txt\ttxt\t\n";
    struct Case {
        std::string index;
        const char* what;
    } cases[] = {
        { good + "http://h/a\ta[1].txt\ttxt\n", "three fields" },
        { good + "http://h/a\ta[1].txt\ttxt\th\textra\n", "five fields" },
        { good + "\ta[1].txt\ttxt\th\n", "no address" },
        { good + "http://h/a\t\ttxt\th\n", "no file name" },
        { good + "http://h/a\t../a[1].txt\ttxt\th\n", "file name with a folder" },
        { good + "http://h/a\t..\ttxt\th\n", "parent folder" },
        { good + "http://h/a\ta[1].txt\t../txt\th\n", "extension with a folder" },
        { good + "not an entry\n", "a line of text" },
        { std::string("\xff\xfe\0\0garbage", 10), "binary" },
    };
    ScratchFolder folder;
    folder.Write("f", "x");
    // The global cache reads the same index, so the API calls below meet each malformed file too.
    auto previous = SetUrlCache(std::make_shared<CUrlCacheFolder>(folder.Native("cache")));
    for (const Case& c : cases) {
        folder.Write("cache/index.txt", c.index);
        // A fresh object per case, after the index is rewritten, so nothing read in one case
        // carries into the next.
        CUrlCacheFolder cache(folder.Native("cache"));
        std::vector<UrlCacheEntry> entries;
        // One bad line fails the whole read and yields no entries, even though the good line comes
        // first.
        EXPECT_EQ(cache.ReadEntries(entries), ERROR_INVALID_DATA) << c.what;
        EXPECT_TRUE(entries.empty()) << c.what;
        std::vector<std::byte> buffer = Buffer(4096);
        uint32_t size = 4096;
        EXPECT_FALSE(GetUrlCacheEntryInfoW(u"http://h/ok", Info(buffer), &size)) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.what;
        EXPECT_EQ(FindFirstUrlCacheEntryW(nullptr, Info(buffer), &size), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.what;
        // AddEntry refuses to write over an index it cannot read.
        EXPECT_EQ(cache.AddEntry(u"http://h/new.txt", folder.Text("f"), u"txt", u""), ERROR_INVALID_DATA) << c.what;
        // The failed calls leave the index byte for byte as it was.
        EXPECT_EQ(folder.Read("cache/index.txt"), c.index) << c.what;
    }
    // Blank lines, including one holding only CR, are skipped, so one entry is read.
    folder.Write("cache/index.txt", good + "\r\n\n");
    std::vector<UrlCacheEntry> entries;
    EXPECT_EQ(CUrlCacheFolder(folder.Native("cache")).ReadEntries(entries), ERROR_SUCCESS);
    EXPECT_EQ(entries.size(), 1u);
    std::filesystem::remove(folder.Native("cache/index.txt"));
    // A folder at the index's path makes the read fail, with whatever error.
    std::filesystem::create_directory(folder.Native("cache/index.txt"));
    EXPECT_NE(CUrlCacheFolder(folder.Native("cache")).ReadEntries(entries), ERROR_SUCCESS);
    // A named pipe at the index's path is refused at once, not waited on.
    std::filesystem::remove(folder.Native("cache/index.txt"));
    ASSERT_EQ(::mkfifo(folder.Native("cache/index.txt").c_str(), 0600), 0);
    // The pipe is reported as ERROR_INVALID_DATA.
    EXPECT_EQ(CUrlCacheFolder(folder.Native("cache")).ReadEntries(entries), ERROR_INVALID_DATA);
    SetUrlCache(previous);
}
