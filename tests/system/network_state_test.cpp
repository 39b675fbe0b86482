/*
 * Checks the named-pipe emulation and the network queries. Pipe names are mapped into files under
 * XDG_RUNTIME_DIR, which the fixture points at its own scratch folder. A FIFO and a Unix stream
 * socket are each served by a reader thread that collects every byte until the writer closes. The
 * failure test times writes to absent, unread, full and plain-file targets against their limits.
 * The rest checks the offline flag, host name lookup and link speed, which is taken from a route
 * table and a net folder built in the scratch folder.
 */
#include "system/network_state.h"

#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Pipes live in a runtime folder of the test's own.
class NamedPipeTest : public ::testing::Test
{
protected:
    // Declared before m_runtime so that the folder exists when the variable is set. Members are
    // destroyed in reverse order, so the variable is restored before the folder is removed.
    ScratchFolder m_folder;

private:
    ScopedVariable m_runtime{"XDG_RUNTIME_DIR", m_folder.Path()};
};

// Collects bytes until end of file or an error. This returns only after the writer has closed its
// end.
std::string ReadAll(int fd)
{
    std::string out;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

} // namespace

TEST_F(NamedPipeTest, PipeNamesMapIntoRuntimeFolder)
{
    const std::string folder = m_folder.Path() + "/";
    // The pipe prefix is matched without regard to case, as the PIPE form shows. Backslashes and
    // slashes become underscores, so "../escape" stays inside the folder.
    EXPECT_EQ(NamedPipePath(u"\\\\.\\pipe\\Prvx"), folder + "Prvx");
    EXPECT_EQ(NamedPipePath(u"\\\\.\\PIPE\\a\\b"), folder + "a_b");
    EXPECT_EQ(NamedPipePath(u"../escape"), folder + ".._escape");
    // A prefix with no name, or a bare "..", maps to an empty path.
    EXPECT_EQ(NamedPipePath(u"\\\\.\\pipe\\"), "");
    EXPECT_EQ(NamedPipePath(u".."), "");
}

TEST_F(NamedPipeTest, FifoReceivesUtf8TextAndItsNul)
{
    const std::string path = m_folder.Native("mail");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for reading blocks until a writer opens it, so the thread must start before
    // the send.
    std::thread reader([&] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) return;
        received = ReadAll(fd);
        ::close(fd);
    });
    EXPECT_TRUE(SendToNamedPipe(u"\\\\.\\pipe\\mail", u"Gr\u00FC\u00DFe \u20AC", 5000));
    reader.join();
    // The eight characters arrive as 11 bytes of UTF-8, followed by one NUL.
    EXPECT_EQ(received, std::string("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", 11) + std::string(1, '\0'));
}

TEST_F(NamedPipeTest, SocketReceivesBytes)
{
    const std::string path = m_folder.Native("sock");
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    // The zero-filled address keeps sun_path terminated after the copy.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    std::string received;
    std::thread reader([&] {
        const int client = ::accept(server, nullptr, nullptr);
        if (client < 0) return;
        received = ReadAll(client);
        ::close(client);
    });
    EXPECT_TRUE(WriteToNamedPipe(u"sock", std::string("ab\0c", 4), 5000));
    reader.join();
    ::close(server);
    // The embedded NUL passes through, and one more NUL is appended after the data.
    EXPECT_EQ(received, std::string("ab\0c\0", 5));
}

TEST_F(NamedPipeTest, FailuresAreReportedWithinTheTimeLimit)
{
    // Missing pipe.
    EXPECT_FALSE(WriteToNamedPipeW(u"absent", u"x", 200));
    // A FIFO nobody reads: the wait ends at the limit.
    ASSERT_EQ(::mkfifo(m_folder.Native("lonely").c_str(), 0600), 0);
    // Opening a FIFO that has no reader would block, so the call must give up on its own. The
    // check allows 3 s against the 200 ms limit.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WriteToNamedPipeW(u"lonely", u"x", 200));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // A reader that takes nothing: a long text cannot be written in time.
    const std::string slow = m_folder.Native("slow");
    ASSERT_EQ(::mkfifo(slow.c_str(), 0600), 0);
    // Holding a non-blocking read end lets the writer open the FIFO. Nothing is ever read, so 1
    // MiB cannot fit into the pipe before the limit.
    const int held = ::open(slow.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(held, 0);
    EXPECT_FALSE(WriteToNamedPipe(u"slow", std::string(1 << 20, 'a'), 200));
    ::close(held);
    // A plain file is never written to.
    m_folder.Write("plain", "keep");
    // A regular file at the mapped path is refused, and its content stays "keep".
    EXPECT_FALSE(WriteToNamedPipeW(u"plain", u"x", 200));
    std::ifstream in(m_folder.Native("plain"));
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "keep");
}

TEST(NetworkState, OfflineOptionRoundTrips)
{
    ASSERT_TRUE(SetWorkOffline());
    EXPECT_TRUE(IsWorkingOffline());
    ASSERT_TRUE(SetWorkOnline());
    EXPECT_FALSE(IsWorkingOffline());
}

TEST(NetworkState, HostNames)
{
    EXPECT_FALSE(GetLocalHostName().empty());
    std::u16string official = u"unchanged";
    // A failed lookup leaves the output string unchanged.
    EXPECT_FALSE(ResolveHostName(u"", official));
    EXPECT_EQ(official, u"unchanged");
    EXPECT_TRUE(ResolveHostName(u"localhost", official));
    EXPECT_FALSE(official.empty());
}

TEST(NetworkState, InterfaceSpeedFromRouteTable)
{
    ScratchFolder folder;
    const std::string header = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n";
    folder.Write("net/eth0/operstate", "up\n");
    folder.Write("net/eth0/speed", "1000\n");
    folder.Write("net/wlan0/operstate", "up\n");
    folder.Write("net/wlan0/speed", "54\n");
    folder.Write("net/down0/operstate", "down\n");
    folder.Write("net/virt0/operstate", "unknown\n");
    folder.Write("net/virt0/speed", "-1\n");
    // Speed comes from the route with the lowest metric, read from that interface's speed file in
    // megabits and returned in bits per second. For example, eth0 at metric 100 beats wlan0 at
    // 600, giving 1000 × 1000000. When eth0 has metric 700, wlan0's 54 wins.
    struct Case { std::string routes; uint64_t speed; };
    const Case cases[] = {
        {header, 10},
        {header + "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", 10},
        {header + "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", 1000000000u},
        {header + "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                  "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n", 1000000000u},
        {header + "eth0\t00000000\t0100A8C0\t0003\t0\t0\t700\t00000000\t0\t0\t0\n"
                  "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n", 54000000u},
        {header + "down0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", 0},
        {header + "virt0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", 0},
        {header + "gone0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", 0},
    };
    // With no usable route, as in the header-only case and the second case, the result is 10. A
    // chosen interface that is down, that reports -1, or that has no folder gives 0.
    for (const Case& c : cases) {
        folder.Write("route", c.routes);
        EXPECT_EQ(GetInternetInterfaceSpeedFrom(folder.Native("route"), folder.Native("net")), c.speed) << c.routes;
    }
    // A missing route file also gives the fallback of 10.
    EXPECT_EQ(GetInternetInterfaceSpeedFrom(folder.Native("missing"), folder.Native("net")), 10u);
}
