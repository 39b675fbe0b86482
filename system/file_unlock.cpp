#include "system/file_unlock.h"
#include "text/block_file_reader.h"

#include "text/native_path.h"
#include "platform/wait_clock.h"
#include "platform/win_error.h"
#include "system/path_text.h"
#include "system/waits.h"
#include "text/file_block_hooks.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The signal that tells a lease holder of another open: ignored, because the lease is given
// back at once (the default signal would end the process). SIGIO, which a lease sends unless
// told otherwise, where nothing else handles it: then a lease takes one call, not two. Else a
// real-time signal of its own, named on each descriptor.
struct STR_LEASE_SIGNAL
{
    int signal = 0;       // 0: leases are not used
    bool named = false;   // whether each descriptor is told the signal (F_SETSIG)
};

bool IgnoredOrMadeIgnored(int signal)
{
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0)
        return false;
    if (current.sa_handler == SIG_IGN)
        return true;
    if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO) != 0)
        return false;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return sigaction(signal, &ignore, nullptr) == 0;
}

STR_LEASE_SIGNAL LeaseBreakSignal()
{
    static STR_LEASE_SIGNAL chosen;
    static std::once_flag once;
    std::call_once(once, [] {
        if (IgnoredOrMadeIgnored(SIGIO)) {
            chosen = {SIGIO, false};
            return;
        }
        const int candidate = SIGRTMIN + 8;
        if (candidate <= SIGRTMAX && IgnoredOrMadeIgnored(candidate))
            chosen = {candidate, true};
    });
    return chosen;
}

// Takes a write lease on the descriptor: granted only while no other descriptor of the file is
// open anywhere. False with errno set when it is not granted (or leases are not used: errno 0).
bool TakeWriteLease(int fd)
{
    const STR_LEASE_SIGNAL signal = LeaseBreakSignal();
    errno = 0;
    if (signal.signal == 0)
        return false;
    if (signal.named && fcntl(fd, F_SETSIG, signal.signal) != 0)
        return false;
    return fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
}

// Whether another open file description holds a lock on the file.
bool IsLockedByOthers(int fd)
{
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return true;
    flock(fd, LOCK_UN);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK)
        return true;
    return false;
}

} // namespace

