// Pins the time zone and the ICU locale for one test, and puts the old ones back afterwards.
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
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_locale, status);
    }
    PinnedZone(const PinnedZone&) = delete;
    PinnedZone& operator=(const PinnedZone&) = delete;

private:
    icu::Locale m_locale;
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
