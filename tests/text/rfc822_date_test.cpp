// Header date texts: building, splitting, reading and converting, under two zones.
#include "text/rfc822_date.h"

#include "text/date_time.h"

#include "date_zone_fixture.h"
#include "tests/support/test_seed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Each parameterised test builds a PinnedZone from its case's zone and "en_US" in the constructor,
// so it is in place before the test body runs and lives as long as the fixture.
class Rfc822InZone : public ::testing::TestWithParam<ZoneCase> {
protected:
    Rfc822InZone() : m_pinned(GetParam().zone, "en_US") {}
    PinnedZone m_pinned;
};

} // namespace

// One instance of every Rfc822InZone test runs per entry of kZoneCases, and ZoneCaseName gives
// each instance its name.
INSTANTIATE_TEST_SUITE_P(Zones, Rfc822InZone, ::testing::ValuesIn(kZoneCases), ZoneCaseName);

// The offset written after a formatted date is the one in force on that date, not now: a January
// date takes the zone's winter text and a July date its summer text.
TEST_P(Rfc822InZone, FormatCarriesTheZoneOffsetOfThatMoment)
{
    const ZoneCase& zone = GetParam();
    EXPECT_EQ(FormatRfc822Date(2009, 1, 5, 10, 20, 30), std::string("Mon, 5 Jan 2009 10:20:30 ") + zone.winterText);
    EXPECT_EQ(FormatRfc822Date(2009, 7, 1, 9, 8, 7), std::string("Wed, 1 Jul 2009 09:08:07 ") + zone.summerText);
    // Shortly after midnight on the first of a month the offset is still hours, not a month.
    EXPECT_EQ(FormatRfc822Date(2009, 2, 1, 0, 30, 0), std::string("Sun, 1 Feb 2009 00:30:00 ") + zone.winterText);
    // Fields out of range are normalised.
    EXPECT_EQ(FormatRfc822Date(2009, 1, 32, 10, 0, 0), std::string("Sun, 1 Feb 2009 10:00:00 ") + zone.winterText);
    // Years outside the range the formatter accepts give an empty string rather than a date: both
    // 1965 and 3001 fall outside it here.
    EXPECT_EQ(FormatRfc822Date(1965, 6, 1, 12, 0, 0), "");
    EXPECT_EQ(FormatRfc822Date(3001, 1, 2, 0, 0, 0), "");

    // A zone passed in is appended after one blank, as written.
    const std::string withZone = GetRfc822NowA("+0930");
    EXPECT_EQ(withZone.substr(withZone.size() - 6), " +0930");
    // Thirty-one characters means the current date is written with a two-digit day, unlike
    // FormatRfc822Date's "5 Jan": for example "Mon, 05 Jan 2009 10:20:30 +0930" is 5+3+4+5+9+5 =
    // 31.
    EXPECT_EQ(withZone.size(), 31u);
    const std::string plain = GetRfc822NowA("");
    // With no zone passed in, the current offset decides which of the zone's two texts ends the
    // date, so the test follows whichever season it runs in.
    const int offset = GetTimeZoneOffsetSeconds();
    EXPECT_EQ(plain.substr(plain.size() - 5), offset == zone.winterOffset ? zone.winterText : zone.summerText);
}

