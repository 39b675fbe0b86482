#include "platform/find_files.h"

#include "platform/native_path.h"

#include <algorithm>
#include <dirent.h>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace {

char16_t FoldAscii(char16_t unit)
{
    return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
}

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

bool IsDotName(const std::u16string& name)
{
    return name == u"." || name == u"..";
}

} // namespace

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
        if (p < pattern.size() && (pattern[p] == u'?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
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
        const char16_t a = FoldAscii(left[i]);
        const char16_t b = FoldAscii(right[i]);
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
    const int order = CompareFileNamesNoCase(left, right);
    return order != 0 ? order < 0 : left < right;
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
    if (kind == FindKind::FilesOnly)
        return type == DT_DIR;
    return false;
}

bool WantedKind(const WIN32_FIND_DATAW& data, FindKind kind)
{
    const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return kind == FindKind::Any || (kind == FindKind::FoldersOnly) == isFolder;
}

// Reads the status of the entries [first, last) and marks those to keep.
void ReadStatusRange(int folder, const std::vector<std::string>& names, std::vector<WIN32_FIND_DATAW>& entries,
                     std::vector<char>& keep, FindKind kind, size_t first, size_t last)
{
    for (size_t i = first; i < last; ++i) {
        std::u16string name = std::move(entries[i].cFileName);
        keep[i] = FillFromStatus(folder, names[i].c_str(), entries[i]) && WantedKind(entries[i], kind) ? 1 : 0;
        entries[i].cFileName = std::move(name);
    }
}

void ReadStatusOfEntries(int folder, const std::vector<std::string>& names, std::vector<WIN32_FIND_DATAW>& entries,
                         std::vector<char>& keep, FindKind kind)
{
    constexpr size_t kEntriesPerThread = 4096;
    const size_t count = entries.size();
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min<size_t>(std::min<size_t>(cores, 8), (count + kEntriesPerThread - 1) / kEntriesPerThread);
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
    const size_t slash = pattern.rfind(u'/');
    const std::u16string folder = slash == std::u16string::npos ? u"." : pattern.substr(0, slash == 0 ? 1 : slash);
    const std::u16string mask = slash == std::u16string::npos ? pattern : pattern.substr(slash + 1);
    if (mask.empty() || HasWildcard(folder))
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
        std::vector<std::string> nativeNames;
        while (dirent* item = readdir(dir)) {
            if (SkippedByType(item->d_type, kind))
                continue;
            std::u16string name = FromNativePath(item->d_name);
            if (!MatchWildcardNoCase(name, mask))
                continue;
            nativeNames.emplace_back(item->d_name);
            WIN32_FIND_DATAW data;
            data.cFileName = std::move(name);
            entries.push_back(std::move(data));
        }
        std::vector<char> keep(entries.size(), 0);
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
        std::sort(entries.begin(), entries.end(), [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
            return FileNameLessNoCase(a.cFileName, b.cFileName);
        });
    } catch (...) {
        entries.clear();
    }
    closedir(dir);
    return entries;
}

bool FindFirstFile(const std::u16string& pattern, WIN32_FIND_DATAW& data)
{
    std::vector<WIN32_FIND_DATAW> entries = FindFiles(pattern);
    if (entries.empty())
        return false;
    data = std::move(entries.front());
    return true;
}
