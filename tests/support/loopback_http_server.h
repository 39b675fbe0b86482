/*
 * Construction binds a listening socket and starts one serving thread; that thread takes
 * connections one after another, reads each request head, keeps it under the mutex for
 * LastRequest, then either writes the configured response and closes, or in silent mode holds the
 * client until the server is destroyed. The destructor must stop that thread before the members it
 * reads go away. Each test gets its own free port, so servers do not collide.
 */
#pragma once
// A small HTTP server on the loopback interface for download tests: it answers every
// connection with one fixed response, or accepts and stays silent.

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class LoopbackHttpServer {
public:
    struct Response {
        int status = 200;
        std::string body;
        // Extra header lines, each ended by CR LF.
        std::string headers;
        // The Content-Length announced; negative: the body's length.
        long long announcedLength = -1;
        // Announce no length at all: the body ends where the connection does.
        bool withoutLength = false;
        // Accept connections but never answer.
        bool silent = false;
    };

    explicit LoopbackHttpServer(Response response) : m_response(std::move(response)) { Start(); }
    // The body with status 200, or (answer false) a server that never answers.
    LoopbackHttpServer(std::string body, bool answer)
    {
        m_response.body = std::move(body);
        m_response.silent = !answer;
        Start();
    }
    // The stop flag is set before the shutdown. The shutdown makes a blocked accept fail, so Serve
    // returns. A silent client loop sees the flag within one 20 ms sleep, so the join cannot hang.
    ~LoopbackHttpServer()
    {
        m_stop = true;
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        if (m_thread.joinable())
            m_thread.join();
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::string UrlText(const std::string& path = "/release.xml") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::u16string Url(const std::string& path = "/release.xml") const
    {
        const std::string url = UrlText(path);
        return std::u16string(url.begin(), url.end());
    }
    // The head of the last request received.
    std::string LastRequest() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastRequest;
    }

private:
    void Start()
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The zeroed port asks the system for any free port, and getsockname then reads back the
        // one it chose. The bind, listen and getsockname results are not checked.
        bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // The backlog is 8. Connections beyond the one being served wait here until it is closed.
        listen(m_fd, 8);
        m_thread = std::thread([this] { Serve(); });
    }
    void Serve()
    {
        while (!m_stop) {
            const int client = accept(m_fd, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buf[4096];
            // Reading stops at the blank line, or when the peer closes or fails. Any body bytes
            // that arrive in the same reads are kept in the stored request too.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(client, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                request.append(buf, static_cast<size_t>(n));
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lastRequest = request;
            }
            if (m_response.silent) {
                while (!m_stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } else {
                // For example, announcedLength 10 with body "abc" sends "Content-Length: 10" but
                // only 3 body bytes, which gives a short download. A negative value announces the
                // 3.
                const long long length = m_response.announcedLength >= 0
                                             ? m_response.announcedLength
                                             : static_cast<long long>(m_response.body.size());
                const std::string lengthLine =
                    m_response.withoutLength ? std::string() : "Content-Length: " + std::to_string(length) + "\r\n";
                // The status line always uses the reason "Status" whatever the code, and every
                // response asks the client to close.
                const std::string text = "HTTP/1.1 " + std::to_string(m_response.status) + " Status\r\n" +
                                         lengthLine + m_response.headers + "Connection: close\r\n\r\n" +
                                         m_response.body;
                (void)send(client, text.data(), text.size(), MSG_NOSIGNAL);
            }
            close(client);
        }
    }

    // This is set before Start and never changed afterwards, so the serving thread reads it
    // without the lock.
    Response m_response;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    // Guards only m_lastRequest, which the serving thread writes and test code reads.
    mutable std::mutex m_mutex;
    std::string m_lastRequest;
    std::thread m_thread;
};
