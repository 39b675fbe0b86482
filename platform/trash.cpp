#include "platform/trash.h"

#include "platform/fd_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

std::string PercentEncodePath(const std::string& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

namespace {

// Moves across file systems: copies, then removes the source; a failed copy is undone.
bool CopyThenRemove(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code error;
    std::filesystem::copy(
        from, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
        error);
    if (error) {
        std::filesystem::remove_all(to, error);
        return false;
    }
    std::filesystem::remove_all(from, error);
    return !error;
}

} // namespace

std::string GetTrashFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share/Trash";
    return {};
}

std::string MakeTrashInfo(const std::string& absolutePath, long long deletionTime)
{
    const time_t when = static_cast<time_t>(deletionTime);
    struct tm local
    {
    };
    localtime_r(&when, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return "[Trash Info]\nPath=" + PercentEncodePath(absolutePath) + "\nDeletionDate=" + stamp + "\n";
}

bool MoveToTrash(const std::string& nativePath)
{
    struct stat status
    {
    };
    if (nativePath.empty() || ::lstat(nativePath.c_str(), &status) != 0)
        return false;
    const std::string trash = GetTrashFolder();
    if (trash.empty())
        return false;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(nativePath, error);
    if (error)
        return false;
    absolute = absolute.lexically_normal();
    std::string absoluteText = absolute.string();
    while (absoluteText.size() > 1 && absoluteText.back() == '/')
        absoluteText.pop_back();
    const std::string base = std::filesystem::path(absoluteText).filename().string();
    if (base.empty() || base == "." || base == "..")
        return false;
    const std::string files = trash + "/files";
    const std::string info = trash + "/info";
    std::filesystem::create_directories(files, error);
    std::filesystem::create_directories(info, error);
    ::chmod(trash.c_str(), 0700);

    // The info file is made exclusively first: it reserves the name in the trash.
    const std::string text = MakeTrashInfo(absoluteText, static_cast<long long>(std::time(nullptr)));
    for (int number = 1; number < 10000; ++number) {
        std::string name = base;
        if (number > 1) {
            const std::string::size_type dot = base.rfind('.');
            if (dot != std::string::npos && dot > 0)
                name = base.substr(0, dot) + "." + std::to_string(number) + base.substr(dot);
            else
                name = base + "." + std::to_string(number);
        }
        const std::string infoPath = info + "/" + name + ".trashinfo";
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = WriteAll(fd, text);
        const bool closed = ::close(fd) == 0;
        const std::string target = files + "/" + name;
        struct stat existing
        {
        };
        bool moved = false;
        if (written && closed && ::lstat(target.c_str(), &existing) != 0) {
            if (::rename(absoluteText.c_str(), target.c_str()) == 0)
                moved = true;
            else if (errno == EXDEV)
                moved = CopyThenRemove(absoluteText, target);
        } else if (written && closed) {
            ::unlink(infoPath.c_str());
            continue;
        }
        if (!moved)
            ::unlink(infoPath.c_str());
        return moved;
    }
    return false;
}
