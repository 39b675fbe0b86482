/*
 * Tests the cache lookups against a scripted IUrlCache that SetUrlCache installs in place of a
 * real cache. Each case installs a fresh script, calls GetUrlCacheEntry, GetCachedFileForUrl or
 * FindUrlInCache, and checks the outputs and, where it matters, how many times the cache was read.
 * The fixture clears the installed cache after every test. The last test clears it first instead,
 * so the lookups read a cache folder that CUrlCacheFolder filled under a scratch platform root.
 */
#include "system/internet_cache.h"

#include "platform/url_cache.h"
#include "support/scratch_folder.h"
#include "support/scratchroot.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A cache that answers each read from a script; the last answer repeats.
class ScriptedCache : public IUrlCache {
public:
    // One scripted reply: the code that ReadEntries returns and the entries it copies out with
    // that code.
    struct Answer {
        uint32_t code = ERROR_SUCCESS;
        std::vector<UrlCacheEntry> entries;
    };
    explicit ScriptedCache(std::vector<Answer> answers) : m_answers(std::move(answers)) {}
    // Reply number reads is used until the script runs out, and after that the last reply every
    // time. With two replies, the third and later reads get the second one again.
    uint32_t ReadEntries(std::vector<UrlCacheEntry>& entries) override
    {
        const Answer& answer = m_answers[std::min<std::size_t>(reads, m_answers.size() - 1)];
        ++reads;
        entries = answer.entries;
        return answer.code;
    }
    // Public so that a test can check how often a lookup read the cache, for example that a retry
    // happened exactly once.
    int reads = 0;

private:
    std::vector<Answer> m_answers;
};

class InternetCache : public ::testing::Test {
protected:
    // The shared pointer is returned so that the test can still read the reads count after the
    // lookup has used the cache.
    std::shared_ptr<ScriptedCache> Install(std::vector<ScriptedCache::Answer> answers)
    {
        auto cache = std::make_shared<ScriptedCache>(std::move(answers));
        SetUrlCache(cache);
        return cache;
    }
    // Without this, a script from one test would still answer the lookups of the next.
    void TearDown() override { SetUrlCache(nullptr); }
};

const std::u16string kAddress = u"https://example.org/img/logo.png";

UrlCacheEntry Entry(std::u16string url, std::u16string local, std::u16string extension, std::u16string headers = u"")
{
    return { std::move(url), std::move(local), std::move(extension), std::move(headers) };
}

// Valid only on a buffer that GetUrlCacheEntry filled, which holds an INTERNET_CACHE_ENTRY_INFOW
// at its start.
std::u16string SourceOf(const std::unique_ptr<std::byte[]>& entry)
{
    return reinterpret_cast<const INTERNET_CACHE_ENTRY_INFOW*>(entry.get())->lpszSourceUrlName;
}

} // namespace

// The entry carries 200 header characters, so a buffer of 80 or 0 is too small and the first read
// must be followed by exactly one more. In "grew", the second reply has 100 more header characters
// than the size the first read reported, so the lookup gives up after two reads instead of
// looping. In "gone", the entry is missing from the second reply.
TEST_F(InternetCache, EntryBufferIsRetriedOnceWithTheReportedSize)
{
    const UrlCacheEntry entry = Entry(kAddress, u"/cache/logo[1].png", u"png", std::u16string(200, u'h'));
    UrlCacheEntry grown = entry;
    grown.headerInfo += std::u16string(100, u'h');
    struct Case {
        const char* what;
        uint32_t size;
        std::vector<ScriptedCache::Answer> answers;
        bool found;
        int reads;
    } cases[] = {
        { "fits at once", 4096, { { ERROR_SUCCESS, { entry } } }, true, 1 },
        { "too small, then retried", 80, { { ERROR_SUCCESS, { entry } } }, true, 2 },
        { "no buffer at all, then retried", 0, { { ERROR_SUCCESS, { entry } } }, true, 2 },
        { "grew between the calls", 80, { { ERROR_SUCCESS, { entry } }, { ERROR_SUCCESS, { grown } } }, false, 2 },
        { "gone between the calls", 80, { { ERROR_SUCCESS, { entry } }, { ERROR_SUCCESS, {} } }, false, 2 },
        { "unreadable cache", 80, { { ERROR_INVALID_DATA, {} } }, false, 1 },
        { "not cached", 80, { { ERROR_SUCCESS, { Entry(u"https://example.org/other.png", u"/c/o.png", u"png") } } },
          false, 1 },
    };
    // Each case installs a new script, so reads starts again at zero.
    for (const Case& c : cases) {
        auto cache = Install(c.answers);
        std::unique_ptr<std::byte[]> buffer;
        uint32_t size = c.size;
        EXPECT_EQ(GetUrlCacheEntry(kAddress, buffer, size), c.found) << c.what;
        EXPECT_EQ(cache->reads, c.reads) << c.what;
        // A buffer is handed out only on success; on every failure it stays null.
        EXPECT_EQ(buffer != nullptr, c.found) << c.what;
        if (buffer) {
            EXPECT_EQ(SourceOf(buffer), kAddress) << c.what;
        }
    }
}

