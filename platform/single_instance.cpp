#include "platform/single_instance.h"
#include "text/block_file_reader.h"

#include "platform/platformroot.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until the descriptor is ready for the events; false on time-out or error.
bool WaitReady(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, MillisecondsLeft(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool PeerIsSameUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof credentials &&
           credentials.uid == ::geteuid();
}

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

} // namespace

std::string GetSingleInstanceFolder()
{
    const std::string root = GetPlatformRoot();
    if (root.empty())
        return {};
    ::mkdir(root.c_str(), 0700);
    const std::string folder = root + "/instance-" + std::to_string(::geteuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0)
        return {};
    return folder;
}

bool CSingleInstanceMutex::Create(const std::string& folder)
{
    Release();
    m_alreadyRunning = false;
    const std::string path = folder + "/prvx.lock";
    const int fd = OpenRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_alreadyRunning = errno == EWOULDBLOCK;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void CSingleInstanceMutex::Release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

std::string HandoverSocketPath(const std::string& folder)
{
    return folder + "/prvx.sock";
}

bool CHandoverServer::Listen(const std::string& path)
{
    Close();
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

bool CHandoverServer::Receive(std::string& record, size_t recordSize, int timeoutMs)
{
    record.clear();
    if (m_fd < 0)
        return false;
    const int peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (peer < 0)
        return false;
    bool accepted = false;
    if (PeerIsSameUser(peer)) {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string bytes;
        char buffer[4096];
        // One byte more than a record is read, so that a longer message is seen as wrong.
        while (bytes.size() <= recordSize && WaitReady(peer, POLLIN, deadline)) {
            const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (got <= 0) {
                accepted = bytes.size() == recordSize;
                break;
            }
            bytes.append(buffer, static_cast<size_t>(got));
        }
        if (accepted)
            record = std::move(bytes);
    }
    ::close(peer);
    return accepted;
}

void CHandoverServer::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_path.c_str());
        m_path.clear();
    }
}

bool SendHandoverRecord(const std::string& socketPath, const std::string& record, int timeoutMs)
{
    sockaddr_un address;
    if (!MakeAddress(socketPath, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool sent = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && PeerIsSameUser(fd)) {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        size_t done = 0;
        while (done < record.size() && WaitReady(fd, POLLOUT, deadline)) {
            const ssize_t put = ::send(fd, record.data() + done, record.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (put <= 0)
                break;
            done += static_cast<size_t>(put);
        }
        sent = done == record.size();
        ::shutdown(fd, SHUT_WR);
    }
    ::close(fd);
    return sent;
}
