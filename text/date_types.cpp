/*
 * Implements the date value types on a proleptic Gregorian day count: DaysFromCivil and
 * CivilFromDays convert between a civil date and days since 1970-01-01, and both the FILETIME
 * conversions and COleDateTime's SetDateTime and GetAsTm build on that pair. Local-time work goes
 * to the C library (mktime, localtime_r, gmtime_r), whose zone ReadLocalTimeZoneOnce pins through
 * TZ. Each COleDateTime field getter and FormatA breaks the stored double down afresh through
 * GetAsTm. Format hands each ASCII specifier to FormatA one at a time and widens the result.
 */
#include "text/date_types.h"

#include "text/own_environment.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // The year is counted from March so that a leap day falls at its end. For example, 1970-01-01
    // becomes year 1969 with doy 306, era 4, yoe 369 and doe 135080, and 4*146097 + 135080 -
    // 719468 gives 0.
    year -= month <= 2;
    // Floor division for negative years, so that each era covers 400 whole years.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yoe = static_cast<unsigned>(year - era * 400);
    // Counts the day of the year from March 1, where every five months hold 153 days.
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    // Moves day 0 to 0000-03-01, the start of an era.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days at the 4-, 100- and 400-year marks, so that yoe stays between 0 and
    // 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the civil year after the March-based year.
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
}

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int64_t year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be between 1 and 12. FieldsInRange tests it before this call, because &&
    // stops at the first false test.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool FieldsInRange(int64_t year, int month, int day, int hour, int minute, int second)
{
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 &&
           minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// 1899-12-30, day 0 of the OLE date, in days from 1970-01-01.
constexpr int64_t kOleEpochDays = -25569;
constexpr double kOleMinDate = -657434.0;   // 0100-01-01
constexpr double kOleMaxDate = 2958465.99999;  // 9999-12-31 23:59:59

const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

void AppendNumber(std::string& out, long long value, int width)
{
    char buffer[24];
    // Zero-pads to the width but never cuts a wider value, so year 12345 prints in full.
    std::snprintf(buffer, sizeof(buffer), "%0*lld", width, value);
    out += buffer;
}

} // namespace

uint64_t FileTimeToCount(const FILETIME& fileTime)
{
    return (static_cast<uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
}

FILETIME CountToFileTime(uint64_t count)
{
    FILETIME fileTime;
    fileTime.dwLowDateTime = static_cast<uint32_t>(count & 0xFFFFFFFFu);
    fileTime.dwHighDateTime = static_cast<uint32_t>(count >> 32);
    return fileTime;
}

bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME& fileTime)
{
    // Only years 1601 to 30827 with valid fields are accepted, and the output is left untouched
    // otherwise.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMilliseconds > 999 ||
        !FieldsInRange(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond))
        return false;
    const int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
    // Seconds since 1601-01-01. For 1970-01-01 00:00 this is 11644473600, so the count equals
    // kFileTimeEpochOffset.
    const int64_t seconds = days * 86400 + st.wHour * 3600 + st.wMinute * 60 + st.wSecond + kFileTimeEpochSeconds;
    fileTime = CountToFileTime(static_cast<uint64_t>(seconds) * 10000000u + st.wMilliseconds * 10000u);
    return true;
}

bool FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& st)
{
    const uint64_t count = FileTimeToCount(fileTime);
    if (count > 0x7FFFFFFFFFFFFFFFull)
        return false;
    const auto seconds = static_cast<int64_t>(count / 10000000u) - kFileTimeEpochSeconds;
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Turns truncation into floor division for moments before 1970. Seconds -1 gives days -1 and
    // rest 86399, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days, year, month, day);
    st.wYear = static_cast<uint16_t>(year);
    st.wMonth = static_cast<uint16_t>(month);
    st.wDay = static_cast<uint16_t>(day);
    // days % 7 lies between -6 and 6, and adding 11 keeps it non-negative. Day 0 gives 4
    // (Thursday) and day -1 gives 3 (Wednesday).
    st.wDayOfWeek = static_cast<uint16_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    st.wHour = static_cast<uint16_t>(rest / 3600);
    st.wMinute = static_cast<uint16_t>(rest / 60 % 60);
    st.wSecond = static_cast<uint16_t>(rest % 60);
    // Milliseconds are truncated from the part of the count below one second.
    st.wMilliseconds = static_cast<uint16_t>(count % 10000000u / 10000u);
    return true;
}

