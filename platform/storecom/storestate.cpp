#include "platform/storecom/storestate.h"
#include "text/block_file_reader.h"

#include "platform/file_operations.h"
#include "platform/file_steps.h"
#include "text/native_path.h"
#include "platform/replacement_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ReadNumber(const std::string& text, std::size_t& at, uint32_t& value)
{
    while (at < text.size() && text[at] == ' ')
        ++at;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc())
        return false;
    at = static_cast<std::size_t>(end - text.data());
    return true;
}

// Whether each of the lines is a line of the text.
bool HoldsEveryLine(const std::string& text, const std::vector<std::string>& lines)
{
    std::vector<std::string_view> held;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        held.push_back(line);
        start = end + 1;
    }
    std::sort(held.begin(), held.end());
    for (const std::string& line : lines)
        if (!std::binary_search(held.begin(), held.end(), std::string_view(line)))
            return false;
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
    m_fileRecords = 0;
    m_unreadable = false;
    // Anything but a regular file (or a link to one) in its place cannot be the state file.
    struct stat info {};
    if (::stat(m_path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        m_unreadable = true;
        return false;
    }
    std::string text;
    if (!ReadRegularFile(m_path, text, kSmallFileMostBytes)) {
        m_unreadable = errno != ENOENT;
        return !m_unreadable;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::size_t at = 1;
        uint32_t folder = 0, message = 0, state = 0;
        const bool known = line.size() >= 2 && (line[0] == 'S' || line[0] == 'D');
        if (!known || !ReadNumber(line, at, folder) || !ReadNumber(line, at, message) ||
            (line[0] == 'S' && !ReadNumber(line, at, state))) {
            m_damaged.push_back(line);
            continue;
        }
        ++m_fileRecords;
        if (line[0] == 'D') {
            m_deleted[{folder, message}] = at < line.size() ? line.substr(at + 1) : std::string();
            continue;
        }
        // A state written after the message's deletion: the id names a file again.
        m_deleted.erase({folder, message});
        m_states[{folder, message}] = state;
    }
    return true;
}

bool CStoreStateFile::Save()
{
    if (m_unreadable)
        return false;
    // Lines that could not be read would go with the file: it is kept as it is first.
    // (Once for the same damage: a Save that failed after the keeping keeps nothing again.)
    // A copy kept by a run that ended before it wrote the file serves too (the file differs from
    // it only by the changes appended since).
    if (!m_damaged.empty() && m_damaged != m_keptDamage) {
        std::u16string kept = HighestNumberedFile(FromNativePath(m_path));
        std::string copy;
        if (kept.empty() || !ReadRegularFile(ToNativePath(kept), copy, kSmallFileMostBytes) ||
            !HoldsEveryLine(copy, m_damaged))
            kept = KeepNumberedFile(FromNativePath(m_path), KeepBy::Copy);
        if (kept.empty())
            return false;
        const std::size_t slash = m_path.rfind('/');
        m_keptCopy = m_path.substr(0, slash + 1) + ToNativePath(kept.substr(kept.rfind(u'/') + 1));
        m_keptDamage = m_damaged;
        ReachFileStep("state: damaged file kept");
    }
    std::ostringstream text;
    text << kFirstLine;
    for (const auto& [key, state] : m_states)
        text << "S " << key.first << ' ' << key.second << ' ' << state << '\n';
    for (const auto& [key, path] : m_deleted)
        text << "D " << key.first << ' ' << key.second << ' ' << path << '\n';
    // A new state file is readable and writable by the user alone.
    if (!ReplaceFileContent(m_path, text.str(), 0600))
        return false;
    ReachFileStep("state: file replaced");
    m_damaged.clear();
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
    // Written in one go; a write cut short (no room for the rest) is taken back.
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = written < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    ReachFileStep("state: change written");
    bool whole = done == bytes.size();
    if (!whole && done > 0 && ::ftruncate(fd, info.st_size) != 0) {
        // Cannot be taken back: what was written of the line is left as a damaged last line,
        // which the next change ends before its own.
    }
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
    return true;
}

bool CStoreStateFile::AppendDeleted(uint32_t folderId, uint32_t messageId, const std::string& formerPath)
{
    // A line break in the path would split the record: such a deletion is recorded in memory
    // only (the trash's own record names the path).
    if (formerPath.find_first_of("\r\n") != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    if (!AppendLine("D " + std::to_string(folderId) + ' ' + std::to_string(messageId) + ' ' + formerPath))
        return false;
    m_deleted[{folderId, messageId}] = formerPath;
    return true;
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
}

void CStoreStateFile::RecordDeleted(uint32_t folderId, uint32_t messageId, const std::string& formerPath)
{
    m_deleted[{folderId, messageId}] = formerPath;
}

bool CStoreStateFile::ForgetDeleted(uint32_t folderId, uint32_t messageId)
{
    return m_deleted.erase({folderId, messageId}) != 0;
}
