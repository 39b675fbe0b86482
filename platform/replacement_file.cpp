#include "platform/replacement_file.h"

#include "platform/win_error.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<unsigned> g_counter{0};

} // namespace

CReplacementFile::CReplacementFile(const std::string& target, unsigned newFileMode) : m_target(target)
{
    if (target.empty() || target.back() == '/')
        return;
    mode_t mode = static_cast<mode_t>(newFileMode & 07777);
    struct stat info {};
    const bool exists = stat(target.c_str(), &info) == 0;
    if (exists)
        mode = info.st_mode & 07777;
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".~%d-%u", static_cast<int>(getpid()), g_counter.fetch_add(1));
        m_path = target + suffix;
        m_fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_fd < 0 && errno != EEXIST && errno != EINTR)
            break;
    }
    if (m_fd < 0) {
        SetLastErrorFromErrno();
        m_path.clear();
        return;
    }
    // The creation mask may have narrowed the permissions of a file that is being replaced.
    if (exists)
        (void)fchmod(m_fd, mode);
}

CReplacementFile::~CReplacementFile()
{
    Discard();
}

bool CReplacementFile::Write(std::string_view bytes)
{
    if (m_fd < 0 || m_failed)
        return false;
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t count = write(m_fd, data, left);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            SetLastErrorFromErrno();
            m_failed = true;
            return false;
        }
        data += count;
        left -= static_cast<std::size_t>(count);
        m_size += static_cast<std::size_t>(count);
    }
    return true;
}

bool CReplacementFile::Commit()
{
    if (m_fd < 0 || m_failed) {
        Discard();
        return false;
    }
    const bool flushed = fsync(m_fd) == 0;
    const bool closed = close(m_fd) == 0;
    m_fd = -1;
    if (!flushed || !closed || rename(m_path.c_str(), m_target.c_str()) != 0) {
        SetLastErrorFromErrno();
        unlink(m_path.c_str());
        m_path.clear();
        return false;
    }
    m_path.clear();
    return true;
}

void CReplacementFile::Discard()
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_path.empty()) {
        unlink(m_path.c_str());
        m_path.clear();
    }
}

bool ReplaceFileContent(const std::string& target, std::string_view bytes, unsigned newFileMode)
{
    CReplacementFile file(target, newFileMode);
    return file.IsOpen() && file.Write(bytes) && file.Commit();
}
