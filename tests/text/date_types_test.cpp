// The date value types: FILETIME and SYSTEMTIME, OLE dates and their text form and parser.
#include "text/date_types.h"

#include "date_zone_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each unit is truncated to a char, which only gives readable text for ASCII.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

} // namespace

TEST(DateTypes, FileTimesAndSystemTimesConvertBothWays)
{
    // count is in 100-ns ticks since 1601, and weekday counts from 0 for Sunday. In the 2009 case
    // the 250 ms add 2500000 ticks; 2000-02-29 tests a leap day.
    struct Case {
        int year, month, day, hour, minute, second, ms;
        uint64_t count;
        int weekday;
    } cases[] = {
        {1601, 1, 1, 0, 0, 0, 0, 0, 1},
        {1970, 1, 1, 0, 0, 0, 0, 116444736000000000ull, 4},
        {2009, 1, 4, 10, 20, 30, 250, 116444736000000000ull + 1231064430ull * 10000000ull + 2500000ull, 0},
        {2000, 2, 29, 23, 59, 59, 999, 125963423999990000ull, 2},
    };
    for (const auto& c : cases) {
        SYSTEMTIME st;
        st.wYear = static_cast<uint16_t>(c.year);
        st.wMonth = static_cast<uint16_t>(c.month);
        st.wDay = static_cast<uint16_t>(c.day);
        st.wHour = static_cast<uint16_t>(c.hour);
        st.wMinute = static_cast<uint16_t>(c.minute);
        st.wSecond = static_cast<uint16_t>(c.second);
        st.wMilliseconds = static_cast<uint16_t>(c.ms);
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(st, ft)) << c.year;
        EXPECT_EQ(FileTimeToCount(ft), c.count) << c.year;
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(ft, back));
        EXPECT_EQ(back.wYear, c.year);
        EXPECT_EQ(back.wMonth, c.month);
        EXPECT_EQ(back.wDay, c.day);
        EXPECT_EQ(back.wHour, c.hour);
        EXPECT_EQ(back.wMinute, c.minute);
        EXPECT_EQ(back.wSecond, c.second);
        EXPECT_EQ(back.wMilliseconds, c.ms);
        EXPECT_EQ(back.wDayOfWeek, c.weekday);
    }
    // Only the date fields are set. 2001 is not a leap year, so Feb 29 fails and untouched keeps
    // its 42.
    SYSTEMTIME bad;
    bad.wYear = 2001;
    bad.wMonth = 2;
    bad.wDay = 29;
    FILETIME untouched = CountToFileTime(42);
    EXPECT_FALSE(SystemTimeToFileTime(bad, untouched));
    EXPECT_EQ(FileTimeToCount(untouched), 42u);
    // Year 1600 lies before the FILETIME range.
    bad.wYear = 1600;
    bad.wDay = 1;
    EXPECT_FALSE(SystemTimeToFileTime(bad, untouched));
    SYSTEMTIME out;
    // A count with its top bit set cannot be turned into fields.
    EXPECT_FALSE(FileTimeToSystemTime(CountToFileTime(0x8000000000000000ull), out));
    EXPECT_EQ(CompareFileTime(CountToFileTime(1), CountToFileTime(2)), -1);
    // 1<<40 lies wholly in the high 32 bits, so the high part must decide before the low part's 2.
    EXPECT_EQ(CompareFileTime(CountToFileTime(1ull << 40), CountToFileTime(2)), 1);
    EXPECT_EQ(CompareFileTime(CountToFileTime(5), CountToFileTime(5)), 0);
}

