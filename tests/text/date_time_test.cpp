// Date types and time values, ages, stamps, locale texts and separator-line dates, under
// Europe/Berlin and America/New_York.
#include "text/date_time.h"

#include "date_zone_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 2009-01-04 10:20:30 UTC, a Sunday, and 2009-07-01 10:20:30 UTC.
constexpr int64_t kWinterUtc = 1231064430;
constexpr int64_t kSummerUtc = 1246443630;

// Characters at or above 0x80 become '?', so texts such as en_US times with U+202F cannot be
// compared through it. It serves ASCII checks and failure messages.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Each test runs once per ZoneCase. m_pinned is built from the case's zone and "en_US" before the
// body runs and lasts as long as the fixture.
class DateTimeInZone : public ::testing::TestWithParam<ZoneCase> {
protected:
    DateTimeInZone() : m_pinned(GetParam().zone, "en_US") {}
    PinnedZone m_pinned;
};

} // namespace

// ZoneCaseName gives each instance a readable name for its zone.
INSTANTIATE_TEST_SUITE_P(Zones, DateTimeInZone, ::testing::ValuesIn(kZoneCases), ZoneCaseName);

TEST_P(DateTimeInZone, LocalDatesBecomeTimeValues)
{
    const ZoneCase& zone = GetParam();
    // The fields are read as local wall time, so the result is UTC minus the zone's offset east.
    // With a winter offset of +3600 this gives 1231060830; with -18000 it gives 1231082430.
    EXPECT_EQ(SystemTimeToUnixTime(MakeSystemTime(2009, 1, 4, 10, 20, 30)), kWinterUtc - zone.winterOffset);
    EXPECT_EQ(SystemTimeToUnixTime(MakeSystemTime(2009, 7, 1, 10, 20, 30)), kSummerUtc - zone.summerOffset);
    EXPECT_EQ(OleDateTimeToUnixTime(COleDateTime(2009, 1, 4, 10, 20, 30)), kWinterUtc - zone.winterOffset);
    // A CTime already holds a time value, so no zone is applied.
    EXPECT_EQ(TimeToUnixTime(CTime(12345)), 12345);

    // Dates the calendar conversion rejects give the failure result; 1899 and before give 0.
    struct Case {
        SYSTEMTIME st;
        int64_t value;
    } cases[] = {
        {MakeSystemTime(1965, 6, 1, 12, 0, 0), kTimeValueError},
        {MakeSystemTime(1969, 12, 31, 12, 0, 0), kTimeValueError},
        {MakeSystemTime(3001, 1, 2, 0, 0, 0), kTimeValueError},
        {MakeSystemTime(2009, 13, 1, 0, 0, 0), kTimeValueError},
        {MakeSystemTime(2009, 1, 4, 24, 0, 0), kTimeValueError},
        {MakeSystemTime(2009, 1, 4, 10, 60, 0), kTimeValueError},
        {MakeSystemTime(1899, 12, 30, 0, 0, 0), 0},
        {MakeSystemTime(1601, 1, 1, 0, 0, 0), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemTimeToUnixTime(c.st), c.value) << c.st.wYear << "-" << c.st.wMonth;
        // A failed conversion gives kSecondsError. A date that converts to 0 makes the age equal
        // to the current time value, within 2 seconds.
        if (c.value == kTimeValueError)
            EXPECT_EQ(SecondsSinceSystemTime(c.st), kSecondsError) << c.st.wYear;
        else
            EXPECT_NEAR(SecondsSinceSystemTime(c.st), GetCurrentTimeValue(), 2) << c.st.wYear;
    }
    // The COleDateTime path rejects a pre-1970 date too, and so does the age function built on it.
    EXPECT_EQ(OleDateTimeToUnixTime(COleDateTime(1965, 6, 1, 12, 0, 0)), kTimeValueError);
    EXPECT_EQ(SecondsSinceOleDateTime(COleDateTime(1965, 6, 1, 12, 0, 0)), kSecondsError);
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    // An invalid status gives the failure result whatever fields the date holds.
    EXPECT_EQ(OleDateTimeToUnixTime(invalid), kTimeValueError);
}

