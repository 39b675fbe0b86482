/*
 * Converts between the time forms in use here (CTime, SYSTEMTIME, COleDateTime, FILETIME and
 * 64-bit time values), measures seconds since a moment, compares times, and formats dates and ages
 * as text. Most conversions go through SYSTEMTIME or FILETIME and return kSecondsError,
 * kTimeValueError, false or a zero FILETIME when a step fails. Zone-dependent results read the
 * current zone bias once per call through CurrentZoneBiasMinutes. The parsing half rebuilds a
 * 24-character ctime-style date into a form that COleDateTime::ParseDateTime accepts, and uses it
 * to recognise mbox separator lines.
 */
#include "text/date_time.h"

#include "text/nocase.h"
#include "text/split.h"

#include <cmath>
#include <list>

namespace {

constexpr uint32_t kOleToUnixSeconds = 2209161600u;  // 1899-12-30 to 1970-01-01

// Keeps only the low 32 bits, so 2^32 + 5 gives 5 and 2^31 gives -2147483648.
int32_t Low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// A failed conversion gives the zero FILETIME, which compares as the earliest time and counts as 0
// ticks.
FILETIME FileTimeOrZero(const SYSTEMTIME& systemTime)
{
    FILETIME fileTime;
    if (!SystemTimeToFileTime(systemTime, fileTime))
        fileTime = FILETIME{};
    return fileTime;
}

FILETIME FileTimeOrZero(const COleDateTime& date)
{
    SYSTEMTIME systemTime;
    if (!date.GetAsSystemTime(systemTime))
        return FILETIME{};
    return FileTimeOrZero(systemTime);
}

// The zone bias now, in minutes west of UTC (local time plus the bias is UTC).
int32_t CurrentZoneBiasMinutes()
{
    std::tm fields{};
    if (!TimeValueToLocalFields(CurrentTimeValue(), fields))
        return 0;
    // tm_gmtoff is seconds east of UTC, so UTC+2 (7200) gives -120 minutes; 0 when the local
    // fields cannot be read.
    return static_cast<int32_t>(-fields.tm_gmtoff / 60);
}

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

template <class T>
int Compare(T a, T b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// The line must have exactly length units and start with prefix, and the 24 units after the prefix
// must parse as a ctime date; any units after those 24 are not examined.
bool ParseSeparatorLine(const std::u16string& line, const std::u16string& prefix, size_t length)
{
    if (line.size() != length || line.compare(0, prefix.size(), prefix) != 0)
        return false;
    COleDateTime date;
    return ParseCtimeDate(line.substr(prefix.size(), 24), date);
}

} // namespace

int32_t GetCurrentTimeValue() { return Low32(CurrentTimeValue()); }

int32_t SecondsSinceTime(const CTime& time) { return Low32(CurrentTimeValue() - time.GetTime()); }

int32_t SecondsSinceSystemTime(const SYSTEMTIME& localTime)
{
    CTime time;
    if (!CTime::FromSystemTime(localTime, time))
        return kSecondsError;
    return SecondsSinceTime(time);
}

int32_t SecondsSinceOleDateTime(const COleDateTime& date)
{
    SYSTEMTIME systemTime;
    if (!date.GetAsSystemTime(systemTime))
        return kSecondsError;
    return SecondsSinceSystemTime(systemTime);
}

int64_t TimeToUnixTime(const CTime& time) { return time.GetTime(); }

int64_t SystemTimeToUnixTime(const SYSTEMTIME& localTime)
{
    CTime time;
    if (!CTime::FromSystemTime(localTime, time))
        return kTimeValueError;
    return TimeToUnixTime(time);
}

int64_t OleDateTimeToUnixTime(const COleDateTime& date)
{
    SYSTEMTIME systemTime;
    if (!date.GetAsSystemTime(systemTime))
        return kTimeValueError;
    return SystemTimeToUnixTime(systemTime);
}

int32_t OleDateToUnixTime(const COleDateTime& date)
{
    // The value GetDate gives is taken as days; a non-finite or out-of-range product becomes 0
    // before the 32-bit arithmetic.
    const double seconds = date.GetDate() * 86400.0;
    const int64_t whole = std::isfinite(seconds) && std::fabs(seconds) < 9.0e18 ? static_cast<int64_t>(seconds) : 0;
    const auto bias = static_cast<uint32_t>(CurrentZoneBiasMinutes() * 60);
    // Unsigned 32-bit arithmetic wraps rather than overflowing. With bias 0, the date value 25569
    // gives 25569 * 86400 = 2209161600, exactly the offset, so the result is 0.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)) + bias - kOleToUnixSeconds);
}

int64_t OleDateTimeToTimeValue(const COleDateTime& date)
{
    std::tm given{};
    if (!date.GetAsTm(given))
        return kTimeValueError;
    // Now's fields, read once, serve both as the local time and as the current OLE date.
    std::tm now{};
    if (!TimeValueToLocalFields(CurrentTimeValue(), now))
        return kTimeValueError;
    // Adding each difference leaves moved with given's year to second, but with every other field
    // (such as tm_isdst) taken from now, before CalendarToTimeValue normalises the result.
    std::tm moved = now;
    moved.tm_year += given.tm_year - now.tm_year;
    moved.tm_mon += given.tm_mon - now.tm_mon;
    moved.tm_mday += given.tm_mday - now.tm_mday;
    moved.tm_hour += given.tm_hour - now.tm_hour;
    moved.tm_min += given.tm_min - now.tm_min;
    moved.tm_sec += given.tm_sec - now.tm_sec;
    return CalendarToTimeValue(moved);
}

int64_t FileTimeToUnixTime(const FILETIME& fileTime)
{
    // FILETIME counts 100-ns ticks, so the count is divided by 10^7 before the epoch is
    // subtracted.
    return static_cast<int64_t>(FileTimeToCount(fileTime) / 10000000u) - kFileTimeEpochSeconds;
}

void SystemTimeToUnixSeconds(const SYSTEMTIME& systemTime, int64_t& seconds)
{
    const auto count = static_cast<int64_t>(FileTimeToCount(FileTimeOrZero(systemTime)));
    // The offset is subtracted before dividing, and the division truncates toward zero; a failed
    // conversion yields a zero count, and so a negative result.
    seconds = (count - static_cast<int64_t>(kFileTimeEpochOffset)) / 10000000;
}

bool UnixSecondsToSystemTime(int64_t seconds, SYSTEMTIME& systemTime)
{
    // The bounds keep seconds * 10^7 + offset between 0 and INT64_MAX, so the unsigned count below
    // cannot wrap.
    if (seconds < -kFileTimeEpochSeconds || seconds > (INT64_MAX - static_cast<int64_t>(kFileTimeEpochOffset)) / 10000000)
        return false;
    const uint64_t count = static_cast<uint64_t>(seconds) * 10000000u + kFileTimeEpochOffset;
    return FileTimeToSystemTime(CountToFileTime(count), systemTime);
}

bool TimeValueToTime(float seconds, bool local, CTime& time)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15f)
        return false;
    // Any fractional part is dropped by the cast.
    const auto value = static_cast<int64_t>(seconds);
    std::tm fields{};
    if (!(local ? TimeValueToLocalFields(value, fields) : TimeValueToUtcFields(value, fields)))
        return false;
    return CTime::FromFields(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                             fields.tm_sec, time);
}

