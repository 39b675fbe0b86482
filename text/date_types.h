// Value types for the dates and times the program meets: the broken-down SYSTEMTIME, the
// 100-nanosecond FILETIME count since 1601, the class library's CTime (a time value in
// seconds since 1970-01-01 00:00 UTC) and COleDateTime (days since 1899-12-30 with a status).
// Local time is the C library's (TZ); nothing here throws.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

struct SYSTEMTIME {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0;  // 0 Sunday to 6 Saturday
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};

// The fields as given (the day of the week stays 0); no check of their ranges.
inline SYSTEMTIME MakeSystemTime(int year, int month, int day, int hour, int minute, int second,
                                 int milliseconds = 0)
{
    SYSTEMTIME fields;
    fields.wYear = static_cast<uint16_t>(year);
    fields.wMonth = static_cast<uint16_t>(month);
    fields.wDay = static_cast<uint16_t>(day);
    fields.wHour = static_cast<uint16_t>(hour);
    fields.wMinute = static_cast<uint16_t>(minute);
    fields.wSecond = static_cast<uint16_t>(second);
    fields.wMilliseconds = static_cast<uint16_t>(milliseconds);
    return fields;
}

struct FILETIME {
    uint32_t dwLowDateTime = 0;
    uint32_t dwHighDateTime = 0;
};

// FILETIME counts from 1601-01-01 to 1970-01-01.
inline constexpr uint64_t kFileTimeEpochOffset = 116444736000000000ull;
inline constexpr int64_t kFileTimeEpochSeconds = 11644473600ll;

uint64_t FileTimeToCount(const FILETIME& fileTime);
FILETIME CountToFileTime(uint64_t count);

// False for a field out of range (years 1601 to 30827); the output is then untouched.
bool SystemTimeToFileTime(const SYSTEMTIME& systemTime, FILETIME& fileTime);
// False for a count above 0x7FFFFFFFFFFFFFFF; fills the day of the week.
bool FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& systemTime);
// -1, 0 or 1.
int CompareFileTime(const FILETIME& first, const FILETIME& second);

// The failure result of the conversions to time values: a date the calendar conversion
// rejects, or fields out of range.
inline constexpr int64_t kTimeValueError = INT64_MIN;
inline constexpr int32_t kSecondsError = INT32_MIN;

// The latest time value the calendar conversion accepts: 3000-12-31 23:59:59 UTC.
inline constexpr int64_t kLastTimeValue = 32535215999ll;

// Broken-down fields of a date and time (month 1-12), not yet normalised.
std::tm MakeFields(int year, int month, int day, int hour, int minute, int second);

// The calendar conversion: local broken-down time to a time value, daylight saving left to the
// library (tm_isdst is set to -1), out-of-range fields normalised and written back.
// kTimeValueError before 1970-01-01 00:00 UTC or after kLastTimeValue.
int64_t CalendarToTimeValue(std::tm& fields);

// Makes the C library read the local time zone once for the rest of the process: while TZ is
// unset it looks at the zone file's status again on every conversion of a local time (a path
// walk each time, most of the conversion's cost). TZ then names the file the library reads by
// default; a TZ already set is kept. For the start of a program, before it runs other threads;
// a change of the system's zone while the program runs is seen at its next start.
void ReadLocalTimeZoneOnce();

// The time value broken down as local time or as UTC; false when it cannot be.
bool TimeValueToLocalFields(int64_t timeValue, std::tm& fields);
bool TimeValueToUtcFields(int64_t timeValue, std::tm& fields);

// The current time value (64-bit).
int64_t CurrentTimeValue();

// The class library's time type: one time value.
class CTime {
public:
    CTime() = default;
    explicit CTime(int64_t timeValue) : m_time(timeValue) {}

    // As built from a local SYSTEMTIME: a year of 1899 or earlier gives the time value 0;
    // false (out untouched) for a field out of range or a date the calendar conversion rejects.
    static bool FromSystemTime(const SYSTEMTIME& systemTime, CTime& out);
    // As built from separate local fields; false also for a year of 1899 or earlier.
    static bool FromFields(int year, int month, int day, int hour, int minute, int second, CTime& out);

    int64_t GetTime() const { return m_time; }

private:
    int64_t m_time = 0;
};

// The class library's OLE date: days since 1899-12-30 00:00 (the fraction is the time of day,
// taken as positive also for negative dates) and a status.
class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;
    explicit COleDateTime(double date) : m_dt(date) {}
    // Invalid for a date before year 100 or after 9999 or a field out of range.
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    static COleDateTime GetCurrentTime();  // local time, whole seconds

    bool SetDateTime(int year, int month, int day, int hour, int minute, int second);
    void SetStatus(DateTimeStatus status) { m_status = status; }
    DateTimeStatus GetStatus() const { return m_status; }
    double GetDate() const { return m_dt; }

    // Rounded to the nearest second; false (out untouched) unless the value is valid.
    bool GetAsSystemTime(SYSTEMTIME& out) const;
    bool GetAsTm(std::tm& out) const;

    // The fields, or -1 when the value is not valid. Day of week: 1 Sunday to 7 Saturday.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;

    // strftime-style text with English names (%a %A %b %B %d %H %I %m %M %p %S %y %Y %%);
    // empty unless the value is valid.
    std::u16string Format(std::u16string_view pattern) const;
    std::string FormatA(std::string_view pattern) const;

    // Reads a date and time text as US English: dates as "1/4/2009", "2009-01-04", "January 4,
    // 2009", "Jan. 04, 2009", "4 Jan 2009", "04-Jan-2009", with or without a weekday name; a
    // time as "10:20", "10:20:30", optionally with AM or PM; either may stand alone (a time
    // alone is on 1899-12-30, a date alone at midnight). False, with the status invalid, for
    // anything else.
    bool ParseDateTime(std::u16string_view text);

private:
    double m_dt = 0.0;
    DateTimeStatus m_status = valid;
};