int CompareFileTime(const FILETIME& first, const FILETIME& second)
{
    const uint64_t a = FileTimeToCount(first);
    const uint64_t b = FileTimeToCount(second);
    return a < b ? -1 : a > b ? 1 : 0;
}

std::tm MakeFields(int year, int month, int day, int hour, int minute, int second)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return fields;
}

void ReadLocalTimeZoneOnce()
{
    // Read once from the system's zone file, not looked up again at every conversion; the programs
    // this one starts get no TZ of its making.
    if (std::getenv("TZ") == nullptr)
        SetOwnEnvironmentVariable("TZ", ":/etc/localtime");
    ::tzset();
}

int64_t CalendarToTimeValue(std::tm& fields)
{
    fields.tm_isdst = -1;
    errno = 0;
    const std::time_t value = std::mktime(&fields);
    // mktime's failure result, -1, is caught by the same test as any moment before 1970.
    if (value < 0 || static_cast<int64_t>(value) > kLastTimeValue)
        return kTimeValueError;
    return static_cast<int64_t>(value);
}

bool TimeValueToLocalFields(int64_t timeValue, std::tm& fields)
{
    const auto value = static_cast<std::time_t>(timeValue);
    return localtime_r(&value, &fields) != nullptr;
}

bool TimeValueToUtcFields(int64_t timeValue, std::tm& fields)
{
    const auto value = static_cast<std::time_t>(timeValue);
    return gmtime_r(&value, &fields) != nullptr;
}

int64_t CurrentTimeValue() { return static_cast<int64_t>(std::time(nullptr)); }

bool CTime::FromSystemTime(const SYSTEMTIME& st, CTime& out)
{
    // Unlike FromFields, an early year succeeds here with the time value 0.
    if (st.wYear <= 1899) {
        out = CTime(0);
        return true;
    }
    return FromFields(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, out);
}

bool CTime::FromFields(int year, int month, int day, int hour, int minute, int second, CTime& out)
{
    // The day is only checked against 31, and mktime normalises the rest. For example, 2023-02-30
    // becomes 2023-03-02.
    if (year <= 1899 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return false;
    std::tm fields = MakeFields(year, month, day, hour, minute, second);
    const int64_t value = CalendarToTimeValue(fields);
    if (value == kTimeValueError)
        return false;
    out = CTime(value);
    return true;
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

bool COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // A rejected date also clears the value to 0.0, not only the status.
    if (year < 100 || year > 9999 || !FieldsInRange(year, month, day, hour, minute, second)) {
        m_dt = 0.0;
        m_status = invalid;
        return false;
    }
    const auto days = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                                          kOleEpochDays);
    const double time = (hour * 3600 + minute * 60 + second) / 86400.0;
    // The time of day keeps the day's sign. For example, 1899-12-29 06:00 has days -1 and time
    // 0.25, giving -1.25, and GetAsTm reads back 06:00 from the magnitude of the fraction.
    m_dt = days >= 0 ? days + time : days - time;
    m_status = valid;
    return true;
}

COleDateTime COleDateTime::GetCurrentTime()
{
    std::tm fields{};
    // The result is not checked. On failure the fields stay zero (day 0), so SetDateTime marks the
    // value invalid.
    TimeValueToLocalFields(CurrentTimeValue(), fields);
    return COleDateTime(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                        fields.tm_sec);
}

bool COleDateTime::GetAsTm(std::tm& out) const
{
    if (m_status != valid || !std::isfinite(m_dt) || m_dt < kOleMinDate || m_dt > kOleMaxDate)
        return false;
    auto days = static_cast<int64_t>(m_dt);  // towards zero: the calendar day
    // Rounds to the nearest second, which can reach 86400 for a fraction just under one. The carry
    // below then moves the value to the next calendar day at 00:00:00.
    auto seconds = static_cast<int64_t>(std::llround(std::fabs(m_dt - static_cast<double>(days)) * 86400.0));
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    const int64_t civil = days + kOleEpochDays;
    CivilFromDays(civil, year, month, day);
    out = std::tm{};
    out.tm_year = static_cast<int>(year - 1900);
    out.tm_mon = static_cast<int>(month) - 1;
    out.tm_mday = static_cast<int>(day);
    out.tm_hour = static_cast<int>(seconds / 3600);
    out.tm_min = static_cast<int>(seconds / 60 % 60);
    out.tm_sec = static_cast<int>(seconds % 60);
    // Same weekday rule as FileTimeToSystemTime, applied to days since 1970.
    out.tm_wday = static_cast<int>(((civil % 7) + 11) % 7);
    // Zero-based day of the year, counted from January 1 of the same year.
    out.tm_yday = static_cast<int>(civil - DaysFromCivil(year, 1, 1));
    out.tm_isdst = -1;
    return true;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& out) const
{
    std::tm fields{};
    if (!GetAsTm(fields))
        return false;
    out.wYear = static_cast<uint16_t>(fields.tm_year + 1900);
    out.wMonth = static_cast<uint16_t>(fields.tm_mon + 1);
    out.wDayOfWeek = static_cast<uint16_t>(fields.tm_wday);
    out.wDay = static_cast<uint16_t>(fields.tm_mday);
    out.wHour = static_cast<uint16_t>(fields.tm_hour);
    out.wMinute = static_cast<uint16_t>(fields.tm_min);
    out.wSecond = static_cast<uint16_t>(fields.tm_sec);
    // Always 0, because GetAsTm has already rounded to whole seconds.
    out.wMilliseconds = 0;
    return true;
}

