// Date and time texts in the user's locale, through ICU.
#include "text/date_time.h"
#include "text/locale_dates.h"

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/fpositer.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

// One field of a pattern that the direct formatter writes, or a run of literal text.
struct PatternPart
{
    char16_t field = 0; // 0 for literal text
    int count = 0;
    std::u16string literal;
};

// A skeleton's formatter in one locale, made once per thread (a formatter is not shared between
// threads), formatting in UTC; with the direct formatter when the pattern is one it can write.
struct LocaleFormat
{
    std::string localeName;
    std::string skeleton;
    std::unique_ptr<icu::SimpleDateFormat> icu;
    bool direct = false;
    std::vector<PatternPart> parts;
    std::u16string am, pm;
};

bool IsPatternLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The pattern's fields and literal texts as ICU's formatter reads them: letters are fields (a run
// of one letter is one field), text between single quotes and every other character is literal,
// and two single quotes are one. False for a field the direct formatter does not write.
bool SplitPattern(const icu::UnicodeString& pattern, std::vector<PatternPart>& parts)
{
    parts.clear();
    std::u16string literal;
    bool quoted = false;
    const int32_t length = pattern.length();
    for (int32_t i = 0; i < length; ++i) {
        const char16_t c = pattern.charAt(i);
        if (c == u'\'') {
            if (i + 1 < length && pattern.charAt(i + 1) == u'\'') {
                literal += u'\'';
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        if (quoted || !IsPatternLetter(c)) {
            literal += c;
            continue;
        }
        int count = 1;
        while (i + count < length && pattern.charAt(i + count) == c)
            ++count;
        i += count - 1;
        switch (c) {
        case u'y':
            if (count > 4)
                return false;
            break;
        case u'M':
        case u'L':
        case u'd':
        case u'H':
        case u'h':
        case u'k':
        case u'K':
        case u'm':
        case u's':
            if (count > 2)
                return false;
            break;
        case u'a':
            if (count > 3)
                return false;
            break;
        default:
            return false;
        }
        if (!literal.empty()) {
            parts.push_back({0, 0, literal});
            literal.clear();
        }
        parts.push_back({c, count, {}});
    }
    if (quoted)
        return false;
    if (!literal.empty())
        parts.push_back({0, 0, literal});
    return true;
}

void AppendNumber(std::u16string& text, int value, int minimumDigits)
{
    char16_t digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int pad = count; pad < minimumDigits; ++pad)
        text += u'0';
    while (count > 0)
        text += digits[--count];
}

// The direct formatter serves years 1601 to 9999 (fields already checked by the FILETIME
// conversion): no era, no Julian dates, four digits at most.
bool DirectServes(const LocaleFormat& format, const SYSTEMTIME& fields)
{
    return format.direct && fields.wYear >= 1601 && fields.wYear <= 9999;
}

void FormatDirectly(const LocaleFormat& format, const SYSTEMTIME& fields, std::u16string& text)
{
    text.clear();
    const int hour = fields.wHour;
    for (const PatternPart& part : format.parts) {
        int number = -1; // the field's number, for the fields that are numbers
        switch (part.field) {
        case 0:
            text += part.literal;
            break;
        case u'y':
            number = part.count == 2 ? fields.wYear % 100 : fields.wYear;
            break;
        case u'M':
        case u'L':
            number = fields.wMonth;
            break;
        case u'd':
            number = fields.wDay;
            break;
        case u'H':
            number = hour;
            break;
        case u'k':
            number = hour == 0 ? 24 : hour;
            break;
        case u'K':
            number = hour % 12;
            break;
        case u'h':
            number = hour % 12 == 0 ? 12 : hour % 12;
            break;
        case u'm':
            number = fields.wMinute;
            break;
        case u's':
            number = fields.wSecond;
            break;
        case u'a':
            text += hour < 12 ? format.am : format.pm;
            break;
        default:
            break;
        }
        if (number >= 0)
            AppendNumber(text, number, part.count);
    }
}

bool FormatThroughIcu(icu::SimpleDateFormat& format, const FILETIME& fileTime, std::u16string& text)
{
    // The fields are shown as they are: they are formatted as a moment in UTC.
    const auto milliseconds = static_cast<double>(
        (static_cast<int64_t>(FileTimeToCount(fileTime)) - static_cast<int64_t>(kFileTimeEpochOffset)) / 10000);
    icu::UnicodeString result;
    format.format(milliseconds, result);
    text.assign(reinterpret_cast<const char16_t*>(result.getBuffer()), static_cast<size_t>(result.length()));
    return true;
}

// Field values on which the direct formatter must write what ICU writes before it is used: every
// month, day, hour, minute and second, and years of every kind the direct formatter serves.
const std::vector<SYSTEMTIME>& CheckFields()
{
    static const std::vector<SYSTEMTIME> fields = [] {
        std::vector<SYSTEMTIME> all;
        for (int year : {1601, 1700, 1899, 1900, 1969, 1970, 1971, 1999, 2000, 2001, 2009, 2010, 2019, 2024, 2038,
                         2099, 2100, 2345, 2999, 3000, 5678, 9999})
            for (int month = 1; month <= 12; ++month)
                all.push_back(MakeSystemTime(year, month, 1 + (year + month * 3) % 28, (year + month) % 24,
                                         (year * 7 + month) % 60, (year + month * 11) % 60));
        for (int day = 1; day <= 31; ++day) {
            all.push_back(MakeSystemTime(2000, 1, day, 0, 0, 0));
            all.push_back(MakeSystemTime(2021, 12, day, 12, 0, 0));
        }
        // 7 and 13 are prime to 60, so each minute and second comes once, beside every hour.
        for (int i = 0; i < 60; ++i)
            all.push_back(MakeSystemTime(2010, 6, 15, i % 24, (i * 7) % 60, (i * 13 + 5) % 60));
        for (int hour = 0; hour < 24; ++hour)
            all.push_back(MakeSystemTime(2010, 6, 16, hour, 59, 59));
        return all;
    }();
    return fields;
}

// Sets up the direct formatter of a new format; it stays off unless it matches ICU on every
// check value.
void PrepareDirect(LocaleFormat& format)
{
    format.direct = false;
    const icu::Calendar* calendar = format.icu->getCalendar();
    if (calendar == nullptr || std::strcmp(calendar->getType(), "gregorian") != 0)
        return;
    icu::UnicodeString pattern;
    format.icu->toPattern(pattern);
    if (!SplitPattern(pattern, format.parts))
        return;
    if (const icu::DateFormatSymbols* symbols = format.icu->getDateFormatSymbols()) {
        int32_t count = 0;
        const icu::UnicodeString* strings = symbols->getAmPmStrings(count);
        if (strings != nullptr && count >= 2) {
            format.am.assign(reinterpret_cast<const char16_t*>(strings[0].getBuffer()),
                             static_cast<size_t>(strings[0].length()));
            format.pm.assign(reinterpret_cast<const char16_t*>(strings[1].getBuffer()),
                             static_cast<size_t>(strings[1].length()));
        }
    }
    format.direct = true;
    std::u16string expected, written;
    for (const SYSTEMTIME& fields : CheckFields()) {
        FILETIME fileTime;
        if (!SystemTimeToFileTime(fields, fileTime) || !FormatThroughIcu(*format.icu, fileTime, expected)) {
            format.direct = false;
            return;
        }
        FormatDirectly(format, fields, written);
        if (written != expected) {
            format.direct = false;
            return;
        }
    }
}

LocaleFormat* CachedFormat(const icu::Locale& locale, const char* skeleton)
{
    thread_local std::vector<std::unique_ptr<LocaleFormat>> formats;
    thread_local LocaleFormat* last = nullptr;
    const char* localeName = locale.getName();
    auto matches = [&](const LocaleFormat& format) {
        return format.skeleton == skeleton && format.localeName == localeName;
    };
    if (last != nullptr && matches(*last))
        return last;
    for (const auto& format : formats) {
        if (matches(*format)) {
            last = format.get();
            return last;
        }
    }
    icu::UnicodeString pattern;
    if (!BestPattern(locale, skeleton, pattern))
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    auto made = std::make_unique<LocaleFormat>();
    made->icu = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status))
        return nullptr;
    made->icu->adoptTimeZone(icu::TimeZone::getGMT()->clone());
    made->localeName = localeName;
    made->skeleton = skeleton;
    PrepareDirect(*made);
    formats.push_back(std::move(made));
    last = formats.back().get();
    return last;
}