TEST_P(DateTimeInZone, AgesAndZoneOffsets)
{
    const int64_t now = CurrentTimeValue();
    EXPECT_NEAR(SecondsSinceTime(CTime(now - 300)), 300, 2);
    // A time in the future gives a negative age.
    EXPECT_NEAR(SecondsSinceTime(CTime(now + 300)), -300, 2);
    EXPECT_NEAR(static_cast<int32_t>(GetCurrentTimeValue()), static_cast<int32_t>(now), 2);

    std::tm local{};
    TimeValueToLocalFields(now, local);
    // The offset is in seconds east of UTC, the same quantity as tm_gmtoff for the present moment.
    EXPECT_EQ(GetTimeZoneOffsetSeconds(), local.tm_gmtoff);
    const int offset = GetTimeZoneOffsetSeconds();
    // Which of the two offsets applies depends on whether summer time is in force when the test
    // runs.
    EXPECT_TRUE(offset == GetParam().winterOffset || offset == GetParam().summerOffset);

    // The OLE date read as UTC, moved by the current bias.
    EXPECT_EQ(OleDateToUnixTime(COleDateTime(2009, 1, 4, 10, 20, 30)), static_cast<int32_t>(kWinterUtc - offset));
    // Midnight 1970-01-01 read as UTC is 0, so the result is just -offset; New York in winter
    // gives 18000.
    EXPECT_EQ(OleDateToUnixTime(COleDateTime(1970, 1, 1, 0, 0, 0)), -offset);

    // The moment a date names, through today's fields.
    EXPECT_EQ(OleDateTimeToTimeValue(COleDateTime(2009, 1, 4, 10, 20, 30)), kWinterUtc - GetParam().winterOffset);
    EXPECT_EQ(OleDateTimeToTimeValue(COleDateTime(1950, 1, 4, 10, 20, 30)), kTimeValueError);
}

TEST_P(DateTimeInZone, TimeValuesBecomeTimes)
{
    CTime time;
    ASSERT_TRUE(TimeValueToTime(static_cast<float>(kWinterUtc), true, time));
    // kWinterUtc needs 31 bits. The float keeps steps of 128 at this size, so 1231064430 becomes
    // 1231064448, 18 seconds later.
    const auto rounded = static_cast<int64_t>(static_cast<float>(kWinterUtc));  // a float holds 24 bits
    EXPECT_EQ(time.GetTime(), rounded);
    ASSERT_TRUE(TimeValueToTime(static_cast<float>(kWinterUtc), false, time));
    EXPECT_EQ(time.GetTime(), rounded - GetParam().winterOffset);  // UTC fields read back as local
    CTime untouched(77);
    // -3.0e9 falls before the range TimeValueToTime accepts, so it returns false and leaves the
    // CTime as it was.
    EXPECT_FALSE(TimeValueToTime(-3.0e9f, true, untouched));  // 1874
    EXPECT_EQ(untouched.GetTime(), 77);
}

TEST(DateTime, FileTimesAndSystemTimesAreZoneFree)
{
    // 116444736000000000 ticks of 100 ns after 1601 is 1970, so it maps to 0. Each second adds
    // 10000000 ticks.
    EXPECT_EQ(FileTimeToUnixTime(CountToFileTime(116444736000000000ull)), 0);
    EXPECT_EQ(FileTimeToUnixTime(CountToFileTime(116444736000000000ull + kWinterUtc * 10000000ull)), kWinterUtc);

    int64_t seconds = 1;
    // seconds starts at 1 so the test can see the zero written.
    SystemTimeToUnixSeconds(MakeSystemTime(1970, 1, 1, 0, 0, 0), seconds);
    EXPECT_EQ(seconds, 0);
    SystemTimeToUnixSeconds(MakeSystemTime(2009, 1, 4, 10, 20, 30), seconds);
    EXPECT_EQ(seconds, kWinterUtc);
    SystemTimeToUnixSeconds(MakeSystemTime(2009, 2, 30, 0, 0, 0), seconds);  // invalid: a zero FILETIME
    // -11644473600 is the tick count of 1970 divided by 10000000 and negated, the value for a zero
    // FILETIME.
    EXPECT_EQ(seconds, -11644473600);

    SYSTEMTIME st;
    ASSERT_TRUE(UnixSecondsToSystemTime(0, st));
    EXPECT_EQ(st.wYear, 1970);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wHour, 0);
    EXPECT_EQ(st.wDayOfWeek, 4);  // a Thursday
    ASSERT_TRUE(UnixSecondsToSystemTime(kWinterUtc, st));
    EXPECT_EQ(st.wDayOfWeek, 0);
    EXPECT_EQ(st.wDay, 4);
    EXPECT_EQ(st.wHour, 10);
    EXPECT_EQ(st.wSecond, 30);
    // -20000000000 lies before 1601 (-11644473600) and INT64_MAX overflows the tick count, so both
    // fail.
    EXPECT_FALSE(UnixSecondsToSystemTime(-20000000000, st));
    EXPECT_FALSE(UnixSecondsToSystemTime(INT64_MAX, st));

    // One day plus one second: 86400 + 1, returned unsigned.
    EXPECT_EQ(SecondsBetween(COleDateTime(2009, 1, 4, 10, 20, 30), COleDateTime(2009, 1, 5, 10, 20, 31)), 86401u);
    EXPECT_EQ(CompareSystemTimes(MakeSystemTime(2009, 1, 4, 0, 0, 0), MakeSystemTime(2009, 1, 4, 0, 0, 1)), -1);
    EXPECT_EQ(CompareSystemTimes(MakeSystemTime(2010, 1, 4, 0, 0, 0), MakeSystemTime(2009, 1, 4, 0, 0, 1)), 1);
    EXPECT_EQ(CompareSystemTimes(MakeSystemTime(2009, 1, 4, 0, 0, 0), MakeSystemTime(2009, 1, 4, 0, 0, 0)), 0);
    // Year, minutes and seconds are ignored; only month, day and hour are compared.
    EXPECT_EQ(CompareMonthDayHour(MakeSystemTime(2001, 3, 4, 5, 6, 7), MakeSystemTime(2020, 3, 4, 5, 59, 0)), 0);
    EXPECT_EQ(CompareMonthDayHour(MakeSystemTime(2001, 3, 4, 5, 0, 0), MakeSystemTime(2001, 3, 4, 6, 0, 0)), -1);
    EXPECT_EQ(CompareMonthDayHour(MakeSystemTime(2001, 4, 1, 0, 0, 0), MakeSystemTime(2001, 3, 31, 23, 0, 0)), 1);
}

