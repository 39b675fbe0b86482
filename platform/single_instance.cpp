/*
 * Gives one instance per lock file. CSingleInstanceMutex opens the lock file, checks that it is
 * this user's regular file, derives an abstract socket name from the user id and the file's device
 * and inode, and holds an exclusive flock for the instance's life. A later start that finds the
 * lock held reads the holder's text and sends its record to that name through SendHandoverRecord.
 * The holder listens through CHandoverServer and reads each connection through CHandoverPeer,
 * which accepts only an exact-size record followed by the peer's close. Both ends check the
 * other's user id through SO_PEERCRED.
 */
#include "platform/single_instance.h"
#include "text/block_file_reader.h"

#include "platform/platformroot.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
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
    // A deadline already past gives 0, so poll returns at once; a negative time would make poll
    // wait forever.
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
        // Only an interrupted poll is retried, and the time left is recomputed from the deadline,
        // so signals cannot stretch the total wait.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool PeerIsSameUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // A failed call, or an answer shorter than ucred, counts as another user.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof credentials &&
           credentials.uid == ::geteuid();
}

std::string Hex(unsigned long long value)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    // The digits are built from the lowest one up with no leading zeros: 255 gives "ff", and the
    // do-while makes 0 give "0".
    do {
        text.insert(text.begin(), kDigits[value & 15]);
        value >>= 4;
    } while (value != 0);
    return text;
}

std::string ReasonText(int error)
{
    switch (error) {
    case EADDRINUSE:
        return "another process listens on the address";
    case EACCES:
    case EPERM:
        return "the system refused it (no permission)";
    case EMFILE:
    case ENFILE:
        return "no more files can be opened";
    case ENOBUFS:
    case ENOMEM:
        return "the system is out of memory";
    // Unlisted codes fall back to their number, for example 22 gives "system error 22".
    default:
        return "system error " + std::to_string(error);
    }
}

// What the holder wrote; a start right after the holder took the lock may come before the
// holder's text, so an empty file is read again for a moment.
std::string ReadHolderText(int fd)
{
    // Up to 20 tries 50 ms apart, about one second in all, before giving up with empty text.
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::string text;
        char buffer[4096];
        off_t offset = 0;
        for (;;) {
            const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
            if (got < 0 && errno == EINTR)
                continue;
            // Reading stops at end of file, on an error, or once more than 65536 bytes are
            // gathered; the check comes before the append, so the text can exceed that by up to
            // one 4096-byte read. pread leaves the descriptor's file offset alone.
            if (got <= 0 || text.size() > 65536)
                break;
            text.append(buffer, static_cast<size_t>(got));
            offset += got;
        }
        if (!text.empty())
            return text;
        ::usleep(50 * 1000);
    }
    return {};
}

} // namespace

// The header gives m_storage 112 bytes; the build stops if sockaddr_un ever needs more.
static_assert(sizeof(sockaddr_un) <= 112, "the address's storage holds a sockaddr_un");

CLocalSocketAddress::CLocalSocketAddress(const std::string& name)
{
    auto& address = *reinterpret_cast<sockaddr_un*>(m_storage);
    address.sun_family = AF_UNIX;
    m_abstract = !name.empty() && name[0] == '\0';
    const auto fits = [](const std::string& text, bool abstract) {
        // An abstract name needs its leading NUL plus at least one byte and may fill sun_path; a
        // path needs room for its terminating NUL, which the zeroed storage supplies.
        return text.size() >= (abstract ? 2u : 1u) && text.size() <= sizeof(sockaddr_un::sun_path) - (abstract ? 0 : 1);
    };
    std::string path = name;
    if (!m_abstract && !fits(path, false)) {
        // The folder by its descriptor: a path as long as the file system takes fits then.
        const size_t slash = path.find_last_of('/');
        // A name with no slash, or one ending in a slash, cannot be split into folder and name, so
        // m_length stays 0 and the address is invalid.
        if (slash == std::string::npos || slash + 1 >= path.size())
            return;
        const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        m_folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_folder < 0)
            return;
        // For example, folder descriptor 7 and "/a/b/x.sock" give "/proc/self/fd/7/x.sock", which
        // the kernel resolves through the open folder; m_folder therefore stays open until the
        // destructor.
        path = "/proc/self/fd/" + std::to_string(m_folder) + path.substr(slash);
    }
    if (!fits(path, m_abstract))
        return;
    std::memcpy(address.sun_path, path.data(), path.size());
    // The length counts a path's terminating NUL but not an abstract name's, since every byte
    // within an abstract name's length is part of the name.
    m_length = static_cast<unsigned>(offsetof(sockaddr_un, sun_path) + path.size() + (m_abstract ? 0 : 1));
}

CLocalSocketAddress::~CLocalSocketAddress()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

const sockaddr* CLocalSocketAddress::Get() const
{
    return reinterpret_cast<const sockaddr*>(m_storage);
}

std::string GetSingleInstanceFolder()
{
    const std::string root = GetPlatformRoot();
    if (root.empty())
        return {};
    ::mkdir(root.c_str(), 0700);
    const std::string folder = root + "/instance-" + std::to_string(::geteuid());
    // Making the root first lets this mkdir succeed on a fresh root; if the root could not be
    // made, this call fails and the folder is refused.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info {};
    // lstat does not follow links, so a symbolic link at the folder's path fails the directory
    // test; the folder must also belong to this user and give no permission to group or others.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0)
        return {};
    return folder;
}

std::string SingleInstanceLockPath(const std::string& folder)
{
    std::string path = folder;
    // Trailing slashes are dropped so that "/d/" and "/d" give the same lock path; a lone "/" is
    // kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path + "/prvx-" + std::to_string(::geteuid()) + ".lock";
}

