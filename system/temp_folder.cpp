/*
 * Creates one private folder per process on the first GetTempFolder call, guarded by call_once,
 * and registers its removal at exit; exclusive file creation writes new files into it. A failure
 * to create it is not retried, so later calls return an empty path.
 */
#include "system/temp_folder.h"

#include "platform/native_path.h"
#include "platform/win_error.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::once_flag g_made;
std::string g_folder;

void RemoveFolder()
{
    if (g_folder.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(g_folder, error);
}

void MakeFolder()
{
    const char* base = std::getenv("TMPDIR");
    // TMPDIR is used only when it is absolute, and trailing slashes are trimmed, so "/var/tmp//"
    // becomes "/var/tmp" while "/" stays.
    std::string parent = (base != nullptr && base[0] == '/') ? base : "/tmp";
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    std::string pattern = parent + "/prvx-XXXXXX";
    // mkdtemp fills in the Xs of the pattern in place. On failure g_folder stays empty, and
    // call_once does not run MakeFolder again because it returned normally.
    if (mkdtemp(pattern.data()) == nullptr) {
        SetLastErrorFromErrno();
        return;
    }
    chmod(pattern.c_str(), 0700);
    g_folder = pattern;
    // Removal is registered only after the folder exists.
    std::atexit(RemoveFolder);
}

} // namespace

std::u16string GetTempFolder()
{
    std::call_once(g_made, MakeFolder);
    return FromNativePath(g_folder);
}

bool WriteNewFileExclusive(const std::u16string& path, const std::string& bytes)
{
    if (path.empty())
        return false;
    const std::string native = ToNativePath(path);
    int fd = -1;
    do {
        // O_EXCL together with O_NOFOLLOW makes any existing path, including a link, fail; an
        // interrupted open is retried.
        fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    const char* data = bytes.data();
    size_t left = bytes.size();
    bool written = true;
    while (left > 0) {
        const ssize_t count = write(fd, data, left);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            SetLastErrorFromErrno();
            written = false;
            break;
        }
        data += count;
        left -= static_cast<size_t>(count);
    }
    if (close(fd) != 0)
        written = false;
    if (!written)
        unlink(native.c_str());
    return written;
}
