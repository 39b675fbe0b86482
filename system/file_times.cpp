/*
 * Reads and sets file times and sizes. Find data from FindEntry or GetPathFindData supplies the
 * FILETIMEs. FileTimeToLocalSystemTime turns them into local broken-down times that LocalTimeText
 * formats, and FallbackTimeText takes over when that conversion fails. FillTime joins both routes
 * to give the text, minute count and age of one time, and GetFileTimesAndSize calls it for the
 * three times of one entry. Setting a last-write time goes down to utimensat, and sizes and link
 * counts come from fstat on a descriptor that is closed before returning.
 */
#include "system/file_times.h"
#include "text/block_file_reader.h"

#include "text/native_path.h"
#include "system/file_tests.h"
#include "text/date_time.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The local broken-down time of a FILETIME (as SystemTimeToTzSpecificLocalTime gives it).
bool FileTimeToLocalSystemTime(const FILETIME& fileTime, SYSTEMTIME& local)
{
    SYSTEMTIME utc;
    std::tm fields {};
    // Both conversions must succeed; std::tm has no field below seconds, so the milliseconds are
    // copied from the UTC SYSTEMTIME.
    if (!FileTimeToSystemTime(fileTime, utc) || !TimeValueToLocalFields(FileTimeToUnixTime(fileTime), fields))
        return false;
    // std::tm counts years from 1900 and months from 0, hence the two additions.
    local.wYear = static_cast<uint16_t>(fields.tm_year + 1900);
    local.wMonth = static_cast<uint16_t>(fields.tm_mon + 1);
    local.wDayOfWeek = static_cast<uint16_t>(fields.tm_wday);
    local.wDay = static_cast<uint16_t>(fields.tm_mday);
    local.wHour = static_cast<uint16_t>(fields.tm_hour);
    local.wMinute = static_cast<uint16_t>(fields.tm_min);
    local.wSecond = static_cast<uint16_t>(fields.tm_sec);
    local.wMilliseconds = utc.wMilliseconds;
    return true;
}

// The text of a local time: the short date, a blank and the time with seconds.
std::u16string LocalTimeText(const SYSTEMTIME& local)
{
    std::u16string text;
    std::u16string time;
    FormatLocaleDate(local, text, false);
    // When the time cannot be formatted, the text is the date alone, without the blank.
    if (FormatLocaleTime(local, time, true))
        text += u" " + time;
    return text;
}

// The text of a CTime where the FILETIME has no SYSTEMTIME.
std::u16string FallbackTimeText(const CTime& moment)
{
    std::tm fields {};
    char buffer[64] = {};
    // When the local fields cannot be had, the zeroed buffer gives an empty text; strftime writes
    // only ASCII here, so each byte widens to one UTF-16 unit.
    if (TimeValueToLocalFields(moment.GetTime(), fields))
        std::strftime(buffer, sizeof buffer, "%m/%d/%Y %H:%M:%S", &fields);
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

void FillTime(const FILETIME& fileTime, std::u16string& text, int32_t& minutes, int32_t& age)
{
    SYSTEMTIME local;
    if (FileTimeToLocalSystemTime(fileTime, local)) {
        text = LocalTimeText(local);
        const int64_t value = SystemTimeToUnixTime(local);
        const int32_t since = SecondsSinceSystemTime(local);
        // Integer division truncates, so 7,259 seconds give 120 minutes. A value that cannot be
        // converted gives 0, and an age that cannot be computed divides the current time value
        // instead.
        minutes = value == kTimeValueError ? 0 : static_cast<int32_t>(value / 60);
        age = (since == kSecondsError ? GetCurrentTimeValue() : since) / 60;
        return;
    }
    // When no local time exists, the same three results come from a CTime of the FILETIME's
    // seconds.
    const CTime moment(FileTimeToUnixTime(fileTime));
    text = FallbackTimeText(moment);
    minutes = static_cast<int32_t>(TimeToUnixTime(moment) / 60);
    age = SecondsSinceTime(moment) / 60;
}

bool FindEntry(const std::u16string& path, WIN32_FIND_DATAW& data)
{
    return !path.empty() && FindFirstFile(path, data);
}

} // namespace

std::u16string FormatLocalFileTime(const FILETIME& time)
{
    SYSTEMTIME local;
    if (FileTimeToLocalSystemTime(time, local))
        return LocalTimeText(local);
    return FallbackTimeText(CTime(FileTimeToUnixTime(time)));
}

COleDateTime FileTimeToLocalOleDateTime(const FILETIME& time)
{
    SYSTEMTIME local;
    if (!FileTimeToLocalSystemTime(time, local)) {
        COleDateTime invalid;
        invalid.SetStatus(COleDateTime::invalid);
        return invalid;
    }
    return COleDateTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond);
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

