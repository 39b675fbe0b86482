// The weekly scheduled scan: on the checked weekdays, at one time of day. The decision is a
// pure function of the schedule and the clock's reading, so that tests drive it with any clock.
#pragma once

#include "text/date_types.h"

#include <array>
#include <cstdint>

class CPrvxApp;

struct STR_WEEKLY_SCHEDULE {
    // Indexed by the day of the week as the date type numbers it, less one: 0 Sunday to 6 Saturday.
    std::array<bool, 7> days{};
    // Only its hour and minute count. A schedule without a time (the setting missing or not a
    // time of day) is invalid and never matches.
    COleDateTime time;
};

// The schedule of the settings mirror, which the schedule page shows: the weekday flags and the
// time of day (none when the stored time is missing or cannot be read).
STR_WEEKLY_SCHEDULE ReadWeeklySchedule(const CPrvxApp& app);

// True when the moment lies on a checked weekday and in the scheduled hour and minute; the
// date part of the time and the seconds are not looked at.
bool IsScheduledMinute(const STR_WEEKLY_SCHEDULE& schedule, const COleDateTime& now);

// The schedule's ticks: at most one scan starts in a scheduled minute, however the ticks fall
// (a timer may fire a little early, and a short scan may end within its minute), and none
// while a scan runs: a scan started by hand that runs in the scheduled minute takes the
// scheduled one's place. A tick delayed past the minute misses that day's scan.
class CScheduleTicker {
public:
    bool ShouldStartScan(const STR_WEEKLY_SCHEDULE& schedule, const COleDateTime& now, bool scanning);

private:
    int64_t m_lastStartedMinute = -1;
};
