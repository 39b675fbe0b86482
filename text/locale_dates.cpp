// Date and time texts in the user's locale, through ICU.
#include "text/date_time.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

// The locale's best pattern for a skeleton, made once per locale and skeleton.
bool BestPattern(const icu::Locale& locale, const char* skeleton, icu::UnicodeString& pattern)
{
    static std::mutex mutex;
    static std::map<std::string, icu::UnicodeString> cache;
    const std::string key = std::string(locale.getName()) + "|" + skeleton;
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = cache.find(key);
    if (found != cache.end()) {
        pattern = found->second;
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator)
        return false;
    pattern = generator->getBestPattern(icu::UnicodeString(skeleton, -1, US_INV), status);
    if (U_FAILURE(status) || pattern.isEmpty())
        return false;
    cache.emplace(key, pattern);
    return true;
}

// The formatter of a skeleton in a locale, made once per thread (a formatter is not shared
// between threads), formatting in UTC.
icu::SimpleDateFormat* CachedFormatter(const icu::Locale& locale, const char* skeleton)
{
    thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    const std::string key = std::string(locale.getName()) + "|" + skeleton;
    std::unique_ptr<icu::SimpleDateFormat>& format = formatters[key];
    if (format)
        return format.get();
    icu::UnicodeString pattern;
    if (!BestPattern(locale, skeleton, pattern))
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    auto made = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status))
        return nullptr;
    made->adoptTimeZone(icu::TimeZone::getGMT()->clone());
    format = std::move(made);
    return format.get();
}

// The SYSTEMTIME's fields as they stand, in the pattern the skeleton gives for the user's locale.
bool FormatFields(const SYSTEMTIME& systemTime, const char* skeleton, std::u16string& text)
{
    FILETIME fileTime;
    if (!SystemTimeToFileTime(systemTime, fileTime))
        return false;
    try {
        // The fields are shown as they are: they are formatted as a moment in UTC.
        icu::SimpleDateFormat* format = CachedFormatter(icu::Locale::getDefault(), skeleton);
        if (format == nullptr)
            return false;
        const auto milliseconds =
            static_cast<double>((static_cast<int64_t>(FileTimeToCount(fileTime)) -
                                 static_cast<int64_t>(kFileTimeEpochOffset)) / 10000);
        icu::UnicodeString result;
        format->format(milliseconds, result);
        text.assign(reinterpret_cast<const char16_t*>(result.getBuffer()), static_cast<size_t>(result.length()));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool FormatLocaleDate(const SYSTEMTIME& systemTime, std::u16string& text, bool longDate)
{
    return FormatFields(systemTime, longDate ? "yMMMMEEEEd" : "yMd", text);
}

bool FormatLocaleTime(const SYSTEMTIME& systemTime, std::u16string& text, bool withSeconds)
{
    return FormatFields(systemTime, withSeconds ? "jms" : "jm", text);
}

namespace {

// Reads the whole text (blanks around it allowed) with the pattern of the skeletons.
bool ParseWithSkeletons(const icu::UnicodeString& text, const icu::Locale& locale, const char* dateSkeleton,
                        const char* timeSkeleton, COleDateTime& date)
{
    icu::UnicodeString pattern;
    if (!BestPattern(locale, dateSkeleton, pattern))
        return false;
    if (timeSkeleton) {
        icu::UnicodeString timePattern;
        if (!BestPattern(locale, timeSkeleton, timePattern))
            return false;
        pattern += icu::UnicodeString(u' ');
        pattern += timePattern;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status))
        return false;
    format.adoptTimeZone(icu::TimeZone::getGMT()->clone());
    std::unique_ptr<icu::Calendar> calendar(format.getCalendar()->clone());
    if (!calendar)
        return false;
    calendar->clear();
    calendar->setLenient(false);  // no 31 February rolled into March
    icu::ParsePosition position(0);
    format.parse(text, *calendar, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length())
        return false;
    status = U_ZERO_ERROR;
    const int year = calendar->get(UCAL_EXTENDED_YEAR, status);
    const int month = calendar->get(UCAL_MONTH, status) + 1;
    const int day = calendar->get(UCAL_DATE, status);
    const int hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    const int minute = calendar->get(UCAL_MINUTE, status);
    const int second = calendar->get(UCAL_SECOND, status);
    if (U_FAILURE(status))
        return false;
    COleDateTime parsed(year, month, day, hour, minute, second);
    if (parsed.GetStatus() != COleDateTime::valid)
        return false;
    date = parsed;
    return true;
}

} // namespace

bool ParseLocaleDateTime(const std::u16string& text, COleDateTime& date)
{
    try {
        size_t first = 0;
        size_t last = text.size();
        while (first < last && (text[first] == u' ' || text[first] == u'\t'))
            ++first;
        while (last > first && (text[last - 1] == u' ' || text[last - 1] == u'\t'))
            --last;
        if (first == last)
            return false;
        const icu::UnicodeString trimmed(text.data() + first, static_cast<int32_t>(last - first));
        const icu::Locale locale = icu::Locale::getDefault();
        for (const char* timeSkeleton : {"jms", "jm", static_cast<const char*>(nullptr)}) {
            if (ParseWithSkeletons(trimmed, locale, "yMd", timeSkeleton, date))
                return true;
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}
