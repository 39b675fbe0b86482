/*
 * Wraps POSIX descriptor calls so that interrupted calls are retried and short results are
 * handled. It covers whole writes and reads, an append that takes back its own partial bytes under
 * flock, a self-closing descriptor, and checks for cleaning up after finished runs.
 */
#include "platform/fd_io.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

namespace {

std::atomic<ssize_t (*)(int, const void*, std::size_t)> g_appendWrite {nullptr};
std::atomic<void (*)(int)> g_afterEndRead {nullptr};

} // namespace

void SetAppendTestHooks(ssize_t (*write)(int fd, const void* data, std::size_t size), void (*afterEndRead)(int fd))
{
    g_appendWrite.store(write);
    g_afterEndRead.store(afterEndRead);
}

bool AppendOrTakeBack(int fd, std::string_view bytes)
{
    // The lock is retried on EINTR. If locking fails for another reason the append still goes
    // ahead, and locked stays nonzero so no unlock follows.
    int locked;
    do
        locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    // A file system without locks still gets the append: the undo below needs no lock to be safe.
    if (void (*hook)(int) = g_afterEndRead.load())
        hook(fd);
    ssize_t (*const write)(int, const void*, std::size_t) = g_appendWrite.load();
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t written = write != nullptr ? write(fd, bytes.data() + done, bytes.size() - done)
                                                 : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that makes no progress is reported as ENOSPC.
            error = written < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    if (error != 0 && done > 0) {
        // The bytes written end where this descriptor's position is now; they go only while the
        // file ends there (nothing was appended after them).
        struct stat info {};
        // With O_APPEND the position is the end of this write. Example: a 100-byte file with 30 of
        // 50 bytes written gives position 130, and the file is cut back to 100 only if its size is
        // still 130.
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (end >= static_cast<off_t>(done) && ::fstat(fd, &info) == 0 && info.st_size == end)
            static_cast<void>(::ftruncate(fd, end - static_cast<off_t>(done)));
    }
    if (locked == 0)
        ::flock(fd, LOCK_UN);
    // This is set after the unlock, so flock cannot overwrite the reported error; it is 0 on
    // success.
    errno = error;
    return error == 0;
}

ssize_t ReadFull(int fd, char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

UniqueFd::~UniqueFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool UniqueFd::Close()
{
    const int fd = m_fd;
    // The descriptor is cleared first, so the destructor never closes the number again, even if
    // close fails.
    m_fd = -1;
    return fd < 0 || ::close(fd) == 0;
}

bool FillClosedStandardDescriptors()
{
    bool filled = true;
    for (int fd = 0; fd <= 2; ++fd) {
        // Only a descriptor reported closed (EBADF) is filled; any other result leaves it alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number: this one, as the ones below it are open by now.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) {
            filled = false;
            continue;
        }
        if (opened != fd) {
            if (::dup2(opened, fd) != fd)
                filled = false;
            ::close(opened);
        }
    }
    return filled;
}

bool ProcessRuns(pid_t pid)
{
    // Signal 0 only checks that the process exists; EPERM means it exists but belongs to another
    // user.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

bool RemoveUnlessLocked(const std::string& path, const struct stat& named)
{
    const bool folder = S_ISDIR(named.st_mode);
    if ((!folder && !S_ISREG(named.st_mode)) || named.st_uid != ::geteuid())
        return false;
    // O_NOFOLLOW and O_NONBLOCK keep a path swapped since lstat for a link or a pipe from being
    // followed or waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    struct stat opened {};
    // The lock does not block, so a running maker's lock makes this fail at once; the lock is held
    // through the removal.
    bool removed = ::fstat(fd, &opened) == 0 && opened.st_ino == named.st_ino && opened.st_dev == named.st_dev &&
                   ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (removed) {
        std::error_code error;
        std::filesystem::remove_all(path, error);
        removed = !error;
    }
    ::close(fd);
    return removed;
}
