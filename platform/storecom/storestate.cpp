#include "platform/storecom/storestate.h"

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>

#include <fcntl.h>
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

bool CStoreStateFile::Load()
{
    m_states.clear();
    m_deleted.clear();
    std::ifstream file(m_path, std::ios::binary);
    if (!file)
        return ::access(m_path.c_str(), F_OK) != 0;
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
            m_states.erase({folder, message});
            continue;
        }
        uint32_t state = 0;
        if (ReadNumber(line, at, state))
            m_states[{folder, message}] = state;
    }
    return !file.bad();
}

bool CStoreStateFile::Save() const
{
    std::ostringstream text;
    text << "# Message states of the store (S folder message state; D folder message deleted file)\n";
    for (const auto& [key, state] : m_states)
        text << "S " << key.first << ' ' << key.second << ' ' << state << '\n';
    for (const auto& [key, path] : m_deleted)
        text << "D " << key.first << ' ' << key.second << ' ' << path << '\n';
    const std::string bytes = text.str();

    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = m_path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        std::size_t done = 0;
        bool ok = true;
        while (ok && done < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                done += static_cast<std::size_t>(n);
        }
        ok = ok && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        ok = ok && ::rename(temporary.c_str(), m_path.c_str()) == 0;
        if (!ok)
            ::unlink(temporary.c_str());
        return ok;
    }
    return false;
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
    m_states.erase({folderId, messageId});
    m_deleted[{folderId, messageId}] = formerPath;
}

bool CStoreStateFile::IsDeleted(uint32_t folderId, uint32_t messageId) const
{
    return m_deleted.count({folderId, messageId}) != 0;
}