TEST(DateTypes, OleDatesCountDaysFrom1899)
{
    struct Case {
        int year, month, day, hour, minute, second;
        // date counts days from 1899-12-30, plus the fraction of a day.
        double date;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1899, 12, 31, 12, 0, 0, 1.5},
        {1899, 12, 29, 6, 0, 0, -1.25},  // negative dates keep a positive time of day
        {1970, 1, 1, 0, 0, 0, 25569.0},
        {2009, 1, 4, 18, 0, 0, 39817.75},
        {100, 1, 1, 0, 0, 0, -657434.0},
    };
    for (const auto& c : cases) {
        COleDateTime date(c.year, c.month, c.day, c.hour, c.minute, c.second);
        ASSERT_EQ(date.GetStatus(), COleDateTime::valid);
        EXPECT_DOUBLE_EQ(date.GetDate(), c.date) << c.year;
        // Building from the double must give back the same fields.
        COleDateTime back(c.date);
        EXPECT_EQ(back.GetYear(), c.year);
        EXPECT_EQ(back.GetMonth(), c.month);
        EXPECT_EQ(back.GetDay(), c.day);
        EXPECT_EQ(back.GetHour(), c.hour);
    }
    // Days of the week run from 1 for Sunday to 7; 2009-01-10 is a Saturday.
    EXPECT_EQ(COleDateTime(2009, 1, 4, 0, 0, 0).GetDayOfWeek(), 1);  // Sunday
    EXPECT_EQ(COleDateTime(2009, 1, 10, 0, 0, 0).GetDayOfWeek(), 7);
    // Rounded to the nearest second; a time just before midnight rounds into the next day.
    COleDateTime almost(39817.0 - 0.1 / 86400.0);
    EXPECT_EQ(almost.GetDay(), 4);
    EXPECT_EQ(almost.GetHour(), 0);
    // Years outside 100..9999, month 0, April 31 and second 60 are each refused.
    for (auto fields : {std::array<int, 6>{99, 12, 31, 0, 0, 0}, std::array<int, 6>{10000, 1, 1, 0, 0, 0},
                        std::array<int, 6>{2009, 0, 1, 0, 0, 0}, std::array<int, 6>{2009, 4, 31, 0, 0, 0},
                        std::array<int, 6>{2009, 1, 1, 0, 0, 60}}) {
        COleDateTime date(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
        EXPECT_EQ(date.GetStatus(), COleDateTime::invalid) << fields[0] << "-" << fields[1] << "-" << fields[2];
        // An invalid date reports year -1 and formats to an empty text.
        EXPECT_EQ(date.GetYear(), -1);
        EXPECT_EQ(date.Format(u"%Y"), u"");
    }
}

TEST(DateTypes, FormatUsesEnglishNames)
{
    const COleDateTime date(2009, 1, 4, 15, 7, 9);
    struct Case {
        const char16_t* pattern;
        const char* text;
    } cases[] = {
        {u"%a, %d %b %Y %H:%M:%S", "Sun, 04 Jan 2009 15:07:09"},
        {u"%A, %B %d, %Y", "Sunday, January 04, 2009"},
        {u"%m/%d/%Y %H:%M:%S", "01/04/2009 15:07:09"},
        {u"%d %Y %H:%M:%S", "04 2009 15:07:09"},
        {u"%I:%M %p %y %%", "03:07 PM 09 %"},
        {u"x%qy", "x%qy"},
    };
    // An unknown directive such as %q is kept as written, and %% gives one %.
    for (const auto& c : cases)
        EXPECT_EQ(Narrow(date.Format(c.pattern)), c.text);
    // Characters outside ASCII in the pattern pass through unchanged.
    EXPECT_EQ(date.Format(u"\u00e9 %Y"), u"\u00e9 2009");
}

TEST(DateTypes, UsEnglishParser)
{
    struct Case {
        const char16_t* text;
        bool ok;
        // A time with no date gives 1899-12-30, day 0. Two-digit years give 2009 for 09 and 1945
        // for 45. Zone offsets, a fourth time field and non-English month names all fail.
        const char* value;  // "%Y-%m-%d %H:%M:%S"
    } cases[] = {
        {u"1/4/2009", true, "2009-01-04 00:00:00"},
        {u"01/04/2009 10:20:30", true, "2009-01-04 10:20:30"},
        {u"1/4/09 10:20", true, "2009-01-04 10:20:00"},
        {u"12/31/45", true, "1945-12-31 00:00:00"},
        {u"2009-01-04 10:20:30", true, "2009-01-04 10:20:30"},
        {u"10:20:30 Jan. 04, 2009", true, "2009-01-04 10:20:30"},
        {u"January 4, 2009", true, "2009-01-04 00:00:00"},
        {u"Sunday, January 4, 2009 3:05 PM", true, "2009-01-04 15:05:00"},
        {u"04 Jan 2009 10:20:30", true, "2009-01-04 10:20:30"},
        {u"4 jan 2009 12:00:00 am", true, "2009-01-04 00:00:00"},
        {u"04-Jan-2009 10:20:30", true, "2009-01-04 10:20:30"},
        {u"Sun, 04 Jan 2009 10:20:30", true, "2009-01-04 10:20:30"},
        {u"10:20", true, "1899-12-30 10:20:00"},
        {u"12:30:00 PM", true, "1899-12-30 12:30:00"},
        {u"", false, ""},
        {u"nonsense", false, ""},
        {u"2/30/2009", false, ""},
        {u"13/1/2009", false, ""},
        {u"1/4/2009 25:00", false, ""},
        {u"1/4/2009 13:00 PM", false, ""},
        {u"04 Jan 2009 +0100", false, ""},
        {u"Jan 2009", false, ""},
        {u"1/4/2009 10:20:30:40", false, ""},
        {u"4 Januar 2009", false, ""},
        {u"4 J\u00e4n 2009", false, ""},
    };
    for (const auto& c : cases) {
        // Starting from a valid date shows that failure sets the status to invalid rather than
        // leaving the old value.
        COleDateTime date(2000, 1, 1, 0, 0, 0);
        EXPECT_EQ(date.ParseDateTime(c.text), c.ok) << Narrow(c.text);
        if (c.ok)
            EXPECT_EQ(date.FormatA("%Y-%m-%d %H:%M:%S"), c.value) << Narrow(c.text);
        else
            EXPECT_EQ(date.GetStatus(), COleDateTime::invalid) << Narrow(c.text);
    }
}

