#include "app/weekly_schedule.h"

#include "engine/prvx_app.h"

namespace {

// Minutes since year 0 of a valid moment's date, hour and minute.
int64_t MinuteKey(const COleDateTime& moment)
{
    const int64_t days = static_cast<int64_t>(moment.GetYear()) * 372 + (moment.GetMonth() - 1) * 31 +
                         (moment.GetDay() - 1);
    return (days * 24 + moment.GetHour()) * 60 + moment.GetMinute();
}

} // namespace

STR_WEEKLY_SCHEDULE ReadWeeklySchedule(const CPrvxApp& app)
{
    STR_WEEKLY_SCHEDULE schedule;
    schedule.days = {app.m_bSunday,   app.m_bMonday, app.m_bTuesday, app.m_bWednesday,
                     app.m_bThursday, app.m_bFriday, app.m_bSaturday};
    schedule.time = app.m_ScheduledTime;
    return schedule;
}

bool IsScheduledMinute(const STR_WEEKLY_SCHEDULE& schedule, const COleDateTime& now)
{
    const int day = now.GetDayOfWeek(); // 1 Sunday to 7 Saturday, -1 when invalid
    if (day < 1 || day > 7 || !schedule.days[static_cast<size_t>(day - 1)])
        return false;
    const int hour = schedule.time.GetHour();
    const int minute = schedule.time.GetMinute();
    // An hour or minute that cannot be read (-1) never matches, not even an invalid clock.
    return hour >= 0 && minute >= 0 && hour == now.GetHour() && minute == now.GetMinute();
}

bool CScheduleTicker::ShouldStartScan(const STR_WEEKLY_SCHEDULE& schedule, const COleDateTime& now, bool scanning)
{
    if (!IsScheduledMinute(schedule, now))
        return false;
    const int64_t minute = MinuteKey(now);
    if (minute == m_lastStartedMinute)
        return false;
    // A scan that runs in the scheduled minute (one started by hand) takes that minute's place.
    m_lastStartedMinute = minute;
    return !scanning;
}
