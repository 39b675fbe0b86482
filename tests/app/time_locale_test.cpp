// Every date and time the program shows follows the user's time settings as glibc and the
// desktop read them (LC_ALL, else LC_TIME, else LANG), whatever the language: in every locale ICU
// lists, named by LC_TIME beside another LANG, the scan summary, Session Information, the results
// window's title and summary, the list's dates, the refusal warning's dates and the filter
// editor's dates are ICU's own texts of the moment in that locale, laid out in the program's
// order. The answer is ICU's formatter made here for the locale, not the program's.
#include "app/form_prvx.h"
#include "app/scan_summary.h"
#include "engine/filters.h"
#include "engine/store_dates.h"
#include "results/results_list.h"
#include "results/results_window_logic.h"
#include "support/address_order.h"
#include "system/file_times.h"
#include "text/date_time.h"
#include "text/date_types.h"
#include "text/locale_dates.h"

#include <QDateTimeEdit>

#include <gtest/gtest.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

std::string Utf8(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

// The moment's text in the locale as ICU writes the skeleton ("jms" the time with seconds, "yMd"
// the short date, "yMMMMEEEEd" the long date), the moment's fields taken as they are.
std::u16string IcuText(const icu::Locale& locale, const char16_t* skeleton, const COleDateTime& moment)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createInstanceForSkeleton(skeleton, locale, status));
    if (U_FAILURE(status) || !format)
        return u"(no formatter)";
    format->adoptTimeZone(icu::TimeZone::getGMT()->clone());
    SYSTEMTIME fields;
    FILETIME time;
    if (!moment.GetAsSystemTime(fields) || !SystemTimeToFileTime(fields, time))
        return u"(no moment)";
    const double milliseconds = static_cast<double>(
        (static_cast<int64_t>(FileTimeToCount(time)) - static_cast<int64_t>(kFileTimeEpochOffset)) / 10000);
    icu::UnicodeString text;
    format->format(milliseconds, text);
    return std::u16string(text.getBuffer(), static_cast<size_t>(text.length()));
}

// The program may set its own texts apart in a line with directional isolates, which draw
// nothing: the text as read, without them.
std::u16string WithoutIsolates(std::u16string text)
{
    std::erase_if(text, [](char16_t c) { return c >= u'\u2066' && c <= u'\u2069'; });
    return text;
}

std::u16string FirstLine(const std::u16string& text)
{
    return text.substr(0, text.find(u"\r\n"));
}

// The line of a text that begins with the label, the label cut off.
std::u16string LineAfter(const std::u16string& text, std::u16string_view label)
{
    const size_t at = text.find(label);
    if (at == std::u16string::npos)
        return u"(no line)";
    const size_t from = at + label.size();
    return text.substr(from, text.find(u"\r\n", from) - from);
}

// Sets the three variables as a user's session does (nullptr: not set) and puts them back.
class TimeSettings {
public:
    TimeSettings()
    {
        for (size_t i = 0; i < kNames.size(); ++i) {
            if (const char* value = std::getenv(kNames[i]))
                m_old[i] = value;
            else
                m_unset[i] = true;
        }
    }
    ~TimeSettings()
    {
        for (size_t i = 0; i < kNames.size(); ++i)
            Set(kNames[i], m_unset[i] ? nullptr : m_old[i].c_str());
    }
    TimeSettings(const TimeSettings&) = delete;
    TimeSettings& operator=(const TimeSettings&) = delete;