namespace {

// Whether nobody else has open the file of a descriptor just opened; closes the descriptor
// unless it opened alone and keep asks for it. With leased given, a descriptor kept there keeps
// the lease that found it alone (leased tells whether it has one): the caller gives it back
// (GiveBackLease) or closes the descriptor, and meanwhile an open of the file elsewhere waits.
bool IsAloneOn(int fd, int* keep, bool* leased = nullptr)
{
    bool free = false;
    bool lease = false;
    // A write lease is granted only while no other descriptor of the file is open anywhere:
    // the same test as an open that shares nothing. Where leases are not available (another
    // owner's file, a file system without them) the file's locks decide.
    if (TakeWriteLease(fd)) {
        free = true;
        lease = true;
    } else if (errno == EAGAIN || errno == EBUSY) {
        SetLastError(ERROR_SHARING_VIOLATION);
    } else {
        free = !IsLockedByOthers(fd);
        if (!free)
            SetLastError(ERROR_SHARING_VIOLATION);
    }
    if (free && keep != nullptr) {
        *keep = fd;
        if (leased != nullptr)
            *leased = lease;
        else if (lease)
            GiveBackLease(fd);
    } else {
        close(fd);
    }
    return free;
}

// Opens the file with the flags and tells whether nobody else has it open; false with the
// last error ERROR_SHARING_VIOLATION when another open holds it, false with the open's error
// when it cannot be opened at all. With keep set, a descriptor that opened alone is left open
// there (non-blocking) instead of closed.
bool OpensAlone(const std::u16string& path, int flags, int* keep = nullptr)
{
    if (path.empty())
        return false;
    const int fd = open(ToNativePath(path).c_str(), flags | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return IsAloneOn(fd, keep);
}

// Opens a file that is to be read, non-blocking: for reading and writing, as an open that
// shares nothing asks, or at once for reading only where the file may not be written at all
// (a read-only file system or mount, no write permission). -1 with errno when neither opens.
// A relative name is taken inside the folder of the descriptor (AT_FDCWD: the current one).
int OpenToRead(const std::string& native, int folder = AT_FDCWD)
{
    const int fd = openat(folder, native.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 || (errno != EROFS && errno != EACCES && errno != EPERM))
        return fd;
    return openat(folder, native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// One attempt of OpenRegularWhenUnlocked on a local path: true when it is over, with the
// descriptor in fd when the file opened alone, or refused set when the name names nothing or no
// regular file; false when the file was there but could not be opened alone (the last error
// tells why), so that a later attempt may succeed.
bool FirstRegularAttempt(int folder, const std::string& native, struct stat& info, int& fd, bool& refused,
                         bool* leased = nullptr)
{
    const int opened = OpenToRead(native, folder);
    if (opened < 0) {
        const int error = errno;
        struct stat named {};
        if (fstatat(folder, native.c_str(), &named, 0) != 0 || !S_ISREG(named.st_mode)) {
            refused = true;
            return true;
        }
        errno = error;
        SetLastErrorFromErrno();
        return false;
    }
    if (fstat(opened, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(opened);
        refused = true;
        return true;
    }
    return IsAloneOn(opened, &fd, leased);
}

// OpensAlone for a file that is to be read, opened by OpenToRead: the lease and lock tests
// look for other holders on either kind of descriptor.
bool OpensAloneToRead(const std::u16string& path, int* keep)
{
    if (path.empty())
        return false;
    const int fd = OpenToRead(ToNativePath(path));
    if (fd < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return IsAloneOn(fd, keep);
}

// Repeats the attempt every 100 ms (pending events served in between) until it succeeds or
// the seconds run out; true when it never succeeded. A wait of 0 makes exactly one attempt.
template <typename Attempt>
bool WaitUntil(uint32_t seconds, Attempt attempt)
{
    const uint64_t limit = static_cast<uint64_t>(seconds) * 1000u;
    uint64_t waited = 0;
    while (true) {
        if (attempt())
            return false;
        if (seconds > 0) {
            GetFileBlockHooks().pumpEvents();
            WaitableTimerSleep(ScaleWaitStep(100), 10);
            waited += 100;
        }
        if (waited >= limit)
            return true;
    }
}

// WaitUntil for an open that is to read the file. An open the file's permissions refuse is not
// made good by waiting (a scan would otherwise spend the whole wait on every message it may not
// read): the wait ends at the first such refusal, with its error.
template <typename Attempt>
bool WaitWhileHeld(uint32_t seconds, Attempt attempt)
{
    bool refused = false;
    const bool timedOut = WaitUntil(seconds, [&] {
        if (attempt())
            return true;
        refused = GetLastError() == ERROR_ACCESS_DENIED;
        return refused;
    });
    return timedOut || refused;
}

} // namespace

bool IsFileFree(const std::u16string& path)
{
    return OpensAlone(path, O_RDWR);
}

bool IsFileHeldElsewhere(const std::u16string& path)
{
    return !OpensAlone(path, O_RDONLY) && GetLastError() == ERROR_SHARING_VIOLATION;
}

bool WaitForFileUnlock(const std::u16string& path, uint32_t seconds)
{
    if (!IsLocalPath(path))
        return false;
    return WaitUntil(seconds, [&path] { return IsFileFree(path); });
}

int OpenWhenUnlocked(const std::u16string& path, uint32_t seconds)
{
    if (!IsLocalPath(path)) {
        const int fd = OpenRegularFileForReading(ToNativePath(path));
        if (fd < 0)
            SetLastErrorFromErrno();
        return fd;
    }
    int fd = -1;
    if (WaitWhileHeld(seconds, [&] { return OpensAloneToRead(path, &fd); }))
        return -1;
    return fd;
}

int OpenRegularWhenUnlocked(const std::u16string& path, uint32_t seconds, struct stat& info)
{
    if (path.empty())
        return -1;
    if (!IsLocalPath(path)) {
        if (stat(ToNativePath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return -1;
        const int fd = OpenWhenUnlocked(path, seconds);
        if (fd >= 0 && fstat(fd, &info) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    // The first attempt's open also shows what the path names: what is not a regular file
    // fails at once, and so does a failed open where the path names nothing or no regular file.
    int tries = 0;
    bool refused = false;
    int fd = -1;
    const bool timedOut = WaitWhileHeld(seconds, [&] {
        if (++tries > 1)
            return OpensAloneToRead(path, &fd);
        return FirstRegularAttempt(AT_FDCWD, ToNativePath(path), info, fd, refused);
    });
    if (timedOut || refused)
        return -1;
    // A later attempt's descriptor is looked at here; the first one's was before its test.
    if (fd >= 0 && tries > 1 && fstat(fd, &info) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int OpenRegularInFolderWhenUnlocked(int folder, const std::string& name, struct stat& info, bool* leased)
{
    if (leased != nullptr)
        *leased = false;
    if (name.empty() || name.find('/') != std::string::npos)
        return -1;
    int fd = -1;
    bool refused = false;
    if (!FirstRegularAttempt(folder, name, info, fd, refused, leased) || refused)
        return -1;
    return fd;
}

void GiveBackLease(int fd)
{
    fcntl(fd, F_SETLEASE, F_UNLCK);
}
