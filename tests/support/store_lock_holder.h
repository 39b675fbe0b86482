#pragma once
// Another process that holds a mail store's lock across processes (the lock on the store's
// folder), as a suspended scan or a stuck program does, until it is let go.

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

class StoreLockHolder {
public:
    explicit StoreLockHolder(const std::string& storeFolder)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_release) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            const int folder = ::open(storeFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            char byte = folder >= 0 && ::flock(folder, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(m_release[0], &byte, 1);
            ::_exit(0);
        }
        char byte = 0;
        (void)!::read(ready[0], &byte, 1);
        m_holding = byte == 'y';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~StoreLockHolder() { Release(); }
    StoreLockHolder(const StoreLockHolder&) = delete;
    StoreLockHolder& operator=(const StoreLockHolder&) = delete;

    bool Holding() const { return m_holding; }
    // Lets go (the process ends); safe to call more than once, also from a wait's callback.
    void Release()
    {
        if (m_pid <= 0)
            return;
        (void)!::write(m_release[1], "x", 1);
        ::waitpid(m_pid, nullptr, 0);
        ::close(m_release[0]);
        ::close(m_release[1]);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_release[2] = {-1, -1};
    bool m_holding = false;
};
