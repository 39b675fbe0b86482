// Conversions between the date types and time values (seconds since 1970-01-01 00:00 UTC),
// ages, locale texts of dates and times, stamps, age words and the date of a mailbox
// separator line.
//
// A date that the calendar conversion rejects (before 1970, after 3000) or a field out of
// range gives kTimeValueError (64-bit results) or kSecondsError (32-bit results) instead of
// an error thrown to the caller; a date of 1899 or earlier converts to the time value 0.
#pragma once

#include "text/date_types.h"

#include <cstdint>
#include <string>
#include <vector>

// The current time value, low 32 bits.
int32_t GetCurrentTimeValue();

// Now minus the moment, low 32 bits (a future moment gives a negative age).
int32_t SecondsSinceTime(const CTime& time);
int32_t SecondsSinceSystemTime(const SYSTEMTIME& localTime);
int32_t SecondsSinceOleDateTime(const COleDateTime& date);

// Time values (64-bit).
int64_t TimeToUnixTime(const CTime& time);
int64_t SystemTimeToUnixTime(const SYSTEMTIME& localTime);
int64_t OleDateTimeToUnixTime(const COleDateTime& date);

// The OLE date's days times 86400, plus the current zone bias, less the seconds from
// 1899-12-30 to 1970-01-01, all in 32-bit arithmetic.
int32_t OleDateToUnixTime(const COleDateTime& date);

// The current local time moved by the differences of the date's fields from now's, through
// the calendar conversion (which normalises the fields).
int64_t OleDateTimeToTimeValue(const COleDateTime& date);

// The FILETIME count in seconds less 11644473600.
int64_t FileTimeToUnixTime(const FILETIME& fileTime);

// (FILETIME of the SYSTEMTIME minus the 1970 offset) / 10^7, signed; an invalid SYSTEMTIME
// converts as a zero FILETIME.
void SystemTimeToUnixSeconds(const SYSTEMTIME& systemTime, int64_t& seconds);

// The SYSTEMTIME of seconds since 1970 (UTC); false when it has none.
bool UnixSecondsToSystemTime(int64_t seconds, SYSTEMTIME& systemTime);

// The seconds (truncated) broken down as local time (flag set) or UTC and built into a CTime;
// false, with the output untouched, when the fields cannot make a CTime.
bool TimeValueToTime(float seconds, bool local, CTime& time);

// (FILETIME of the second minus FILETIME of the first) / 10^7, unsigned.
uint64_t SecondsBetween(const COleDateTime& first, const COleDateTime& second);

// -1, 0 or 1 by the whole moment; by month, then day, then hour only.
int CompareSystemTimes(const SYSTEMTIME& first, const SYSTEMTIME& second);
int CompareMonthDayHour(const SYSTEMTIME& first, const SYSTEMTIME& second);

// Seconds east of UTC now.
int32_t GetTimeZoneOffsetSeconds();

// An invalid or null value becomes the current time.
void ValidateOleDateTime(COleDateTime& date);

// Every date and time text the program shows is in the locale of the user's time settings, as
// glibc and the desktop read them: LC_ALL, else LC_TIME, else LANG ("C" and "POSIX", and none at
// all, are ICU's "en_US_POSIX"). A desktop whose formats differ from its language sets LC_TIME
// apart from LANG; ICU's own default locale follows the language and is not used for dates.
// The ICU name of that locale ("de_DE", "sr_Latn_RS"), read again when the environment changes.
std::string UserTimeLocaleName();

// Locale texts in the locale of the user's time settings, from the fields as they are.
bool FormatLocaleDate(const SYSTEMTIME& systemTime, std::u16string& text, bool longDate);
bool FormatLocaleTime(const SYSTEMTIME& systemTime, std::u16string& text, bool withSeconds);
// Date, a blank and time of the FILETIME as it is (no zone conversion); the output is left
// unchanged when the FILETIME has no SYSTEMTIME.
void FormatLocaleFileTime(const FILETIME& fileTime, std::u16string& text, bool longDate, bool withSeconds);
void OleDateTimeToDateText(const COleDateTime& date, std::u16string& text, bool longDate);
void OleDateTimeToTimeText(const COleDateTime& date, std::u16string& text, bool withSeconds);
void OleDateTimeToDateTimeText(const COleDateTime& date, std::u16string& text, bool longDate, bool withSeconds);
// The time of day in the user's locale, with seconds and without a time zone ("14:30:05",
// "2:30:05 PM"): what every time a window or "Errors.log" shows is written with. Empty for an
// invalid or null value.
std::u16string TimeOfDayText(const COleDateTime& time);
// Where a field of a TimeOfDayText stands in it (in UTF-16 units).
struct STR_TIME_FIELD {
    enum Kind { Hour, Minute, Second, DayPeriod } kind = Hour;  // DayPeriod: AM or PM, or its like
    size_t start = 0;
    size_t length = 0;
};
// TimeOfDayText of the time, with where its hour, minute, second and day period stand in it, in
// the text's order (none when they cannot be told).
std::u16string TimeOfDayTextWithFields(const COleDateTime& time, std::vector<STR_TIME_FIELD>& fields);
// Reads a time of day written as TimeOfDayText writes it in the locale of the user's time
// settings, with or without its seconds, blanks around it allowed; its digits may be those of
// any script, as a person types them. False, with the fields untouched, for any other text.
bool ParseTimeOfDayText(const std::u16string& text, int& hour, int& minute, int& second);
// The short date of a date and time in the same locale, the date beside a TimeOfDayText ("16/12/2026",
// "12/16/2026"). Empty for an invalid or null value.
std::u16string LocalDateText(const COleDateTime& time);

// Reads a text as OleDateTimeToDateText and OleDateTimeToDateTimeText write it with the short
// date: the date alone, or the date, a blank and the time with or without seconds; in the locale
// of the user's time settings, else (a text of an earlier version, which wrote dates in the
// locale of the user's language) in ICU's default locale. False, with the date untouched, for
// any other text.
bool ParseLocaleDateTime(const std::u16string& text, COleDateTime& date);

// The local time now as "%Y-%m-%d-%H-%M-%S", each "-" replaced by the separator.
std::u16string GetTimeStamp(const std::u16string& separator);

// "Unknown", "Less then 1 minute ago", "One minute ago", "5 minutes ago", "One hour ago", ...
std::u16string FormatAgeText(int minutes);

// True for "Jan" to "Dec" in any case.
bool IsMonthAbbreviation(const std::u16string& text);

// Reads the 24-character date of a mailbox separator line ("Sun Jan 04 10:20:30 2009").
bool ParseCtimeDate(const std::u16string& text, COleDateTime& date);

// True for a 33-character "From - " line (CR LF included) whose date parses; the same for a
// 39-character "From ???@??? " line.
bool ParseMboxFromLine(const std::u16string& line);
bool ParseMboxUnknownSenderLine(const std::u16string& line);