// The zone is returned and the date part is written to the out argument, which starts as
// "untouched" so that every case shows it is overwritten.
TEST(Rfc822Date, SplitZone)
{
    struct Case {
        const char* text;
        const char* zone;
        const char* date;
    } cases[] = {
        {"Sun, 04 Jan 2009 10:20:30 +0100 (CET)", "+0100", "Sun, 04 Jan 2009 10:20:30"},
        {"Sun, 04 Jan 2009 10:20:30 -0500", "-0500", "Sun, 04 Jan 2009 10:20:30"},
        {"Sun, 04 Jan 2009 10:20:30 GMT", "GMT", "Sun, 04 Jan 2009 10:20:30"},
        {"Sun, 04 Jan 2009 10:20:30 EST", "EST", "Sun, 04 Jan 2009 10:20:30"},
        {"Sun, 04 Jan 2009 10:20:30", "+0000", "Sun, 04 Jan 2009 10:20:30"},
        {"\"Sun, 04 Jan 2009 10:20:30\"+0100\"", "+0100", "\"Sun, 04 Jan 2009 10:20:30"},
        // Quotes go before blanks, so a quote before a blank stays.
        {"\"Sun, 04 Jan 2009 10:20:30\" \"+0100\"", "+0100", "\"Sun, 04 Jan 2009 10:20:30\""},
        {"Sun, 04 Jan 2009 10:20:30 +0100<x>", "+0100", "Sun, 04 Jan 2009 10:20:30"},
    };
    // A date with no zone yields "+0000"; a comment in parentheses or an angle-bracketed tail
    // after the zone is dropped, and a named zone such as GMT or EST is returned as it stands.
    for (const auto& c : cases) {
        std::u16string date = u"untouched";
        EXPECT_EQ(Narrow(SplitRfc822Zone(Wide(c.text), date)), c.zone) << c.text;
        EXPECT_EQ(Narrow(date), c.date) << c.text;
    }
}

TEST_P(Rfc822InZone, ParseReadsTheDateAndHandsOutTheZone)
{
    // ParseRfc822Date returns the date in month/day/year text, sets the date value and hands the
    // zone back separately without shifting the time by it.
    COleDateTime date;
    std::u16string zone = u"untouched";
    EXPECT_EQ(Narrow(ParseRfc822Date(u"Sun, 04 Jan 2009 10:20:30 +0100 (CET)", date, zone)), "01/04/2009 10:20:30");
    EXPECT_EQ(zone, u"+0100");
    EXPECT_EQ(date.GetHour(), 10);  // the zone is not applied

    zone = u"untouched";
    EXPECT_EQ(Narrow(ParseRfc822Date(u"4 Jan 2009 10:20:30", date, zone)), "01/04/2009 10:20:30");
    EXPECT_EQ(zone, u"untouched");  // 24 characters or fewer: no zone split

    // Text that cannot be read gives the current moment, so only the year is compared; reading it
    // before the calls keeps the check stable except across a new year.
    const int thisYear = COleDateTime::GetCurrentTime().GetYear();
    ParseRfc822Date(u"not a date at all, really not", date, zone);
    EXPECT_EQ(date.GetYear(), thisYear);
    // An empty text still yields a full 19-character date, "MM/DD/YYYY hh:mm:ss", for the current
    // moment.
    EXPECT_EQ(ParseRfc822Date(u"", date, zone).size(), 19u);
    EXPECT_EQ(date.GetYear(), thisYear);
}

// DateTextToRfc822 accepts month/day/year texts with an AM/PM marker, ISO texts with Z or numeric
// offsets, and header dates; withZone decides whether an offset follows, "+0000" when the text
// names none.
TEST_P(Rfc822InZone, OtherDateTextsBecomeHeaderDates)
{
    struct Case {
        const char16_t* text;
        bool withZone;
        const char* result;
    } cases[] = {
        {u"12/05/2010 12:30:00 PM", false, "Sun, 05 Dec 2010 12:30:00"},
        {u"12/05/2010 12:30:00 AM", false, "Sun, 05 Dec 2010 00:30:00"},
        {u"12/05/2010 01:30:00 PM", false, "Sun, 05 Dec 2010 13:30:00"},
        {u"12/05/2010 01:30:00", true, "Sun, 05 Dec 2010 01:30:00 +0000"},
        {u"12/05/2010 01:30:00 +0100", true, "Sun, 05 Dec 2010 01:30:00 +0100"},
        {u"2010-12-05T09:08:07Z", true, "Sun, 05 Dec 2010 09:08:07 +0000"},
        {u"2010-12-05T09:08:07-0500", true, "Sun, 05 Dec 2010 09:08:07 -0500"},
        {u"2010-12-05T09:08:07.250+01:00", false, "Sun, 05 Dec 2010 09:08:07"},
        {u"Tue, 07 Oct 2014 10:20:30", false, "Tue, 07 Oct 2014 10:20:30"},
    };
    // A 12 PM time keeps hour 12, 12 AM becomes hour 00, and 01 PM becomes 13; an ISO offset with
    // a colon or fractional seconds is read but left off when withZone is false.
    for (const auto& c : cases)
        EXPECT_EQ(Narrow(DateTextToRfc822(c.text, c.withZone)), c.result) << Narrow(c.text);
    // Unreadable text falls back to the current moment in the 25-character form with no zone, e.g.
    // "Sun, 05 Dec 2010 09:08:07".
    const std::string fallback = Narrow(DateTextToRfc822(u"garbage", false));
    EXPECT_EQ(fallback.size(), 25u);

    // ReorderIsoDateText turns an ISO date into day/month/year text, or into a header date when
    // its flag is set.
    EXPECT_EQ(Narrow(ReorderIsoDateText(u"2010-12-05T09:08:07", false)), "05/12/2010 09:08:07");
    EXPECT_EQ(Narrow(ReorderIsoDateText(u"2010-12-05T09:08:07", true)), "Sun, 05 Dec 2010 09:08:07");
    // Text without the "T" separator is returned unchanged, while a T-form text with an impossible
    // month and day becomes the current moment.
    EXPECT_EQ(Narrow(ReorderIsoDateText(u"2010-12-05 09:08", true)), "2010-12-05 09:08");
    EXPECT_EQ(Narrow(ReorderIsoDateText(u"2010-13-45T09:08:07", true)).size(), 25u);  // now
}

