#include "platform/trash.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool MakeFolders(const std::string& path)
{
    if (path.empty())
        return false;
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (at == std::string::npos)
            break;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) == nullptr)
        return std::string();
    return std::string(buffer) + "/" + path;
}

// "%"-escapes every byte outside the unreserved set and "/", as the info file's Path key asks.
std::string EscapePath(std::string_view path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string DeletionDate()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

enum class MoveResult { Moved, OtherDevice, Failed };

MoveResult MoveInto(const std::string& source, const std::string& trash, std::string* trashedPath)
{
    if (!MakeFolders(trash + "/files") || !MakeFolders(trash + "/info"))
        return MoveResult::Failed;
    std::string base = source.substr(source.rfind('/') + 1);
    std::string stem = base, extension;
    std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        stem = base.substr(0, dot);
        extension = base.substr(dot);
    }
    const std::string info = "[Trash Info]\nPath=" + EscapePath(source) + "\nDeletionDate=" + DeletionDate() + "\n";
    for (int attempt = 1; attempt < 10000; ++attempt) {
        std::string name = attempt == 1 ? base : stem + "." + std::to_string(attempt) + extension;
        std::string infoPath = trash + "/info/" + name + ".trashinfo";
        int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return MoveResult::Failed;
        }
        bool written = WriteAll(fd, info) && ::fsync(fd) == 0;
        written = ::close(fd) == 0 && written;
        std::string target = trash + "/files/" + name;
        struct stat existing {};
        if (written && ::lstat(target.c_str(), &existing) == 0) {
            ::unlink(infoPath.c_str()); // a stray file without its info: take another name
            continue;
        }
        if (written && ::rename(source.c_str(), target.c_str()) == 0) {
            if (trashedPath)
                *trashedPath = target;
            return MoveResult::Moved;
        }
        int error = errno;
        ::unlink(infoPath.c_str());
        return written && error == EXDEV ? MoveResult::OtherDevice : MoveResult::Failed;
    }
    return MoveResult::Failed;
}

// The top folder of the file system that holds the path.
std::string TopFolder(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::string();
    std::string top = path.substr(0, path.rfind('/'));
    while (!top.empty()) {
        std::string parent = top.substr(0, top.rfind('/'));
        struct stat up {};
        if (::stat(parent.empty() ? "/" : parent.c_str(), &up) != 0 || up.st_dev != info.st_dev)
            break;
        top = parent;
    }
    return top;
}

} // namespace

std::string GetHomeTrashFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return std::string();
    return std::string(home) + "/.local/share/Trash";
}

bool MoveToTrash(const std::string& path, const std::string& trashFolder, std::string* trashedPath)
{
    std::string source = AbsolutePath(path);
    struct stat info {};
    if (source.empty() || ::lstat(source.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    std::string trash = trashFolder.empty() ? GetHomeTrashFolder() : trashFolder;
    if (trash.empty())
        return false;
    MoveResult result = MoveInto(source, trash, trashedPath);
    if (result != MoveResult::OtherDevice)
        return result == MoveResult::Moved;
    std::string top = TopFolder(source);
    return MoveInto(source, top + "/.Trash-" + std::to_string(::getuid()), trashedPath) == MoveResult::Moved;
}