int COleDateTime::GetYear() const
{
    std::tm f{};
    // Each getter does a full breakdown, so reading several fields repeats the work once per
    // field.
    return GetAsTm(f) ? f.tm_year + 1900 : -1;
}
int COleDateTime::GetMonth() const
{
    std::tm f{};
    return GetAsTm(f) ? f.tm_mon + 1 : -1;
}
int COleDateTime::GetDay() const
{
    std::tm f{};
    return GetAsTm(f) ? f.tm_mday : -1;
}
int COleDateTime::GetHour() const
{
    std::tm f{};
    return GetAsTm(f) ? f.tm_hour : -1;
}
int COleDateTime::GetMinute() const
{
    std::tm f{};
    return GetAsTm(f) ? f.tm_min : -1;
}
int COleDateTime::GetSecond() const
{
    std::tm f{};
    return GetAsTm(f) ? f.tm_sec : -1;
}
int COleDateTime::GetDayOfWeek() const
{
    std::tm f{};
    // tm_wday runs from 0 to 6 (Sunday first) and is shifted to the range 1 to 7.
    return GetAsTm(f) ? f.tm_wday + 1 : -1;
}

std::string COleDateTime::FormatA(std::string_view pattern) const
{
    std::tm f{};
    if (!GetAsTm(f))
        return {};
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A '%' at the very end of the pattern is copied as it stands.
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        switch (pattern[++i]) {
        case 'a': out += kShortDays[f.tm_wday]; break;
        case 'A': out += kLongDays[f.tm_wday]; break;
        case 'b': out += kShortMonths[f.tm_mon]; break;
        case 'B': out += kLongMonths[f.tm_mon]; break;
        case 'd': AppendNumber(out, f.tm_mday, 2); break;
        case 'H': AppendNumber(out, f.tm_hour, 2); break;
        // Hours 0 and 12 show as 12, and 13 shows as 01.
        case 'I': AppendNumber(out, f.tm_hour % 12 == 0 ? 12 : f.tm_hour % 12, 2); break;
        case 'm': AppendNumber(out, f.tm_mon + 1, 2); break;
        case 'M': AppendNumber(out, f.tm_min, 2); break;
        case 'p': out += f.tm_hour < 12 ? "AM" : "PM"; break;
        case 'S': AppendNumber(out, f.tm_sec, 2); break;
        // Two digits of the year, so 2009 shows as 09.
        case 'y': AppendNumber(out, (f.tm_year + 1900) % 100, 2); break;
        case 'Y': AppendNumber(out, f.tm_year + 1900, 4); break;
        case '%': out += '%'; break;
        // An unknown specifier such as %q is kept as written.
        default:
            out += '%';
            out += pattern[i];
            break;
        }
    }
    return out;
}

std::u16string COleDateTime::Format(std::u16string_view pattern) const
{
    if (m_status != valid)
        return {};
    std::u16string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Only a '%' followed by an ASCII character is formatted; a '%' before any other unit is
        // copied as a literal.
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] < 0x80) {
            // Each specifier is formatted on its own. FormatA writes only ASCII (English names,
            // digits and the pasted specifier), so widening each byte to one char16_t keeps the
            // text intact.
            const std::string piece = FormatA(std::string{'%', static_cast<char>(pattern[++i])});
            out.append(piece.begin(), piece.end());
        } else {
            out += pattern[i];
        }
    }
    return out;
}
