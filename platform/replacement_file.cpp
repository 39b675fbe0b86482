#include "platform/replacement_file.h"

#include "platform/fd_io.h"
#include "platform/win_error.h"
#include "text/block_file_reader.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<unsigned> g_counter{0};
std::atomic<void (*)(const char*)> g_afterStep{nullptr};

void AfterStep(const char* step)
{
    if (void (*hook)(const char*) = g_afterStep.load())
        hook(step);
}

// The process that made a new file of this writer, from its name "<target's name>.~<pid>-<n>";
// 0 when the name has not exactly that shape.
pid_t WorkFileMaker(const std::string& name)
{
    const std::size_t mark = name.rfind(".~");
    if (mark == std::string::npos || mark == 0)
        return 0;
    const std::size_t dash = name.find('-', mark + 2);
    const auto number = [&](std::size_t from, std::size_t to, unsigned long long& value) {
        const char* first = name.data() + from;
        const char* last = name.data() + to;
        if (from >= to || to - from > 10 || *first < '0' || *first > '9')
            return false;
        const auto [end, error] = std::from_chars(first, last, value);
        return error == std::errc() && end == last;
    };
    unsigned long long pid = 0;
    unsigned long long counter = 0;
    if (dash == std::string::npos || !number(mark + 2, dash, pid) || !number(dash + 1, name.size(), counter) ||
        pid == 0 || pid > 0x7FFFFFFF || counter > 0xFFFFFFFF)
        return 0;
    return static_cast<pid_t>(pid);
}

// Removes the new files that writers ended (killed) before their commit left in the folder: only
// regular files of this user with the exact name shape of this writer's, whose maker no longer
// runs here and which nobody holds locked (a writer holds its new file locked, so one of another
// system or container sharing the folder, whose process id means nothing here, keeps its file).
// Once per process and folder, before its first new file there.
void RemoveLeftovers(const std::string& folder)
{
    // Never destroyed: a writer may still run from another static's destructor at exit (a
    // journaled file's last fold).
    static std::mutex* const guard = new std::mutex;
    static std::set<std::string>* const cleaned = new std::set<std::string>;
    {
        const std::lock_guard<std::mutex> lock(*guard);
        if (!cleaned->insert(folder).second)
            return;
    }
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(folder, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const pid_t maker = WorkFileMaker(entry->path().filename().string());
        if (maker == 0 || maker == getpid() || ProcessRuns(maker))
            continue;
        struct stat named {};
        if (lstat(entry->path().c_str(), &named) == 0 && S_ISREG(named.st_mode))
            (void)RemoveUnlessLocked(entry->path().string(), named);
    }
}

// The file a path names once every link at its end has been followed (a link that names
// nothing gives the path it names, where the file will be made); empty for a loop of links.
std::string FinalTarget(const std::string& path)
{
    std::string current = path;
    for (int links = 0; links < 40; ++links) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::string named(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = readlink(current.c_str(), named.data(), named.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= named.size())
            return {};
        named.resize(static_cast<std::size_t>(length));
        if (named.front() != '/') {
            const std::size_t slash = current.rfind('/');
            named = slash == std::string::npos ? named : current.substr(0, slash + 1) + named;
        }
        current = named;
    }
    return {};
}

} // namespace

CReplacementFile::CReplacementFile(const std::string& target, unsigned newFileMode)
{
    if (target.empty() || target.back() == '/')
        return;
    // A link keeps its place: what it names is replaced. Only a regular file is ever replaced
    // (a device node, pipe or folder is refused before anything is made).
    m_target = FinalTarget(target);
    mode_t mode = static_cast<mode_t>(newFileMode & 07777);
    struct stat info {};
    const bool exists = !m_target.empty() && stat(m_target.c_str(), &info) == 0;
    if (m_target.empty() || m_target.back() == '/' || (exists && !S_ISREG(info.st_mode))) {
        errno = m_target.empty() ? ELOOP : EACCES;
        SetLastErrorFromErrno();
        m_target.clear();
        return;
    }
    if (exists)
        mode = info.st_mode & 07777;
    const std::size_t slash = m_target.rfind('/');
    RemoveLeftovers(slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : m_target.substr(0, slash));
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".~%d-%u", static_cast<int>(getpid()), g_counter.fetch_add(1));
        m_path = m_target + suffix;
        m_fd = OpenRegularFileForWriting(m_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
        if (m_fd < 0 && errno != EEXIST && errno != EINTR)
            break;
    }
    if (m_fd < 0) {
        SetLastErrorFromErrno();
        m_path.clear();
        return;
    }
    // Held until the file is closed: while it is, no later run takes the file for a leftover.
    (void)flock(m_fd, LOCK_EX | LOCK_NB);
    AfterStep("created");
    // The creation mask may have narrowed the permissions of a file that is being replaced.
    if (exists)
        (void)fchmod(m_fd, mode);
}

void SetReplacementFileTestHook(void (*afterStep)(const char* step))
{
    g_afterStep.store(afterStep);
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
    bool done = fsync(m_fd) == 0;
    AfterStep("flushed");
    done = close(m_fd) == 0 && done;
    m_fd = -1;
    AfterStep("closed");
    // What took the target's place meanwhile is left alone unless it is a regular file too.
    struct stat info {};
    if (done && lstat(m_target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = EACCES;
        done = false;
    }
    done = done && rename(m_path.c_str(), m_target.c_str()) == 0;
    if (done)
        AfterStep("renamed");
    if (!done) {
        SetLastErrorFromErrno();
        unlink(m_path.c_str());
    }
    m_path.clear();
    return done;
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

bool ReplaceFileWith(const std::string& source, const std::string& target)
{
    const std::string final = target.empty() ? std::string() : FinalTarget(target);
    struct stat info {};
    if (final.empty() || (lstat(final.c_str(), &info) == 0 && !S_ISREG(info.st_mode))) {
        errno = final.empty() ? ELOOP : EACCES;
        return false;
    }
    return rename(source.c_str(), final.c_str()) == 0;
}
