// One running instance per user: a lock file held for the life of the first instance, and a
// local socket beside it on which that instance receives the command line of later starts.
// Both live in a folder of the user's own (mode 0700) under the platform root. The receiver
// takes a record only from a peer of its own user id and only of exactly the expected size.
#pragma once

#include <cstddef>
#include <string>

// "<platform root>/instance-<uid>", made with mode 0700 when missing; empty when it cannot be
// made or is not a folder of this user that only this user may enter.
std::string GetSingleInstanceFolder();

class CSingleInstanceMutex {
public:
    CSingleInstanceMutex() = default;
    ~CSingleInstanceMutex() { Release(); }
    CSingleInstanceMutex(const CSingleInstanceMutex&) = delete;
    CSingleInstanceMutex& operator=(const CSingleInstanceMutex&) = delete;

    // Takes the lock file "prvx.lock" of the folder. False when another process holds it
    // (IsAlreadyRunning is then true) or when the file cannot be opened.
    bool Create(const std::string& folder);
    bool IsAlreadyRunning() const { return m_alreadyRunning; }
    bool IsHeld() const { return m_fd >= 0; }
    // Gives the lock up (a new instance may take it at once).
    void Release();

private:
    int m_fd = -1;
    bool m_alreadyRunning = false;
};

// The socket path of a single-instance folder.
std::string HandoverSocketPath(const std::string& folder);

class CHandoverServer {
public:
    CHandoverServer() = default;
    ~CHandoverServer() { Close(); }
    CHandoverServer(const CHandoverServer&) = delete;
    CHandoverServer& operator=(const CHandoverServer&) = delete;

    // Listens on the path (a stale socket file there is replaced: call only while holding the
    // single-instance lock). False when the socket cannot be made.
    bool Listen(const std::string& path);
    // The listening descriptor (for a readiness notifier); -1 when not listening.
    int Fd() const { return m_fd; }
    // Accepts one waiting connection and reads its record: false (record empty) when there is
    // none, when the peer runs under another user id, or when it sends anything but exactly
    // recordSize bytes within the time-out.
    bool Receive(std::string& record, size_t recordSize, int timeoutMs = 2000);
    // Stops listening and removes the socket file.
    void Close();

private:
    int m_fd = -1;
    std::string m_path;
};

// Connects to the socket and sends the bytes; false when nobody listens there, when the
// listener runs under another user id, or when the bytes cannot all be sent.
bool SendHandoverRecord(const std::string& socketPath, const std::string& record, int timeoutMs = 2000);
