#pragma once
// The Internet cache: entries found by address or listed one by one, each handed out as a record
// whose texts follow it in the caller's buffer (the stand-in for the cache calls of the Internet
// functions).
//
// Here the cache is the folder "Temporary Internet Files" under the platform root (the known
// folder CSIDL_INTERNET_CACHE). It holds the cached files and the index "index.txt": one line per
// entry, UTF-8, four tab-separated fields with backslash, tab, CR and LF escaped by a backslash:
//     address, file name, file extension, header information (the answer's header lines)
// The file name is a plain name of a file in that folder (no "/", not "." or ".."); numbered
// copies are named "name[N].ext". Empty lines are skipped; an index with any other line, or one
// larger than 16 MiB, cannot be read, and every call then fails with ERROR_INVALID_DATA and leaves
// the index as it is. A missing index is an empty cache. Tests install a fake.

#include "platform/win_error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One entry as the cache keeps it.
struct UrlCacheEntry {
    std::u16string sourceUrl;
    // Full path of the cached file.
    std::u16string localFileName;
    std::u16string fileExtension;
    std::u16string headerInfo;
};

class IUrlCache {
public:
    virtual ~IUrlCache() = default;
    // Every entry in the cache's order: ERROR_SUCCESS, or an error code.
    virtual uint32_t ReadEntries(std::vector<UrlCacheEntry>& entries) = 0;
};

// The cache in a folder with its index (see above).
class CUrlCacheFolder : public IUrlCache {
public:
    // A native folder path; empty: the known folder, looked up at every call.
    explicit CUrlCacheFolder(std::string folder = {});
    uint32_t ReadEntries(std::vector<UrlCacheEntry>& entries) override;
    // Copies the file into the cache as a new numbered copy named after the address's last part and
    // records it under the address, in place of an older entry of that address (whose copy is
    // deleted). The folder is made when missing; the index is replaced in one piece under a lock.
    uint32_t AddEntry(const std::u16string& url, const std::u16string& sourceFile, const std::u16string& extension,
                      const std::u16string& headerInfo);

private:
    std::string Folder() const;
    std::string m_folder;
};

// The cache of this process: the known folder's unless a test installed another.
IUrlCache& GetUrlCache();
// Installs a cache (tests); null restores the real one. Returns the previous override.
std::shared_ptr<IUrlCache> SetUrlCache(std::shared_ptr<IUrlCache> cache);

// The entry record at the head of a buffer; its texts follow it in the same buffer (null when
// missing). dwStructSize is the record's own size; dwHeaderInfoSize counts the header text's
// characters without the terminating zero.
struct INTERNET_CACHE_ENTRY_INFOW {
    uint32_t dwStructSize;
    char16_t* lpszSourceUrlName;
    char16_t* lpszLocalFileName;
    char16_t* lpszHeaderInfo;
    uint32_t dwHeaderInfoSize;
    char16_t* lpszFileExtension;
};

// The entry of the address (compared exactly) into the buffer of *size bytes. When it does not
// fit, *size receives the bytes needed and the call fails with ERROR_INSUFFICIENT_BUFFER; an
// unknown address fails with ERROR_FILE_NOT_FOUND. On success *size holds the bytes used. The
// error is the thread's last error.
bool GetUrlCacheEntryInfoW(const char16_t* url, INTERNET_CACHE_ENTRY_INFOW* info, uint32_t* size);

// An enumeration of the cache: a snapshot of the entries taken by its first call.
struct UrlCacheFind {
    std::vector<UrlCacheEntry> entries;
    std::size_t next = 0;
};
using HURLCACHEFIND = std::unique_ptr<UrlCacheFind>;

// The first entry (the pattern is ignored: every entry is listed) under the buffer rule above;
// null on failure: ERROR_NO_MORE_ITEMS for an empty cache.
HURLCACHEFIND FindFirstUrlCacheEntryW(const char16_t* pattern, INTERNET_CACHE_ENTRY_INFOW* info, uint32_t* size);
// The next entry; ERROR_NO_MORE_ITEMS after the last. An entry that does not fit stays next.
bool FindNextUrlCacheEntryW(const HURLCACHEFIND& find, INTERNET_CACHE_ENTRY_INFOW* info, uint32_t* size);
// Ends the enumeration; false for a null handle.
bool FindCloseUrlCache(HURLCACHEFIND& find);
