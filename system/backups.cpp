/*
 * Keeps an unbroken run of numbered backups beside a file and creates uniquely named empty files
 * in the temporary folder. RotateBackups counts the backups from number 1 up to the first missing
 * one, deletes those numbered keep and above, and renames the rest one number up, highest first.
 * It then copies the file to number 1. MakeTempFileName tries 16-bit hex names until an exclusive
 * create succeeds.
 */
#include "system/backups.h"

#include "platform/file_operations.h"
#include "text/native_path.h"
#include "platform/win_error.h"
#include "system/exclusive_file.h"
#include "system/file_tests.h"
#include "system/procquery.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kMaximumBackups = 99;

bool BackupExists(const std::u16string& path, int number)
{
    return FileExistsWithAccess(BackupFileName(path, number), false);
}

} // namespace

std::u16string BackupFileName(const std::u16string& path, int number)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, ".%03d", number);
    return path + std::u16string(digits, digits + std::char_traits<char>::length(digits));
}

uint32_t RotateBackups(const std::u16string& path, int keep)
{
    int count = 0;
    while (count < kMaximumBackups && BackupExists(path, count + 1))
        ++count;
    // With keep 3 and backups .001 to .005, this deletes .005, .004 and .003, which frees the
    // number that .002 moves into.
    for (int number = count; number >= keep && number > 0; --number) {
        if (BackupExists(path, number))
            unlink(ToNativePath(BackupFileName(path, number)).c_str());
    }
    if (keep <= 0)
        return 0;
    if (keep > 1 && count > 0) {
        // Renames run from the highest number down, so no rename lands on a backup that has not
        // moved yet: .002 becomes .003, then .001 becomes .002.
        for (int number = std::min(count + 1, keep); number >= 2; --number) {
            if (!BackupExists(path, number - 1))
                continue;
            if (!MoveFileW(BackupFileName(path, number - 1), BackupFileName(path, number)))
                return GetLastError();
        }
    }
    if (!FileExists(path))
        return ERROR_FILE_NOT_FOUND;
    return CopyFileW(path, BackupFileName(path, 1), false) ? 0 : GetLastError();
}

std::u16string MakeTempFileName(const std::u16string& prefix)
{
    static std::atomic<unsigned> counter{0};
    const std::u16string folder = GetTempFolder();
    if (folder.empty())
        return {};
    std::u16string start;
    for (char16_t c : prefix) {
        if (start.size() == 3)
            break;
        if (c != u'/' && c != u'\\' && c != u'\0')
            start += c;
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    // Clock ticks mixed with the process id make processes tend to start at different numbers, and
    // the shared atomic counter spreads calls within one process.
    const unsigned first = static_cast<unsigned>(now) ^ (static_cast<unsigned>(getpid()) << 4);
    for (unsigned attempt = 0; attempt < 0x10000; ++attempt) {
        const unsigned number = (first + attempt + counter.fetch_add(1)) & 0xFFFF;
        if (number == 0)
            continue;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", number);
        const std::u16string path =
            folder + u"/" + start + std::u16string(hex, hex + std::char_traits<char>::length(hex)) + u".tmp";
        if (WriteNewFileExclusive(path, std::string()))
            return path;
        // Only a name that is already taken moves on to the next number; any other failure ends
        // the search with an empty path.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return {};
    }
    return {};
}
