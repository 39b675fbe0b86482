#include "platform/storecom/storestate.h"
#include "text/block_file_reader.h"

#include "platform/fd_io.h"
#include "platform/file_operations.h"
#include "platform/file_steps.h"
#include "text/native_path.h"
#include "platform/kept_copies.h"
#include "platform/replacement_file.h"
#include "platform/trash.h"
#include "text/codepage.h"
#include "text/kept_lines.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <sstream>
#include <filesystem>
#include <memory>
#include <thread>
#include <unordered_set>

#include <dirent.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The state file is read in blocks of this size.
constexpr std::size_t kReadBlockBytes = std::size_t{1} << 20;
// A trash record is a few lines; a larger file in its place is not one.
constexpr int64_t kTrashInfoMostBytes = 64 * 1024;
// The damaged lines held to be named and checked against a kept copy, in bytes: a file of
// nothing but damage (another file in its place) is kept whole all the same.
constexpr std::size_t kDamagedMostBytes = std::size_t{16} << 20;
// The damaged lines named to the user, each cut to its first characters.
constexpr std::size_t kDamagedLinesNamed = 100;
constexpr std::size_t kNamedLineChars = 200;

// A damaged line as the user is told of it: its UTF-8, cut.
std::u16string NamedLine(std::string_view line)
{
    std::u16string named = NarrowToWide(line.substr(0, kNamedLineChars * 3), kCodePageUtf8, kCodePageUtf8);
    named.resize(std::min(named.size(), kNamedLineChars));
    return named;
}

bool ReadNumber(std::string_view text, std::size_t& at, uint32_t& value)
{
    while (at < text.size() && text[at] == ' ')
        ++at;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc())
        return false;
    at = static_cast<std::size_t>(end - text.data());
    return true;
}

// Calls visit(line) for each line of the file, read in blocks (the file may be far larger than
// what is worth holding whole). False when it cannot be opened or read (errno set).
template <typename Visit>
bool ForEachFileLine(const std::string& path, Visit&& visit)
{
    const int fd = OpenRegularFileForReading(path);
    if (fd < 0)
        return false;
    CKeptLineSplitter<char> lines;
    std::string block(kReadBlockBytes, '\0');
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        if (got == 0)
            break;
        lines.Feed(std::string_view(block.data(), static_cast<std::size_t>(got)), visit);
    }
    lines.Finish(visit);
    ::close(fd);
    return true;
}

// Whether each of the lines is a line of the file.
bool HoldsEveryLine(const std::string& path, const std::vector<std::string>& lines)
{
    std::unordered_set<std::string_view> missing(lines.begin(), lines.end());
    return ForEachFileLine(path, [&](std::string_view line) { missing.erase(line); }) && missing.empty();
}

// Whether a deleted file's former path names a message file (".eml" or ".rss", as the store
// lists them): what the store writes in a deletion line, so that anything after it is not.
bool IsMessageFilePath(std::string_view path)
{
    if (path.size() < 5 || path[path.size() - 4] != '.' || path[path.size() - 5] == '/')
        return false;
    const auto isExtension = [](std::string_view text) {
        std::string extension(text);
        for (char& c : extension)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return extension == ".eml" || extension == ".rss";
    };
    if (!isExtension(path.substr(path.size() - 4)))
        return false;
    // A message file's name followed at once by the start of a record ("D 2 7 ") is a line
    // whose line end was lost, not a folder's name.
    for (std::size_t at = 0; at + 7 <= path.size(); ++at)
        if (isExtension(path.substr(at, 4)) && (path[at + 4] == 'D' || path[at + 4] == 'S') && path[at + 5] == ' ' &&
            path[at + 6] >= '0' && path[at + 6] <= '9')
            return false;
    return true;
}

int HexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A "%XX"-encoded path as trash records hold it, decoded.
std::string PercentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The former paths of the entries in the trash, as their records name them; false when the
// trash's records cannot be listed (then nothing can be told settled).
bool TrashedPaths(std::unordered_set<std::string>& paths)
{
    const std::string trash = GetTrashFolder();
    if (trash.empty())
        return false;
    const std::string info = trash + "/info";
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(info.c_str()), ::closedir);
    if (dir == nullptr)
        return false;
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string_view name(item->d_name);
        if (!name.ends_with(".trashinfo"))
            continue;
        std::string text;
        if (!ReadRegularFile(info + "/" + std::string(name), text, kTrashInfoMostBytes))
            continue;
        ForEachKeptLine(text, [&](std::string_view line) {
            if (line.starts_with("Path="))
                paths.insert(PercentDecoded(line.substr(5)));
        });
    }
    return true;
}

// The first line of every state file this store writes.
constexpr char kFirstLine[] = "# Message states of the store (S folder message state; D folder message deleted file)\n";

} // namespace

CStoreStateFile::CLock::CLock(const CStoreStateFile& file, std::optional<std::chrono::milliseconds> limit)
{
    const std::size_t slash = file.m_path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : file.m_path.substr(0, slash + 1);
    m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    if (!limit) {
        int result;
        do
            result = ::flock(m_fd, LOCK_EX);
        while (result != 0 && errno == EINTR);
        m_held = result == 0;
        return;
    }
    // Tried again every little while until the limit: a holder that never lets go (a suspended
    // scan, a program that stopped answering) cannot keep this process waiting beyond it.
    const auto until = std::chrono::steady_clock::now() + *limit;
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) {
            m_timedOut = true;
            return;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(50), until - now));
    }
}

CStoreStateFile::CLock::~CLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

