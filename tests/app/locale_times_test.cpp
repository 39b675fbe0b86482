// Times of day in every locale the toolkit knows: the scan summary, Session Information, the
// skipped scheduled scan (its status line and "Errors.log" entry) and the results window's title
// show the locale's time with seconds and no time zone, as ICU writes it, never a zone field's
// leftovers ("14:30:05 ()", "14:30:05 []", "14:30:05,").
#include "app/scan_summary.h"
#include "results/results_window_logic.h"
#include "support/address_order.h"
#include "text/date_time.h"
#include "text/shown_text.h"

#include <QLocale>

#include <gtest/gtest.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The ICU locale named as the toolkit's locale: language, script and territory.
icu::Locale IcuLocaleOf(const QLocale& locale)
{
    QString name = QLocale::languageToCode(locale.language());
    if (locale.script() != QLocale::AnyScript)
        name += QLatin1Char('_') + QLocale::scriptToCode(locale.script());
    if (locale.territory() != QLocale::AnyTerritory)
        name += QLatin1Char('_') + QLocale::territoryToCode(locale.territory());
    return icu::Locale(name.toStdString().c_str());
}

// 14:30:05 as ICU writes the time with seconds (skeleton "jms") in the locale, without a zone.
std::u16string IcuTimeWithSeconds(const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createInstanceForSkeleton(u"jms", locale, status));
    if (U_FAILURE(status) || !format)
        return u"(no formatter)";
    format->adoptTimeZone(icu::TimeZone::getGMT()->clone());
    // 15 December 2026, 14:30:05 UTC.
    const UDate moment = (20802.0 * 86400.0 + 14 * 3600 + 30 * 60 + 5) * 1000.0;
    icu::UnicodeString text;
    format->format(moment, text);
    return std::u16string(text.getBuffer(), static_cast<size_t>(text.length()));
}

// Pins the toolkit's and ICU's default locale and the user's time settings (LC_ALL), as the
// user's locale sets them all, and puts them back.
class PinnedLocales {
public:
    PinnedLocales() : m_icu(icu::Locale::getDefault())
    {
        if (const char* all = std::getenv("LC_ALL"))
            m_all = all;
    }
    ~PinnedLocales()
    {
        QLocale::setDefault(m_qt);
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_icu, status);
        if (m_all)
            ::setenv("LC_ALL", m_all->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }
    PinnedLocales(const PinnedLocales&) = delete;
    PinnedLocales& operator=(const PinnedLocales&) = delete;

    void Use(const QLocale& locale, const icu::Locale& icuLocale)
    {
        QLocale::setDefault(locale);
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icuLocale, status);
        ::setenv("LC_ALL", icuLocale.getName(), 1);
    }

private:
    QLocale m_qt;
    icu::Locale m_icu;
    std::optional<std::string> m_all;
};

bool EndsWith(const std::u16string& text, std::u16string_view tail)
{
    return text.size() >= tail.size() && std::u16string_view(text).substr(text.size() - tail.size()) == tail;
}

} // namespace

TEST(LocaleTimes, EveryLocaleShowsItsTimeWithSecondsAndNoZone)
{
    PinnedLocales pinned;
    const COleDateTime moment(2026, 12, 15, 14, 30, 5);
    STR_SCAN_ITEM scan;
    scan.ScanStarted = moment;
    STR_SESSION_COUNTERS session;
    session.started = moment;
    const QList<QLocale> locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                            QLocale::AnyTerritory);
    ASSERT_GT(locales.size(), 300);
    for (const QLocale& locale : locales) {
        if (locale.language() == QLocale::C)
            continue;
        SCOPED_TRACE(locale.name().toStdString() + " " + locale.bcp47Name().toStdString());
        const icu::Locale icuLocale = IcuLocaleOf(locale);
        pinned.Use(locale, icuLocale);
        const std::u16string expected = IcuTimeWithSeconds(icuLocale);
        const std::u16string time = TimeOfDayText(moment);
        EXPECT_EQ(QString::fromStdU16String(time).toStdString(), QString::fromStdU16String(expected).toStdString());
        for (const std::u16string_view leftover : {u"()", u"[]", u"\uFF08\uFF09"})
            EXPECT_EQ(time.find(leftover), std::u16string::npos);
        EXPECT_FALSE(EndsWith(time, u",") || EndsWith(time, u" ") || time.empty());
        // The texts that show it, as the locale writes it, set apart where it runs from right to left.
        const std::u16string shown = OwnTextInLine(time);
        EXPECT_EQ(ScanSummaryText(scan).substr(0, 6 + shown.size() + 2), u"Time: " + shown + u" [");
        EXPECT_EQ(SessionInformationText(session).substr(0, 20 + shown.size() + 2),
                  u"Session started at: " + shown + u"\r\n");
    }
}

// A scan's times in every locale: the summary pane's line and the results window's own summary,
// laid out by ICU's bidirectional algorithm, read "Time: start [date] - end [date]" from left to
// right, each time before its date, also where the locale writes them with right-to-left letters
// or digits.
TEST(LocaleTimes, EveryLocaleWritesTheScanTimesInTheirOrder)
{
    PinnedLocales pinned;
    STR_SCAN_ITEM scan;
    scan.ScanStarted = COleDateTime(2026, 12, 15, 14, 30, 5);
    scan.ScanEnded = COleDateTime(2026, 12, 15, 14, 30, 6);
    const QList<QLocale> locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                            QLocale::AnyTerritory);
    for (const QLocale& locale : locales) {
        if (locale.language() == QLocale::C)
            continue;
        SCOPED_TRACE(locale.name().toStdString());
        pinned.Use(locale, IcuLocaleOf(locale));
        const std::vector<std::u16string> pieces = {u"Time:", TimeOfDayText(scan.ScanStarted), LocalDateText(scan.ScanStarted),
                                                    TimeOfDayText(scan.ScanEnded), LocalDateText(scan.ScanEnded)};
        const std::u16string summary = ScanSummaryText(scan);
        // The results window's line as its page shows it: its text without the markup.
        const std::u16string text = TextWithoutTags(BuildSummaryHtml(scan, TimeOfDayText, LocalDateText));
        const size_t time = text.find(u"Time:");
        ASSERT_NE(time, std::u16string::npos);
        for (const std::u16string& line : {summary.substr(0, summary.find(u'\r')), text.substr(time, text.find(u'\r', time) - time)})
            EXPECT_TRUE(DrawnInOrder(line, pieces));
    }
}
