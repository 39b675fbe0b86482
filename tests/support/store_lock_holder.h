#pragma once
// Another process that holds a mail store's lock across processes (the lock on the store's
// folder), as a suspended scan or a stuck program does, until it is let go.

#include <chrono>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

class StoreLockHolder {
public:
    // holdAtMost: lets go by itself after that time (negative: only when told).
    explicit StoreLockHolder(const std::string& storeFolder,
                             std::chrono::milliseconds holdAtMost = std::chrono::milliseconds(-1))
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_release) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            const int folder = ::open(storeFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            char byte = folder >= 0 && ::flock(folder, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &byte, 1);
            pollfd release{m_release[0], POLLIN, 0};
            ::poll(&release, 1, holdAtMost.count() < 0 ? -1 : static_cast<int>(holdAtMost.count()));
            ::_exit(0);
        }
        char byte = 0;
        (void)!::read(ready[0], &byte, 1);
        m_holding = byte == 'y';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    // Takes the lock only once the folder waitFor holds an entry (as a scan's first deleted
    // message in the trash), and lets go at the latest after holdAtMost.
    StoreLockHolder(const std::string& storeFolder, const std::string& waitFor, std::chrono::milliseconds holdAtMost)
    {
        if (::pipe(m_taken) != 0 || ::pipe(m_release) != 0)
            return;
        m_pid = ::fork();
        if (m_pid != 0)
            return;
        pollfd release{m_release[0], POLLIN, 0};
        for (;;) {
            std::error_code error;
            if (std::filesystem::directory_iterator(waitFor, error) != std::filesystem::directory_iterator())
                break;
            if (::poll(&release, 1, 1) != 0)
                ::_exit(0);
        }
        const int folder = ::open(storeFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 || ::flock(folder, LOCK_EX) != 0)
            ::_exit(1);
        (void)!::write(m_taken[1], "y", 1);
        ::poll(&release, 1, static_cast<int>(holdAtMost.count()));
        ::_exit(0);
    }
    ~StoreLockHolder()
    {
        Release();
        for (const int fd : m_taken)
            if (fd >= 0)
                ::close(fd);
    }
    // Whether the lock was taken (by a holder that waited for an entry), once it was let go.
    bool Took() const
    {
        pollfd taken{m_taken[0], POLLIN, 0};
        char byte = 0;
        return m_taken[0] >= 0 && ::poll(&taken, 1, 0) == 1 && ::read(m_taken[0], &byte, 1) == 1 && byte == 'y';
    }
    StoreLockHolder(const StoreLockHolder&) = delete;
    StoreLockHolder& operator=(const StoreLockHolder&) = delete;

    bool Holding() const { return m_holding; }
    // Whether the holder's process still runs: it has been neither told to let go nor let go by
    // itself after its time.
    bool Running() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }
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
    int m_taken[2] = {-1, -1};
    bool m_holding = false;
};
