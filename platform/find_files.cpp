#include "platform/find_files.h"

#include "text/native_path.h"
#include "text/nocase.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <thread>
#include <sys/stat.h>
#include <time.h>

namespace {

bool HasWildcard(const std::u16string& text)
{
    return text.find_first_of(u"*?") != std::u16string::npos;
}

FILETIME FromStatx(const struct statx_timestamp& stamp)
{
    return UnixToFileTime(stamp.tv_sec, stamp.tv_nsec);
}

// Fills the entry from the status of a path (relative to the folder descriptor); false for
// what is not listed.
bool FillFromStatus(int folder, const char* nativePath, WIN32_FIND_DATAW& data)
{
    struct statx info {};
    const unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;
    if (statx(folder, nativePath, AT_SYMLINK_NOFOLLOW, mask, &info) != 0)
        return false;
    uint32_t attributes = 0;
    if (S_ISLNK(info.stx_mode)) {
        if (statx(folder, nativePath, 0, mask, &info) != 0 || !S_ISREG(info.stx_mode))
            return false;
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    }
    if (S_ISDIR(info.stx_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISREG(info.stx_mode))
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    else
        return false;
    if ((info.stx_mode & S_IWUSR) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    data.dwFileAttributes = attributes;
    const bool hasBirth = (info.stx_mask & STATX_BTIME) != 0;
    data.ftCreationTime = FromStatx(hasBirth ? info.stx_btime : info.stx_mtime);
    data.ftLastWriteTime = FromStatx(info.stx_mtime);
    data.ftLastAccessTime = FromStatx(info.stx_atime);
    const uint64_t size = S_ISDIR(info.stx_mode) ? 0 : info.stx_size;
    data.nFileSizeHigh = static_cast<uint32_t>(size >> 32);
    data.nFileSizeLow = static_cast<uint32_t>(size);
    return true;
}

bool IsDotName(const char16_t* name, size_t size)
{
    return (size == 1 || size == 2) && name[0] == u'.' && name[size - 1] == u'.';
}

bool IsDotName(const std::u16string& name)
{
    return IsDotName(name.data(), name.size());
}

// FileNameLessNoCase in one pass over the names: the first units that differ after folding
// decide; names equal after folding are ordered by length, then by their first exact difference.
bool NamesLessNoCase(const char16_t* left, size_t leftSize, const char16_t* right, size_t rightSize)
{
    const size_t common = std::min(leftSize, rightSize);
    int exact = 0;
    for (size_t i = 0; i < common; ++i) {
        const char16_t a = left[i];
        const char16_t b = right[i];
        if (a == b)
            continue;
        const char16_t foldedA = LowerAscii(a);
        const char16_t foldedB = LowerAscii(b);
        if (foldedA != foldedB)
            return foldedA < foldedB;
        if (exact == 0)
            exact = a < b ? -1 : 1;
    }
    if (leftSize != rightSize)
        return leftSize < rightSize;
    return exact < 0;
}

// The order of FileNameLessNoCase on the entries' names, without moving the entries to and fro.
// Names in one folder often share a long beginning ("msg-0000..."): the key holds the four
// folded units that follow what all the names share, so that most comparisons end there.
struct NameSortKey
{
    uint64_t folded;
    const char16_t* name;
    size_t size;
    size_t index;
    bool dot;
};

void SortEntriesByName(std::vector<WIN32_FIND_DATAW>& entries)
{
    if (entries.size() < 2)
        return;
    // The length of the beginning that all names but "." and ".." share without regard to case.
    const std::u16string* first = nullptr;
    size_t shared = 0;
    for (const WIN32_FIND_DATAW& entry : entries) {
        const std::u16string& name = entry.cFileName;
        if (IsDotName(name.data(), name.size()))
            continue;
        if (first == nullptr) {
            first = &name;
            shared = name.size();
            continue;
        }
        const size_t limit = std::min(shared, name.size());
        size_t i = 0;
        while (i < limit && LowerAscii(name[i]) == LowerAscii((*first)[i]))
            ++i;
        shared = i;
    }
    std::vector<NameSortKey> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::u16string& name = entries[i].cFileName;
        uint64_t folded = 0;
        for (size_t at = shared; at < shared + 4; ++at)
            folded = (folded << 16) | (at < name.size() ? LowerAscii(name[at]) : 0u);
        keys.push_back({folded, name.data(), name.size(), i, IsDotName(name.data(), name.size())});
    }
    // The same answers as FileNameLessNoCase, so the same order as a sort of the entries
    // themselves, equal names included. Names hold no zero unit: a name that ends before
    // another that is equal so far is the lower one, in the key too.
    std::sort(keys.begin(), keys.end(), [](const NameSortKey& a, const NameSortKey& b) {
        if (a.dot != b.dot)
            return a.dot;
        if (!a.dot && a.folded != b.folded)
            return a.folded < b.folded;
        return NamesLessNoCase(a.name, a.size, b.name, b.size);
    });
    std::vector<WIN32_FIND_DATAW> sorted;
    sorted.reserve(entries.size());
    for (const NameSortKey& key : keys)
        sorted.push_back(std::move(entries[key.index]));
    entries.swap(sorted);
}

// What the status of an entry (relative to the folder descriptor) makes of it in a listing:
// a link counts as the file it leads to, never as a folder.
enum class EntryKind { None, File, Folder };

EntryKind KindFromStatus(int folder, const char* nativeName)
{
    struct statx info {};
    if (statx(folder, nativeName, AT_SYMLINK_NOFOLLOW, STATX_TYPE, &info) != 0)
        return EntryKind::None;
    if (S_ISLNK(info.stx_mode))
        return statx(folder, nativeName, 0, STATX_TYPE, &info) == 0 && S_ISREG(info.stx_mode) ? EntryKind::File
                                                                                                : EntryKind::None;
    if (S_ISDIR(info.stx_mode))
        return EntryKind::Folder;
    return S_ISREG(info.stx_mode) ? EntryKind::File : EntryKind::None;
}

// The kind that the folder reports for an entry; nothing for a link or an unknown type.
std::optional<EntryKind> KindFromType(unsigned char type)
{
    switch (type) {
    case DT_UNKNOWN:
    case DT_LNK:
        return std::nullopt;
    case DT_REG:
        return EntryKind::File;
    case DT_DIR:
        return EntryKind::Folder;
    default:
        return EntryKind::None;
    }
}

bool KindWanted(EntryKind found, FindKind kind)
{
    if (found == EntryKind::None)
        return false;
    return kind == FindKind::Any || (kind == FindKind::FoldersOnly) == (found == EntryKind::Folder);
}

// The UTF-16 name of a native one, widened into the buffer when it is plain ASCII.
const std::u16string& WideName(const char* native, std::u16string& buffer)
{
    buffer.clear();
    for (const char* at = native; *at != '\0'; ++at) {
        if (static_cast<unsigned char>(*at) >= 0x80) {
            buffer = FromNativePath(native);
            return buffer;
        }
        buffer.push_back(static_cast<char16_t>(*at));
    }
    return buffer;
}

// The folder and the mask of a search pattern.
void SplitPattern(const std::u16string& pattern, std::u16string& folder, std::u16string& mask)
{
    const size_t slash = pattern.rfind(u'/');
    folder = slash == std::u16string::npos ? u"." : pattern.substr(0, slash == 0 ? 1 : slash);
    mask = slash == std::u16string::npos ? pattern : pattern.substr(slash + 1);
}

} // namespace

bool IsFileEntry(int folder, const dirent& entry)
{
    const std::optional<EntryKind> typed = KindFromType(entry.d_type);
    return (typed ? *typed : KindFromStatus(folder, entry.d_name)) == EntryKind::File;
}

FILETIME UnixToFileTime(int64_t seconds, uint32_t nanoseconds)
{
    if (seconds < -kFileTimeEpochSeconds)
        return {};
    const uint64_t since1601 = static_cast<uint64_t>(seconds + kFileTimeEpochSeconds);
    return CountToFileTime(since1601 * 10000000u + nanoseconds / 100u);
}

FILETIME GetSystemTimeAsFileTime()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return UnixToFileTime(now.tv_sec, static_cast<uint32_t>(now.tv_nsec));
}

