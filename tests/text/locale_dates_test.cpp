// Locale date and time texts written straight from the fields must be ICU's texts, in every
// locale; where the direct way does not serve, the texts still come from ICU.
#include "text/date_time.h"
#include "text/locale_dates.h"

#include "date_zone_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Builds a "year-month-day hour:minute:second" label for failure messages, with no zero padding
// and no milliseconds, so 2009-01-04 10:20:30 reads "2009-1-4 10:20:30".
std::string Describe(const SYSTEMTIME& st)
{
    return std::to_string(st.wYear) + "-" + std::to_string(st.wMonth) + "-" + std::to_string(st.wDay) + " " +
           std::to_string(st.wHour) + ":" + std::to_string(st.wMinute) + ":" + std::to_string(st.wSecond);
}

// Edge values, and a spread of pseudo-random moments over the years the direct way serves.
std::vector<SYSTEMTIME> Moments()
{
    // Fixed edge moments: the first year 1601, the non-leap century days in 1900 and 2100, leap
    // days in 2000 and 2024, the seconds around 1970 and early 2038, and years 10000 and 30827
    // past 9999, where the public call must still match ICU's text.
    std::vector<SYSTEMTIME> all = {
        MakeSystemTime(1601, 1, 1, 0, 0, 0),      MakeSystemTime(1899, 12, 31, 23, 59, 59), MakeSystemTime(1900, 2, 28, 12, 0, 0),
        MakeSystemTime(1969, 12, 31, 23, 59, 59), MakeSystemTime(1970, 1, 1, 0, 0, 0),      MakeSystemTime(1970, 1, 1, 0, 0, 1),
        MakeSystemTime(2000, 2, 29, 12, 30, 0),   MakeSystemTime(2024, 2, 29, 0, 30, 5),    MakeSystemTime(2100, 2, 28, 11, 59, 59),
        MakeSystemTime(2009, 1, 4, 10, 20, 30),   MakeSystemTime(2009, 10, 14, 13, 5, 9),   MakeSystemTime(2038, 1, 19, 3, 14, 8),
        MakeSystemTime(2010, 6, 15, 12, 0, 0),    MakeSystemTime(2010, 6, 15, 0, 0, 0),     MakeSystemTime(2010, 6, 15, 12, 59, 59),
        MakeSystemTime(2010, 6, 15, 23, 0, 0),    MakeSystemTime(2099, 12, 31, 1, 1, 1),    MakeSystemTime(9999, 12, 31, 23, 59, 59, 999),
        MakeSystemTime(10000, 1, 1, 0, 0, 0),     MakeSystemTime(30827, 12, 31, 23, 59, 59), MakeSystemTime(2011, 11, 11, 11, 11, 11, 500),
    };
    // A fixed seed makes every run test the same 400 moments, so a failure can be reproduced.
    uint32_t seed = 12345;
    // Gives a value from 0 to range-1 from an unsigned 32-bit step that wraps modulo 2^32,
    // dropping the low 8 bits before taking the remainder.
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int i = 0; i < 400; ++i) {
        // next(8399) is 0 to 8398, so years run from 1601 to 9999; days stop at 28 so that every
        // month is valid without checking its length.
        const int year = 1601 + static_cast<int>(next(8399));
        const int month = 1 + static_cast<int>(next(12));
        all.push_back(MakeSystemTime(year, month, 1 + static_cast<int>(next(28)), static_cast<int>(next(24)),
                             static_cast<int>(next(60)), static_cast<int>(next(60))));
    }
    return all;
}

// The four forms that each test below runs through.
const LocaleDateForm kForms[] = {LocaleDateForm::ShortDate, LocaleDateForm::LongDate, LocaleDateForm::Time,
                                 LocaleDateForm::TimeWithSeconds};

// Maps a form onto the public calls, whose bool picks the long date or the seconds; the default
// shares the TimeWithSeconds branch, so any other form value is written with seconds.
bool Format(const SYSTEMTIME& st, LocaleDateForm form, std::u16string& text)
{
    switch (form) {
    case LocaleDateForm::ShortDate:
        return FormatLocaleDate(st, text, false);
    case LocaleDateForm::LongDate:
        return FormatLocaleDate(st, text, true);
    case LocaleDateForm::Time:
        return FormatLocaleTime(st, text, false);
    case LocaleDateForm::TimeWithSeconds:
    default:
        return FormatLocaleTime(st, text, true);
    }
}

} // namespace

