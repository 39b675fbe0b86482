// Pins the time zone and the user's locale for one test, and puts the old ones back afterwards:
// the locale as the user sets it (LC_ALL, which the program's dates and times follow) and as
// ICU's default locale (which the language follows).
#pragma once

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdlib>
#include <ctime>
#include <string>

class PinnedZone {
public:
    PinnedZone(const char* zone, const char* locale) : m_locale(icu::Locale::getDefault())
    {
        if (const char* old = std::getenv("TZ")) {
            m_hadZone = true;
            m_zone = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
        if (const char* old = std::getenv("LC_ALL")) {
            m_hadLocale = true;
            m_localeName = old;
        }
        ::setenv("LC_ALL", locale, 1);
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
    }
    ~PinnedZone()
    {
        if (m_hadZone)
            ::setenv("TZ", m_zone.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        if (m_hadLocale)
            ::setenv("LC_ALL", m_localeName.c_str(), 1);
        else
            ::unsetenv("LC_ALL");
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_locale, status);
    }
    PinnedZone(const PinnedZone&) = delete;
    PinnedZone& operator=(const PinnedZone&) = delete;

private:
    icu::Locale m_locale;
    bool m_hadLocale = false;
    std::string m_localeName;
    bool m_hadZone = false;
    std::string m_zone;
};

// The two zones the date tests run in, with their winter and summer offsets in seconds.
struct ZoneCase {
    const char* zone;
    int winterOffset;
    int summerOffset;
    const char* winterText;
    const char* summerText;
};

inline const ZoneCase kZoneCases[] = {
    {"Europe/Berlin", 3600, 7200, "+0100", "+0200"},
    {"America/New_York", -18000, -14400, "-0500", "-0400"},
};

inline std::string ZoneCaseName(const ::testing::TestParamInfo<ZoneCase>& param)
{
    return param.param.zone[0] == 'E' ? "Berlin" : "NewYork";
}
