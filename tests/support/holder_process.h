#pragma once

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// Another process that holds a file (or folder) open, and with lock also locked (flock), until it
// is let go.
class HolderProcess {
public:
    HolderProcess(const std::string& path, int flags, bool lock = false)
    {
        int ready[2];
        if (pipe(ready) != 0 || pipe(m_release) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            const int fd = open(path.c_str(), flags);
            char byte = fd >= 0 && (!lock || flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
            (void)!write(ready[1], &byte, 1);
            (void)!read(m_release[0], &byte, 1);
            _exit(0);
        }
        char byte = 0;
        (void)!read(ready[0], &byte, 1);
        m_holding = byte == 'y';
        close(ready[0]);
        close(ready[1]);
    }
    ~HolderProcess() { Release(); }
    bool Holding() const { return m_holding; }
    pid_t Pid() const { return m_pid; }
    void Release()
    {
        if (m_pid <= 0)
            return;
        (void)!write(m_release[1], "x", 1);
        waitpid(m_pid, nullptr, 0);
        close(m_release[0]);
        close(m_release[1]);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_release[2] = { -1, -1 };
    bool m_holding = false;
};

// The id of a process that ran and has ended (and was waited for): no process has it now, short
// of the system giving it out again.
inline pid_t EndedProcessId()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return child;
}
