#pragma once
// Creation, last-write and last-access times of files, and their sizes.

#include "platform/find_files.h"
#include "text/date_types.h"

#include <cstdint>
#include <string>

// Fills the three time texts (local short date, a blank and the time with seconds), minute
// counts since 1970 and ages (minutes from the time to now), and the size (low 32 bits) of
// the first entry the path finds; writes nothing when none is found. A time before 1970
// gives the minute count 0.
void GetFileTimesAndSize(const std::u16string& path, std::u16string& creationText, std::u16string& lastWriteText,
                         std::u16string& lastAccessText, int32_t& creationMinutes, int32_t& lastWriteMinutes,
                         int32_t& lastAccessMinutes, int32_t& creationAge, int32_t& lastWriteAge,
                         int32_t& lastAccessAge, int32_t& size);

// The last-write (creation) time of the path's entry; unchanged when none is found.
void GetFileModifiedTime(const std::u16string& path, CTime& time);
void GetFileCreationTime(const std::u16string& path, CTime& time);

// The last-write time of the first entry the path or pattern finds; 0 when none.
CTime GetFileLastWriteTimeByFind(const std::u16string& path);

// True when the file's last-write time, as a local date, is later than the date; false when
// the file is not found.
bool IsFileNewerThan(const std::u16string& path, const COleDateTime& date);

// The last-write (creation) FILETIME as one number; the current time when the file or
// folder cannot be read.
uint64_t GetFileLastWriteFileTime(const std::u16string& path);
uint64_t GetFileCreationFileTime(const std::u16string& path);

// Sets the last-write time from a local date or a FILETIME; false when the path is missing
// or may not be changed, or the date cannot be converted. The file system keeps no settable
// creation time: setting it always gives false.
[[nodiscard]] bool SetFileLastWriteTime(const std::u16string& path, const COleDateTime& date);
bool SetFileCreationTime(const std::u16string& path, const COleDateTime& date);
[[nodiscard]] bool SetFileLastWriteFileTime(const std::u16string& path, const FILETIME& time);
bool SetFileCreationFileTime(const std::u16string& path, const FILETIME& time);

// The low 32 bits of the size of the first entry the path or pattern finds; 0 when none.
uint32_t GetFileSizeLow(const std::u16string& path);

// The size (low 32 bits); -1 when the file does not exist, -2 when it cannot be opened.
int32_t GetFileSizeViaFile(const std::u16string& path);

// The number of links of the file; false (count untouched) when it cannot be opened.
bool GetFileLinkCount(const std::u16string& path, uint32_t& count);

// A FILETIME as local text: the short date, a blank and the time with seconds.
std::u16string FormatLocalFileTime(const FILETIME& time);

// The local date of a FILETIME; invalid when it has none.
COleDateTime FileTimeToLocalOleDateTime(const FILETIME& time);
