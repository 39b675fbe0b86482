/*
 * Moves and copies files by POSIX calls with Windows-style results, setting the last error on
 * failure, and keeps numbered copies of a file as name.001 to name.999. KeepNumberedFile takes the
 * highest number in use and reuses it when that copy's bytes match the file. Otherwise it copies
 * or moves the file to the next number, using the no-replace move and the fail-if-exists copy.
 */
#include "platform/file_operations.h"

#include "platform/file_steps.h"
#include "text/native_path.h"
#include "platform/replacement_file.h"
#include "platform/win_error.h"
#include "text/block_file_reader.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool MoveFileW(const std::u16string& from, const std::u16string& to)
{
    const std::string source = ToNativePath(from);
    const std::string target = ToNativePath(to);
    // RENAME_NOREPLACE makes the move fail with EEXIST rather than overwrite the target.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        SetLastErrorFromErrno();
        return false;
    }
    // A file system without the no-replace rename: link the new name, then drop the old one.
    if (link(source.c_str(), target.c_str()) != 0) {
        SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : WinErrorFromErrno(errno));
        return false;
    }
    // The new name is linked before the old one is dropped, and link refuses an existing target
    // just as the no-replace rename does.
    unlink(source.c_str());
    return true;
}

bool CopyFileW(const std::u16string& from, const std::u16string& to, bool failIfExists)
{
    const std::string source = ToNativePath(from);
    const std::string target = ToNativePath(to);
    // A folder, device or pipe is refused (ERROR_ACCESS_DENIED) without waiting on it.
    const int in = OpenRegularFileForReading(source);
    if (in < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    struct stat existing {};
    // lstat counts even a dangling link as an existing target.
    if (failIfExists && lstat(target.c_str(), &existing) == 0) {
        SetLastError(ERROR_FILE_EXISTS);
        close(in);
        return false;
    }
    CReplacementFile copy(target);
    bool good = copy.IsOpen();
    char buffer[65536];
    while (good) {
        const ssize_t count = read(in, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            SetLastErrorFromErrno();
            good = false;
            break;
        }
        if (count == 0)
            break;
        good = copy.Write(std::string_view(buffer, static_cast<std::size_t>(count)));
    }
    close(in);
    // The copy is committed only after every read and write succeeded.
    return good && copy.Commit();
}

namespace {

constexpr int kMostNumbers = 999;

std::u16string NumberedName(const std::u16string& path, int number)
{
    char digits[8];
    // Example: 7 gives ".007"; every number up to 999 fits the four characters that are kept.
    std::snprintf(digits, sizeof digits, ".%03d", number);
    return path + std::u16string(digits, digits + 4);
}

// The highest number of a file or anything else there; 0 for none.
int HighestNumber(const std::u16string& path)
{
    for (int number = kMostNumbers; number >= 1; --number) {
        struct stat info {};
        // Any error but ENOENT counts the number as taken. Example: with .001 and .003 present
        // this returns 3, so the next kept file is .004.
        if (lstat(ToNativePath(NumberedName(path, number)).c_str(), &info) == 0 || errno != ENOENT)
            return number;
    }
    return 0;
}

std::u16string NameOf(const std::u16string& path)
{
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::u16string HighestNumberedFile(const std::u16string& path)
{
    const int highest = HighestNumber(path);
    return highest == 0 ? std::u16string() : NumberedName(path, highest);
}

std::u16string KeepNumberedFile(const std::u16string& path, KeepBy how)
{
    const int highest = HighestNumber(path);
    // 999 is in use, so no number is left.
    if (highest >= kMostNumbers) {
        SetLastError(ERROR_FILE_EXISTS);
        return {};
    }
    // Kept already (a run that ended before it wrote the file again): the copy there serves.
    if (how != KeepBy::Move && highest > 0) {
        std::string last, now;
        if (ReadRegularFile(ToNativePath(NumberedName(path, highest)), last) &&
            ReadRegularFile(ToNativePath(path), now) && last == now)
            return NameOf(NumberedName(path, highest));
    }
    const std::u16string kept = NumberedName(path, highest + 1);
    const bool copied = how != KeepBy::Move && CopyFileW(path, kept, true);
    // Move only moves, and Copy fails when the copy failed; any other way falls back to moving
    // when the copy fails.
    if (!copied && (how == KeepBy::Copy || !MoveFileW(path, kept)))
        return {};
    ReachFileStep("keep: file kept");
    // Only the file name is returned, without its folder.
    return NameOf(kept);
}