TEST(DateTime, AgeTexts)
{
    // Negative values are Unknown. Up to 60 the text counts minutes, to 1440 whole hours (119
    // gives One hour, 1440 gives 24), below 30 days whole days, then months.
    struct Case {
        int minutes;
        const char* text;
    } cases[] = {
        {-1, "Unknown"},
        {-100000, "Unknown"},
        {0, "Less then 1 minute ago"},
        {1, "One minute ago"},
        {2, "2 minutes ago"},
        {60, "60 minutes ago"},
        {61, "One hour ago"},
        {119, "One hour ago"},
        {120, "2 hours ago"},
        {1440, "24 hours ago"},
        {1441, "One day ago"},
        {2880, "2 days ago"},
        {30 * 1440 - 1, "29 days ago"},
        {30 * 1440, "One month ago"},
        {60 * 1440, "2 months ago"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Narrow(FormatAgeText(c.minutes)), c.text) << c.minutes;
}

TEST(DateTime, TimeStamps)
{
    // 19 characters fit "YYYY-MM-DD-HH-MM-SS" with the separator at 4, 7, 10, 13 and 16.
    const std::string dashed = Narrow(GetTimeStamp(u"-"));
    ASSERT_EQ(dashed.size(), 19u);
    for (size_t at : {4u, 7u, 10u, 13u, 16u})
        EXPECT_EQ(dashed[at], '-');
    const std::string underscored = Narrow(GetTimeStamp(u"_"));
    ASSERT_EQ(underscored.size(), 19u);
    for (size_t at : {4u, 7u, 10u, 13u, 16u})
        EXPECT_EQ(underscored[at], '_');
    // Each of the five separators grows by one character: 19 + 5 = 24.
    EXPECT_EQ(Narrow(GetTimeStamp(u"::")).size(), 24u);
}

TEST(DateTime, MonthAbbreviationsAndSeparatorDates)
{
    // Matching ignores case, takes exactly three letters, and accepts month names only.
    EXPECT_TRUE(IsMonthAbbreviation(u"Jan"));
    EXPECT_TRUE(IsMonthAbbreviation(u"dEC"));
    EXPECT_FALSE(IsMonthAbbreviation(u"Janu"));
    EXPECT_FALSE(IsMonthAbbreviation(u"Ja"));
    EXPECT_FALSE(IsMonthAbbreviation(u"Sun"));

    struct Case {
        std::u16string text;
        bool ok;
        int year, month, day, hour;
    } cases[] = {
        {u"Sun Jan 04 10:20:30 2009", true, 2009, 1, 4, 10},
        {u"Sun Jul 14 23:59:59 2011", true, 2011, 7, 14, 23},
        {u"Sun Xyz 04 10:20:30 2009", true, 2009, 1, 4, 10},   // an unknown month is January
        {u"Sun Jan  4 10:20:30 2009", false, 0, 0, 0, 0},      // a padded day makes six pieces
        {u"Sun Jan 04 10:20:30 2009 ", false, 0, 0, 0, 0},
        {u"Sun Feb 30 10:20:30 2009", false, 0, 0, 0, 0},
        {u"Sun Jan 04 25:20:30 2009", false, 0, 0, 0, 0},
        {u"", false, 0, 0, 0, 0},
    };
    // The text splits on single spaces into five pieces: weekday, month, day, time, year. An extra
    // space adds a piece and fails. Out-of-range fields fail through the calendar.
    for (const auto& c : cases) {
        COleDateTime date;
        EXPECT_EQ(ParseCtimeDate(c.text, date), c.ok) << Narrow(c.text);
        if (c.ok) {
            EXPECT_EQ(date.GetYear(), c.year);
            EXPECT_EQ(date.GetMonth(), c.month);
            EXPECT_EQ(date.GetDay(), c.day);
            EXPECT_EQ(date.GetHour(), c.hour);
        }
    }

    // The line must be "From - ", the 24-character date, and CRLF; without the CRLF it is 31
    // characters and is refused.
    EXPECT_TRUE(ParseMboxFromLine(u"From - Sun Jan 04 10:20:30 2009\r\n"));
    EXPECT_FALSE(ParseMboxFromLine(u"From - Sun Jan 04 10:20:30 2009"));    // 31 characters
    EXPECT_FALSE(ParseMboxFromLine(u"From x Sun Jan 04 10:20:30 2009\r\n"));
    EXPECT_TRUE(ParseMboxUnknownSenderLine(u"From ???@??? Sun Jan 04 10:20:30 2009\r\n"));
    EXPECT_FALSE(ParseMboxUnknownSenderLine(u"From - Sun Jan 04 10:20:30 2009\r\n"));
}

TEST(DateTime, ValidateOleDateTime)
{
    COleDateTime date(2009, 1, 4, 0, 0, 0);
    // A valid date is left unchanged.
    ValidateOleDateTime(date);
    EXPECT_EQ(date.GetYear(), 2009);
    COleDateTime broken(2009, 2, 30, 0, 0, 0);
    EXPECT_EQ(broken.GetStatus(), COleDateTime::invalid);
    // An invalid date is replaced by a valid one; the test only bounds its year from below.
    ValidateOleDateTime(broken);
    EXPECT_EQ(broken.GetStatus(), COleDateTime::valid);
    EXPECT_GE(broken.GetYear(), 2024);
}

TEST(DateTime, LocaleTexts)
{
    const SYSTEMTIME st = MakeSystemTime(2009, 1, 4, 10, 20, 30);
    struct Case {
        const char* locale;
        std::u16string longDate, shortDate, time, timeSeconds;
    } cases[] = {
        {"en_US", u"Sunday, January 4, 2009", u"1/4/2009", u"10:20\u202fAM", u"10:20:30\u202fAM"},
        {"de_DE", u"Sonntag, 4. Januar 2009", u"4.1.2009", u"10:20", u"10:20:30"},
    };
    for (const auto& c : cases) {
        PinnedZone pinned("America/New_York", c.locale);
        std::u16string text;
        ASSERT_TRUE(FormatLocaleDate(st, text, true));
        EXPECT_EQ(text, c.longDate) << c.locale;
        ASSERT_TRUE(FormatLocaleDate(st, text, false));
        EXPECT_EQ(text, c.shortDate) << c.locale;
        ASSERT_TRUE(FormatLocaleTime(st, text, false));
        EXPECT_EQ(text, c.time) << c.locale;
        ASSERT_TRUE(FormatLocaleTime(st, text, true));
        EXPECT_EQ(text, c.timeSeconds) << c.locale;

        // A FILETIME shows its own fields, whatever the zone.
        text.clear();
        // With false then true, the short date is followed by the time with seconds.
        FormatLocaleFileTime(CountToFileTime(116444736000000000ull + kWinterUtc * 10000000ull), text, false, true);
        EXPECT_EQ(text, c.shortDate + u" " + c.timeSeconds);
        // With true then false, the long date is followed by the time without seconds.
        OleDateTimeToDateTimeText(COleDateTime(2009, 1, 4, 10, 20, 30), text, true, false);
        EXPECT_EQ(text, c.longDate + u" " + c.time);
    }
    PinnedZone pinned("Europe/Berlin", "en_US");
    std::u16string text = u"kept";
    // An impossible date returns false and leaves the text as it was, as does an all-ones FILETIME
    // below.
    EXPECT_FALSE(FormatLocaleDate(MakeSystemTime(2009, 2, 30, 0, 0, 0), text, true));
    EXPECT_EQ(text, u"kept");
    FormatLocaleFileTime(CountToFileTime(0xFFFFFFFFFFFFFFFFull), text, true, true);
    EXPECT_EQ(text, u"kept");
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    // An invalid OLE date clears the text to empty instead of keeping it.
    OleDateTimeToTimeText(invalid, text, true);
    EXPECT_EQ(text, u"");
}
