#include "system/file_times.h"

#include "platform/native_path.h"
#include "system/file_tests.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// The time value of a file time, no earlier than 1970.
int64_t TimeValueOf(const FILETIME& time)
{
    const int64_t value = FileTimeToUnixTime(time);
    return value < 0 ? 0 : value;
}

void FillTime(const FILETIME& fileTime, std::u16string& text, int32_t& minutes, int32_t& age)
{
    const int64_t value = TimeValueOf(fileTime);
    text = FormatLocalFileTimeText(value);
    minutes = static_cast<int32_t>(value / 60);
    age = static_cast<int32_t>(static_cast<uint32_t>(Now()) - static_cast<uint32_t>(value)) / 60;
}

bool FindEntry(const std::u16string& path, WIN32_FIND_DATAW& data)
{
    return !path.empty() && FindFirstFile(path, data);
}

bool ReadStatus(const std::u16string& path, WIN32_FIND_DATAW& data)
{
    return GetPathFindData(path, data);
}

} // namespace

int64_t FileTimeToUnixTime(const FILETIME& time)
{
    return static_cast<int64_t>(FileTimeToUInt64(time) / 10000000u) - 11644473600ll;
}

std::u16string FormatLocalFileTimeText(int64_t time)
{
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm local {};
    if (localtime_r(&seconds, &local) == nullptr)
        return {};
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mon + 1,
                                     local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {};
    return std::u16string(buffer, buffer + length);
}

void GetFileTimesAndSize(const std::u16string& path, std::u16string& creationText, std::u16string& lastWriteText,
                         std::u16string& lastAccessText, int32_t& creationMinutes, int32_t& lastWriteMinutes,
                         int32_t& lastAccessMinutes, int32_t& creationAge, int32_t& lastWriteAge,
                         int32_t& lastAccessAge, int32_t& size)
{
    WIN32_FIND_DATAW data;
    if (!FindEntry(path, data))
        return;
    FillTime(data.ftCreationTime, creationText, creationMinutes, creationAge);
    FillTime(data.ftLastWriteTime, lastWriteText, lastWriteMinutes, lastWriteAge);
    FillTime(data.ftLastAccessTime, lastAccessText, lastAccessMinutes, lastAccessAge);
    size = static_cast<int32_t>(data.nFileSizeLow);
}

void GetFileModifiedTime(const std::u16string& path, int64_t& time)
{
    WIN32_FIND_DATAW data;
    if (FindEntry(path, data))
        time = FileTimeToUnixTime(data.ftLastWriteTime);
}

void GetFileCreationTime(const std::u16string& path, int64_t& time)
{
    WIN32_FIND_DATAW data;
    if (FindEntry(path, data))
        time = FileTimeToUnixTime(data.ftCreationTime);
}

int64_t GetFileLastWriteTimeByFind(const std::u16string& path)
{
    WIN32_FIND_DATAW data;
    return FindEntry(path, data) ? FileTimeToUnixTime(data.ftLastWriteTime) : 0;
}

bool IsFileNewerThan(const std::u16string& path, int64_t time)
{
    WIN32_FIND_DATAW data;
    return FindEntry(path, data) && FileTimeToUnixTime(data.ftLastWriteTime) > time;
}

uint64_t GetFileLastWriteFileTime(const std::u16string& path)
{
    WIN32_FIND_DATAW data;
    return ReadStatus(path, data) ? FileTimeToUInt64(data.ftLastWriteTime) : FileTimeToUInt64(GetSystemTimeAsFileTime());
}

uint64_t GetFileCreationFileTime(const std::u16string& path)
{
    WIN32_FIND_DATAW data;
    return ReadStatus(path, data) ? FileTimeToUInt64(data.ftCreationTime) : FileTimeToUInt64(GetSystemTimeAsFileTime());
}

bool SetFileLastWriteFileTime(const std::u16string& path, const FILETIME& time)
{
    if (path.empty())
        return false;
    const uint64_t value = FileTimeToUInt64(time);
    const uint64_t epoch = 116444736000000000ull;
    const int64_t since1970 = static_cast<int64_t>(value) - static_cast<int64_t>(epoch);
    timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    const int64_t seconds = since1970 >= 0 ? since1970 / 10000000 : -((-since1970 + 9999999) / 10000000);
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>((since1970 - seconds * 10000000) * 100);
    return utimensat(AT_FDCWD, ToNativePath(path).c_str(), times, 0) == 0;
}

bool SetFileCreationFileTime(const std::u16string& path, const FILETIME& time)
{
    (void)path;
    (void)time;
    return false;
}

uint32_t GetFileSizeLow(const std::u16string& path)
{
    WIN32_FIND_DATAW data;
    return FindEntry(path, data) ? data.nFileSizeLow : 0;
}

int32_t GetFileSizeViaFile(const std::u16string& path)
{
    if (!FileExists(path))
        return -1;
    const int fd = open(ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -2;
    struct stat info {};
    const bool read = fstat(fd, &info) == 0;
    close(fd);
    return read ? static_cast<int32_t>(static_cast<uint32_t>(info.st_size)) : -2;
}

bool GetFileLinkCount(const std::u16string& path, uint32_t& count)
{
    if (path.empty())
        return false;
    const int fd = open(ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool read = fstat(fd, &info) == 0;
    close(fd);
    if (read)
        count = static_cast<uint32_t>(info.st_nlink);
    return read;
}
