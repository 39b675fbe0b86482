/*
 * Keeps a cache of addresses as a folder of copied files plus an index file with one line of four
 * fields (address, file name, extension, header information) per entry. AddToFolder locks the
 * folder, reads the index, copies the source under a new numbered name, rewrites the whole index
 * with the new row in place of any rows for the same address, and only then removes the copies
 * those rows named. ReadEntries reads the same index and turns its rows into UTF-16 entries. The
 * Windows-style lookup and enumeration functions work on CurrentCache, which is the override given
 * to SetUrlCache or else one shared folder cache, and report failures through SetLastError.
 */
#include "platform/url_cache.h"

#include "platform/fd_io.h"
#include "platform/journalfile.h"
#include "platform/knownfolders.h"
#include "text/native_path.h"
#include "platform/replacement_file.h"
#include "text/block_file_reader.h"
#include "text/codepage.h"
#include "text/kept_lines.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kIndexName = "/index.txt";
// An index larger than this (16 MiB) is refused as invalid data rather than read.
constexpr std::size_t kIndexLimit = 16u << 20;
constexpr std::size_t kNameLimit = 100;
// The highest "[n]" tried for a copy's name before the EEXIST error is returned.
constexpr int kCopyLimit = 9999;

// One index line: address, file name, file extension, header information (UTF-8).
struct IndexRow {
    std::string url, fileName, extension, headerInfo;
};

// One name inside the folder: index rows whose file name fails this are refused, so an entry's
// path never leaves the folder.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Reads the index; a missing index is an empty one.
uint32_t ReadIndex(const std::string& folder, std::vector<IndexRow>& rows)
{
    rows.clear();
    const std::string path = folder + kIndexName;
    // Only a regular file is read: a named pipe at the index's path would hold the open for ever.
    int64_t size = 0;
    UniqueFd fd(OpenRegularFileForReading(path, &size));
    if (fd.Get() < 0) {
        const int error = errno;
        struct stat status {};
        // An access error on something that is not a regular file is reported as invalid data, not
        // as an access error.
        if (error == EACCES && ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            return ERROR_INVALID_DATA;
        // A missing index reads as no rows, so the first add starts from an empty index.
        return error == ENOENT ? ERROR_SUCCESS : WinErrorFromErrno(error);
    }
    if (size > static_cast<int64_t>(kIndexLimit))
        return ERROR_INVALID_DATA;
    // One byte more than the file holds, to see a file that grew since.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    const ssize_t got = ReadFull(fd.Get(), text.data(), text.size());
    if (got < 0)
        return WinErrorFromErrno(errno);
    // Filling the extra byte means the file grew after its size was taken, for example size 100
    // and 101 bytes read; the whole index is refused rather than read in part.
    if (static_cast<std::size_t>(got) == text.size())
        return ERROR_INVALID_DATA;
    text.resize(static_cast<std::size_t>(got));
    // CR LF, LF and a lone CR each end a line.
    bool valid = true;
    ForEachKeptLine(text, [&](std::string_view line) {
        // Blank lines are skipped; after the first bad row the remaining lines are ignored and the
        // result is invalid.
        if (line.empty() || !valid)
            return;
        std::vector<std::string> fields = SplitChangeFields(line);
        if (fields.size() != 4 || fields[0].empty() || !IsPlainFileName(fields[1]) ||
            fields[2].find('/') != std::string::npos) {
            valid = false;
            return;
        }
        rows.push_back({ std::move(fields[0]), std::move(fields[1]), std::move(fields[2]), std::move(fields[3]) });
    });
    return valid ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

std::u16string Utf16(const std::string& text)
{
    return NarrowToWide(text, kCodePageUtf8, kCodePageUtf8);
}

std::string Utf8(const std::u16string& text)
{
    return WideToNarrow(text, kCodePageUtf8, kCodePageUtf8);
}

// The base of a cached copy's name: the address's last part without query, fragment and
// extension, at most kNameLimit bytes; "file" when nothing usable is left.
std::string CopyBaseName(const std::string& url)
{
    std::string name = url.substr(0, url.find_first_of("?#"));
    name = name.substr(name.rfind('/') + 1);
    name = name.substr(0, name.rfind('.'));
    if (name.size() > kNameLimit) {
        std::size_t cut = kNameLimit;
        // Steps back over UTF-8 continuation bytes so the cut falls at a character's start; a
        // two-byte character in bytes 99 and 100 gives a cut of 99.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    // An address ending in "/" leaves an empty name, and "." or ".." can be left too; these become
    // "file".
    return IsPlainFileName(name) ? name : std::string("file");
}

bool CopyContent(int from, int to)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ReadFull(from, buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!WriteAll(to, std::string_view(buffer, static_cast<std::size_t>(got))))
            return false;
    }
}

// Holds an exclusive lock on a folder while it lives.
class FolderLock {
public:
    // The lock is taken on the folder's own descriptor, and the wait is retried when a signal
    // interrupts it. Any other failure leaves Locked false with errno set, which AddToFolder
    // reports.
    explicit FolderLock(const std::string& folder) : m_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        while (m_fd.Get() >= 0 && !m_locked) {
            m_locked = flock(m_fd.Get(), LOCK_EX) == 0;
            if (!m_locked && errno != EINTR)
                break;
        }
    }
    bool Locked() const { return m_locked; }

private:
    UniqueFd m_fd;
    bool m_locked = false;
};

