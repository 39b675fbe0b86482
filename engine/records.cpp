#include "engine/records.h"

#include "text/date_time.h"

int32_t DateToMinutes(const COleDateTime& date)
{
    const int64_t seconds = OleDateTimeToUnixTime(date);
    if (seconds == kTimeValueError)
        return kSecondsError;
    return static_cast<int32_t>(seconds / 60);
}