TEST_P(Rfc822InZone, DateTextsBecomeTimeValues)
{
    const ZoneCase& zone = GetParam();
    // Both January checks use the winter offset to get the value that reading that wall-clock time
    // locally gives under the pinned zone.
    const int64_t local = 1231064430 - zone.winterOffset;  // 2009-01-04 10:20:30 local
    // An empty text gives 0; the header date's "+0100" is not applied, so it reads to the same
    // value as the plain local text.
    EXPECT_EQ(DateTextToUnixTime(u"", 1), 0);
    EXPECT_EQ(DateTextToUnixTime(u"Sun, 04 Jan 2009 10:20:30 +0100", 1), local);
    EXPECT_EQ(DateTextToUnixTime(u"01/04/2009 10:20:30", 0), local);
    // Short garbage read with a second argument of 0 gives 0, while longer garbage read with 1 is
    // taken as the current moment.
    EXPECT_EQ(DateTextToUnixTime(u"garbage", 0), 0);
    EXPECT_NEAR(static_cast<double>(DateTextToUnixTime(u"garbage that is long enough", 1)),
                static_cast<double>(CurrentTimeValue()), 2.0);
    EXPECT_EQ(DateTextToUnixTime(u"01/04/2009 10:20:30", 7), 0);  // 1899-12-30
    // A 1950 date gives the distinct error values for both functions, whereas unreadable text
    // gives 0 seconds.
    EXPECT_EQ(DateTextToUnixTime(u"01/04/1950 10:20:30", 0), kTimeValueError);
    // SecondsSinceDateText is the current time value minus the date's value, allowing two seconds
    // for the clock to move during the test.
    EXPECT_NEAR(SecondsSinceDateText(u"01/04/2009 10:20:30", 0), static_cast<double>(CurrentTimeValue() - local), 2.0);
    EXPECT_EQ(SecondsSinceDateText(u"01/04/1950 10:20:30", 0), kSecondsError);
    EXPECT_EQ(SecondsSinceDateText(u"bad", 0), 0);
}

