// The single-instance lock and the local socket of the hand-over.
#include "platform/single_instance.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

namespace {

TEST(SingleInstance, SecondLockSeesTheFirstUntilItIsReleased)
{
    ScratchFolder scratch;
    CSingleInstanceMutex first;
    ASSERT_TRUE(first.Create(scratch.Path(), "first\n"));
    EXPECT_FALSE(first.IsAlreadyRunning());
    EXPECT_EQ(scratch.Read("prvx-" + std::to_string(geteuid()) + ".lock"), "first\n");
    CSingleInstanceMutex second;
    EXPECT_FALSE(second.Create(scratch.Path(), "second\n"));
    EXPECT_TRUE(second.IsAlreadyRunning());
    EXPECT_EQ(second.HolderText(), "first\n") << "the holder's text is left as it wrote it";
    EXPECT_EQ(second.HandoverAddress(), first.HandoverAddress());
    first.Release();
    EXPECT_TRUE(second.Create(scratch.Path(), "second\n"));
    EXPECT_FALSE(second.IsAlreadyRunning());
    EXPECT_EQ(scratch.Read("prvx-" + std::to_string(geteuid()) + ".lock"), "second\n");
}

// The lock and its hand-over address in a folder of any length and any bytes: the address is the
// same for every spelling of the folder (a link, a trailing slash), fits a local socket, and a
// record sent to it arrives.
TEST(SingleInstance, HandoverReachesTheHolderWhateverTheFolder)
{
    ScratchFolder scratch;
    const struct {
        const char* what;
        std::string name;
    } rows[] = {
        {"short", "data"},
        {"blanks and bytes that are not UTF-8", "da ta\xE9\xFF folder"},
        {"longer than a socket path", std::string(120, 'd')},
        {"longer than two", std::string(240, 'e')},
        {"deep, past 300 bytes", std::string(200, 'f') + "/" + std::string(150, 'g') + "/P\xE4rvex"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string folder = scratch.Native(row.name);
        std::filesystem::create_directories(folder);
        const std::string link = scratch.Native("link");
        std::filesystem::remove(link);
        std::filesystem::create_directory_symlink(folder, link);

        CSingleInstanceMutex holder;
        ASSERT_TRUE(holder.Create(folder, "1\nroot\n"));
        CHandoverServer server;
        ASSERT_TRUE(server.Listen(holder.HandoverAddress())) << server.LastError();
        for (const std::string& spelling : {folder, folder + "/", link, link + "/"}) {
            CSingleInstanceMutex later;
            EXPECT_FALSE(later.Create(spelling));
            EXPECT_TRUE(later.IsAlreadyRunning()) << spelling.size();
            EXPECT_EQ(later.HolderText(), "1\nroot\n");
            EXPECT_EQ(later.HandoverAddress(), holder.HandoverAddress());
        }
        const std::string record(10004, '\x05');
        std::thread sender([&] { EXPECT_TRUE(SendHandoverRecord(holder.HandoverAddress(), record)); });
        pollfd entry{server.Fd(), POLLIN, 0};
        ASSERT_EQ(poll(&entry, 1, 5000), 1);
        std::string received;
        EXPECT_TRUE(server.Receive(received, record.size(), 2000));
        sender.join();
        EXPECT_EQ(received, record);
        // Another listener on a taken address is refused, and says why.
        CHandoverServer second;
        EXPECT_FALSE(second.Listen(holder.HandoverAddress()));
        EXPECT_FALSE(second.LastError().empty());
        server.Close();
        holder.Release();
        EXPECT_FALSE(SendHandoverRecord(holder.HandoverAddress(), record));
    }
}

TEST(SingleInstance, LockOfAnotherUserIsNotTaken)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to make a file of another user";
    ScratchFolder scratch;
    const std::string lock = scratch.Write("prvx-" + std::to_string(geteuid()) + ".lock", "");
    ASSERT_EQ(chown(lock.c_str(), 65534, 65534), 0);
    CSingleInstanceMutex mutex;
    EXPECT_FALSE(mutex.Create(scratch.Path(), "x\n"));
    EXPECT_FALSE(mutex.IsAlreadyRunning());
    EXPECT_TRUE(mutex.HandoverAddress().empty());
}

TEST(SingleInstance, FolderIsTheUsersOwn)
{
    ScratchFolder scratch;
    const ScopedVariable root("PRVX_PLATFORM_ROOT", scratch.Native("root"));
    const std::string folder = GetSingleInstanceFolder();
    ASSERT_EQ(folder, scratch.Native("root/instance-" + std::to_string(geteuid())));
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A folder others may enter is not used.
    chmod(folder.c_str(), 0755);
    EXPECT_TRUE(GetSingleInstanceFolder().empty());
}

// Waits until a connection is waiting, as the program's notifier does.
bool WaitForPeer(const CHandoverServer& server)
{
    pollfd entry{server.Fd(), POLLIN, 0};
    return poll(&entry, 1, 2000) == 1;
}

// Sends the bytes from another thread and receives them on this one.
bool RoundTrip(CHandoverServer& server, const std::string& path, const std::string& bytes, std::string& received)
{
    std::thread sender([&] { SendHandoverRecord(path, bytes); });
    const bool got = WaitForPeer(server) && server.Receive(received, 10004, 2000);
    sender.join();
    return got;
}

// Over a socket file's path as short as can be and one in a folder longer than an address holds
// (the mail client's windows and pipes have such files), and over an abstract name.
TEST(HandoverSocket, OnlyWholeRecordsArrive)
{
    ScratchFolder scratch;
    const std::string deep = scratch.Native(std::string(150, 'p') + "/" + std::string(100, 'q'));
    std::filesystem::create_directories(deep);
    for (const std::string& path :
         {scratch.Native("prvx.sock"), deep + "/prvx.sock", std::string(1, '\0') + "prvx-test-" + scratch.Path()}) {
        SCOPED_TRACE(path.size());
        CHandoverServer server;
        ASSERT_TRUE(server.Listen(path)) << server.LastError();
        std::string received;
        const std::string record(10004, '\x07');
        EXPECT_TRUE(RoundTrip(server, path, record, received));
        EXPECT_EQ(received, record);
        EXPECT_FALSE(RoundTrip(server, path, record.substr(1), received));
        EXPECT_TRUE(received.empty());
        EXPECT_FALSE(RoundTrip(server, path, record + record, received));
        EXPECT_FALSE(server.Receive(received, 10004, 100)); // nobody waiting
        server.Close();
        EXPECT_FALSE(SendHandoverRecord(path, record)); // nobody listening
        if (path[0] != '\0') {
            EXPECT_FALSE(std::filesystem::exists(path)) << "the socket file is left behind";
        }
    }
}

// A peer's connection, made on the abstract name.
int ConnectPeer(const std::string& name)
{
    const CLocalSocketAddress address(name);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, address.Get(), address.Length()) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads the peer as its bytes come, each read waiting for nothing, until it is done with.
CHandoverPeer::State ReadToTheEnd(CHandoverPeer& peer)
{
    CHandoverPeer::State state = peer.ReadAvailable();
    while (state == CHandoverPeer::State::Reading) {
        pollfd entry{peer.Fd(), POLLIN, 0};
        if (poll(&entry, 1, 2000) != 1)
            break;
        state = peer.ReadAvailable();
    }
    return state;
}

// Connections are read as their bytes come, never waited for: a peer that sends nothing leaves
// its connection reading while another's record is taken; a record sent in parts is whole once
// its peer closes; more or fewer bytes than a record are refused.
TEST(HandoverSocket, PeersAreReadWithoutWaitingForThem)
{
    ScratchFolder scratch;
    const std::string name = std::string(1, '\0') + "prvx-peers-" + scratch.Path();
    CHandoverServer server;
    ASSERT_TRUE(server.Listen(name)) << server.LastError();
    const std::string record(10004, '\x05');

    const int silent = ConnectPeer(name);
    ASSERT_GE(silent, 0);
    ASSERT_TRUE(WaitForPeer(server));
    const std::unique_ptr<CHandoverPeer> quiet = server.AcceptPeer(record.size());
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->ReadAvailable(), CHandoverPeer::State::Reading);

