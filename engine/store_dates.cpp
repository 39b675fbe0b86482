#include "engine/store_dates.h"

#include "engine/records.h"
#include "system/file_times.h"
#include "text/date_time.h"

bool StoreTimeToRecordDate(const FILETIME& time, std::u16string& text, int32_t& minutes)
{
    const COleDateTime local = FileTimeToLocalOleDateTime(time);
    if (local.GetStatus() != COleDateTime::valid)
        return false;
    const int32_t localMinutes = DateToMinutes(local);
    SYSTEMTIME fields;
    CTime moment;
    if (localMinutes == kSecondsError || !local.GetAsSystemTime(fields) || !CTime::FromSystemTime(fields, moment))
        return false;
    std::u16string date;
    if (!FormatLocaleDate(fields, date, false))
        return false;
    if (fields.wHour != 0 || fields.wMinute != 0 || fields.wSecond != 0) {
        std::u16string clock;
        if (!FormatLocaleTime(fields, clock, true))
            return false;
        date += u" " + clock;
    }
    text = std::move(date);
    minutes = localMinutes;
    return true;
}