    void Use(const char* all, const char* time, const char* lang)
    {
        Set("LC_ALL", all);
        Set("LC_TIME", time);
        Set("LANG", lang);
    }

private:
    static void Set(const char* name, const char* value)
    {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    static constexpr std::array<const char*, 3> kNames = {"LC_ALL", "LC_TIME", "LANG"};
    std::array<std::string, 3> m_old;
    std::array<bool, 3> m_unset = {};
};

class PinnedZoneUtc {
public:
    PinnedZoneUtc()
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        else
            m_unset = true;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    ~PinnedZoneUtc()
    {
        if (m_unset)
            ::unsetenv("TZ");
        else
            ::setenv("TZ", m_old.c_str(), 1);
        ::tzset();
    }
    PinnedZoneUtc(const PinnedZoneUtc&) = delete;
    PinnedZoneUtc& operator=(const PinnedZoneUtc&) = delete;

private:
    std::string m_old;
    bool m_unset = false;
};

struct Environment {
    std::string all, time, lang; // empty: not set
    std::string expected;        // the ICU locale the dates must be written in
};

const char* OrNull(const std::string& value)
{
    return value.empty() ? nullptr : value.c_str();
}

// The text the scan writes into a record for a message the store dates at the moment.
std::u16string RecordDate(const COleDateTime& moment)
{
    SYSTEMTIME fields;
    FILETIME storeTime;
    std::u16string recordDate;
    int32_t minutes = 0;
    if (!moment.GetAsSystemTime(fields) || !SystemTimeToFileTime(fields, storeTime) ||
        !StoreTimeToRecordDate(storeTime, recordDate, minutes))
        return u"(no record date)";
    return recordDate;
}

// A record's date as the scan fills it from the store's time: the program's own text.
template <typename Date>
void FillProgramDate(Date& date, std::u16string text)
{
    if constexpr (std::is_assignable_v<Date&, std::u16string>)
        date = std::move(text);
    else
        date = Date::Own(std::move(text));
}

// Two moments: a day above 12 in a month below 10 tells the day from the month, one in the
// morning and one in the afternoon tell the clocks apart.
const COleDateTime kStart(2026, 4, 3, 9, 5, 7);
const COleDateTime kEnd(2026, 12, 16, 14, 30, 5);

// Every row's environments: each locale ICU lists as LC_TIME beside an English LANG (and the
// first ones beside a German LANG and under LC_ALL), then the forms glibc names take.
std::vector<Environment> Environments()
{
    std::vector<Environment> rows;
    int32_t count = 0;
    const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = locales[i].getName();
        rows.push_back({{}, name + ".UTF-8", "en_US.UTF-8", name});
    }
    rows.push_back({{}, "en_GB.UTF-8", "en_US.UTF-8", "en_GB"});
    rows.push_back({{}, "en_US.UTF-8", "en_GB.UTF-8", "en_US"});
    rows.push_back({{}, "de_DE.UTF-8", "en_US.UTF-8", "de_DE"});
    rows.push_back({"de_DE.UTF-8", "en_GB.UTF-8", "en_US.UTF-8", "de_DE"}); // LC_ALL over both
    rows.push_back({"fr_FR.UTF-8", {}, "en_US.UTF-8", "fr_FR"});
    rows.push_back({{}, {}, "ja_JP.UTF-8", "ja_JP"});                      // LANG alone
    rows.push_back({{}, "C", "de_DE.UTF-8", "en_US_POSIX"});                // C is C for dates
    rows.push_back({{}, "POSIX", "de_DE.UTF-8", "en_US_POSIX"});
    rows.push_back({{}, "C.UTF-8", "de_DE.UTF-8", "en_US_POSIX"});
    rows.push_back({{}, {}, {}, "en_US_POSIX"});                            // nothing set
    rows.push_back({{}, "sr_RS@latin", "en_US.UTF-8", "sr_Latn_RS"});
    rows.push_back({{}, "sr_RS.UTF-8@latin", "en_US.UTF-8", "sr_Latn_RS"});
    rows.push_back({{}, "uz_UZ@cyrillic", "en_US.UTF-8", "uz_Cyrl_UZ"});
    rows.push_back({{}, "de_DE@euro", "en_US.UTF-8", "de_DE_EURO"});
    rows.push_back({{}, "ar_EG.UTF-8", "en_US.UTF-8", "ar_EG"});
    rows.push_back({{}, "en_US.UTF-8", "ar_EG.UTF-8", "en_US"});
    return rows;
}

// Runs the check in each environment of the table as a user's session sets it, in UTC, and puts
// the environment back.
void InEveryEnvironment(const std::function<void(const Environment&)>& check)
{
    PinnedZoneUtc zone;
    TimeSettings settings;
    for (const Environment& row : Environments()) {
        SCOPED_TRACE("LC_ALL=" + row.all + " LC_TIME=" + row.time + " LANG=" + row.lang);
        settings.Use(OrNull(row.all), OrNull(row.time), OrNull(row.lang));
        check(row);
    }
}