TEST(DateTypes, CTimeFromFieldsRejectsWhatTheCalendarRejects)
{
    // Under UTC the fields are read as UTC, so 2009-01-04 10:20:30 gives 1231064430.
    PinnedZone pinned("UTC", "en_US");
    CTime time(5);
    EXPECT_TRUE(CTime::FromFields(2009, 1, 4, 10, 20, 30, time));
    EXPECT_EQ(time.GetTime(), 1231064430);
    time = CTime(5);
    EXPECT_FALSE(CTime::FromFields(1899, 1, 4, 10, 20, 30, time));
    EXPECT_FALSE(CTime::FromFields(1969, 12, 31, 23, 59, 59, time));
    EXPECT_FALSE(CTime::FromFields(2009, 1, 4, 10, 60, 0, time));
    // Each failed call leaves time at 5.
    EXPECT_EQ(time.GetTime(), 5);
    EXPECT_TRUE(CTime::FromFields(1970, 1, 1, 0, 0, 0, time));
    EXPECT_EQ(time.GetTime(), 0);
    EXPECT_TRUE(CTime::FromFields(3000, 12, 31, 23, 59, 59, time));
    // The last second of 3000 is the largest accepted value.
    EXPECT_EQ(time.GetTime(), kLastTimeValue);
}

// Reading the zone once gives the times the default zone gives, and keeps a zone the user set.
TEST(DateTypes, ReadingTheLocalZoneOnceKeepsItsTimesAndAGivenZone)
{
    // The caller's TZ is saved here and put back at the end, together with a tzset.
    std::string saved;
    const bool hadZone = std::getenv("TZ") != nullptr;
    if (hadZone)
        saved = std::getenv("TZ");
    // For each date, convert returns the time value and the local hour*60+minute. The 2021-03-28
    // and 2021-10-31 02:30 dates fall in a missing or a doubled local hour in zones that follow
    // European summer time.
    const auto convert = [] {
        std::vector<int64_t> values;
        for (const std::array<int, 6>& date : {std::array<int, 6>{2021, 3, 28, 2, 30, 0}, {2021, 10, 31, 2, 30, 0},
                                               {2010, 1, 1, 0, 0, 0}, {2038, 7, 4, 12, 0, 0}}) {
            std::tm fields = MakeFields(date[0], date[1], date[2], date[3], date[4], date[5]);
            values.push_back(CalendarToTimeValue(fields));
            std::tm local{};
            EXPECT_TRUE(TimeValueToLocalFields(values.back(), local));
            values.push_back(local.tm_hour * 60 + local.tm_min);
        }
        return values;
    };
    ::unsetenv("TZ");
    ::tzset();
    // The results with TZ unset are the baseline.
    const std::vector<int64_t> byDefault = convert();
    // With TZ unset, ReadLocalTimeZoneOnce sets it to ":/etc/localtime", and the conversions must
    // not change.
    ReadLocalTimeZoneOnce();
    ASSERT_NE(std::getenv("TZ"), nullptr);
    EXPECT_STREQ(std::getenv("TZ"), ":/etc/localtime");
    EXPECT_EQ(convert(), byDefault);

    ::setenv("TZ", "America/New_York", 1);
    // A TZ that is already set is left as it is.
    ReadLocalTimeZoneOnce();
    EXPECT_STREQ(std::getenv("TZ"), "America/New_York");

    // The caller's TZ, or its absence, is restored so later tests see the zone they began with.
    if (hadZone)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}
