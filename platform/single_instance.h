// One running program per data folder and user: a lock file in the data folder, held for the life
// of the first instance, and a local socket on which that instance receives the command line of
// later starts. The socket's address is a name in the abstract namespace made of the user id and
// the lock file's identity, so that it fits whatever the length of the folder, and every start
// that finds the same lock file (through any spelling or link of its folder) finds the same
// address. The receiver takes a record only from a peer of its own user id and only of exactly
// the expected size; the sender gives it only to a listener of its own user id.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// "<platform root>/instance-<uid>", made with mode 0700 when missing; empty when it cannot be
// made or is not a folder of this user that only this user may enter. The mail client's windows
// are looked for there; the program's own single instance lives in its data folder.
std::string GetSingleInstanceFolder();

// The lock file of the folder for this user: "<folder>/prvx-<uid>.lock".
std::string SingleInstanceLockPath(const std::string& folder);

class CSingleInstanceMutex {
public:
    CSingleInstanceMutex() = default;
    ~CSingleInstanceMutex() { Release(); }
    CSingleInstanceMutex(const CSingleInstanceMutex&) = delete;
    CSingleInstanceMutex& operator=(const CSingleInstanceMutex&) = delete;

    // Takes the folder's lock file and writes holderText into it, for later starts to read.
    // False when another process holds it (IsAlreadyRunning is then true, and HolderText what
    // that process wrote) or when the file cannot be opened, is not a regular file or is not
    // this user's.
    bool Create(const std::string& folder, const std::string& holderText = {});
    bool IsAlreadyRunning() const { return m_alreadyRunning; }
    bool IsHeld() const { return m_fd >= 0; }
    // What the holder wrote into the lock file; empty unless another process holds it.
    const std::string& HolderText() const { return m_holderText; }
    // The hand-over address of the lock file (held here or by another process); empty when the
    // file could not be opened.
    const std::string& HandoverAddress() const { return m_address; }
    // Gives the lock up (a new instance may take it at once).
    void Release();

private:
    int m_fd = -1;
    bool m_alreadyRunning = false;
    std::string m_holderText;
    std::string m_address;
};

// A local socket's address: a name in the abstract namespace (a leading NUL byte) as it is, or a
// socket file's path of any length (one longer than an address holds is reached through a
// descriptor of its folder, "/proc/self/fd/N/name", kept open as long as the address lives).
// Every local socket of the program is addressed through here.
class CLocalSocketAddress {
public:
    explicit CLocalSocketAddress(const std::string& name);
    ~CLocalSocketAddress();
    CLocalSocketAddress(const CLocalSocketAddress&) = delete;
    CLocalSocketAddress& operator=(const CLocalSocketAddress&) = delete;

    // False for an empty name, or a path whose folder cannot be opened or whose own name is too
    // long for any address.
    bool IsValid() const { return m_length > 0; }
    bool IsAbstract() const { return m_abstract; }
    const struct sockaddr* Get() const;
    unsigned Length() const { return m_length; }

private:
    alignas(8) unsigned char m_storage[112] = {};
    unsigned m_length = 0;
    int m_folder = -1;
    bool m_abstract = false;
};

// One connection to the hand-over socket, read as its bytes arrive and never waited for: the
// record counts only when the peer has sent exactly its size and closed its side. Owns the
// connection's descriptor.
class CHandoverPeer {
public:
    enum class State { Reading, Complete, Failed };

    CHandoverPeer(int fd, size_t recordSize) : m_fd(fd), m_recordSize(recordSize) {}
    ~CHandoverPeer() { Close(); }
    CHandoverPeer(const CHandoverPeer&) = delete;
    CHandoverPeer& operator=(const CHandoverPeer&) = delete;

    // The connection's descriptor (for a readiness notifier); -1 once it is closed.
    int Fd() const { return m_fd; }
    // Reads what has arrived so far. Complete: the record is whole and the connection closed;
    // Failed: the peer sent more or less than a record, or the connection broke (closed too).
    State ReadAvailable();
    // The record once complete; empty before.
    const std::string& Record() const { return m_bytes; }
    void Close();

private:
    int m_fd = -1;
    size_t m_recordSize = 0;
    std::string m_bytes;
    State m_state = State::Reading;
};

class CHandoverServer {
public:
    CHandoverServer() = default;
    ~CHandoverServer() { Close(); }
    CHandoverServer(const CHandoverServer&) = delete;
    CHandoverServer& operator=(const CHandoverServer&) = delete;

    // Listens on the address: a name in the abstract namespace when it begins with a NUL byte,
    // else a socket file's path (a stale socket file there is replaced: call only while holding
    // the single-instance lock). False, with the reason in LastError, when the socket cannot be
    // made (an address that does not fit, or one that another process listens on).
    bool Listen(const std::string& address);
    // Why the last Listen failed, in words.
    const std::string& LastError() const { return m_error; }
    // The listening descriptor (for a readiness notifier); -1 when not listening.
    int Fd() const { return m_fd; }
    // Accepts a waiting connection of a peer of this user, without waiting (connections of other
    // users are closed on the way); null when none waits.
    std::unique_ptr<CHandoverPeer> AcceptPeer(size_t recordSize);
    // Accepts one waiting connection and reads its record, waiting up to the time-out: false
    // (record empty) when there is none, when the peer runs under another user id, or when it
    // sends anything but exactly recordSize bytes within the time-out.
    bool Receive(std::string& record, size_t recordSize, int timeoutMs = 2000);
    // Stops listening and removes a socket file.
    void Close();

private:
    int m_fd = -1;
    std::string m_path;
    std::string m_error;
};

// Connects to the address (as Listen takes it) and sends the bytes; false when nobody listens
// there, when the listener runs under another user id, or when the bytes cannot all be sent.
bool SendHandoverRecord(const std::string& address, const std::string& record, int timeoutMs = 2000);