bool CStoreStateFile::Load()
{
    m_states.clear();
    m_deleted.clear();
    m_damaged.clear();
    m_damagedBytes = 0;
    m_damagedUnheld = false;
    m_settledKnown = false;
    m_fileRecords = 0;
    m_absoluteBelow = false;
    m_unreadable = false;
    // Anything but a regular file (or a link to one) in its place cannot be the state file.
    struct stat info {};
    if (::stat(m_path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        m_unreadable = true;
        return false;
    }
    // Each line holds one record; anything but blanks after it makes the line damaged: the
    // record is taken when it is whole (a state line), and the line is kept and named.
    const std::string_view firstLine(kFirstLine, sizeof kFirstLine - 2); // without its LF
    const bool read = ForEachFileLine(m_path, [&](std::string_view line) {
        if (line.empty())
            return;
        if (line[0] == '#') {
            if (line.starts_with(firstLine) && !IsBlankRest(line.substr(firstLine.size())))
                NoteDamaged(line);
            return;
        }
        std::size_t at = 1;
        uint32_t folder = 0, message = 0, state = 0;
        const bool known = line.size() >= 2 && (line[0] == 'S' || line[0] == 'D');
        if (!known || !ReadNumber(line, at, folder) || !ReadNumber(line, at, message) ||
            (line[0] == 'S' && !ReadNumber(line, at, state))) {
            NoteDamaged(line);
            return;
        }
        if (line[0] == 'D') {
            // The former path runs to the end of the line and names a message file.
            std::string_view path = at < line.size() ? line.substr(at + 1) : std::string_view();
            while (!path.empty() && (path.back() == ' ' || path.back() == '\t'))
                path.remove_suffix(1);
            if (!IsMessageFilePath(path)) {
                NoteDamaged(line);
                return;
            }
            ++m_fileRecords;
            std::string full = FullFormerPath(path);
            m_absoluteBelow = m_absoluteBelow || (path.starts_with('/') && KeptFormerPath(full) != full);
            m_deleted[{folder, message}] = std::move(full);
            return;
        }
        if (!IsBlankRest(line.substr(at)))
            NoteDamaged(line);
        ++m_fileRecords;
        // A state written after the message's deletion: the id names a file again.
        m_deleted.erase({folder, message});
        m_states[{folder, message}] = state;
    });
    if (!read) {
        m_states.clear();
        m_deleted.clear();
        m_damaged.clear();
        m_fileRecords = 0;
        m_absoluteBelow = false;
        m_unreadable = errno != ENOENT;
        return !m_unreadable;
    }
    return true;
}

void CStoreStateFile::NoteDamaged(std::string_view line)
{
    if (m_damagedBytes + line.size() > kDamagedMostBytes) {
        m_damagedUnheld = true;
        return;
    }
    m_damagedBytes += line.size();
    m_damaged.emplace_back(line);
}

bool CStoreStateFile::NeedsRewrite() const
{
    return m_fileRecords > m_states.size() + m_deleted.size() || !m_damaged.empty() || m_damagedUnheld ||
           m_absoluteBelow || HoldsSettledDeletions();
}

bool CStoreStateFile::HoldsSettledDeletions() const
{
    if (m_deleted.empty())
        return false;
    if (!m_settledKnown) {
        m_settled.clear();
        std::unordered_set<std::string> trashed;
        bool listed = false;
        for (const auto& [key, path] : m_deleted) {
            struct stat info {};
            if (::stat(path.c_str(), &info) == 0) {
                m_settled.emplace_back(key, false); // brought back: the id names a file again
                continue;
            }
            if (errno != ENOENT)
                continue;
            if (!listed && !TrashedPaths(trashed))
                break; // the trash cannot be read: nothing else is told settled
            listed = true;
            // The trash's record names the path as made absolute and plain ("." and ".." gone).
            std::error_code error;
            const std::string plain = std::filesystem::absolute(path, error).lexically_normal().string();
            if (trashed.count(path) == 0 && (error || trashed.count(plain) == 0))
                m_settled.emplace_back(key, true); // neither in its folder nor in the trash
        }
        m_settledKnown = true;
    }
    return !m_settled.empty();
}

bool CStoreStateFile::Save()
{
    if (m_unreadable)
        return false;
    // Lines that could not be read would go with the file: it is kept as it is first.
    // (Once for the same damage: a Save that failed after the keeping keeps nothing again.)
    // A copy kept by a run that ended before it wrote the file serves too (the file differs from
    // it only by the changes appended since).
    if ((!m_damaged.empty() || m_damagedUnheld) && (m_damaged != m_keptDamage || m_damagedUnheld)) {
        std::u16string kept = HighestNumberedFile(FromNativePath(m_path));
        if (m_damagedUnheld || kept.empty() || !HoldsEveryLine(ToNativePath(kept), m_damaged))
            kept = KeepNumberedFile(FromNativePath(m_path), KeepBy::Copy);
        if (kept.empty())
            return false;
        const std::size_t slash = m_path.rfind('/');
        const std::string keptName = ToNativePath(kept.substr(kept.rfind(u'/') + 1));
        m_keptCopy = m_path.substr(0, slash + 1) + keptName;
        m_keptDamage = m_damaged;
        ReachFileStep("state: damaged file kept");
        // Named once to the user, whichever process kept it.
        STR_KEPT_COPY note{m_path, keptName, {}};
        for (std::size_t i = 0; i < m_damaged.size() && i < kDamagedLinesNamed; ++i)
            note.lines.push_back(NamedLine(m_damaged[i]));
        static_cast<void>(NoteKeptCopy(note));
    }
    // Deletion records that nothing needs any more go (with the state of a message gone for good).
    if (HoldsSettledDeletions()) {
        for (const auto& [key, gone] : m_settled) {
            m_deleted.erase(key);
            if (gone)
                m_states.erase(key);
        }
        m_settled.clear();
    }
    std::ostringstream text;
    text << kFirstLine;
    for (const auto& [key, state] : m_states)
        text << "S " << key.first << ' ' << key.second << ' ' << state << '\n';
    for (const auto& [key, path] : m_deleted)
        text << "D " << key.first << ' ' << key.second << ' ' << KeptFormerPath(path) << '\n';
    // A new state file is readable and writable by the user alone.
    if (!ReplaceFileContent(m_path, text.str(), 0600))
        return false;
    ReachFileStep("state: file replaced");
    m_damaged.clear();
    m_damagedBytes = 0;
    m_damagedUnheld = false;
    m_absoluteBelow = false;
    m_fileRecords = m_states.size() + m_deleted.size();
    return true;
}

bool CStoreStateFile::AppendLine(const std::string& line, const FunctionRef<bool()>* stillMeant)
{
    if (m_unreadable) {
        errno = EACCES;
        return false;
    }
    // Never waits on what is in the file's place, and takes only a regular file.
    const int fd = OpenRegularFileForWriting(m_path, O_RDWR | O_APPEND | O_CREAT, 0600);
    if (fd < 0)
        return false;
    ReachFileStep("state: file opened for a change");
    if (stillMeant != nullptr && !(*stillMeant)()) {
        ::close(fd);
        errno = ESTALE;
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    // A new file starts with its first line; a last line without its end (written by hand) is
    // ended first, so that the change is a line of its own.
    std::string bytes;
    char last = '\n';
    if (info.st_size == 0)
        bytes = kFirstLine;
    else if (::pread(fd, &last, 1, info.st_size - 1) != 1 || last != '\n')
        bytes = "\n";
    bytes += line;
    bytes += '\n';
    // Written in one go; a write cut short (no room for the rest) is taken back. One that cannot be
    // taken back is left as a damaged last line, which the next change ends before its own.
    bool whole = AppendOrTakeBack(fd, bytes);
    int error = errno;
    ReachFileStep("state: change written");
    if (::close(fd) != 0 && whole) {
        error = errno;
        whole = false;
    }
    if (!whole) {
        errno = error;
        return false;
    }
    ++m_fileRecords;
    return true;
}

bool CStoreStateFile::AppendState(uint32_t folderId, uint32_t messageId, uint32_t state,
                                  const FunctionRef<bool()>* stillMeant)
{
    if (!AppendLine("S " + std::to_string(folderId) + ' ' + std::to_string(messageId) + ' ' + std::to_string(state),
                    stillMeant))
        return false;
    m_deleted.erase({folderId, messageId});
    m_states[{folderId, messageId}] = state;
    m_settledKnown = false;
    return true;
}

bool CStoreStateFile::AppendDeleted(uint32_t folderId, uint32_t messageId, const std::string& formerPath)
{
    // A line break in the path would split the record, and a path that does not name a message
    // file would read as a damaged line: such a deletion is recorded in memory only (the trash's
    // own record names the path).
    if (formerPath.find_first_of("\r\n") != std::string::npos || !IsMessageFilePath(formerPath)) {
        errno = EINVAL;
        return false;
    }
    if (!AppendLine("D " + std::to_string(folderId) + ' ' + std::to_string(messageId) + ' ' + KeptFormerPath(formerPath)))
        return false;
    m_deleted[{folderId, messageId}] = formerPath;
    m_settledKnown = false;
    return true;
}

std::string CStoreStateFile::Folder() const
{
    const std::size_t slash = m_path.rfind('/');
    return slash == std::string::npos ? std::string() : m_path.substr(0, slash + 1);
}

std::string CStoreStateFile::KeptFormerPath(const std::string& path) const
{
    const std::string folder = Folder();
    return !folder.empty() && path.size() > folder.size() && path.starts_with(folder) ? path.substr(folder.size()) : path;
}

std::string CStoreStateFile::FullFormerPath(std::string_view path) const
{
    return path.starts_with('/') ? std::string(path) : Folder() + std::string(path);
}

bool CStoreStateFile::FindState(uint32_t folderId, uint32_t messageId, uint32_t& state) const
{
    auto it = m_states.find({folderId, messageId});
    if (it == m_states.end())
        return false;
    state = it->second;
    return true;
}

void CStoreStateFile::SetState(uint32_t folderId, uint32_t messageId, uint32_t state)
{
    m_states[{folderId, messageId}] = state;
    m_settledKnown = false;
}

void CStoreStateFile::RecordDeleted(uint32_t folderId, uint32_t messageId, const std::string& formerPath)
{
    m_deleted[{folderId, messageId}] = formerPath;
    m_settledKnown = false;
}

bool CStoreStateFile::ForgetDeleted(uint32_t folderId, uint32_t messageId)
{
    m_settledKnown = false;
    return m_deleted.erase({folderId, messageId}) != 0;
}
