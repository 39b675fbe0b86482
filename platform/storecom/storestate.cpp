#include "platform/storecom/storestate.h"
#include "text/block_file_reader.h"

#include "platform/replacement_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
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
    m_unreadable = false;
    // Anything but a regular file (or a link to one) in its place cannot be the state file.
    struct stat info {};
    if (::stat(m_path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        m_unreadable = true;
        return false;
    }
    std::ifstream file;
    if (!OpenRegularFileStream(file, m_path, kSmallFileMostBytes)) {
        m_unreadable = ::access(m_path.c_str(), F_OK) == 0;
        return !m_unreadable;
    }
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() < 2 || (line[0] != 'S' && line[0] != 'D'))
            continue;
        std::size_t at = 1;
        uint32_t folder = 0, message = 0;
        if (!ReadNumber(line, at, folder) || !ReadNumber(line, at, message))
            continue;
        if (line[0] == 'D') {
            m_deleted[{folder, message}] = at < line.size() ? line.substr(at + 1) : std::string();
            continue;
        }
        uint32_t state = 0;
        if (ReadNumber(line, at, state))
            m_states[{folder, message}] = state;
    }
    if (file.bad()) {
        m_states.clear();
        m_deleted.clear();
        m_unreadable = true;
        return false;
    }
    return true;
}

bool CStoreStateFile::Save() const
{
    if (m_unreadable)
        return false;
    std::ostringstream text;
    text << "# Message states of the store (S folder message state; D folder message deleted file)\n";
    for (const auto& [key, state] : m_states)
        text << "S " << key.first << ' ' << key.second << ' ' << state << '\n';
    for (const auto& [key, path] : m_deleted)
        text << "D " << key.first << ' ' << key.second << ' ' << path << '\n';
    // A new state file is readable and writable by the user alone.
    return ReplaceFileContent(m_path, text.str(), 0600);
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