    const int talker = ConnectPeer(name);
    ASSERT_GE(talker, 0);
    ASSERT_TRUE(WaitForPeer(server));
    const std::unique_ptr<CHandoverPeer> peer = server.AcceptPeer(record.size());
    ASSERT_TRUE(peer);
    ASSERT_EQ(send(talker, record.data(), 4000, MSG_NOSIGNAL), 4000);
    pollfd entry{peer->Fd(), POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 2000), 1);
    EXPECT_EQ(peer->ReadAvailable(), CHandoverPeer::State::Reading) << "a part is not a record";
    ASSERT_EQ(send(talker, record.data() + 4000, record.size() - 4000, MSG_NOSIGNAL),
              static_cast<ssize_t>(record.size() - 4000));
    shutdown(talker, SHUT_WR);
    EXPECT_EQ(ReadToTheEnd(*peer), CHandoverPeer::State::Complete);
    EXPECT_EQ(peer->Record(), record);
    EXPECT_EQ(peer->Fd(), -1) << "the connection stays open";
    close(talker);
    EXPECT_EQ(quiet->ReadAvailable(), CHandoverPeer::State::Reading);

    for (const std::string& wrong : {record.substr(1), record + "x", std::string()}) {
        SCOPED_TRACE(wrong.size());
        const int sender = ConnectPeer(name);
        ASSERT_GE(sender, 0);
        std::thread writer([&] {
            size_t done = 0;
            while (done < wrong.size()) {
                const ssize_t put = send(sender, wrong.data() + done, wrong.size() - done, MSG_NOSIGNAL);
                if (put <= 0)
                    break;
                done += static_cast<size_t>(put);
            }
            shutdown(sender, SHUT_WR);
        });
        ASSERT_TRUE(WaitForPeer(server));
        const std::unique_ptr<CHandoverPeer> wrongPeer = server.AcceptPeer(record.size());
        ASSERT_TRUE(wrongPeer);
        EXPECT_EQ(ReadToTheEnd(*wrongPeer), CHandoverPeer::State::Failed);
        EXPECT_TRUE(wrongPeer->Record().empty());
        writer.join();
        close(sender);
    }
    EXPECT_FALSE(server.AcceptPeer(record.size())) << "nobody waits";
    close(silent);
    EXPECT_EQ(ReadToTheEnd(*quiet), CHandoverPeer::State::Failed);
}

