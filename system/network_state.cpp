/*
 * Keeps the offline option as a value under the user's registry key, answers host-name and
 * route-speed questions from the system, and writes one message to a named pipe mapped onto a FIFO
 * or a local stream socket in the user's runtime folder. WriteToNamedPipe gets the path from
 * NamedPipePath and RuntimeFolder, checks with lstat that the file is this user's, and opens it by
 * its type through OpenFifo or ConnectSocket, which both retry every 10 ms. WriteAll then runs
 * against the same deadline, so opening and writing share one time limit.
 */
#include "system/network_state.h"

#include "system/small_files.h"

#include "platform/platformroot.h"
#include "platform/registry.h"
#include "platform/single_instance.h"
#include "platform/user_folders.h"
#include "text/codepage.h"
#include "text/nocase.h"

#include <cerrno>
#include <chrono>
#include <charconv>
#include <climits>
#include <csignal>
#include <pthread.h>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netdb.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char16_t* kInternetSettingsKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char16_t* kOfflineValue = u"GlobalUserOffline";

// The key is created when missing, so the option can be stored on a fresh profile; the value is a
// 4-byte DWORD.
bool StoreOffline(uint32_t offline)
{
    HKEY key{};
    if (RegCreateKeyW(HKEY_CURRENT_USER, kInternetSettingsKey, &key) != ERROR_SUCCESS) return false;
    const long result = RegSetValueExW(key, kOfflineValue, REG_DWORD, reinterpret_cast<const uint8_t*>(&offline),
                                       sizeof offline);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

using Clock = std::chrono::steady_clock;

// Clamped at 0 so that poll never gets a negative timeout once the deadline has passed.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Writes everything before the deadline on a non-blocking descriptor.
bool WriteAll(int fd, const std::string& data, Clock::time_point deadline)
{
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL keeps a vanished socket peer from raising SIGPIPE; on a FIFO send fails
        // with ENOTSOCK and write is used instead.
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) {
            // A FIFO: a reader that went away would raise SIGPIPE; it is blocked while writing.
            sigset_t pipeSignal, old;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
            const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
            const int error = errno;
            timespec zero{};
            // A SIGPIPE raised by the write stays pending while blocked and is taken here with a
            // zero wait before the old mask returns, so it is never delivered.
            while (sigtimedwait(&pipeSignal, nullptr, &zero) > 0) {
            }
            pthread_sigmask(SIG_SETMASK, &old, nullptr);
            // The signal calls may change errno, so the write's error is put back for the checks
            // below.
            errno = error;
            if (w > 0) {
                done += static_cast<size_t>(w);
                continue;
            }
            if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
        } else if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        // Reached only when nothing was written: waits for the descriptor to take data within the
        // time left; timeout, poll failure, POLLERR or POLLHUP end with false.
        pollfd p{fd, POLLOUT, 0};
        const int left = RemainingMs(deadline);
        if (left == 0 || ::poll(&p, 1, left) <= 0 || (p.revents & (POLLERR | POLLHUP))) return false;
    }
    return true;
}