// What the program shows of the two moments in the environment, each against ICU's text.
void CheckDatesAndTimes(const Environment& row)
{
    const icu::Locale locale(row.expected.c_str());
    const std::u16string startTime = IcuText(locale, u"jms", kStart);
    const std::u16string startDate = IcuText(locale, u"yMd", kStart);
    const std::u16string endTime = IcuText(locale, u"jms", kEnd);
    const std::u16string endDate = IcuText(locale, u"yMd", kEnd);

    EXPECT_EQ(UserTimeLocaleName(), row.expected);
    EXPECT_EQ(Utf8(TimeOfDayText(kStart)), Utf8(startTime));
    EXPECT_EQ(Utf8(LocalDateText(kEnd)), Utf8(endDate));

    // The scan summary: "Time: " start time [start date] - end time [end date].
    STR_SCAN_ITEM scan;
    scan.ScanStarted = kStart;
    scan.ScanEnded = kEnd;
    const std::u16string timeLine = u"Time: " + startTime + u" [" + startDate + u"] - " + endTime + u" [" + endDate + u"]";
    EXPECT_EQ(Utf8(WithoutIsolates(FirstLine(ScanSummaryText(scan)))), Utf8(timeLine));
    // The results window's own summary and its title.
    const std::u16string html = WithoutIsolates(BuildSummaryHtml(scan, TimeOfDayText, LocalDateText));
    EXPECT_NE(html.find(startTime + u" [" + startDate + u"] - " + endTime + u" [" + endDate + u"]"), std::u16string::npos)
        << Utf8(html);
    EXPECT_EQ(Utf8(WithoutIsolates(ResultsTitle(3, TimeOfDayText(kEnd)))), Utf8(u"Results #3 [" + endTime + u"]"));

    // Session Information.
    STR_SESSION_COUNTERS session;
    session.started = kStart;
    EXPECT_EQ(Utf8(WithoutIsolates(FirstLine(SessionInformationText(session)))),
              Utf8(u"Session started at: " + startTime));

    // The list's Date column: the store's time, as the scan writes it into the record.
    const std::u16string recordDate = RecordDate(kEnd);
    EXPECT_EQ(Utf8(recordDate), Utf8(endDate + u" " + endTime));
    STR_RESULTS_INPUT input;
    STR_FILE_ITEM item;
    item.IsDuplicate = 1;
    FillProgramDate(item.SentDate, recordDate);
    input.Items.push_back(item);
    const CResultsList list(input, false);
    EXPECT_EQ(Utf8(WithoutIsolates(list.CellText(0, ColumnDate))), Utf8(endDate + u" " + endTime));

    // A Date filter's row.
    EXPECT_EQ(Utf8(FilterDateShown(u"2026-12-16")), Utf8(endDate));
}

} // namespace

TEST(TimeLocale, EveryDateAndTimeFollowsTheTimeSettings)
{
    ASSERT_GT(Environments().size(), 100u) << "ICU lists its locales";
    InEveryEnvironment(CheckDatesAndTimes);
}

// The refusal warning names the message's Date as the list does: the program's own text of the
// store's time, as the locale writes it, never a character of it written by its code ("<U+200F>"
// where an Arabic date sets its day and month apart).
TEST(TimeLocale, TheRefusalWarningWritesTheProgramsDateAsTheLocaleDoes)
{
    InEveryEnvironment([](const Environment& row) {
        const icu::Locale locale(row.expected.c_str());
        STR_FILE_ITEM item;
        FillProgramDate(item.SentDate, RecordDate(kEnd));
        const std::u16string date = LineAfter(RefusalText(item, false), u"\r\nDate: ");
        EXPECT_EQ(date.find(u"<U+"), std::u16string::npos) << Utf8(date);
        EXPECT_EQ(Utf8(WithoutIsolates(date)), Utf8(IcuText(locale, u"yMd", kEnd) + u" " + IcuText(locale, u"jms", kEnd)));
    });
}

