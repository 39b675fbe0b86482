// Mailbox separator lines, loose mail dates, RFC 822 dates in longer texts, header blocks.
#include "text/mbox_lines.h"

#include "date_zone_fixture.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Each parameterised test runs with the case's zone pinned in the en_US locale; the member is
// built before the test body runs.
class MboxInZone : public ::testing::TestWithParam<ZoneCase> {
protected:
    MboxInZone() : m_pinned(GetParam().zone, "en_US") {}
    PinnedZone m_pinned;
};

// The local time value of fields, as the calendar conversion gives it.
int32_t Local(int year, int month, int day, int hour, int minute, int second)
{
    // The expectation is computed in the same pinned zone as the parser's result, so it follows
    // that zone's offsets.
    std::tm fields = MakeFields(year, month, day, hour, minute, second);
    return static_cast<int32_t>(MakeTimeValue(fields));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Zones, MboxInZone, ::testing::ValuesIn(kZoneCases), ZoneCaseName);

TEST(MboxLines, SeparatorLines)
{
    // The separator is "From - ", then the weekday, the month, a zero-padded day, the year and the
    // time: 31 characters in all.
    const std::string line = FormatMboxFromLineA(COleDateTime(2009, 1, 4, 10, 20, 30));
    EXPECT_EQ(line, "From - Sun Jan 04 2009 10:20:30");
    EXPECT_EQ(line.size(), 31u);
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    // An invalid date still gives the prefix, followed by three spaces where the date would be.
    EXPECT_EQ(FormatMboxFromLineA(invalid), "From -   ");
    EXPECT_EQ(FormatMboxFromLine(u"1/4/2009 10:20:30"), u"From - Sun Jan 04 2009 10:20:30");
    // Text that cannot be read as a date still gives a line of the same 31-character shape, but
    // its date is not checked.
    const std::u16string now = FormatMboxFromLine(u"no date");
    EXPECT_EQ(now.size(), 31u);
    EXPECT_EQ(now.substr(0, 7), u"From - ");
}

TEST(MboxLines, WeekdayNames)
{
    // Only the first three letters must name a weekday, in any case, so "sat, 3 Jan" and "MONDAY"
    // pass, while the two letters of "Su" are not enough.
    EXPECT_TRUE(IsWeekdayName("Sun"));
    EXPECT_TRUE(IsWeekdayName("sat, 3 Jan"));
    EXPECT_TRUE(IsWeekdayName("MONDAY"));
    EXPECT_FALSE(IsWeekdayName("Su"));
    EXPECT_FALSE(IsWeekdayName(""));
    EXPECT_FALSE(IsWeekdayName("Jan"));
}

// Mode 1 reads a whole "From " line and mode 0 a bare date; mode 2 differs from mode 0 only in the
// last case, giving 1 where mode 0 gives 0.
TEST_P(MboxInZone, LooseMailDates)
{
    struct Case {
        const char* text;
        int mode;
        int32_t value;
    } cases[] = {
        {"From someone@example.com Sun Jan  4 10:20:30 2009", 1, Local(2009, 1, 4, 10, 20, 30)},
        {"From x\tMon Jan 5 10:20:30 2009", 1, Local(2009, 1, 5, 10, 20, 30)},
        // The program's own separator: the year is read as the hour.
        {"From - Sun Jan 04 2009 10:20:30", 1, Local(2000, 1, 4, 2009, 0, 0)},
        {"From x Xyz Jan 04 10:20:30 2009", 1, 0},   // no weekday
        {"from x Sun Jan 04 10:20:30 2009", 1, 0},   // "From " with case
        {"From x Sun", 1, 0},
        {"From x Sun Foo 04 10:20:30 2009", 1, 0},   // no month
        {"Mon, 5 Jan 2009 10:20", 0, Local(2009, 1, 5, 10, 20, 0)},
        {"Mon, 5 Jan 2009 10:20:30 +0100", 0, Local(2009, 1, 5, 10, 20, 30)},
        {"05-Jan-2009 10:20:30.25", 0, Local(2009, 1, 5, 10, 20, 30)},
        {"5 JAN 09 10:20:30", 0, Local(2009, 1, 5, 10, 20, 30)},
        {"no digits here", 0, 0},
        {"5 Foo 2009 10:20:30", 0, 0},
        {"5 Jan 69 10:20:30", 0, Local(2069, 1, 5, 10, 20, 30)},
        {"5 Jan 70 10:20:30", 0, Local(1970, 1, 5, 10, 20, 30)},
        {"5 Jan 1969 10:20:30", 0, Local(1970, 1, 5, 10, 20, 30)},
        {"5 Jan 1900 10:20:30", 0, 0},  // year 3800 cannot be represented
        {"5 Jan 1900 10:20:30", 2, 1},
    };
    // Two-digit years 69 and 70 become 2069 and 1970, a four-digit 1969 becomes 1970, and year
    // 1900 fails in mode 0.
    for (const auto& c : cases)
        EXPECT_EQ(ParseMailDateA(c.text, c.mode), c.value) << c.text;
    // A null text with mode 1 gives 0 and does not fail.
    EXPECT_EQ(ParseMailDateA(nullptr, 1), 0);
    EXPECT_TRUE(IsMboxFromLineA("From - Sun Jan 04 2009 10:20:30"));
    EXPECT_FALSE(IsMboxFromLineA("Subject: From - Sun Jan 04 2009"));
    std::tm bad{};
    // Year 3800 cannot be made into a time value, which is why the 1900 case of mode 0 above gives
    // 0.
    bad.tm_year = 3800 - 1900;
    EXPECT_EQ(MakeTimeValue(bad), -1);
}