int OpenFifo(const std::string& path, Clock::time_point deadline)
{
    for (;;) {
        // O_NONBLOCK makes the open fail at once while no reader has the FIFO open instead of
        // blocking, and O_NOFOLLOW refuses a symbolic link in the FIFO's place.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno != ENXIO || RemainingMs(deadline) == 0) return -1; // ENXIO: no reader yet
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ConnectSocket(const std::string& path, Clock::time_point deadline)
{
    // A runtime folder of any length: the address reaches a long path through its folder.
    const CLocalSocketAddress address(path);
    if (!address.IsValid()) return -1;
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        if (::connect(fd, address.Get(), address.Length()) == 0) {
            ucred peer{};
            socklen_t size = sizeof peer;
            // The owner is checked on the connected peer itself, so a socket file of this user
            // served by another user's process is refused.
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
                ::close(fd);
                return -1;
            }
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            return fd;
        }
        const int error = errno;
        ::close(fd);
        // A server busy with another client refuses until it listens again.
        if ((error != ECONNREFUSED && error != EAGAIN) || RemainingMs(deadline) == 0) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string RuntimeFolder()
{
    const std::string runtime = UserRuntimeFolder();
    struct stat st{};
    // The user runtime folder is used only when it exists as a directory; otherwise "run" under
    // the platform root is created with mode 0700, the mkdir results ignored because an existing
    // folder makes them fail.
    if (!runtime.empty() && ::stat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return runtime;
    const std::string root = GetPlatformRoot();
    if (root.empty()) return {};
    const std::string folder = root + "/run";
    ::mkdir(root.c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

} // namespace

bool IsWorkingOffline()
{
    HKEY key{};
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kInternetSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    uint32_t value = 0, type = 0, size = sizeof value;
    const long result = RegQueryValueExW(key, kOfflineValue, &type, reinterpret_cast<uint8_t*>(&value), &size);
    RegCloseKey(key);
    // Only a DWORD value counts; a missing key or value, or any other type, reads as online.
    return result == ERROR_SUCCESS && type == REG_DWORD && value != 0;
}

bool SetWorkOffline() { return StoreOffline(1); }

bool SetWorkOnline() { return StoreOffline(0); }

std::u16string GetLocalHostName()
{
    char name[256] = {};
    // One byte is held back from gethostname, so the zero-filled buffer stays terminated even when
    // the name is cut.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return NarrowToWide(name, GetACP(), kCodePageUtf8);
}

bool ResolveHostName(const std::u16string& hostName, std::u16string& officialName)
{
    const std::string name = WideToNarrow(hostName, kCodePageUtf8, kCodePageUtf8);
    if (name.empty()) return false;
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    // AI_CANONNAME asks for the canonical name in the first result; without one the given name is
    // returned. The name is copied before freeaddrinfo, since it lives in the list.
    const std::string canonical = found->ai_canonname ? found->ai_canonname : name;
    ::freeaddrinfo(found);
    officialName = NarrowToWide(canonical, GetACP(), kCodePageUtf8);
    return true;
}

uint64_t GetInternetInterfaceSpeed()
{
    return GetInternetInterfaceSpeedFrom("/proc/net/route", "/sys/class/net");
}

uint64_t GetInternetInterfaceSpeedFrom(const std::string& routeFile, const std::string& interfaceFolder)
{
    // Lines: Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the default route has
    // destination and mask 00000000 and the up flag (1).
    std::istringstream routes(ReadSmallFile(routeFile));
    std::string line, best;
    long bestMetric = LONG_MAX;
    std::getline(routes, line); // column names
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refCount, use, metric, mask;
        if (!(fields >> iface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) continue;
        unsigned flagBits = 0;
        long metricValue = 0;
        // Flags are hexadecimal and the metric decimal; a field that does not parse leaves 0, so
        // an unreadable metric ranks first.
        std::from_chars(flags.data(), flags.data() + flags.size(), flagBits, 16);
        std::from_chars(metric.data(), metric.data() + metric.size(), metricValue);
        if (destination != "00000000" || mask != "00000000" || !(flagBits & 1)) continue;
        // The name becomes part of a path below, so names that could leave the interface folder
        // are skipped.
        if (iface.find('/') != std::string::npos || iface == "." || iface == "..") continue;
        // The lowest metric wins; on equal metrics the earlier line stays.
        if (metricValue < bestMetric) {
            bestMetric = metricValue;
            best = iface;
        }
    }
    if (best.empty()) return 10;
    const std::string folder = interfaceFolder + "/" + best;
    const std::string state = TrimLineEnd(ReadSmallFile(folder + "/operstate"));
    // Both "up" and "unknown" go on to the speed; any other state, or a missing file, gives 0.
    if (state != "up" && state != "unknown") return 0;
    const std::string speed = TrimLineEnd(ReadSmallFile(folder + "/speed"));
    long long megabits = 0;
    auto [end, error] = std::from_chars(speed.data(), speed.data() + speed.size(), megabits);
    // The whole text must be a positive decimal number of megabits; e.g. "1000" gives 1000 ×
    // 1000000 = 1000000000, while "-1" or an empty file gives 0.
    if (error != std::errc() || end != speed.data() + speed.size() || megabits <= 0) return 0;
    return static_cast<uint64_t>(megabits) * 1000000u;
}

std::string NamedPipePath(const std::u16string& pipeName)
{
    std::u16string name = pipeName;
    // Only the first matching prefix is removed, ignoring case; e.g. "\\.\pipe\a\b" becomes "a_b".
    for (const char16_t* prefix : {u"\\\\.\\pipe\\", u"\\\\?\\pipe\\"})
        if (BeginsWithNoCaseW(name, prefix)) {
            name.erase(0, std::char_traits<char16_t>::length(prefix));
            break;
        }
    for (char16_t& c : name)
        if (c == u'\\' || c == u'/') c = u'_';
    // With every separator already replaced, only an empty name, "." or ".." could still name
    // something other than a file in the folder.
    if (name.empty() || name == u"." || name == u"..") return {};
    const std::string folder = RuntimeFolder();
    if (folder.empty()) return {};
    return folder + "/" + WideToNarrow(name, kCodePageUtf8, kCodePageUtf8);
}

bool WriteToNamedPipe(const std::u16string& pipeName, const std::string& bytes, int timeoutMs)
{
    const std::string path = NamedPipePath(pipeName);
    if (path.empty()) return false;
    struct stat st{};
    // lstat neither follows nor accepts a symbolic link, and the file's owner must be this user.
    if (::lstat(path.c_str(), &st) != 0 || st.st_uid != ::getuid()) return false;
    // A zero or negative limit makes the deadline now, so the open and the write are each tried
    // once without waiting.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    int fd = -1;
    if (S_ISFIFO(st.st_mode)) {
        fd = OpenFifo(path, deadline);
        struct stat opened{};
        // fstat checks the opened descriptor again, since the file could have been replaced
        // between lstat and open.
        if (fd >= 0 && (::fstat(fd, &opened) != 0 || !S_ISFIFO(opened.st_mode) || opened.st_uid != ::getuid())) {
            ::close(fd);
            fd = -1;
        }
    } else if (S_ISSOCK(st.st_mode)) {
        fd = ConnectSocket(path, deadline);
    }
    if (fd < 0) return false;
    std::string data = bytes;
    // The terminating zero goes into the same buffer, so it is written in one WriteAll call with
    // the text.
    data.push_back('\0');
    const bool written = WriteAll(fd, data, deadline);
    ::close(fd);
    return written;
}

bool WriteToNamedPipeW(const std::u16string& pipeName, const std::u16string& text, int timeoutMs)
{
    return WriteToNamedPipe(pipeName, WideToNarrow(text, kCodePageUtf8, kCodePageUtf8), timeoutMs);
}

bool SendToNamedPipe(const std::u16string& pipeName, const std::u16string& text, int timeoutMs)
{
    return WriteToNamedPipeW(pipeName, text, timeoutMs);
}