bool CSingleInstanceMutex::Create(const std::string& folder, const std::string& holderText)
{
    // Any earlier hold is given up and every result reset first, so a failed Create never reports
    // an earlier call's state.
    Release();
    m_alreadyRunning = false;
    m_holderText.clear();
    m_address.clear();
    const int fd = OpenRegularFile(SingleInstanceLockPath(folder), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // In a data folder that other users share, a file another user made is not this user's lock.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return false;
    }
    // Set before the lock attempt, so a start that finds the lock held still learns where to send.
    // Device and inode make every path to this same file give the same name: a NUL, fixed text,
    // the uid, then device and inode in hex, joined by hyphens.
    m_address = std::string(1, '\0') + "parvex-" + std::to_string(::geteuid()) + "-" +
                Hex(static_cast<unsigned long long>(info.st_dev)) + "-" + Hex(static_cast<unsigned long long>(info.st_ino));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Only EWOULDBLOCK means another holder; any other flock error leaves m_alreadyRunning
        // false.
        m_alreadyRunning = errno == EWOULDBLOCK;
        if (m_alreadyRunning)
            m_holderText = ReadHolderText(fd);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    // Truncating first drops a previous holder's longer text; the write's result is ignored, and
    // if it fails later starts read empty text after their retries.
    if (::ftruncate(fd, 0) == 0 && !holderText.empty())
        (void)::pwrite(fd, holderText.data(), holderText.size(), 0);
    return true;
}

void CSingleInstanceMutex::Release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_address.clear();
}

bool CHandoverServer::Listen(const std::string& name)
{
    Close();
    m_error.clear();
    const CLocalSocketAddress address(name);
    if (!address.IsValid()) {
        m_error = name.empty() ? "there is no address" : "its address cannot be made for a local socket";
        return false;
    }
    // Non-blocking, so AcceptPeer returns at once when no connection waits.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        m_error = ReasonText(errno);
        return false;
    }
    const bool file = !address.IsAbstract();
    // A socket file left at the path would make bind fail with EADDRINUSE, so it is removed first;
    // an abstract name needs no removal.
    if (file)
        ::unlink(name.c_str());
    if (::bind(fd, address.Get(), address.Length()) != 0 || ::listen(fd, 8) != 0) {
        m_error = ReasonText(errno);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    if (file)
        m_path = name;
    return true;
}

CHandoverPeer::State CHandoverPeer::ReadAvailable()
{
    if (m_state != State::Reading)
        return m_state;
    char buffer[4096];
    // One byte more than a record is read, so that a longer message is seen as wrong.
    while (m_bytes.size() <= m_recordSize) {
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        // Nothing more has arrived: the state stays Reading and the descriptor stays open for the
        // next call.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return m_state;
        if (got <= 0) {
            m_state = got == 0 && m_bytes.size() == m_recordSize ? State::Complete : State::Failed;
            break;
        }
        m_bytes.append(buffer, static_cast<size_t>(got));
    }
    // Leaving the loop still Reading means more than a record arrived, for example 13 bytes for a
    // 12-byte record; that fails too, and the bytes are dropped.
    if (m_state != State::Complete) {
        m_state = State::Failed;
        m_bytes.clear();
    }
    Close();
    return m_state;
}

void CHandoverPeer::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // Closing before completion counts as failure, so Record never returns part of a record.
    if (m_state == State::Reading) {
        m_state = State::Failed;
        m_bytes.clear();
    }
}

std::unique_ptr<CHandoverPeer> CHandoverServer::AcceptPeer(size_t recordSize)
{
    if (m_fd < 0)
        return nullptr;
    for (;;) {
        const int peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) {
            // Interrupted calls and connections aborted before acceptance are skipped; any other
            // error, including EAGAIN when nothing waits, gives null.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return nullptr;
        }
        // A connection from another user is closed and the next waiting one is tried.
        if (PeerIsSameUser(peer))
            return std::make_unique<CHandoverPeer>(peer, recordSize);
        ::close(peer);
    }
}

bool CHandoverServer::Receive(std::string& record, size_t recordSize, int timeoutMs)
{
    record.clear();
    const std::unique_ptr<CHandoverPeer> peer = AcceptPeer(recordSize);
    if (!peer)
        return false;
    // The time-out counts from acceptance, not from the call.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    CHandoverPeer::State state = peer->ReadAvailable();
    // The peer's destructor closes the connection whichever way Receive returns.
    while (state == CHandoverPeer::State::Reading && WaitReady(peer->Fd(), POLLIN, deadline))
        state = peer->ReadAvailable();
    if (state != CHandoverPeer::State::Complete)
        return false;
    record = peer->Record();
    return true;
}

void CHandoverServer::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        if (!m_path.empty())
            ::unlink(m_path.c_str());
        m_path.clear();
    }
}

bool SendHandoverRecord(const std::string& name, const std::string& record, int timeoutMs)
{
    const CLocalSocketAddress address(name);
    if (!address.IsValid())
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool sent = false;
    // The listener's credentials are checked, so the record goes only to a process of this user.
    if (::connect(fd, address.Get(), address.Length()) == 0 && PeerIsSameUser(fd)) {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        size_t done = 0;
        while (done < record.size() && WaitReady(fd, POLLOUT, deadline)) {
            // MSG_NOSIGNAL turns a listener that closed into an error that ends the loop, instead
            // of a SIGPIPE.
            const ssize_t put = ::send(fd, record.data() + done, record.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (put <= 0)
                break;
            done += static_cast<size_t>(put);
        }
        // Shutting down the write side afterwards gives the receiver the end of stream it needs
        // before it counts the record complete.
        sent = done == record.size();
        ::shutdown(fd, SHUT_WR);
    }
    ::close(fd);
    return sent;
}