TEST_F(InternetCache, CachedFileIsFoundByAddressOrByNumberedCopy)
{
    ScratchFolder folder;
    folder.Write("logo[1].png", "a");
    folder.Write("LOGO[2].PNG", "b");
    folder.Write("logo[3].gif", "c");
    const std::u16string present = folder.Text("logo[1].png");
    const std::u16string upper = folder.Text("LOGO[2].PNG");
    const std::u16string gone = folder.Text("logo[9].png");
    const std::u16string redirect = u"HTTP/1.1 301 Moved\r\nLocation: https://example.org/new.png\r\nServer: s\r\n\r\n";
    // Its 3000 header characters make it too large for the buffer, and the case that uses it
    // expects the search to stop there, before a later entry that would match.
    const UrlCacheEntry huge = Entry(u"https://other.org/big", gone, u"png", std::u16string(3000, u'h'));
    struct Case {
        const char* what;
        std::vector<UrlCacheEntry> entries;
        bool found;
        std::u16string localPath, extension, location;
    } cases[] = {
        { "own entry with its file", { Entry(kAddress, present, u"png", redirect) }, true, present, u"png",
          u": https://example.org/new.png" },
        { "own entry whose file is gone", { Entry(kAddress, gone, u"png", redirect) }, false, gone, u"png",
          u": https://example.org/new.png" },
        { "file gone, numbered copy of another address matched without case",
          { Entry(kAddress, folder.Text("stale[1].png"), u"png"),
            Entry(u"https://cdn.example.org/LOGO.PNG", upper, u"PNG", u"Location: https://cdn.example.org/x\r\n") },
          true, upper, u"PNG", u": https://cdn.example.org/x" },
        { "entries without a file are passed over",
          { Entry(u"https://other.org/logo.png", u"", u"png"), Entry(u"https://other.org/l.png", present, u"png") },
          true, present, u"png", u"" },
        { "extension differs", { Entry(u"https://other.org/logo.gif", folder.Text("logo[3].gif"), u"gif") }, false,
          u"", u"", u"" },
        { "an entry too large for the buffer ends the search",
          { huge, Entry(u"https://other.org/logo.png", present, u"png") }, false, u"", u"", u"" },
        { "empty cache", {}, false, u"", u"", u"" },
    };
    // One reply is enough: since the last reply repeats, every read of the cache returns the same
    // entries.
    for (const Case& c : cases) {
        Install({ { ERROR_SUCCESS, c.entries } });
        std::u16string localPath, extension, location;
        EXPECT_EQ(GetCachedFileForUrl(kAddress, localPath, extension, location), c.found) << c.what;
        EXPECT_EQ(localPath, c.localPath) << c.what;
        EXPECT_EQ(extension, c.extension) << c.what;
        EXPECT_EQ(location, c.location) << c.what;
    }
}

TEST_F(InternetCache, FindUrlInCacheLeavesTheOutputsWhenNothingMatches)
{
    // The first entry has a different extension (gif against jpg or png). The second is a numbered
    // copy whose name and extension match "LOGO.png" only when case is ignored.
    Install({ { ERROR_SUCCESS,
                { Entry(u"https://a.org/logo.gif", u"/c/logo[1].gif", u"gif"),
                  Entry(u"https://a.org/x", u"/c/Logo[4].PNG", u"Png", u"X: 1\r\nLocation: /y\r\n\r\n") } } });
    std::u16string localPath = u"keep", extension = u"keep", location = u"keep";
    EXPECT_FALSE(FindUrlInCache(u"https://b.org/logo.jpg", localPath, extension, location));
    // The outputs are only written on a match, so a miss leaves the values the caller had.
    EXPECT_EQ(localPath + extension + location, u"keepkeepkeep");
    // A match needs no file on disk.
    EXPECT_TRUE(FindUrlInCache(u"https://b.org/LOGO.png", localPath, extension, location));
    EXPECT_EQ(localPath, u"/c/Logo[4].PNG");
    EXPECT_EQ(extension, u"Png");
    EXPECT_EQ(location, u": /y");
}

// With the script cleared, lookups read the real folder. AddEntry copies the file into "Temporary
// Internet Files" under the root as logo[1].png, the address's file name with a [1] suffix. A
// second address whose file name differs only in case then finds that copy through the
// numbered-copy match.
TEST_F(InternetCache, ReadsTheCacheFolderUnderThePlatformRoot)
{
    SetUrlCache(nullptr);
    ScratchPlatformRoot root;
    ScratchFolder source;
    source.Write("download.png", "png");
    CUrlCacheFolder cache;
    ASSERT_EQ(cache.AddEntry(kAddress, source.Text("download.png"), u"png", u"Location: https://example.org/n\r\n"),
              ERROR_SUCCESS);
    std::u16string localPath, extension, location;
    ASSERT_TRUE(GetCachedFileForUrl(kAddress, localPath, extension, location));
    EXPECT_EQ(localPath, ScratchFolder::Utf16(root.Path() + "/Temporary Internet Files/logo[1].png"));
    EXPECT_EQ(extension, u"png");
    EXPECT_EQ(location, u": https://example.org/n");
    EXPECT_TRUE(GetCachedFileForUrl(u"https://mirror.example.org/Logo.PNG", localPath, extension, location));
    EXPECT_EQ(extension, u"png");
}
