#include "engine/store_dates.h"

#include "engine/records.h"
#include "system/file_times.h"
#include "text/date_time.h"

bool StoreTimeToRecordDate(const FILETIME& time, std::u16string& text, int32_t& minutes)
{
    const COleDateTime local = FileTimeToLocalOleDateTime(time);
    if (local.GetStatus() != COleDateTime::valid)
        return false;
    SYSTEMTIME fields;
    CTime moment;
    if (!local.GetAsSystemTime(fields) || !CTime::FromSystemTime(fields, moment))
        return false;
    // From 1970 on the time value is the moment DateToMinutes converts; earlier years are
    // converted by it apart.
    const int32_t localMinutes =
        fields.wYear >= 1970 ? static_cast<int32_t>(moment.GetTime() / 60) : DateToMinutes(local);
    if (localMinutes == kSecondsError)
        return false;
    std::u16string date;
    date.reserve(32);
    if (!FormatLocaleDate(fields, date, false))
        return false;
    if (fields.wHour != 0 || fields.wMinute != 0 || fields.wSecond != 0) {
        // The time is made in a buffer of the thread's own, so that it costs no allocation.
        thread_local std::u16string clock;
        if (!FormatLocaleTime(fields, clock, true))
            return false;
        date += u' ';
        date += clock;
    }
    text = std::move(date);
    minutes = localMinutes;
    return true;
}
