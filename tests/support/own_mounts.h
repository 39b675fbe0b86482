#pragma once
// Runs a check in a child process with a mount namespace of its own, where it can mount what it
// needs (a small file system to fill up, a read-only view of a folder) without any of it outliving
// the child: as the superuser the child only leaves the parent's mounts, else it also becomes the
// superuser of a user namespace of its own. The check returns 0 when it passed, else a number
// that tells which step failed.

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// The result when the system allows no such namespace (the test is then skipped).
inline constexpr int kNoOwnMounts = 77;
// The result when the check threw: the child ends there rather than run the rest of the suite.
inline constexpr int kCheckThrew = 125;

template <class Check>
int RunWithOwnMounts(Check check)
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child < 0)
        return kNoOwnMounts;
    if (child == 0) {
        const bool root = ::geteuid() == 0;
        if (::unshare(CLONE_NEWNS | (root ? 0 : CLONE_NEWUSER)) != 0)
            ::_exit(kNoOwnMounts);
        if (!root) {
            const auto writeText = [](const char* path, const std::string& text) {
                const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
                const bool done = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
                if (fd >= 0)
                    ::close(fd);
                return done;
            };
            if (!writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !writeText("/proc/self/setgroups", "deny") ||
                !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                ::_exit(kNoOwnMounts);
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(kNoOwnMounts);
        try {
            ::_exit(check());
        } catch (...) {
            ::_exit(kCheckThrew);
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// In the child: the folder shown read-only from now on (its files stay as they are).
inline bool MountReadOnly(const std::string& folder)
{
    return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// In the child: an empty file system of its own of the given size at the folder, filled up to
// about the given room (a file "fill" takes the rest).
inline bool MountSmallFileSystem(const std::string& folder, const char* size, long room)
{
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0)
        return false;
    const int fill = ::open((folder + "/fill").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fill < 0)
        return false;
    static char block[4096];
    while (::write(fill, block, sizeof block) == static_cast<ssize_t>(sizeof block)) {
    }
    const bool trimmed = ::ftruncate(fill, ::lseek(fill, 0, SEEK_CUR) - room) == 0;
    return ::close(fill) == 0 && trimmed;
}
