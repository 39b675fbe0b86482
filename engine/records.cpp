/*
 * Makes the date records and bridges file times and paths to the platform. A date made by Written
 * is marked as the message's own field, and ShownMessageDate uses that mark to pick how it is
 * shown.
 */
#include "engine/records.h"

#include "text/native_path.h"
#include "text/date_time.h"

#include <sys/stat.h>

#include <utility>

CMessageDate CMessageDate::Own(std::u16string text)
{
    CMessageDate date;
    date.m_text = std::move(text);
    return date;
}

CMessageDate CMessageDate::Written(OutsideText field)
{
    CMessageDate date;
    date.m_text = field.Raw();
    // An empty field is left unmarked, so it compares equal to a default-built date.
    date.m_written = !date.m_text.empty();
    return date;
}

std::u16string ShownMessageDate(const CMessageDate& date, ShownTextPlace place)
{
    if (date.IsWritten())
        return ShownText(OutsideText(date.Raw()), {place});
    return place == ShownTextPlace::InLine ? OwnTextInLine(date.Raw()) : date.Raw();
}

int32_t DateToMinutes(const COleDateTime& date)
{
    const int64_t seconds = OleDateTimeToUnixTime(date);
    // A moment with no time value comes back as kSecondsError rather than as a count of minutes.
    if (seconds == kTimeValueError)
        return kSecondsError;
    return static_cast<int32_t>(seconds / 60);
}

bool TakeFileStamp(const std::u16string& path, STR_FILE_STAMP& stamp)
{
    // The stamp is reset first, so a failed stat leaves it empty.
    stamp = STR_FILE_STAMP();
    struct stat info {};
    if (::stat(ToNativePath(path).c_str(), &info) != 0)
        return false;
    return FileStampOf(info, stamp);
}
