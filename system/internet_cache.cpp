/*
 * Looks up cached copies of an address through the WinINet URL cache calls. GetCachedFileForUrl
 * first asks for the address's own entry through GetUrlCacheEntry, which grows its buffer once
 * when the cache reports it too small. When that entry is missing or its file is gone, it falls
 * back to FindUrlInCache. That function walks the cache entries with one fixed 4096-byte buffer
 * and matches each by local file name and extension. Redirect text comes from the Location header
 * in an entry's stored header block.
 */
#include "system/internet_cache.h"

#include "platform/url_cache.h"
#include "system/file_tests.h"
#include "system/path_text.h"
#include "text/header_lookup.h"
#include "text/nocase.h"

#include <new>

namespace {

// Starting buffer size for the direct lookup; a larger entry is read on the second try with the
// size the cache reports.
constexpr uint32_t kFirstEntryBytes = 80;
// Fixed buffer reused for every enumerated entry; the walk ends at the first false from
// FindNextUrlCacheEntryW, whatever its reason.
constexpr uint32_t kEnumerationBytes = 4096;

std::u16string TextOf(const char16_t* text)
{
    // Null string pointers in an entry become empty strings.
    return text != nullptr ? std::u16string(text) : std::u16string();
}

std::u16string RedirectOf(const INTERNET_CACHE_ENTRY_INFOW& info)
{
    return GetHeaderFromBlock(TextOf(info.lpszHeaderInfo), u"Location", false);
}

INTERNET_CACHE_ENTRY_INFOW* InfoOf(std::unique_ptr<std::byte[]>& buffer)
{
    // The entry header sits at the start of the byte buffer and its string pointers point into
    // that same buffer, so the buffer must outlive every use of them.
    return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.get());
}

// An entry with a local file whose name (a numbered copy's cut before its last "[") and extension
// equal the wanted ones without case.
bool IsWantedEntry(const INTERNET_CACHE_ENTRY_INFOW& info, const std::u16string& wantedName,
                   const std::u16string& wantedExtension)
{
    if (info.lpszLocalFileName == nullptr)
        return false;
    // A numbered copy such as "logo[2]" is cut to "logo" at its last bracket before the name is
    // compared.
    std::u16string name = GetFileNameFromPath(info.lpszLocalFileName, false);
    const std::size_t bracket = name.rfind(u'[');
    if (bracket != std::u16string::npos)
        name.erase(bracket);
    return CompareNoCaseW(name, wantedName) == 0 && CompareNoCaseW(TextOf(info.lpszFileExtension), wantedExtension) == 0;
}

} // namespace

bool GetUrlCacheEntry(const std::u16string& address, std::unique_ptr<std::byte[]>& entry, uint32_t& size)
{
    try {
        std::unique_ptr<std::byte[]> buffer(new std::byte[size]);
        if (!GetUrlCacheEntryInfoW(address.c_str(), InfoOf(buffer), &size)) {
            // Any error other than a too-small buffer ends the lookup, and the first buffer is
            // dropped.
            if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
                return false;
            // After ERROR_INSUFFICIENT_BUFFER, size holds the size the cache needs, so exactly one
            // retry is made with it.
            buffer.reset(new std::byte[size]);
            if (!GetUrlCacheEntryInfoW(address.c_str(), InfoOf(buffer), &size))
                return false;
        }
        // Ownership moves to entry only on success; on any failure entry keeps what it held.
        entry = std::move(buffer);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool GetCachedFileForUrl(const std::u16string& address, std::u16string& localPath, std::u16string& extension,
                         std::u16string& redirect)
{
    std::unique_ptr<std::byte[]> entry;
    // size is local, so each call starts again at 80 bytes.
    uint32_t size = kFirstEntryBytes;
    if (GetUrlCacheEntry(address, entry, size)) {
        const INTERNET_CACHE_ENTRY_INFOW& info = *InfoOf(entry);
        // localPath is set before the existence test, so a false result can leave it holding the
        // path of a missing file.
        localPath = TextOf(info.lpszLocalFileName);
        if (FileExists(localPath)) {
            extension = TextOf(info.lpszFileExtension);
            redirect = RedirectOf(info);
            return true;
        }
    }
    if (FindUrlInCache(address, localPath, extension, redirect) && FileExists(localPath)) {
        // The extension is taken from the found path, replacing the one FindUrlInCache set from
        // the entry.
        extension = GetFileExtension(localPath);
        return true;
    }
    return false;
}

bool FindUrlInCache(const std::u16string& address, std::u16string& localPath, std::u16string& extension,
                    std::u16string& redirect)
{
    try {
        const std::u16string wantedName = GetFileNameFromUrl(address, false);
        const std::u16string wantedExtension = GetFileExtension(address);
        std::unique_ptr<std::byte[]> buffer(new std::byte[kEnumerationBytes]);
        INTERNET_CACHE_ENTRY_INFOW* info = InfoOf(buffer);
        uint32_t size = kEnumerationBytes;
        // Both calls overwrite size and dwStructSize, so they are reset to the buffer size before
        // the first call and after each entry.
        info->dwStructSize = kEnumerationBytes;
        // A null pattern enumerates every cache entry.
        HURLCACHEFIND find = FindFirstUrlCacheEntryW(nullptr, info, &size);
        bool found = false;
        // The loop runs while the find handle is open and each next call succeeds; the first match
        // wins.
        for (bool more = find != nullptr; more; more = FindNextUrlCacheEntryW(find, info, &size)) {
            if (IsWantedEntry(*info, wantedName, wantedExtension)) {
                localPath = info->lpszLocalFileName;
                extension = TextOf(info->lpszFileExtension);
                redirect = RedirectOf(*info);
                found = true;
                break;
            }
            size = kEnumerationBytes;
            info->dwStructSize = kEnumerationBytes;
        }
        // The break leaves the loop before this point, so the handle is closed whether or not a
        // match was found.
        if (find)
            FindCloseUrlCache(find);
        return found;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
