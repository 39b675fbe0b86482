/*
 * Fills STR_FILE_INFO records from a path, reading times and size through GetFileTimesAndSize, or
 * from a listing entry, converting each FILETIME through FillTimeFromEntry. Both skip a record
 * already marked filled and clear its first two flags. The lookups find a record by path without
 * case, one of them under the caller's mutex, and ReleaseFileInfoIcons resets every icon before
 * emptying the vector.
 */
#include "system/file_info.h"

#include "system/file_tests.h"
#include "system/file_times.h"
#include "system/path_text.h"
#include "system/size_text.h"
#include "text/date_time.h"


namespace {

void FillIcons(STR_FILE_INFO& record, bool smallIcon, bool largeIcon)
{
    // Icons stay empty unless asked for.
    if (smallIcon)
        record.smallIcon = GetShellIcon(record.path, true);
    if (largeIcon)
        record.largeIcon = GetShellIcon(record.path, false);
}

void FillTimeFromEntry(const FILETIME& time, const std::u16string& format, std::u16string& text, int32_t& seconds,
                       int32_t& minutes, int32_t& age)
{
    const COleDateTime date = FileTimeToLocalOleDateTime(time);
    seconds = OleDateToUnixTime(date);
    // An empty format falls back to FormatLocalFileTime instead of the date's own Format.
    text = format.empty() ? FormatLocalFileTime(time) : date.Format(format);
    const int64_t value = OleDateTimeToUnixTime(date);
    const int32_t since = SecondsSinceOleDateTime(date);
    // Minutes are the Unix time divided by 60, so 150 seconds gives 2. An error value gives 0.
    minutes = value == kTimeValueError ? 0 : static_cast<int32_t>(value / 60);
    // When SecondsSinceOleDateTime fails, the current time value is divided by 60 in its place.
    age = (since == kSecondsError ? GetCurrentTimeValue() : since) / 60;
}

} // namespace

STR_FILE_INFO& FillFileInformation(STR_FILE_INFO& record, const std::u16string& path, bool smallIcon, bool largeIcon)
{
    // A filled record is returned unchanged; filled must be reset to 0 before the record can be
    // refilled.
    if (record.filled != 0)
        return record;
    // An empty path still marks the record filled, leaving the path, name, times and exists as
    // they were.
    if (!path.empty()) {
        record.path = path;
        record.fileName = GetFileNameFromPath(path, true);
        if (record.partName.empty())
            record.partName = record.fileName;
        record.folder = GetParentFolder(path, true);
        if (FileExists(path)) {
            GetFileTimesAndSize(path, record.creationText, record.lastWriteText, record.lastAccessText,
                                record.creationMinutes, record.lastWriteMinutes, record.lastAccessMinutes,
                                record.creationAge, record.lastWriteAge, record.lastAccessAge, record.size);
            // Seconds are minutes times 60 in unsigned arithmetic, so the product wraps instead of
            // overflowing a signed int; 1000 minutes gives 60000. Seconds below the minute are
            // lost.
            record.creationSeconds = static_cast<int32_t>(static_cast<uint32_t>(record.creationMinutes) * 60u);
            record.lastWriteSeconds = static_cast<int32_t>(static_cast<uint32_t>(record.lastWriteMinutes) * 60u);
            record.lastAccessSeconds = static_cast<int32_t>(static_cast<uint32_t>(record.lastAccessMinutes) * 60u);
            record.sizeText = FormatByteCount(static_cast<uint32_t>(record.size), 2);
            FillIcons(record, smallIcon, largeIcon);
            record.exists = 1;
        } else {
            record.exists = 0;
        }
    }
    record.flags[0] = 0;
    record.flags[1] = 0;
    record.filled = 1;
    return record;
}

STR_FILE_INFO& FillFileInformationFromEntry(STR_FILE_INFO& record, const STR_DIR_ITEM& entry, bool smallIcon,
                                            bool largeIcon, const std::u16string& format)
{
    if (record.filled != 0)
        return record;
    record.path = entry.fullPath;
    record.fileName = entry.name;
    record.folder = entry.folder;
    // A listing entry is taken as existing without checking the disk again.
    record.exists = 1;
    FillTimeFromEntry(entry.creationTime, format, record.creationText, record.creationSeconds, record.creationMinutes,
                      record.creationAge);
    FillTimeFromEntry(entry.lastWriteTime, format, record.lastWriteText, record.lastWriteSeconds,
                      record.lastWriteMinutes, record.lastWriteAge);
    FillTimeFromEntry(entry.lastAccessTime, format, record.lastAccessText, record.lastAccessSeconds,
                      record.lastAccessMinutes, record.lastAccessAge);
    // The unsigned 32-bit size is stored in a signed int, so sizes of 2 GiB and above read
    // negative.
    record.size = static_cast<int32_t>(entry.size);
    record.sizeText = FormatByteCount(entry.size, 2);
    FillIcons(record, smallIcon, largeIcon);
    record.flags[0] = 0;
    record.flags[1] = 0;
    record.filled = 1;
    return record;
}

int FindFileInfoByPath(const std::u16string& path, const std::vector<STR_FILE_INFO>& records, STR_FILE_INFO& found)
{
    for (size_t i = 0; i < records.size(); ++i) {
        // The length test lets paths of different lengths fail before the case-insensitive
        // compare.
        if (records[i].path.size() == path.size() && CompareFileNamesNoCase(records[i].path, path) == 0) {
            found = records[i];
            return static_cast<int>(i);
        }
    }
    return -1;
}

int FindFileInfoByPathLocked(const std::u16string& path, const std::vector<STR_FILE_INFO>& records,
                             STR_FILE_INFO& found, std::mutex& lock)
{
    // The lock is held for the whole search and the copy into found.
    std::lock_guard<std::mutex> guard(lock);
    return FindFileInfoByPath(path, records, found);
}

void ReleaseFileInfoIcons(std::vector<STR_FILE_INFO>& records)
{
    for (STR_FILE_INFO& record : records) {
        record.smallIcon.Reset();
        record.largeIcon.Reset();
    }
    records.clear();
}