// The summary pane's "Time:" line and the results window's own summary read from left to right
// in the program's order, start before end and each time before its date, in every time locale,
// also where the locale writes them with right-to-left letters or digits.
TEST(TimeLocale, TheScanTimesAreDrawnInTheirOrderInEveryTimeLocale)
{
    InEveryEnvironment([](const Environment& row) {
        const icu::Locale locale(row.expected.c_str());
        const std::vector<std::u16string> pieces = {u"Time:", IcuText(locale, u"jms", kStart),
                                                    IcuText(locale, u"yMd", kStart), IcuText(locale, u"jms", kEnd),
                                                    IcuText(locale, u"yMd", kEnd)};
        STR_SCAN_ITEM scan;
        scan.ScanStarted = kStart;
        scan.ScanEnded = kEnd;
        EXPECT_TRUE(DrawnInOrder(FirstLine(ScanSummaryText(scan)), pieces));
        // The results window's line as its page draws it: its text without the markup.
        const std::u16string html = BuildSummaryHtml(scan, TimeOfDayText, LocalDateText);
        const std::u16string text = TextWithoutTags(html);
        const size_t time = text.find(u"Time:");
        ASSERT_NE(time, std::u16string::npos) << Utf8(html);
        EXPECT_TRUE(DrawnInOrder(text.substr(time, text.find_first_of(u"\r\n", time) - time), pieces));
    });
}

// The fields of a date pattern in their order, each as the date picker names it ("dddd", "d",
// "MMMM", "yyyy"), literal text left out.
std::vector<std::string> PickerFields(const std::u16string& pattern, bool icu)
{
    std::vector<std::string> fields;
    bool quoted = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            continue;
        size_t count = 1;
        while (i + count < pattern.size() && pattern[i + count] == c)
            ++count;
        i += count - 1;
        if (!icu) {
            fields.push_back(std::string(count, static_cast<char>(c)));
            continue;
        }
        // ICU's letters: E and c a weekday (four the long name), d the day, M the month, y the year.
        if (c == u'E' || c == u'c')
            fields.push_back(count == 4 ? "dddd" : "ddd");
        else if (c == u'y')
            fields.push_back(count == 2 ? "yy" : "yyyy");
        else
            fields.push_back(std::string(count, static_cast<char>(c)));
    }
    return fields;
}

// The filter editor's date picker writes its day in the same locale: its fields in the order of
// that locale's long date, as ICU gives it, in every locale whose fields the picker can write (a
// Gregorian calendar; no era, no stand-alone month); and as ICU writes the whole text in the
// locales of this table, whose names the toolkit knows as ICU does.
TEST(TimeLocale, TheFilterEditorsPickerWritesTheLongDateOfTheTimeSettings)
{
    TimeSettings settings;
    const COleDateTime day(2026, 4, 3, 0, 0, 0);
    for (const Environment& row : Environments()) {
        SCOPED_TRACE("LC_ALL=" + row.all + " LC_TIME=" + row.time + " LANG=" + row.lang);
        settings.Use(OrNull(row.all), OrNull(row.time), OrNull(row.lang));
        std::u16string pattern;
        bool gregorian = false;
        ASSERT_TRUE(LocaleDatePattern(LocaleDateForm::LongDate, pattern, gregorian));
        QDateTimeEdit picker(QDate(2026, 4, 3));
        ShowDaysInTimeLocale(picker);
        if (!gregorian || DateEditFormat(pattern).isEmpty())
            continue;
        EXPECT_EQ(PickerFields(picker.displayFormat().toStdU16String(), false), PickerFields(pattern, true))
            << Utf8(pattern) << " shown as " << picker.displayFormat().toStdString();
    }
    for (const char* name : {"en_US", "en_GB", "de_DE", "fr_FR", "es_ES", "it_IT", "nl_NL", "pt_BR", "sv_SE",
                             "pl_PL", "ru_RU", "tr_TR", "ja_JP", "zh_CN", "ko_KR", "he_IL", "ar_EG", "hi_IN"}) {
        SCOPED_TRACE(name);
        settings.Use(nullptr, (std::string(name) + ".UTF-8").c_str(), "en_US.UTF-8");
        QDateTimeEdit picker(QDate(2026, 4, 3));
        ShowDaysInTimeLocale(picker);
        EXPECT_EQ(picker.text().toStdString(), Utf8(IcuText(icu::Locale(name), u"yMMMMEEEEd", day)));
    }
}
