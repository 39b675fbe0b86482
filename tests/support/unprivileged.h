#pragma once
// Runs a check as a user without the superuser's rights, so that file permissions apply to it:
// in this process when it already runs as such a user, else in a child process that drops to
// the user and group "nobody" (65534). The check returns 0 when it passed, else a number that
// tells which step failed.

#include <cerrno>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// The result when the rights could not be dropped (the test is then skipped).
inline constexpr int kCannotDropRights = 77;

template <class Check>
int RunWithoutSuperuser(Check check)
{
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child < 0)
        return kCannotDropRights;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(kCannotDropRights);
        ::_exit(check());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Makes a file unreadable for the user that RunWithoutSuperuser runs as: no rights at all for
// an ordinary user; owner-only for the superuser, whose file it is.
inline bool MakeUnreadableWithoutSuperuser(const std::string& path)
{
    return ::chmod(path.c_str(), ::geteuid() == 0 ? 0600 : 0) == 0;
}

// Lets that user make and replace files in the folder.
inline bool OpenFolderToEveryone(const std::string& path)
{
    return ::chmod(path.c_str(), 0777) == 0;
}
