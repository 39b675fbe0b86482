#pragma once
// Look-ups of an address in the Internet cache: the cached copy of an address on disk, and the
// redirect target of the cached answer (the "Location" header text, which keeps its leading ": ").

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Reads the cache entry of the address into a buffer of its own, which is handed to the caller
// (its head is an INTERNET_CACHE_ENTRY_INFOW). The first try uses a buffer of size bytes; when
// that is too small, one more try uses the size the cache reported. size ends as the cache left
// it. False, with entry untouched, when the entry could not be read.
bool GetUrlCacheEntry(const std::u16string& address, std::unique_ptr<std::byte[]>& entry, uint32_t& size);

// True when a cached copy of the address exists on disk: the entry of the address itself, else
// the first entry that FindUrlInCache matches (then the extension is the copy's own). The outputs
// are set as the look-ups go, also when the result is false.
bool GetCachedFileForUrl(const std::u16string& address, std::u16string& localPath, std::u16string& extension,
                         std::u16string& redirect);

// The first cache entry whose local file has the address's file name and extension, compared
// without case; a numbered copy "name[N].ext" counts as "name.ext". Outputs are set only when found.
bool FindUrlInCache(const std::u16string& address, std::u16string& localPath, std::u16string& extension,
                    std::u16string& redirect);