uint64_t SecondsBetween(const COleDateTime& first, const COleDateTime& second)
{
    return (FileTimeToCount(FileTimeOrZero(second)) - FileTimeToCount(FileTimeOrZero(first))) / 10000000u;
}

int CompareSystemTimes(const SYSTEMTIME& first, const SYSTEMTIME& second)
{
    return CompareFileTime(FileTimeOrZero(first), FileTimeOrZero(second));
}

// Only month, then day, then hour decide; year, minutes and seconds are ignored.
int CompareMonthDayHour(const SYSTEMTIME& first, const SYSTEMTIME& second)
{
    if (const int c = Compare(first.wMonth, second.wMonth))
        return c;
    if (const int c = Compare(first.wDay, second.wDay))
        return c;
    return Compare(first.wHour, second.wHour);
}

// Seconds east of UTC: a bias of -120 minutes gives 7200.
int32_t GetTimeZoneOffsetSeconds() { return CurrentZoneBiasMinutes() * -60; }

void ValidateOleDateTime(COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        date = COleDateTime::GetCurrentTime();
}

void FormatLocaleFileTime(const FILETIME& fileTime, std::u16string& text, bool longDate, bool withSeconds)
{
    // The text is left unchanged when the FILETIME does not convert; a part that fails to format
    // is empty, so the result may be " 10:00" or "date ".
    SYSTEMTIME systemTime;
    if (!FileTimeToSystemTime(fileTime, systemTime))
        return;
    std::u16string date;
    std::u16string time;
    if (!FormatLocaleDate(systemTime, date, longDate))
        date.clear();
    if (!FormatLocaleTime(systemTime, time, withSeconds))
        time.clear();
    text = date + u" " + time;
}

void OleDateTimeToDateText(const COleDateTime& date, std::u16string& text, bool longDate)
{
    SYSTEMTIME systemTime;
    if (date.GetAsSystemTime(systemTime) && FormatLocaleDate(systemTime, text, longDate))
        return;
    // This fixed format is used when the conversion or the locale formatting fails.
    text = date.Format(longDate ? u"%A, %B %d, %Y" : u"%m/%d/%Y");
}

