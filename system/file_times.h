#pragma once
// Creation, last-write and last-access times of files, and their sizes. A time value is
// a signed count of seconds since 1970-01-01 00:00 UTC; file times are FILETIME counts.
// Texts show the local time as "MM/DD/YYYY HH:MM:SS".

#include "platform/find_files.h"

#include <cstdint>
#include <string>

// Fills the three time texts, minute counts (since 1970) and ages (minutes from the time to
// now) and the size (low 32 bits) of the first entry the path finds; writes nothing when
// none is found. Moments before 1970 count as 1970-01-01 00:00 UTC.
void GetFileTimesAndSize(const std::u16string& path, std::u16string& creationText, std::u16string& lastWriteText,
                         std::u16string& lastAccessText, int32_t& creationMinutes, int32_t& lastWriteMinutes,
                         int32_t& lastAccessMinutes, int32_t& creationAge, int32_t& lastWriteAge,
                         int32_t& lastAccessAge, int32_t& size);

// The last-write (creation) time value of the path's entry; the output is left unchanged
// when none is found.
void GetFileModifiedTime(const std::u16string& path, int64_t& time);
void GetFileCreationTime(const std::u16string& path, int64_t& time);

// The last-write time value of the first entry the path or pattern finds; 0 when none.
int64_t GetFileLastWriteTimeByFind(const std::u16string& path);

// True when the file's last-write time is later than the time value; false when not found.
bool IsFileNewerThan(const std::u16string& path, int64_t time);

// The last-write (creation) FILETIME as one number; the current time when the file or
// folder cannot be read.
uint64_t GetFileLastWriteFileTime(const std::u16string& path);
uint64_t GetFileCreationFileTime(const std::u16string& path);

// Sets the last-write time; false when the path is missing or may not be changed. The
// file system keeps no settable creation time: setting it always gives false.
bool SetFileLastWriteFileTime(const std::u16string& path, const FILETIME& time);
bool SetFileCreationFileTime(const std::u16string& path, const FILETIME& time);

// The low 32 bits of the size of the first entry the path or pattern finds; 0 when none.
uint32_t GetFileSizeLow(const std::u16string& path);

// The size (low 32 bits); -1 when the file does not exist, -2 when it cannot be opened.
int32_t GetFileSizeViaFile(const std::u16string& path);

// The number of links of the file; false (count untouched) when it cannot be opened.
bool GetFileLinkCount(const std::u16string& path, uint32_t& count);

// Seconds since 1970 of a FILETIME (the count divided by 10000000, minus 11644473600).
int64_t FileTimeToUnixTime(const FILETIME& time);

// The local time of a time value as "MM/DD/YYYY HH:MM:SS"; empty when it cannot be shown.
std::u16string FormatLocalFileTimeText(int64_t time);