// The store reads a message's date with ReadRfc822DateText: a plain date is never taken for now
// because of a comment after its zone or a leap second.
TEST_P(Rfc822InZone, HeaderDatesWithCommentsAndLeapSecondsNameTheirDate)
{
    // Each read starts from a known 2001 value, so a failed read that left it alone would show in
    // the comparison.
    struct Case {
        std::u16string text;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {u"Sun, 04 Jan 2009 10:20:30 -0500 (a+b)", 2009, 1, 4, 10, 20, 30},
        {u"Sun, 04 Jan 2009 10:20:30 -0800 (GMT+01:00)", 2009, 1, 4, 10, 20, 30},
        {u"Sun, 04 Jan 2009 10:20:30 -0800 (x) (UTC+1)  ", 2009, 1, 4, 10, 20, 30},
        {u"Sat, 31 Dec 2016 23:59:60 +0000", 2016, 12, 31, 23, 59, 59},
        {u"Sat, 31 Dec 2016 23:59:60 -0000 (UTC+0)", 2016, 12, 31, 23, 59, 59},
    };
    // A comment after the zone, even one that itself contains a sign or an offset, must not make
    // the date unreadable, and a leap second of 60 is read as 59.
    for (const Case& c : cases) {
        COleDateTime date(2001, 2, 3, 4, 5, 6);
        ASSERT_TRUE(ReadRfc822DateText(c.text, date)) << Narrow(c.text);
        EXPECT_EQ(date.Format(u"%Y-%m-%d %H:%M:%S"),
                  COleDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second).Format(u"%Y-%m-%d %H:%M:%S"))
            << Narrow(c.text);
    }
    // A text that names no date still names none.
    COleDateTime date(2001, 2, 3, 4, 5, 6);
    // None of these names a valid date: a bare comment, minute 60 and day 32 all fail, and the
    // 2001 year checked afterwards shows that a failed read leaves the value as it was.
    for (const std::u16string text : {u"(comment)", u"Sun, 04 Jan 2009 10:60:30 +0000", u"Sun, 32 Jan 2009 10:20:30 -0500 (x)"})
        EXPECT_FALSE(ReadRfc822DateText(text, date)) << Narrow(text);
    EXPECT_EQ(date.GetYear(), 2001);
}