uint32_t AddToFolder(const std::string& folder, const std::string& url, const std::string& source,
                     const std::string& extension, const std::string& headerInfo)
{
    if (url.empty() || extension.find('/') != std::string::npos || extension.find('\0') != std::string::npos)
        return ERROR_INVALID_PARAMETER;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return WinErrorFromErrno(error.value());
    // Held from reading the index until the old copies are removed, so two adds that take this
    // lock cannot lose each other's rows.
    FolderLock lock(folder);
    if (!lock.Locked())
        return SetLastErrorFromErrno();
    std::vector<IndexRow> rows;
    if (const uint32_t code = ReadIndex(folder, rows); code != ERROR_SUCCESS)
        return code;

    const std::string base = CopyBaseName(url);
    const std::string suffix = extension.empty() ? std::string() : "." + extension;
    // The source is opened before a name is chosen, so a missing source leaves no empty copy
    // behind.
    UniqueFd input(OpenRegularFileForReading(source));
    if (input.Get() < 0)
        return WinErrorFromErrno(errno);
    std::string fileName;
    int output = -1;
    // O_EXCL creates the first free name. If "report.v2[1].pdf" exists, "report.v2[2].pdf" is
    // tried next, up to kCopyLimit.
    for (int number = 1; output < 0; ++number) {
        fileName = base + "[" + std::to_string(number) + "]" + suffix;
        output = OpenRegularFileForWriting(folder + "/" + fileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        if (output < 0 && (errno != EEXIST || number == kCopyLimit))
            return WinErrorFromErrno(errno);
    }
    UniqueFd copy(output);
    if (!CopyContent(input.Get(), copy.Get()) || !copy.Close()) {
        // The error is taken before the removal, which may change errno; the partial copy is then
        // removed.
        const uint32_t code = WinErrorFromErrno(errno);
        std::filesystem::remove(folder + "/" + fileName, error);
        return code;
    }

    std::vector<std::string> replaced;
    std::string text;
    // Rows for the same address are dropped and their files remembered, and the new row goes last,
    // so each address keeps one row.
    for (const IndexRow& row : rows) {
        if (row.url == url) {
            replaced.push_back(row.fileName);
            continue;
        }
        text += JoinChangeFields({ row.url, row.fileName, row.extension, row.headerInfo }) + "\n";
    }
    text += JoinChangeFields({ url, fileName, extension, headerInfo }) + "\n";
    // When the new index cannot be written, the old index stays as it was and the new copy is
    // removed. ERROR_CANTWRITE stands in when no error was recorded.
    if (!ReplaceFileContent(folder + kIndexName, text)) {
        const uint32_t code = GetLastError();
        std::filesystem::remove(folder + "/" + fileName, error);
        return code == ERROR_SUCCESS ? ERROR_CANTWRITE : code;
    }
    // The old copies go only once the new index names the new copy, and errors while removing them
    // are ignored.
    for (const std::string& old : replaced)
        std::filesystem::remove(folder + "/" + old, error);
    return ERROR_SUCCESS;
}

std::mutex g_mutex;
std::shared_ptr<IUrlCache> g_override;

std::shared_ptr<IUrlCache> CurrentCache()
{
    // Made once on first use and used whenever no override is set.
    static const std::shared_ptr<IUrlCache> knownFolderCache = std::make_shared<CUrlCacheFolder>();
    // The mutex guards g_override. The shared_ptr returned keeps the cache alive for the caller
    // even if SetUrlCache swaps it out meanwhile.
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_override ? g_override : knownFolderCache;
}

// Writes the entry into the caller's buffer: the record, then its texts. Empty texts are left out
// (their pointers are null).
uint32_t PackEntry(const UrlCacheEntry& entry, INTERNET_CACHE_ENTRY_INFOW* info, uint32_t* size)
{
    if (size == nullptr)
        return ERROR_INVALID_PARAMETER;
    const std::u16string* texts[] = { &entry.sourceUrl, &entry.localFileName, &entry.headerInfo,
                                      &entry.fileExtension };
    // The record plus each non-empty text with its terminator. For example, an address "ab" adds 3
    // char16_t, which is 6 bytes.
    uint64_t needed = sizeof(INTERNET_CACHE_ENTRY_INFOW);
    for (const std::u16string* text : texts) {
        if (!text->empty())
            needed += (text->size() + 1) * sizeof(char16_t);
    }
    if (needed > UINT32_MAX)
        return ERROR_NOT_ENOUGH_MEMORY;
    // A null buffer or one that is too small is a size query: the needed size is written back with
    // ERROR_INSUFFICIENT_BUFFER.
    if (info == nullptr || *size < needed) {
        *size = static_cast<uint32_t>(needed);
        return ERROR_INSUFFICIENT_BUFFER;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(info);
    std::size_t offset = sizeof(INTERNET_CACHE_ENTRY_INFOW);
    char16_t* placed[4] = {};
    // The texts lie in order right after the record, and the record's pointers point into the
    // caller's own buffer.
    for (std::size_t i = 0; i < 4; ++i) {
        if (texts[i]->empty())
            continue;
        const std::size_t length = (texts[i]->size() + 1) * sizeof(char16_t);
        std::memcpy(bytes + offset, texts[i]->c_str(), length);
        placed[i] = reinterpret_cast<char16_t*>(bytes + offset);
        offset += length;
    }
    INTERNET_CACHE_ENTRY_INFOW record{};
    record.dwStructSize = sizeof(INTERNET_CACHE_ENTRY_INFOW);
    record.lpszSourceUrlName = placed[0];
    record.lpszLocalFileName = placed[1];
    record.lpszHeaderInfo = placed[2];
    // Counted in char16_t units, without the terminator.
    record.dwHeaderInfoSize = static_cast<uint32_t>(entry.headerInfo.size());
    record.lpszFileExtension = placed[3];
    std::memcpy(info, &record, sizeof record);
    *size = static_cast<uint32_t>(needed);
    return ERROR_SUCCESS;
}

bool Fail(uint32_t error)
{
    SetLastError(error);
    return false;
}

uint32_t ReadCache(std::vector<UrlCacheEntry>& entries)
{
    // Any exception from the cache is reported as ERROR_NOT_ENOUGH_MEMORY.
    try {
        return CurrentCache()->ReadEntries(entries);
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

} // namespace

CUrlCacheFolder::CUrlCacheFolder(std::string folder) : m_folder(std::move(folder)) {}

std::string CUrlCacheFolder::Folder() const
{
    // A folder given at construction wins; otherwise the internet cache folder is used, and empty
    // means that folder was not found.
    if (!m_folder.empty())
        return m_folder;
    std::u16string folder;
    return SHGetFolderPathW(CSIDL_INTERNET_CACHE, folder) ? ToNativePath(folder) : std::string();
}

uint32_t CUrlCacheFolder::ReadEntries(std::vector<UrlCacheEntry>& entries)
{
    entries.clear();
    const std::string folder = Folder();
    if (folder.empty())
        return ERROR_PATH_NOT_FOUND;
    try {
        std::vector<IndexRow> rows;
        if (const uint32_t code = ReadIndex(folder, rows); code != ERROR_SUCCESS)
            return code;
        for (const IndexRow& row : rows)
            entries.push_back({ Utf16(row.url), FromNativePath(folder + "/" + row.fileName), Utf16(row.extension),
                                Utf16(row.headerInfo) });
        return ERROR_SUCCESS;
    } catch (...) {
        entries.clear();
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

uint32_t CUrlCacheFolder::AddEntry(const std::u16string& url, const std::u16string& sourceFile,
                                   const std::u16string& extension, const std::u16string& headerInfo)
{
    const std::string folder = Folder();
    if (folder.empty())
        return ERROR_PATH_NOT_FOUND;
    try {
        return AddToFolder(folder, Utf8(url), ToNativePath(sourceFile), Utf8(extension), Utf8(headerInfo));
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

IUrlCache& GetUrlCache()
{
    return *CurrentCache();
}

std::shared_ptr<IUrlCache> SetUrlCache(std::shared_ptr<IUrlCache> cache)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Returns the previous override; passing null brings back the folder cache.
    std::swap(g_override, cache);
    return cache;
}

bool GetUrlCacheEntryInfoW(const char16_t* url, INTERNET_CACHE_ENTRY_INFOW* info, uint32_t* size)
{
    if (url == nullptr || size == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    std::vector<UrlCacheEntry> entries;
    if (const uint32_t code = ReadCache(entries); code != ERROR_SUCCESS)
        return Fail(code);
    for (const UrlCacheEntry& entry : entries) {
        // The first entry whose address matches exactly is packed.
        if (entry.sourceUrl == url) {
            const uint32_t code = PackEntry(entry, info, size);
            return code == ERROR_SUCCESS || Fail(code);
        }
    }
    return Fail(ERROR_FILE_NOT_FOUND);
}

HURLCACHEFIND FindFirstUrlCacheEntryW(const char16_t* pattern, INTERNET_CACHE_ENTRY_INFOW* info, uint32_t* size)
{
    (void)pattern;
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Holds a snapshot of the entries taken now, so entries added later are not seen by this
    // enumeration.
    HURLCACHEFIND find = std::make_unique<UrlCacheFind>();
    if (const uint32_t code = ReadCache(find->entries); code != ERROR_SUCCESS) {
        SetLastError(code);
        return nullptr;
    }
    // The first entry is packed here. A buffer that is too small or an empty cache returns null
    // with the error set, and the snapshot is dropped.
    if (!FindNextUrlCacheEntryW(find, info, size))
        return nullptr;
    return find;
}

bool FindNextUrlCacheEntryW(const HURLCACHEFIND& find, INTERNET_CACHE_ENTRY_INFOW* info, uint32_t* size)
{
    if (!find)
        return Fail(ERROR_INVALID_HANDLE);
    if (find->next >= find->entries.size())
        return Fail(ERROR_NO_MORE_ITEMS);
    if (const uint32_t code = PackEntry(find->entries[find->next], info, size); code != ERROR_SUCCESS)
        return Fail(code);
    // The entry is passed only after it was packed, so a call whose buffer was too small can be
    // repeated for the same entry with a larger buffer.
    ++find->next;
    return true;
}

bool FindCloseUrlCache(HURLCACHEFIND& find)
{
    if (!find)
        return Fail(ERROR_INVALID_HANDLE);
    find.reset();
    return true;
}
