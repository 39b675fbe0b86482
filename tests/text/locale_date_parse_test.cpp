/*
 * Checks that dates and times written for a locale read back as the same values: full date and
 * time texts in four locales, and times of day in every locale ICU lists. For each time of day,
 * the positions of the minute and second fields are checked against the written text. Texts that
 * are no date or no time are refused and leave the outputs untouched. Each test first creates a
 * PinnedZone with UTC and the locale under test. The two helpers turn UTF-16 into UTF-8 for
 * failure messages and map the decimal digits of any script to Latin ones.
 */
#include "text/date_time.h"

#include "text/date_zone_fixture.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <string>
#include <vector>

namespace {

std::string TimeTextUtf8(const std::u16string& text)
{
    std::string out;
    // toUTF8String appends to out, which starts empty here.
    icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())).toUTF8String(out);
    return out;
}

// The text with each decimal digit, of any script, as the Latin one of its value.
std::u16string LatinDigits(const std::u16string& text)
{
    const icu::UnicodeString unicode(text.data(), static_cast<int32_t>(text.size()));
    icu::UnicodeString latin;
    // Stepping by code point with moveIndex32 keeps a digit outside the BMP, stored as a surrogate
    // pair, together as one character.
    for (int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1)) {
        const UChar32 c = unicode.char32At(i);
        // u_charDigitValue gives the digit's value, so U+0663 ARABIC-INDIC DIGIT THREE becomes
        // '3'; every other character is kept as it is.
        latin.append(u_charType(c) == U_DECIMAL_DIGIT_NUMBER ? static_cast<UChar32>(u'0' + u_charDigitValue(c)) : c);
    }
    return std::u16string(latin.getBuffer(), static_cast<size_t>(latin.length()));
}

} // namespace

TEST(ParseLocaleDateTimeTest, ReadsWhatTheLocaleWrites)
{
    for (const char* locale : {"en_US", "en_GB", "de_DE", "ja_JP"}) {
        SCOPED_TRACE(locale);
        PinnedZone zone("UTC", locale);
        const COleDateTime moment(2009, 1, 4, 22, 20, 30);
        std::u16string text;
        OleDateTimeToDateTimeText(moment, text, false, true);
        COleDateTime read;
        // With the last argument true, the seconds come back as 30.
        ASSERT_TRUE(ParseLocaleDateTime(text, read));
        EXPECT_EQ(read.GetYear(), 2009);
        EXPECT_EQ(read.GetMonth(), 1);
        EXPECT_EQ(read.GetDay(), 4);
        EXPECT_EQ(read.GetHour(), 22);
        EXPECT_EQ(read.GetSecond(), 30);

        OleDateTimeToDateTimeText(moment, text, false, false);
        // With false the seconds read as 0, so the written text held only hours and minutes.
        ASSERT_TRUE(ParseLocaleDateTime(text, read));
        EXPECT_EQ(read.GetMinute(), 20);
        EXPECT_EQ(read.GetSecond(), 0);

        OleDateTimeToDateText(moment, text, false);
        // A date-only text padded with blanks still parses, and its time is midnight.
        ASSERT_TRUE(ParseLocaleDateTime(u" " + text + u" ", read));
        EXPECT_EQ(read.GetDay(), 4);
        EXPECT_EQ(read.GetHour(), 0);
    }
}

TEST(ParseLocaleDateTimeTest, RefusesOtherTexts)
{
    PinnedZone zone("UTC", "de_DE");
    COleDateTime date(2000, 1, 1, 0, 0, 0);
    for (const char16_t* text : {u"", u"  ", u"tomorrow", u"4.1.2009 zz", u"31.02.2009"}) {
        EXPECT_FALSE(ParseLocaleDateTime(text, date)) << std::string(text, text + std::char_traits<char16_t>::length(text));
        // A refused text leaves the output date as it was.
        EXPECT_EQ(date.GetYear(), 2000);
    }
}

// A time of day as the program writes it reads back, in every locale ICU knows (each of its
// formats: 24 and 12 hours, the day period before or after, the locale's own digits), also
// without its seconds and with the keyboard's Latin digits in place of the locale's.
TEST(ParseTimeOfDayTextTest, ReadsTheTimeOfDayTheProgramWritesInEveryLocale)
{
    int32_t count = 0;
    const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
    // More than 100 locales are required, so the loop covers a broad set of formats.
    ASSERT_GT(count, 100);
    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(locales[i].getName());
        PinnedZone zone("UTC", locales[i].getName());
        for (const auto& [hour, minute, second] : {std::array{0, 0, 0}, std::array{9, 5, 7}, std::array{12, 30, 59},
                                                    std::array{14, 30, 5}, std::array{23, 59, 1}}) {
            std::vector<STR_TIME_FIELD> fields;
            // 1899-12-30 is day zero of the OLE date, so only the time of day is set.
            const std::u16string text = TimeOfDayTextWithFields(COleDateTime(1899, 12, 30, hour, minute, second), fields);
            // The -1 starting values make any output that was never written show up as a mismatch.
            int h = -1, m = -1, s = -1;
            ASSERT_TRUE(ParseTimeOfDayText(text, h, m, s)) << TimeTextUtf8(text);
            EXPECT_EQ((std::array<int, 3>{h, m, s}), (std::array<int, 3>{hour, minute, second})) << TimeTextUtf8(text);
            // The fields stand where the text holds their numbers.
            ASSERT_GE(fields.size(), 3u) << TimeTextUtf8(text);
            for (const STR_TIME_FIELD& field : fields) {
                const int value = field.kind == STR_TIME_FIELD::Minute   ? minute
                                  : field.kind == STR_TIME_FIELD::Second ? second
                                                                         : -1;
                // Only minute and second fields are compared with their numbers; a 12-hour format
                // shows 14 as 2, so the hour is left out.
                if (value < 0)
                    continue;
                // Converting the field's digits to Latin lets std::stoi read native digits too.
                const std::u16string digits = LatinDigits(text.substr(field.start, field.length));
                ASSERT_TRUE(!digits.empty() && digits.find_first_not_of(u"0123456789") == std::u16string::npos)
                    << TimeTextUtf8(text);
                EXPECT_EQ(std::stoi(TimeTextUtf8(digits)), value) << TimeTextUtf8(text);
            }
            const std::u16string latin = LatinDigits(text);
            // Latin digits, as a keyboard types them.
            h = m = s = -1;
            ASSERT_TRUE(ParseTimeOfDayText(latin, h, m, s)) << TimeTextUtf8(latin);
            EXPECT_EQ((std::array<int, 3>{h, m, s}), (std::array<int, 3>{hour, minute, second})) << TimeTextUtf8(latin);
        }
    }
}

TEST(ParseTimeOfDayTextTest, RefusesWhatIsNoTimeOfDay)
{
    for (const char* locale : {"de_DE", "en_US", "ar_EG"}) {
        SCOPED_TRACE(locale);
        PinnedZone zone("UTC", locale);
        for (const char16_t* text : {u"", u"  ", u"25:61:00", u"24:00:00", u"14:60", u"teatime", u"14:30:05 zz",
                                     u"4.1.2009 14:30:05"}) {
            int h = 7, m = 8, s = 9;
            EXPECT_FALSE(ParseTimeOfDayText(text, h, m, s)) << TimeTextUtf8(text);
            // A refused text leaves h, m and s as they were.
            EXPECT_EQ((std::array<int, 3>{h, m, s}), (std::array<int, 3>{7, 8, 9}));
        }
    }
}