const char* SkeletonOf(LocaleDateForm form)
{
    switch (form) {
    case LocaleDateForm::LongDate:
        return "yMMMMEEEEd";
    case LocaleDateForm::Time:
        return "jm";
    case LocaleDateForm::TimeWithSeconds:
        return "jms";
    case LocaleDateForm::ShortDate:
    default:
        return "yMd";
    }
}

// The ICU name of a locale named as glibc names it ("de_DE.UTF-8", "sr_RS@latin"): the codeset
// goes; a modifier that names a script becomes the script ("sr_Latn_RS"), any other a variant,
// as ICU reads its own default locale ("de_DE_EURO"); "C" and "POSIX" are "en_US_POSIX".
std::string IcuLocaleName(const std::string& named)
{
    std::string name = named.substr(0, named.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return "en_US_POSIX";
    const size_t at = named.rfind('@');
    if (at == std::string::npos)
        return name;
    std::string modifier = named.substr(at + 1);
    modifier = modifier.substr(0, modifier.find('.'));
    for (char& c : modifier)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    static const std::pair<const char*, const char*> kScripts[] = {
        {"LATIN", "Latn"}, {"CYRILLIC", "Cyrl"}, {"DEVANAGARI", "Deva"}};
    for (const auto& [word, script] : kScripts) {
        if (modifier == word) {
            const size_t underscore = name.find('_');
            return underscore == std::string::npos ? name + "_" + script
                                                   : name.substr(0, underscore) + "_" + script + name.substr(underscore);
        }
    }
    if (modifier.empty())
        return name;
    return name + (name.find('_') == std::string::npos ? "__" : "_") + modifier;
}

// The value of the variable that names the locale of the user's time settings, in POSIX's
// order (a variable set to nothing counts as not set); empty when none does.
const char* NamedTimeLocale()
{
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* named = std::getenv(variable);
        if (named != nullptr && *named != '\0')
            return named;
    }
    return "";
}