// The plain form is read straight into the value the general reader gives; every other text is
// left to the general reader, which still decides its value (a date it cannot read is now).
TEST_P(Rfc822InZone, PlainHeaderDatesReadAsTheGeneralReaderReadsThem)
{
    // Plain means the strict reader accepts the text; General means it declines and the general
    // reader's value stands; Now means the general reader falls back to the current moment.
    enum Outcome { Plain, General, Now };
    struct Case {
        std::u16string text;
        Outcome outcome;
    } cases[] = {
        {u"Sun, 04 Jan 2009 10:20:30 +0100", Plain},
        {u"Sat, 03 Apr 2010 17:39:04 +0000", Plain},
        {u"4 Jan 2009 10:20:30 +0100", Plain},
        {u"Sun, 4 JAN 2009 10:20:30 -0500 (EST)", Plain},
        {u"sun, 4 jan 2009 10:20:30 +0100 (CET) + more", Plain},
        {u"Mon, 29 Feb 2016 23:59:59 -0800", Plain},
        {u"Thu, 01 Jan 1970 00:00:00 +0000", Plain},
        {u"Wed, 31 Dec 1969 23:59:59 -0500", Plain},
        {u"Mon, 1 Jan 1900 00:00:00 +0000", Plain},
        {u"Fri, 31 Dec 9999 23:59:59 +1400", Plain},
        {u"Sun, 04 Jan 2009 10:20 +0100", Plain},
        {u"Sun, 04 Jan 2009 9:5:7 +0100", Plain},
        {u"Xyz, 04 May 2009 12:00:00 +0100 \u00e9t\u00e9", Plain},
        {u"Sun, 04 Jan 2009 10:20:30 +01", General},
        {u"Sun, 04 Jan 09 10:20:30 +0100", General},
        {u"Sun, 04 Jan 75 10:20:30 +0100", General},
        {u"Sun, 04 January 2009 10:20:30 +0100", General},
        {u"Sun,  04 Jan 2009 10:20:30 +0100", General},
        {u"Sun, 04 Jan 2009  10:20:30 +0100", General},
        {u"Sun,\t04 Jan 2009 10:20:30 +0100", General},
        {u"Sunday, 04 Jan 2009 10:20:30 +0100", General},
        {u"Sun, 04 Jan 2009 10:20:30 GMT", General},
        {u"Sun, 04 Jan 2009 10:20:30 EST", General},
        {u"Sun, 04 Jan 2009 10:20:30", General},
        {u"Sun, 04 Jan 2009 10:20:30 PM +0100", General},
        {u"Sun, 04 Jan 2009 10:20:30 \"+0100\"", General},
        {u"Tue, 29 Feb 2015 10:00:00 +0000", Now},
        {u"Sun, 00 Jan 2009 10:20:30 +0100", Now},
        {u"Sun, 32 Jan 2009 10:20:30 +0100", Now},
        {u"Sun, 04 Jan 2009 24:00:00 +0100", Now},
        {u"Sun, 04 Jan 2009 10:60:00 +0100", Now},
        {u"Sun, 04 Jan 0099 10:20:30 +0100", Now},
        {u"Sun, 04 Foo 2009 10:20:30 +0100", Now},
        {u"Sun, 04 Jan 2009 10:20:30:40 +0100", Now},
        {u"Sun, 04 Jan 2009 100:20:30 +0100", Now},
        {u"Sun, 04 Jan 2009 10:20:30 -0500 (a+b)", Now},
        {u"Sun, 04-Jan-2009 10:20:30 -0500", Now},
        {u"Sun, 04 J\u00e4n 2009 10:20:30 +0100", Now},
        {u"04 Jan 2009 10:20 +0100", Now},
    };
    // For every case the general reader's value is computed first, so the strict reader's result
    // can be compared with it and DateTextToUnixTime can be checked against the general value.
    for (const auto& c : cases) {
        const std::string label = Narrow(c.text);
        COleDateTime general;
        std::u16string zone;
        ParseRfc822Date(c.text, general, zone);
        // The strict reader starts from a known value, and the copy lets a declined read be
        // checked for leaving the date untouched.
        COleDateTime plain(2001, 2, 3, 4, 5, 6);
        const COleDateTime before = plain;
        const bool read = ReadPlainRfc822Date(c.text, plain);
        EXPECT_EQ(read, c.outcome == Plain) << label;
        if (read) {
            EXPECT_EQ(plain.GetStatus(), COleDateTime::valid) << label;
            // Only the date values are compared, so a strict read must agree exactly with the
            // general reader on the same text.
            EXPECT_EQ(plain.GetDate(), general.GetDate()) << label;
        } else {
            EXPECT_EQ(plain.GetDate(), before.GetDate()) << label;
        }
        // For texts the general reader cannot name, the time value must be within two seconds of
        // now; otherwise it must equal the conversion of the general reader's value.
        const int64_t value = DateTextToUnixTime(c.text, 1);
        if (c.outcome == Now)
            EXPECT_NEAR(static_cast<double>(value), static_cast<double>(CurrentTimeValue()), 2.0) << label;
        else
            EXPECT_EQ(value, OleDateTimeToUnixTime(general)) << label;
    }
}

namespace {

// Python's reading of each date text ("year month day hour minute second", or "-" where it
// names none), through email.utils.parsedate_to_datetime; empty when Python cannot be run.
std::vector<std::string> PythonDateFields(const std::vector<std::string>& texts, std::string& trouble)
{
    // The folder name carries the process id, so test runs in parallel processes write to
    // different folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("prvx-rfc5322-dates-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path input = folder / "dates.txt";
    const std::filesystem::path output = folder / "fields.txt";
    {
        // Texts are separated by NUL bytes rather than newlines because generated dates contain CR
        // LF folds; the script splits on NUL and drops the empty piece after the final separator.
        std::ofstream out(input, std::ios::binary);
        for (const std::string& text : texts)
            out << text << '\0';
    }
    // Python writes one line per text: six numbers for a date it reads, or "-" when parsing
    // raises.
    const std::string script =
        "import sys, email.utils\n"
        "out = open(sys.argv[2], 'w')\n"
        "for text in open(sys.argv[1], 'rb').read().decode('ascii').split('\\0')[:-1]:\n"
        "    try:\n"
        "        d = email.utils.parsedate_to_datetime(text)\n"
        "        out.write('%d %d %d %d %d %d\\n' % (d.year, d.month, d.day, d.hour, d.minute, d.second))\n"
        "    except (ValueError, TypeError, IndexError, OverflowError):\n"
        "        out.write('-\\n')\n";
    const std::filesystem::path scriptPath = folder / "read_dates.py";
    std::ofstream(scriptPath, std::ios::binary) << script;
    const std::string command =
        "python3 '" + scriptPath.string() + "' '" + input.string() + "' '" + output.string() + "'";
    // A result of -1, an abnormal exit or a non-zero exit status all count as failure to run
    // Python, leaving the returned list empty and the command in trouble.
    const int status = std::system(command.c_str());
    std::vector<std::string> fields;
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        trouble = "could not run: " + command;
    } else {
        std::ifstream in(output, std::ios::binary);
        for (std::string line; std::getline(in, line);)
            fields.push_back(line);
    }
    // Cleanup takes an error code, so a folder that cannot be removed does not throw out of the
    // helper.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return fields;
}

} // namespace