bool MatchWildcardNoCase(const std::u16string& name, const std::u16string& mask)
{
    if (mask == u"*.*" || mask == u"*")
        return true;
    std::u16string pattern = mask;
    if (!pattern.empty() && pattern.back() == u'.') {
        if (name.find(u'.') != std::u16string::npos)
            return false;
        pattern.pop_back();
    }
    // Iterative match with one back-track point: linear in practice, never recursive.
    size_t n = 0;
    size_t p = 0;
    size_t starP = std::u16string::npos;
    size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u16string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

int CompareFileNamesNoCase(const std::u16string& left, const std::u16string& right)
{
    const size_t common = std::min(left.size(), right.size());
    for (size_t i = 0; i < common; ++i) {
        const char16_t a = LowerAscii(left[i]);
        const char16_t b = LowerAscii(right[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    return 0;
}

bool FileNameLessNoCase(const std::u16string& left, const std::u16string& right)
{
    const bool leftDot = IsDotName(left);
    const bool rightDot = IsDotName(right);
    if (leftDot != rightDot)
        return leftDot;
    return NamesLessNoCase(left.data(), left.size(), right.data(), right.size());
}

bool GetPathFindData(const std::u16string& path, WIN32_FIND_DATAW& data)
{
    if (path.empty())
        return false;
    WIN32_FIND_DATAW found;
    if (!FillFromStatus(AT_FDCWD, ToNativePath(path).c_str(), found))
        return false;
    std::u16string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == u'/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind(u'/');
    found.cFileName = slash == std::u16string::npos ? trimmed : trimmed.substr(slash + 1);
    data = std::move(found);
    return true;
}

uint32_t GetFileAttributes(const std::u16string& path)
{
    if (path.empty())
        return INVALID_FILE_ATTRIBUTES;
    const std::string native = ToNativePath(path);
    struct stat info {};
    if (stat(native.c_str(), &info) != 0)
        return INVALID_FILE_ATTRIBUTES;
    uint32_t attributes = 0;
    if (S_ISDIR(info.st_mode))
        attributes = FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISREG(info.st_mode))
        attributes = FILE_ATTRIBUTE_ARCHIVE;
    else
        return INVALID_FILE_ATTRIBUTES;
    if ((info.st_mode & S_IWUSR) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    struct stat link {};
    if (lstat(native.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    return attributes;
}

// Whether the type that the folder reports rules the entry out without a look at its status.
bool SkippedByType(unsigned char type, FindKind kind)
{
    if (type == DT_UNKNOWN || type == DT_LNK)
        return false;
    if (kind == FindKind::FoldersOnly)
        return type != DT_DIR;
    if (kind == FindKind::FilesOnly || kind == FindKind::FileNames)
        return type == DT_DIR;
    return false;
}

bool WantedKind(const WIN32_FIND_DATAW& data, FindKind kind)
{
    return KindWanted((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Folder : EntryKind::File,
                      kind);
}

// The native names of a listing, one after the other, each ended by a zero byte.
struct NativeNames
{
    std::string text;
    std::vector<size_t> starts;

    void Add(const char* name)
    {
        starts.push_back(text.size());
        text.append(name).push_back('\0');
    }
    const char* operator[](size_t i) const { return text.c_str() + starts[i]; }
};

// What is known of an entry before its status is read.
enum : char { kStatusUnread = 0, kKeptByName = 1 };

// Reads the status of the entries [first, last) not kept by name and marks those to keep.
void ReadStatusRange(int folder, const NativeNames& names, std::vector<WIN32_FIND_DATAW>& entries,
                     std::vector<char>& keep, FindKind kind, size_t first, size_t last)
{
    for (size_t i = first; i < last; ++i)
        if (keep[i] != kKeptByName)
            keep[i] = FillFromStatus(folder, names[i], entries[i]) && WantedKind(entries[i], kind) ? 1 : 0;
}

void ReadStatusOfEntries(int folder, const NativeNames& names, std::vector<WIN32_FIND_DATAW>& entries,
                         std::vector<char>& keep, FindKind kind)
{
    constexpr size_t kEntriesPerThread = 4096;
    const size_t count = entries.size();
    const size_t unread = static_cast<size_t>(std::count(keep.begin(), keep.end(), kStatusUnread));
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads =
        std::min<size_t>(std::min<size_t>(cores, 8), (unread + kEntriesPerThread - 1) / kEntriesPerThread);
    if (threads <= 1) {
        ReadStatusRange(folder, names, entries, keep, kind, 0, count);
        return;
    }
    const size_t chunk = (count + threads - 1) / threads;
    std::vector<std::thread> workers;
    size_t next = 0;
    try {
        for (size_t t = 1; t < threads; ++t, next += chunk) {
            const size_t last = std::min(count, next + chunk);
            workers.emplace_back(ReadStatusRange, folder, std::cref(names), std::ref(entries), std::ref(keep), kind,
                                 next, last);
        }
    } catch (...) {
        // Fewer threads than planned: the calling thread reads the rest.
    }
    ReadStatusRange(folder, names, entries, keep, kind, next, count);
    for (std::thread& worker : workers)
        worker.join();
}

std::vector<WIN32_FIND_DATAW> FindFiles(const std::u16string& pattern, FindKind kind)
{
    std::vector<WIN32_FIND_DATAW> entries;
    std::u16string folder;
    std::u16string mask;
    SplitPattern(pattern, folder, mask);
    // Only the last part is a pattern: "*" and "?" are plain characters in a folder's name.
    if (mask.empty())
        return entries;
    if (!HasWildcard(mask)) {
        WIN32_FIND_DATAW data;
        if (GetPathFindData(pattern, data) && WantedKind(data, kind))
            entries.push_back(std::move(data));
        return entries;
    }
    const std::string nativeFolder = ToNativePath(folder);
    DIR* dir = opendir(nativeFolder.c_str());
    if (dir == nullptr)
        return entries;
    try {
        // Names first, then their status: a large folder has its status read by several
        // threads, since that is where the time goes.
        NativeNames nativeNames;
        std::u16string buffer;
        std::vector<char> keep;
        // FileNames: the folder's report of a regular file is trusted once one such entry's
        // status has agreed with it.
        bool typesChecked = false;
        bool typesTrusted = false;
        while (dirent* item = readdir(dir)) {
            if (SkippedByType(item->d_type, kind))
                continue;
            const std::u16string& name = WideName(item->d_name, buffer);
            if (!MatchWildcardNoCase(name, mask))
                continue;
            char known = kStatusUnread;
            if (kind == FindKind::FileNames && item->d_type == DT_REG) {
                if (!typesChecked) {
                    typesChecked = true;
                    typesTrusted = KindFromStatus(dirfd(dir), item->d_name) == EntryKind::File;
                }
                if (typesTrusted)
                    known = kKeptByName;
            }
            nativeNames.Add(item->d_name);
            WIN32_FIND_DATAW& entry = entries.emplace_back();
            entry.cFileName = name;
            if (known == kKeptByName)
                entry.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
            keep.push_back(known);
        }
        ReadStatusOfEntries(dirfd(dir), nativeNames, entries, keep, kind);
        size_t kept = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (keep[i] != 0) {
                if (kept != i)
                    entries[kept] = std::move(entries[i]);
                ++kept;
            }
        }
        entries.resize(kept);
        SortEntriesByName(entries);
    } catch (...) {
        entries.clear();
    }
    closedir(dir);
    return entries;
}

size_t CountFindFiles(const std::u16string& pattern, FindKind kind, bool countDotNames)
{
    std::u16string folder;
    std::u16string mask;
    SplitPattern(pattern, folder, mask);
    if (mask.empty())
        return 0;
    if (!HasWildcard(mask)) {
        WIN32_FIND_DATAW data;
        return GetPathFindData(pattern, data) && WantedKind(data, kind) && (countDotNames || !IsDotName(data.cFileName))
                   ? 1
                   : 0;
    }
    const std::string nativeFolder = ToNativePath(folder);
    DIR* dir = opendir(nativeFolder.c_str());
    if (dir == nullptr)
        return 0;
    const bool matchesAll = mask == u"*" || mask == u"*.*";
    size_t count = 0;
    try {
        std::u16string buffer;
        // The type that the folder reports is trusted once the status of one such entry has
        // agreed with it: a folder that can be read but not searched lists names whose status
        // cannot be read, and those are not listed.
        bool typesChecked = false;
        bool typesTrusted = false;
        while (dirent* item = readdir(dir)) {
            if (SkippedByType(item->d_type, kind))
                continue;
            if (!countDotNames && (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0))
                continue;
            if (!matchesAll && !MatchWildcardNoCase(WideName(item->d_name, buffer), mask))
                continue;
            const std::optional<EntryKind> typed = KindFromType(item->d_type);
            EntryKind found;
            if (typed && typesTrusted) {
                found = *typed;
            } else {
                found = KindFromStatus(dirfd(dir), item->d_name);
                if (typed && !typesChecked) {
                    typesChecked = true;
                    typesTrusted = found == *typed;
                }
            }
            if (KindWanted(found, kind))
                ++count;
        }
    } catch (...) {
        count = 0;
    }
    closedir(dir);
    return count;
}

bool FindFirstFile(const std::u16string& pattern, WIN32_FIND_DATAW& data)
{
    std::vector<WIN32_FIND_DATAW> entries = FindFiles(pattern);
    if (entries.empty())
        return false;
    data = std::move(entries.front());
    return true;
}