// Over a socket file and over an abstract name, which any user may reach: only the user's own
// records arrive, and a listener of another user gets none of the user's.
TEST(HandoverSocket, PeerOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to run a peer under another user id";
    ScratchFolder scratch;
    chmod(scratch.Path().c_str(), 0777);
    for (const std::string& name : {scratch.Native("prvx.sock"), std::string(1, '\0') + "prvx-peer-" + scratch.Path()}) {
        SCOPED_TRACE(name[0] == '\0' ? "abstract" : "file");
        CHandoverServer server;
        ASSERT_TRUE(server.Listen(name));
        if (name[0] != '\0')
            chmod(name.c_str(), 0777);
        const pid_t child = fork();
        if (child == 0) {
            if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
                _exit(2);
            // A peer that sends a well-formed record without any check of its own.
            const CLocalSocketAddress address(name);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (connect(fd, address.Get(), address.Length()) != 0)
                _exit(3);
            const std::string record(10004, 'x');
            // The receiver may have refused the peer already: the send's result does not matter.
            send(fd, record.data(), record.size(), MSG_NOSIGNAL);
            close(fd);
            _exit(0);
        }
        std::string received;
        ASSERT_TRUE(WaitForPeer(server));
        const bool got = server.Receive(received, 10004, 2000);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_FALSE(got);
        EXPECT_TRUE(received.empty());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        server.Close();
    }
    // A listener of another user on the abstract name: the user's record is not given to it.
    const std::string name = std::string(1, '\0') + "prvx-squat-" + scratch.Path();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t squatter = fork();
    if (squatter == 0) {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(2);
        CHandoverServer other;
        if (!other.Listen(name))
            _exit(3);
        (void)!write(ready[1], "r", 1);
        // It takes whatever arrives, from anyone.
        pollfd entry{other.Fd(), POLLIN, 0};
        if (poll(&entry, 1, 3000) != 1)
            _exit(0);
        const int peer = accept(other.Fd(), nullptr, nullptr);
        char byte = 0;
        pollfd data{peer, POLLIN, 0};
        _exit(peer >= 0 && poll(&data, 1, 2000) == 1 && recv(peer, &byte, 1, 0) == 1 ? 4 : 0);
    }
    char go = 0;
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    EXPECT_FALSE(SendHandoverRecord(name, std::string(10004, 'y')));
    int status = 0;
    waitpid(squatter, &status, 0);
    close(ready[0]);
    close(ready[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's listener took the record";
}

} // namespace