TEST(MboxLines, ExtractRfc822Date)
{
    // The extracted date drops the trailing zone comment "(CET)"; when a text holds two dates the
    // later one is taken; a date cut short is still returned; a text without a weekday gives an
    // empty string.
    EXPECT_EQ(ExtractRfc822DateA("by host; Sun, 04 Jan 2009 10:20:30 +0100 (CET)"), "Sun, 04 Jan 2009 10:20:30 +0100");
    EXPECT_EQ(ExtractRfc822DateA("Mon, 05 Jan 2009 10:20:30 +0100; then Sun, 04 Jan 2009 10:20:30 +0100"),
              "Sun, 04 Jan 2009 10:20:30 +0100");
    EXPECT_EQ(ExtractRfc822DateA("x Tue, 6 Jan"), "Tue, 6 Jan");
    EXPECT_EQ(ExtractRfc822DateA("no date"), "");
    EXPECT_EQ(ExtractRfc822DateA(""), "");
}

// A mailbox holds three messages: one with CRLF line ends, one mostly with LF line ends, and one
// cut off without a blank line.
TEST(MboxLines, ReadHeaderBlock)
{
    ScratchFolder folder;
    const std::string first = "From - Sun Jan 04 2009 10:20:30\r\nSubject: one\r\nFrom: a@b\r\n\r\nbody\r\n";
    const std::string second = "From - Mon Jan 05 2009 10:20:30\r\nSubject: two\nTo: c@d\n\nbody two\n";
    const std::string third = "From - Tue Jan 06 2009 10:20:30\r\nSubject: cut";
    folder.Write("mailbox", first + second + third);
    const std::u16string mailbox = folder.Text("mailbox");

    // An offset points at a separator line; the block is taken from the line after it, up to and
    // including the blank line, with every line ending in CRLF.
    EXPECT_EQ(ReadMboxHeaderBlockA(mailbox, 0), "Subject: one\r\nFrom: a@b\r\n\r\n");
    EXPECT_EQ(ReadMboxHeaderBlockA(mailbox, static_cast<int>(first.size())), "Subject: two\r\nTo: c@d\r\n\r\n");
    // The message cut off at the end of the file still gets a CRLF after its last line.
    EXPECT_EQ(ReadMboxHeaderBlockA(mailbox, static_cast<int>(first.size() + second.size())), "Subject: cut\r\n");
    // Offsets past the end, negative or at INT32_MAX, and a file that does not exist, all give an
    // empty string.
    EXPECT_EQ(ReadMboxHeaderBlockA(mailbox, 100000), "");
    EXPECT_EQ(ReadMboxHeaderBlockA(mailbox, -1000), "");
    EXPECT_EQ(ReadMboxHeaderBlockA(mailbox, INT32_MAX), "");
    EXPECT_EQ(ReadMboxHeaderBlockA(mailbox + u".missing", 0), "");
}