void OleDateTimeToTimeText(const COleDateTime& date, std::u16string& text, bool withSeconds)
{
    SYSTEMTIME systemTime;
    if (date.GetAsSystemTime(systemTime) && FormatLocaleTime(systemTime, text, withSeconds))
        return;
    text = date.Format(withSeconds ? u"%H:%M:%S" : u"%H:%M");
}

std::u16string TimeOfDayText(const COleDateTime& time)
{
    // A time that is invalid gives empty text rather than the fallback format.
    if (time.GetStatus() != COleDateTime::valid || time.GetHour() < 0)
        return {};
    std::u16string text;
    OleDateTimeToTimeText(time, text, true);
    return text;
}

std::u16string LocalDateText(const COleDateTime& time)
{
    if (time.GetStatus() != COleDateTime::valid || time.GetYear() < 0)
        return {};
    std::u16string text;
    OleDateTimeToDateText(time, text, false);
    return text;
}

void OleDateTimeToDateTimeText(const COleDateTime& date, std::u16string& text, bool longDate, bool withSeconds)
{
    std::u16string datePart;
    std::u16string timePart;
    OleDateTimeToDateText(date, datePart, longDate);
    OleDateTimeToTimeText(date, timePart, withSeconds);
    text = datePart + u" " + timePart;
}

std::u16string GetTimeStamp(const std::u16string& separator)
{
    // Each '-' of the stamp is replaced by separator, so "_" gives YYYY_MM_DD_hh_mm_ss and an
    // empty separator gives the digits alone.
    const std::u16string stamp = COleDateTime::GetCurrentTime().Format(u"%Y-%m-%d-%H-%M-%S");
    if (separator == u"-")
        return stamp;
    std::u16string result;
    for (char16_t c : stamp) {
        if (c == u'-')
            result += separator;
        else
            result += c;
    }
    return result;
}

std::u16string FormatAgeText(int minutes)
{
    if (minutes < 0)
        return u"Unknown";
    if (minutes == 0)
        return u"Less then 1 minute ago";
    if (minutes == 1)
        return u"One minute ago";
    // Bands: 2 to 60 gives "N minutes"; 61 to 1440 gives whole hours (90 gives "One hour ago",
    // 1440 gives "24 hours ago"); then whole days; from 30 days on, months of 30 days (45 days
    // gives "One month ago", 60 gives "2 months ago").
    if (minutes <= 60)
        return Ascii(std::to_string(minutes)) + u" minutes ago";
    if (minutes <= 1440) {
        const int hours = minutes / 60;
        return hours == 1 ? u"One hour ago" : Ascii(std::to_string(hours)) + u" hours ago";
    }
    const int days = minutes / 1440;
    if (days == 1)
        return u"One day ago";
    if (days < 30)
        return Ascii(std::to_string(days)) + u" days ago";
    const int months = days / 30;
    return months == 1 ? u"One month ago" : Ascii(std::to_string(months)) + u" months ago";
}

bool IsMonthAbbreviation(const std::u16string& text)
{
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    if (text.size() != 3)
        return false;
    std::string lower;
    // Any unit at or above 0x80 rejects the text; the others are lowered, so "JAN" and "Jan" both
    // match.
    for (char16_t c : text) {
        if (c >= 0x80)
            return false;
        lower += static_cast<char>(LowerAscii(c));
    }
    for (const char* month : kMonths)
        if (lower == month)
            return true;
    return false;
}

bool ParseCtimeDate(const std::u16string& text, COleDateTime& date)
{
    if (text.size() != 24)
        return false;
    std::list<std::u16string> pieces;
    if (SplitToList(text, u" ", pieces, true) != 5)
        return false;
    std::u16string time, year, month, day;
    // The first piece (the weekday) is skipped; each other piece is classified by its length
    // alone, and an unrecognised three-letter piece becomes "Jan".
    for (auto it = std::next(pieces.begin()); it != pieces.end(); ++it) {
        switch (it->size()) {
        case 8: time = *it; break;
        case 4: year = *it; break;
        case 3: month = IsMonthAbbreviation(*it) ? *it : u"Jan"; break;
        case 2: day = *it; break;
        default: break;
        }
    }
    // Builds "hh:mm:ss Mon. dd, yyyy" for ParseDateTime; a field that no piece filled stays empty,
    // and parsing then decides.
    return date.ParseDateTime(time + u" " + month + u". " + day + u", " + year);
}

// A "From - " line followed by a ctime date, 33 units in all.
bool ParseMboxFromLine(const std::u16string& line) { return ParseSeparatorLine(line, u"From - ", 33); }

bool ParseMboxUnknownSenderLine(const std::u16string& line) { return ParseSeparatorLine(line, u"From ???@??? ", 39); }