// Header dates in RFC 5322's syntax, its obsolete forms included (two- and three-digit years,
// zone names and military letters, no seconds, folding white space, comments after the zone),
// read as Python's email.utils.parsedate_to_datetime reads them (the zone not applied: the
// fields as written). Where Python departs from the RFC's own rule for years (it takes 69-99 to
// 1900 and the rest below 100 to 2000, three digits as they stand), the RFC's rule holds:
// 00-49 are 2000-2049, 50-99 and any three digits count from 1900. PRVX_DATE_SEED picks another
// seed.
TEST(Rfc822Date, ObsoleteAndPlainDatesReadAsRfc5322)
{
    // The seed comes from PRVX_DATE_SEED when it is set, otherwise from the default, and the trace
    // prints it with every failure so a failing run can be repeated.
    const std::uint32_t seed = TestSeed("PRVX_DATE_SEED", 20261215);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto pick = [&random](std::initializer_list<const char*> items) {
        return std::string(items.begin()[random() % items.size()]);
    };
    // Both bounds are inclusive: number(1, 28) draws from 28 values.
    const auto number = [&random](int low, int high) { return low + static_cast<int>(random() % (high - low + 1)); };
    // Zeros are added on the left up to the width and wider numbers are left as they are:
    // padded(7, 2) gives "07", padded(5, 3) gives "005" and padded(123, 2) gives "123".
    const auto padded = [](int value, int width) {
        std::string text = std::to_string(value);
        return std::string(text.size() < static_cast<size_t>(width) ? width - text.size() : 0, '0') + text;
    };
    // The year and its written digit count are kept, so Python's year can be replaced by the RFC's
    // reading of the same text.
    struct Written {
        std::string text;
        int yearDigits;
        int year;
    };
    std::vector<Written> written;
    for (int round = 0; round < 400; ++round) {
        // Separators include folding white space (CR LF followed by blanks or a tab), as well as
        // single and double blanks and tabs.
        const auto space = [&] { return pick({" ", " ", " ", "  ", "\t", "\r\n ", " \r\n\t"}); };
        std::string text = random() % 3 == 0 ? "" : pick({"Sun", "Mon", "Tue", "wed", "THU", "Fri", "Sat"}) + "," + space();
        text += random() % 2 == 0 ? std::to_string(number(1, 28)) : padded(number(1, 28), 2);
        text += space() + pick({"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec", "feb", "OCT"});
        // Listing "2" twice makes two-digit years about half of all texts, with three- and
        // four-digit years about a quarter each.
        const int yearDigits = pick({"2", "2", "3", "4"})[0] - '0';
        const int year = yearDigits == 2 ? number(0, 99) : yearDigits == 3 ? number(100, 999) : number(1971, 2037);
        text += space() + padded(year, yearDigits);
        text += space() + padded(number(0, 23), 2) + ":" + padded(number(0, 59), 2);
        if (random() % 2 == 0)
            text += ":" + padded(number(0, 59), 2);
        // The zone part is a numeric offset, a zone name or military letter in either case,
        // nothing, or "-0000" followed by a comment that may be nested.
        switch (random() % 4) {
        case 0:
            text += space() + (random() % 2 == 0 ? "+" : "-") + padded(number(0, 14), 2) + padded(number(0, 59), 2);
            break;
        case 1:
            text += space() + pick({"UT", "GMT", "EST", "EDT", "CST", "CDT", "MST", "MDT", "PST", "PDT", "gmt", "Z", "A", "m"});
            break;
        case 2:
            break;
        default:
            text += space() + "-0000" + space() + pick({"(CST)", "(Central Standard Time)", "(a (nested) comment)"});
        }
        if (random() % 5 == 0)
            text += space();
        written.push_back({text, yearDigits, year});
    }
    std::vector<std::string> texts;
    for (const Written& w : written)
        texts.push_back(w.text);
    std::string trouble;
    const std::vector<std::string> answers = PythonDateFields(texts, trouble);
    // Without a runnable Python the test fails instead of passing with nothing compared.
    ASSERT_TRUE(trouble.empty()) << trouble;
    ASSERT_EQ(answers.size(), written.size());
    int wrong = 0;
    // Checking stops after ten mismatches, so a broken reader does not flood the output.
    for (size_t i = 0; i < written.size() && wrong < 10; ++i) {
        const Written& w = written[i];
        ASSERT_NE(answers[i], "-") << "Python reads no date in \"" << w.text << "\"";
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        std::istringstream(answers[i]) >> year >> month >> day >> hour >> minute >> second;
        // Two-digit years 00-49 count from 2000 and 50-99 from 1900, and three digits always from
        // 1900: 49 gives 2049, 50 gives 1950 and 101 gives 2001.
        if (w.yearDigits == 2)
            year = w.year + (w.year < 50 ? 2000 : 1900);
        else if (w.yearDigits == 3)
            year = w.year + 1900;
        COleDateTime date(2001, 2, 3, 4, 5, 6);
        const bool read = ReadRfc822DateText(Wide(w.text), date);
        // Both sides are compared as formatted text, so a mismatch prints readable dates.
        const std::u16string expected = COleDateTime(year, month, day, hour, minute, second).Format(u"%Y-%m-%d %H:%M:%S");
        if (!read || date.Format(u"%Y-%m-%d %H:%M:%S") != expected) {
            ++wrong;
            ADD_FAILURE() << "\"" << w.text << "\": read " << (read ? Narrow(date.Format(u"%Y-%m-%d %H:%M:%S")) : "nothing")
                          << ", expected " << Narrow(expected);
        }
    }
}