TEST(LocaleDates, DirectTextsAreIcuTextsInEveryLocale)
{
    const char* const locales[] = {
        "en_US", "en_GB", "en_CA", "en_AU", "de_DE", "de_CH", "fr_FR", "fr_CA", "es_ES", "it_IT", "nl_NL", "pl_PL",
        "sv_SE", "fi_FI", "pt_BR", "ru_RU", "tr_TR", "cs_CZ", "hu_HU", "he_IL", "el_GR", "ja_JP", "zh_CN", "zh_TW",
        "ko_KR", "hi_IN", "bn_BD", "ar_EG", "ar_SA", "fa_IR", "th_TH", "ja_JP@calendar=japanese",
        "en_US@numbers=arab", "root",
    };
    const std::vector<SYSTEMTIME> moments = Moments();
    for (const char* locale : locales) {
        // The PinnedZone lives for one locale's iteration, and each locale gets a new one before
        // any form is written.
        PinnedZone pinned("America/New_York", locale);
        for (const LocaleDateForm form : kForms) {
            for (const SYSTEMTIME& st : moments) {
                // All three strings start as "kept", so a call that declines can be seen to leave
                // its output untouched.
                std::u16string viaIcu = u"kept", direct = u"kept", chosen = u"kept";
                // The ICU way must succeed for every locale, form and moment, because its text is
                // the reference for both other ways.
                const bool icuDone = FormatLocaleFieldsThroughIcu(st, form, viaIcu);
                ASSERT_TRUE(icuDone) << locale << " " << Describe(st);
                // The direct way may decline; it then must not write, and otherwise its text must
                // equal ICU's exactly.
                if (FormatLocaleFieldsDirectly(st, form, direct))
                    EXPECT_EQ(direct, viaIcu) << locale << " form " << static_cast<int>(form) << " " << Describe(st);
                else
                    EXPECT_EQ(direct, u"kept");
                // The public call must give ICU's text whether or not the direct way served the
                // case.
                ASSERT_TRUE(Format(st, form, chosen));
                EXPECT_EQ(chosen, viaIcu) << locale << " form " << static_cast<int>(form) << " " << Describe(st);
            }
        }
    }
}

// One fixed moment is checked in two locales: numeric patterns in ASCII digits go the direct way,
// while named months, other digits and other calendars are left to ICU, yet Format returns the
// same text either way.
TEST(LocaleDates, DirectWayServesNumericPatternsOnly)
{
    const SYSTEMTIME st = MakeSystemTime(2009, 1, 4, 10, 20, 30);
    struct Case {
        const char* locale;
        LocaleDateForm form;
        bool direct;
        std::u16string text;
    } cases[] = {
        {"en_US", LocaleDateForm::ShortDate, true, u"1/4/2009"},
        {"en_US", LocaleDateForm::TimeWithSeconds, true, u"10:20:30\u202fAM"},
        {"en_US", LocaleDateForm::Time, true, u"10:20\u202fAM"},
        {"de_DE", LocaleDateForm::ShortDate, true, u"4.1.2009"},
        {"de_DE", LocaleDateForm::TimeWithSeconds, true, u"10:20:30"},
        // Month and weekday names are ICU's to write.
        {"en_US", LocaleDateForm::LongDate, false, u"Sunday, January 4, 2009"},
        // Digits other than ASCII ones, and calendars other than the Gregorian.
        {"ar_EG", LocaleDateForm::ShortDate, false, u"\u0664\u200f/\u0661\u200f/\u0662\u0660\u0660\u0669"},
        {"th_TH", LocaleDateForm::ShortDate, false, u"4/1/2552"},
    };
    for (const auto& c : cases) {
        PinnedZone pinned("Europe/Berlin", c.locale);
        std::u16string text;
        EXPECT_EQ(FormatLocaleFieldsDirectly(st, c.form, text), c.direct) << c.locale << static_cast<int>(c.form);
        ASSERT_TRUE(Format(st, c.form, text));
        EXPECT_EQ(text, c.text) << c.locale << " " << static_cast<int>(c.form);
    }
}

// Each moment has one field out of range: February 30, month 13, hour 24, minute 60, year 1600
// (below the 1601 floor of Moments) and 1000 milliseconds.
TEST(LocaleDates, FieldsOutOfRangeFailEitherWay)
{
    PinnedZone pinned("Europe/Berlin", "en_US");
    for (const SYSTEMTIME& st : {MakeSystemTime(2009, 2, 30, 0, 0, 0), MakeSystemTime(2009, 13, 1, 0, 0, 0), MakeSystemTime(2009, 1, 1, 24, 0, 0),
                                 MakeSystemTime(2009, 1, 1, 0, 60, 0), MakeSystemTime(1600, 12, 31, 0, 0, 0),
                                 MakeSystemTime(2009, 1, 1, 0, 0, 0, 1000)}) {
        for (const LocaleDateForm form : kForms) {
            // The three calls share one string, so a write by any of them would break the final
            // check.
            std::u16string text = u"kept";
            EXPECT_FALSE(Format(st, form, text)) << Describe(st);
            EXPECT_FALSE(FormatLocaleFieldsDirectly(st, form, text));
            EXPECT_FALSE(FormatLocaleFieldsThroughIcu(st, form, text));
            EXPECT_EQ(text, u"kept");
        }
    }
}
