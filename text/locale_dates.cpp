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

// The SYSTEMTIME's fields as they stand, in the pattern the skeleton gives for the user's locale.
bool FormatFields(const SYSTEMTIME& systemTime, const char* skeleton, std::u16string& text)
{
    FILETIME fileTime;
    if (!SystemTimeToFileTime(systemTime, fileTime))
        return false;
    try {
        const icu::Locale locale = icu::Locale::getDefault();
        icu::UnicodeString pattern;
        if (!BestPattern(locale, skeleton, pattern))
            return false;
        UErrorCode status = U_ZERO_ERROR;
        icu::SimpleDateFormat format(pattern, locale, status);
        if (U_FAILURE(status))
            return false;
        // The fields are shown as they are: format them as a moment in UTC.
        format.adoptTimeZone(icu::TimeZone::getGMT()->clone());
        const auto milliseconds =
            static_cast<double>((static_cast<int64_t>(FileTimeToCount(fileTime)) -
                                 static_cast<int64_t>(kFileTimeEpochOffset)) / 10000);
        icu::UnicodeString result;
        format.format(milliseconds, result);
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