// RFC 5322's own examples (appendix A.5, A.6.3): comments and folding white space between the
// tokens of a date, and a date of the obsolete syntax.
TEST(Rfc822Date, TheRfcsExamplesOfFoldedAndObsoleteDates)
{
    const struct {
        std::u16string text;
        const char16_t* expected;
    } cases[] = {
        {u"Thu,\r\n      13\r\n        Feb\r\n          1969\r\n      23:32\r\n               -0330 (Newfoundland Time)",
         u"1969-02-13 23:32:00"},
        {u"21 Nov 97 09:55:06 GMT", u"1997-11-21 09:55:06"},
        {u"Fri, 21 Nov 1997 09(comment):   55  :  06 -0600", u"1997-11-21 09:55:06"},
        {u"Wed, 11 Feb 98 11:51 CST", u"1998-02-11 11:51:00"},
        {u"1 Jan 49 00:00 Z", u"2049-01-01 00:00:00"},
        {u"1 Jan 50 00:00 Z", u"1950-01-01 00:00:00"},
        {u"1 Jan 101 00:00 EDT", u"2001-01-01 00:00:00"},
    };
    // Each text must be read, including comments between the hour and the minute, blanks around
    // the colons, and obsolete two- and three-digit years.
    for (const auto& c : cases) {
        COleDateTime date(2001, 2, 3, 4, 5, 6);
        ASSERT_TRUE(ReadRfc822DateText(c.text, date)) << Narrow(c.text);
        EXPECT_EQ(date.Format(u"%Y-%m-%d %H:%M:%S"), c.expected) << Narrow(c.text);
    }
}