// The locale of the user's time settings, made again only when they change.
const icu::Locale& TimeLocale()
{
    thread_local bool made = false;
    thread_local std::string named;
    thread_local icu::Locale locale;
    const char* now = NamedTimeLocale();
    if (!made || named != now) {
        named = now;
        locale = icu::Locale(IcuLocaleName(named).c_str());
        if (locale.isBogus())
            locale = icu::Locale("en_US_POSIX");
        made = true;
    }
    return locale;
}

} // namespace

std::string UserTimeLocaleName()
{
    return TimeLocale().getName();
}

namespace {

enum class Way { Either, IcuOnly, DirectOnly };

// The SYSTEMTIME's fields as they stand, in the pattern the skeleton gives for the user's locale.
bool FormatFields(const SYSTEMTIME& systemTime, const char* skeleton, std::u16string& text, Way way = Way::Either)
{
    FILETIME fileTime;
    if (!SystemTimeToFileTime(systemTime, fileTime))
        return false;
    try {
        LocaleFormat* format = CachedFormat(TimeLocale(), skeleton);
        if (format == nullptr)
            return false;
        if (way != Way::IcuOnly && DirectServes(*format, systemTime)) {
            FormatDirectly(*format, systemTime, text);
            return true;
        }
        if (way == Way::DirectOnly)
            return false;
        return FormatThroughIcu(*format->icu, fileTime, text);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool FormatLocaleDate(const SYSTEMTIME& systemTime, std::u16string& text, bool longDate)
{
    return FormatFields(systemTime, SkeletonOf(longDate ? LocaleDateForm::LongDate : LocaleDateForm::ShortDate), text);
}

bool FormatLocaleTime(const SYSTEMTIME& systemTime, std::u16string& text, bool withSeconds)
{
    return FormatFields(systemTime, SkeletonOf(withSeconds ? LocaleDateForm::TimeWithSeconds : LocaleDateForm::Time),
                        text);
}

bool FormatLocaleFieldsThroughIcu(const SYSTEMTIME& systemTime, LocaleDateForm form, std::u16string& text)
{
    return FormatFields(systemTime, SkeletonOf(form), text, Way::IcuOnly);
}

bool FormatLocaleFieldsDirectly(const SYSTEMTIME& systemTime, LocaleDateForm form, std::u16string& text)
{
    return FormatFields(systemTime, SkeletonOf(form), text, Way::DirectOnly);
}

bool LocaleDatePattern(LocaleDateForm form, std::u16string& pattern, bool& gregorian)
{
    try {
        LocaleFormat* format = CachedFormat(TimeLocale(), SkeletonOf(form));
        if (format == nullptr)
            return false;
        icu::UnicodeString written;
        format->icu->toPattern(written);
        pattern.assign(reinterpret_cast<const char16_t*>(written.getBuffer()), static_cast<size_t>(written.length()));
        const icu::Calendar* calendar = format->icu->getCalendar();
        gregorian = calendar != nullptr && std::strcmp(calendar->getType(), "gregorian") == 0;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// The date and time fields that a text gives when read whole with the pattern of the skeletons
// (a date, a date and a time, or a time alone); false when it does not read so.
struct ParsedFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
bool ParseWithSkeletons(const icu::UnicodeString& text, const icu::Locale& locale, const char* dateSkeleton,
                        const char* timeSkeleton, ParsedFields& fields)
{
    icu::UnicodeString pattern;
    if (dateSkeleton && !BestPattern(locale, dateSkeleton, pattern))
        return false;
    if (timeSkeleton) {
        icu::UnicodeString timePattern;
        if (!BestPattern(locale, timeSkeleton, timePattern))
            return false;
        if (!pattern.isEmpty())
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
    calendar->setLenient(false);  // no 31 February rolled into March, no minute 61
    icu::ParsePosition position(0);
    format.parse(text, *calendar, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length())
        return false;
    status = U_ZERO_ERROR;
    fields.year = calendar->get(UCAL_EXTENDED_YEAR, status);
    fields.month = calendar->get(UCAL_MONTH, status) + 1;
    fields.day = calendar->get(UCAL_DATE, status);
    fields.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    fields.minute = calendar->get(UCAL_MINUTE, status);
    fields.second = calendar->get(UCAL_SECOND, status);
    return U_SUCCESS(status);
}

bool ParseWithSkeletons(const icu::UnicodeString& text, const icu::Locale& locale, const char* dateSkeleton,
                        const char* timeSkeleton, COleDateTime& date)
{
    ParsedFields fields;
    if (!ParseWithSkeletons(text, locale, dateSkeleton, timeSkeleton, fields))
        return false;
    COleDateTime parsed(fields.year, fields.month, fields.day, fields.hour, fields.minute, fields.second);
    if (parsed.GetStatus() != COleDateTime::valid)
        return false;
    date = parsed;
    return true;
}

// The text without the blanks and tabs around it; empty when nothing else is left.
icu::UnicodeString TrimmedForParsing(const std::u16string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && (text[first] == u' ' || text[first] == u'\t'))
        ++first;
    while (last > first && (text[last - 1] == u' ' || text[last - 1] == u'\t'))
        --last;
    return icu::UnicodeString(text.data() + first, static_cast<int32_t>(last - first));
}

// The text as a date, with or without a time, in the locale's numeric date pattern.
bool ParseDateTimeIn(const std::u16string& text, const icu::Locale& locale, COleDateTime& date)
{
    try {
        const icu::UnicodeString trimmed = TrimmedForParsing(text);
        if (trimmed.isEmpty())
            return false;
        for (const char* timeSkeleton : {"jms", "jm", static_cast<const char*>(nullptr)}) {
            if (ParseWithSkeletons(trimmed, locale, "yMd", timeSkeleton, date))
                return true;
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool ParseLocaleDateTime(const std::u16string& text, COleDateTime& date)
{
    const icu::Locale& time = TimeLocale();
    if (ParseDateTimeIn(text, time, date))
        return true;
    // A text an earlier version wrote in the locale of the user's language.
    const icu::Locale& language = icu::Locale::getDefault();
    return std::strcmp(language.getName(), time.getName()) != 0 && ParseDateTimeIn(text, language, date);
}

bool ParseTimeOfDayText(const std::u16string& text, int& hour, int& minute, int& second)
{
    try {
        // A person types the locale's digits, or those of the keyboard, or both: every decimal
        // digit is read as the Latin one of its value, by the locale's pattern and day periods.
        icu::UnicodeString latin;
        const icu::UnicodeString trimmed = TrimmedForParsing(text);
        for (int32_t i = 0; i < trimmed.length(); i = trimmed.moveIndex32(i, 1)) {
            const UChar32 c = trimmed.char32At(i);
            latin.append(u_charType(c) == U_DECIMAL_DIGIT_NUMBER ? static_cast<UChar32>(u'0' + u_charDigitValue(c))
                                                                 : c);
        }
        if (latin.isEmpty())
            return false;
        icu::Locale locale = TimeLocale();
        UErrorCode status = U_ZERO_ERROR;
        locale.setKeywordValue("numbers", "latn", status);
        if (U_FAILURE(status))
            return false;
        for (const char* skeleton : {SkeletonOf(LocaleDateForm::TimeWithSeconds), SkeletonOf(LocaleDateForm::Time)}) {
            ParsedFields fields;
            if (ParseWithSkeletons(latin, locale, nullptr, skeleton, fields) && fields.hour >= 0 &&
                fields.hour < 24 && fields.minute >= 0 && fields.minute < 60 && fields.second >= 0 &&
                fields.second < 60) {
                hour = fields.hour;
                minute = fields.minute;
                second = fields.second;
                return true;
            }
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

std::u16string TimeOfDayTextWithFields(const COleDateTime& time, std::vector<STR_TIME_FIELD>& fields)
{
    fields.clear();
    const std::u16string text = TimeOfDayText(time);
    SYSTEMTIME systemTime;
    FILETIME fileTime;
    if (text.empty() || !time.GetAsSystemTime(systemTime) || !SystemTimeToFileTime(systemTime, fileTime))
        return text;
    try {
        LocaleFormat* format = CachedFormat(TimeLocale(), SkeletonOf(LocaleDateForm::TimeWithSeconds));
        if (format == nullptr)
            return text;
        const auto milliseconds = static_cast<double>(
            (static_cast<int64_t>(FileTimeToCount(fileTime)) - static_cast<int64_t>(kFileTimeEpochOffset)) / 10000);
        icu::UnicodeString written;
        icu::FieldPositionIterator positions;
        UErrorCode status = U_ZERO_ERROR;
        format->icu->format(milliseconds, written, &positions, status);
        // The places are those of the very text shown.
        if (U_FAILURE(status) ||
            std::u16string_view(reinterpret_cast<const char16_t*>(written.getBuffer()),
                                static_cast<size_t>(written.length())) != text)
            return text;
        icu::FieldPosition position;
        while (positions.next(position)) {
            STR_TIME_FIELD field;
            switch (position.getField()) {
            case UDAT_HOUR_OF_DAY0_FIELD:
            case UDAT_HOUR_OF_DAY1_FIELD:
            case UDAT_HOUR0_FIELD:
            case UDAT_HOUR1_FIELD:
                field.kind = STR_TIME_FIELD::Hour;
                break;
            case UDAT_MINUTE_FIELD:
                field.kind = STR_TIME_FIELD::Minute;
                break;
            case UDAT_SECOND_FIELD:
                field.kind = STR_TIME_FIELD::Second;
                break;
            case UDAT_AM_PM_FIELD:
            case UDAT_AM_PM_MIDNIGHT_NOON_FIELD:
            case UDAT_FLEXIBLE_DAY_PERIOD_FIELD:
                field.kind = STR_TIME_FIELD::DayPeriod;
                break;
            default:
                continue;
            }
            field.start = static_cast<size_t>(position.getBeginIndex());
            field.length = static_cast<size_t>(position.getEndIndex() - position.getBeginIndex());
            fields.push_back(field);
        }
    } catch (const std::exception&) {
        fields.clear();
    }
    return text;
}