void GetFileModifiedTime(const std::u16string& path, CTime& time)
{
    WIN32_FIND_DATAW data;
    if (FindEntry(path, data))
        time = CTime(FileTimeToUnixTime(data.ftLastWriteTime));
}

void GetFileCreationTime(const std::u16string& path, CTime& time)
{
    WIN32_FIND_DATAW data;
    if (FindEntry(path, data))
        time = CTime(FileTimeToUnixTime(data.ftCreationTime));
}

CTime GetFileLastWriteTimeByFind(const std::u16string& path)
{
    WIN32_FIND_DATAW data;
    return FindEntry(path, data) ? CTime(FileTimeToUnixTime(data.ftLastWriteTime)) : CTime(0);
}

bool IsFileNewerThan(const std::u16string& path, const COleDateTime& date)
{
    WIN32_FIND_DATAW data;
    if (!FindEntry(path, data))
        return false;
    const COleDateTime written = FileTimeToLocalOleDateTime(data.ftLastWriteTime);
    // Only the calendar dates are compared, so a file written later on the same day is not newer;
    // a failed conversion gives false.
    return written.GetStatus() == COleDateTime::valid && written.GetDate() > date.GetDate();
}

uint64_t GetFileLastWriteFileTime(const std::u16string& path)
{
    WIN32_FIND_DATAW data;
    // This lookup goes through GetPathFindData rather than FindEntry, and a failed lookup yields
    // the current time, not 0.
    return GetPathFindData(path, data) ? FileTimeToCount(data.ftLastWriteTime) : FileTimeToCount(GetSystemTimeAsFileTime());
}

uint64_t GetFileCreationFileTime(const std::u16string& path)
{
    WIN32_FIND_DATAW data;
    return GetPathFindData(path, data) ? FileTimeToCount(data.ftCreationTime) : FileTimeToCount(GetSystemTimeAsFileTime());
}

bool SetFileLastWriteFileTime(const std::u16string& path, const FILETIME& time)
{
    if (path.empty())
        return false;
    const uint64_t value = FileTimeToCount(time);
    // The difference is taken as 100-nanosecond ticks since 1970, as the division by 10,000,000
    // into seconds below shows.
    const int64_t since1970 = static_cast<int64_t>(value) - static_cast<int64_t>(kFileTimeEpochOffset);
    timespec times[2] {};
    // UTIME_OMIT leaves the access time unchanged; only the modification time in times[1] is set.
    times[0].tv_nsec = UTIME_OMIT;
    // Seconds are rounded down so the nanoseconds stay within 0 to 999,999,999. For -15,000,000
    // ticks, seconds is -2 and the nanoseconds are (-15,000,000 + 20,000,000) × 100 = 500,000,000.
    const int64_t seconds = since1970 >= 0 ? since1970 / 10000000 : -((-since1970 + 9999999) / 10000000);
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>((since1970 - seconds * 10000000) * 100);
    return utimensat(AT_FDCWD, ToNativePath(path).c_str(), times, 0) == 0;
}

bool SetFileCreationFileTime(const std::u16string&, const FILETIME&)
{
    return false;
}

bool SetFileLastWriteTime(const std::u16string& path, const COleDateTime& date)
{
    SYSTEMTIME local;
    CTime moment;
    // A date that fails either conversion returns false before the file is touched.
    if (!date.GetAsSystemTime(local) || !CTime::FromSystemTime(local, moment))
        return false;
    return SetFileLastWriteFileTime(path, UnixToFileTime(moment.GetTime(), 0));
}

bool SetFileCreationTime(const std::u16string&, const COleDateTime&)
{
    return false;
}

uint32_t GetFileSizeLow(const std::u16string& path)
{
    WIN32_FIND_DATAW data;
    return FindEntry(path, data) ? data.nFileSizeLow : 0;
}

int32_t GetFileSizeViaFile(const std::u16string& path)
{
    // A folder, or a path of fewer than 4 characters, fails FileExists and gives -1 before any
    // open.
    if (!FileExists(path))
        return -1;
    const int fd = OpenToLookAt(ToNativePath(path));
    if (fd < 0)
        return -2;
    struct stat info {};
    const bool read = fstat(fd, &info) == 0;
    close(fd);
    // The descriptor is closed whether or not fstat worked; the size is cut to its low 32 bits and
    // then read as signed.
    return read ? static_cast<int32_t>(static_cast<uint32_t>(info.st_size)) : -2;
}

bool GetFileLinkCount(const std::u16string& path, uint32_t& count)
{
    if (path.empty())
        return false;
    const int fd = OpenToLookAt(ToNativePath(path));
    if (fd < 0)
        return false;
    struct stat info {};
    const bool read = fstat(fd, &info) == 0;
    close(fd);
    if (read)
        count = static_cast<uint32_t>(info.st_nlink);
    return read;
}
