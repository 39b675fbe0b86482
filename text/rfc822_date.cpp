/*
 * Builds and reads mail-header dates. Three readers share the reading: ReadPlainRfc822Date matches
 * the strict form by hand, Rfc5322DateReader walks the full grammar with its obsolete forms, and
 * ReadRfc822Date cuts the zone off with SplitRfc822Zone, drops a weekday up to the comma and hands
 * the rest to COleDateTime::ParseDateTime. ReadRfc822DateText tries them in that order, with a
 * cleaned copy of the text tried by the plain reader between the last two. Writing goes through
 * the calendar conversion (FormatRfc822Date) or through COleDateTime::Format with
 * kRfc822DateFormat.
 */
#include "text/rfc822_date.h"

#include "text/codepage.h"
#include "text/date_time.h"
#include "text/nocase.h"
#include "text/trim.h"

#include <cstdio>
#include <string_view>

namespace {

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The blank characters that TrimBlankSpace removes from either end.
const std::u16string kBlankSpace = u" \t\r\n\v\f";

std::u16string TrimBlankSpace(const std::u16string& text, bool left, bool right)
{
    const std::u16string start = left ? TrimLeftW(text, kBlankSpace) : text;
    return right ? TrimRightW(start, kBlankSpace) : start;
}

// Parses into a local value and assigns only on success, so date keeps its old value on failure;
// ReadRfc822Date relies on this to leave the current time in place.
bool ParseUsEnglish(const std::u16string& text, COleDateTime& date)
{
    COleDateTime parsed;
    if (!parsed.ParseDateTime(text))
        return false;
    date = parsed;
    return true;
}

// The value of a header date as ParseRfc822Date reads it, without the text it returns: false
// (the value the current time) when the text names no date.
bool ReadRfc822Date(const std::u16string& text, COleDateTime& date, std::u16string& zone)
{
    // Set first so that every false return, the empty text included, leaves the current time in
    // date.
    date = COleDateTime::GetCurrentTime();
    if (text.empty())
        return false;
    std::u16string datePart;
    // Only texts over 24 characters are split; a shorter text goes to the parser whole, zone and
    // all, and zone keeps whatever the caller passed in.
    if (text.size() > 24)
        zone = SplitRfc822Zone(text, datePart);
    // Also taken when the split finds the sign or zone name at the very start, which leaves no
    // date part.
    if (datePart.empty())
        datePart = text;
    // A weekday ends at the first comma: "Sun, 4 Jan 2009 10:20:30" becomes "4 Jan 2009 10:20:30".
    const size_t comma = datePart.find(u',');
    if (comma != std::u16string::npos)
        datePart = TrimBlankSpace(datePart.substr(comma + 1), true, false);
    return ParseUsEnglish(datePart, date);
}

bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// One or two digits at the position, which moves past them.
bool ReadSmallNumber(const std::u16string& text, size_t& at, int& value)
{
    if (at >= text.size() || !IsAsciiDigit(text[at]))
        return false;
    value = text[at++] - u'0';
    if (at < text.size() && IsAsciiDigit(text[at]))
        value = value * 10 + (text[at++] - u'0');
    return true;
}

bool ReadChar(const std::u16string& text, size_t& at, char16_t c)
{
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

} // namespace

bool ReadPlainRfc822Date(const std::u16string& text, COleDateTime& date)
{
    // Longer texts only: the general reader takes shorter ones whole, zone and all.
    const size_t size = text.size();
    if (size <= 24)
        return false;
    size_t at = 0;
    // An optional weekday: exactly three letters, a comma at index 3 and one space; the name is
    // not checked against kWeekdays.
    if (size > 3 && text[3] == u',') {
        if (!IsAsciiLetter(text[0]) || !IsAsciiLetter(text[1]) || !IsAsciiLetter(text[2]))
            return false;
        at = 4;
        if (!ReadChar(text, at, u' '))
            return false;
    }
    // The day takes one or two digits and must be followed by exactly one space; its range is left
    // to SetDateTime.
    int day = 0;
    if (!ReadSmallNumber(text, at, day) || !ReadChar(text, at, u' '))
        return false;
    // Three letters and a space must fit before the end, so the unchecked reads below stay in
    // range.
    if (at + 4 > size || !IsAsciiLetter(text[at]) || !IsAsciiLetter(text[at + 1]) || !IsAsciiLetter(text[at + 2]) ||
        text[at + 3] != u' ')
        return false;
    int month = 0;
    // Case-insensitive match against kMonths that stops at the first hit; month stays 0 when none
    // matches, otherwise it is 1 to 12.
    for (int m = 0; m < 12 && month == 0; ++m) {
        const char* name = kMonths[m];
        bool same = true;
        for (int i = 0; i < 3; ++i) {
            const char16_t c = text[at + static_cast<size_t>(i)];
            same = same && LowerAscii(c) == static_cast<char16_t>(LowerAscii(name[i]));
        }
        if (same)
            month = m + 1;
    }
    if (month == 0)
        return false;
    at += 4;
    // Four year digits and at least one character after them must fit, which keeps the unchecked
    // text[at] reads in range.
    if (at + 5 > size)
        return false;
    int year = 0;
    for (int i = 0; i < 4; ++i, ++at) {
        if (!IsAsciiDigit(text[at]))
            return false;
        year = year * 10 + (text[at] - u'0');
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!ReadChar(text, at, u' ') || !ReadSmallNumber(text, at, hour) || !ReadChar(text, at, u':') ||
        !ReadSmallNumber(text, at, minute))
        return false;
    // Seconds are optional, but a second colon commits to them: "10:20:" with no digit after it
    // gives false.
    if (ReadChar(text, at, u':') && !ReadSmallNumber(text, at, second))
        return false;
    // The zone: a sign and four digits, which the general reader cuts at as the first "+" (or,
    // without one, the first "-") of the text.
    if (!ReadChar(text, at, u' ') || at + 5 > size || (text[at] != u'+' && text[at] != u'-'))
        return false;
    // The at + 5 > size check above guarantees that positions at+1 to at+4 exist; nothing after
    // the zone is looked at.
    for (size_t i = 1; i <= 4; ++i)
        if (!IsAsciiDigit(text[at + i]))
            return false;
    // With a "-" zone and a later "+", for example in a trailing comment, SplitRfc822Zone would
    // cut at that "+" and ParseRfc822Date would read a different date part; refusing here keeps
    // both readers giving the same value.
    if (text[at] == u'-' && text.find(u'+', at + 5) != std::u16string::npos)
        return false;
    COleDateTime parsed;
    // The range checks of all six fields are left to SetDateTime; date is assigned only when it
    // accepts them.
    if (!parsed.SetDateTime(year, month, day, hour, minute, second))
        return false;
    date = parsed;
    return true;
}

namespace {

// The value a date text names by mode, or false when mode 0 cannot read it.
bool DateOfText(const std::u16string& text, int mode, COleDateTime& date)
{
    // Mode 1 never fails: when neither reader takes the text, ReadRfc822Date leaves the current
    // time in date.
    if (mode == 1) {
        if (!ReadPlainRfc822Date(text, date)) {
            std::u16string zone;
            ReadRfc822Date(text, date, zone);
        }
        return true;
    }
    if (mode == 0)
        return ParseUsEnglish(text, date);
    // Any other mode gives the zero value of COleDateTime and counts as read.
    date = COleDateTime(0.0);
    return true;
}

} // namespace

std::string FormatRfc822Date(int year, int month, int day, int hour, int minute, int second)
{
    // The printed fields come from the local fields that the time value gives back, not from the
    // arguments, so the weekday is computed and the fields are those the conversion produces.
    std::tm fields = MakeFields(year, month, day, hour, minute, second);
    const int64_t value = CalendarToTimeValue(fields);
    std::tm local{};
    std::tm utc{};
    if (value == kTimeValueError || !TimeValueToLocalFields(value, local) || !TimeValueToUtcFields(value, utc))
        return {};
    // tm_gmtoff is in seconds east of UTC: 3600 gives 60 minutes and "+0100"; -18000 gives -300,
    // absolute 300, 300 / 60 = 5 and 300 % 60 = 0, so "-0500".
    const int offsetMinutes = static_cast<int>(local.tm_gmtoff / 60) % (24 * 60);
    const int absolute = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char buffer[64];
    // kWeekdays and kMonths are indexed by tm_wday (0 is Sunday) and tm_mon (0 is January); the
    // day is printed without padding, the time fields with two digits.
    std::snprintf(buffer, sizeof(buffer), "%s, %d %s %d %02d:%02d:%02d %c%02d%02d", kWeekdays[local.tm_wday],
                  local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                  offsetMinutes < 0 ? '-' : '+', absolute / 60, absolute % 60);
    return buffer;
}

std::string GetRfc822NowA(const std::string& zone)
{
    // With a zone given, COleDateTime formats the time and the zone text is appended unchecked.
    if (!zone.empty())
        return WideToNarrow(COleDateTime::GetCurrentTime().Format(kRfc822DateFormat), kCodePageUtf8, kCodePageUtf8) +
               " " + zone;
    // Without a zone, FormatRfc822Date works out the offset for the local time now.
    std::tm now{};
    TimeValueToLocalFields(CurrentTimeValue(), now);
    return FormatRfc822Date(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
}

std::u16string SplitRfc822Zone(const std::u16string& text, std::u16string& datePart)
{
    // The cut point is the first "+", else the first "-", else the first name in the list that
    // occurs anywhere (list order, not position); a text with no "+" is cut at its first "-", even
    // one inside a date such as "2009-01-04".
    size_t start = text.find(u'+');
    if (start == std::u16string::npos)
        start = text.find(u'-');
    if (start == std::u16string::npos) {
        for (const char16_t* name : {u"UT", u"GMT", u"EST", u"EDT", u"CST", u"CDT", u"MST", u"MDT", u"PST", u"PDT"}) {
            start = text.find(name);
            if (start != std::u16string::npos)
                break;
        }
    }
    // With no zone found, the whole text is the date part and the zone defaults to "+0000".
    if (start == std::u16string::npos) {
        datePart = text;
        return u"+0000";
    }
    // Trailing quotes and then trailing blanks before the zone are dropped from the date part.
    std::u16string date = text.substr(0, start);
    while (!date.empty() && date.back() == u'"')
        date.pop_back();
    datePart = TrimBlankSpace(date, false, true);

    // The zone runs up to the first blank, quote, angle bracket, parenthesis or square bracket:
    // "+0100 (CET)" gives "+0100".
    std::u16string zone = text.substr(start);
    const size_t cut = zone.find_first_of(u" \"<([");
    if (cut != std::u16string::npos)
        zone.erase(cut);
    size_t quotes = 0;
    while (quotes < zone.size() && zone[quotes] == u'"')
        ++quotes;
    return TrimBlankSpace(zone.substr(quotes), true, true);
}

std::u16string ParseRfc822Date(const std::u16string& text, COleDateTime& date, std::u16string& zone)
{
    // The result of ReadRfc822Date is dropped, so a text that cannot be read formats the current
    // time.
    ReadRfc822Date(text, date, zone);
    return date.Format(u"%m/%d/%Y %H:%M:%S");
}

namespace {

// A header date in its plain form without what RFC 5322 allows around it: a comment after the
// zone (which may hold a "+" that the general reader would take for the zone) goes, and a leap
// second (60) is read as the second before it.
std::u16string WithoutCommentAndLeapSecond(std::u16string text)
{
    // Trailing comments are removed one at a time from the right, each from its last "(" on: "...
    // +0000 (UTC) (x)" loses both.
    text = TrimBlankSpace(text, false, true);
    while (text.ends_with(u')')) {
        const size_t open = text.rfind(u'(');
        if (open == std::u16string::npos)
            break;
        text = TrimBlankSpace(text.substr(0, open), false, true);
    }
    // Only a ":60 " preceded by ":dd" is a second, so a minute of 60 is left alone; "23:59:60
    // +0000" becomes "23:59:59 +0000". Only the first such place is changed.
    const size_t leap = text.find(u":60 ");
    if (leap != std::u16string::npos && leap >= 3 && text[leap - 3] == u':' && IsAsciiDigit(text[leap - 2]) &&
        IsAsciiDigit(text[leap - 1]))
        text[leap + 2] = u'9', text[leap + 1] = u'5';
    return text;
}

// Reads a date-time of RFC 5322, its obsolete syntax (section 4.3) included: comments and
// folding white space between the tokens, a weekday or none, a year of two or three digits
// (00-49 are 2000-2049, 50-99 and three digits count from 1900), no seconds, a zone named
// ("GMT", "EST", a military letter) or none. The zone is not applied.
class Rfc5322DateReader {
public:
    // Keeps only a view of the text, which must outlive the reader; at_ is the read position and
    // word_ views the last run of letters.
    explicit Rfc5322DateReader(std::u16string_view text) : text_(text) {}

    bool Read(COleDateTime& date)
    {
        SkipSpaceAndComments();
        // Letters() consumes the run; when there is none it moves nothing, so the day is read from
        // the same place.
        if (Letters() > 0) {
            if (!IsNameOf(kWeekdays) || (SkipSpaceAndComments(), !Take(u',')))
                return false;
        }
        int day = 0;
        int year = 0;
        int yearDigits = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int digits = 0;
        SkipSpaceAndComments();
        // A day of one or two digits; the range of this and every other field is checked by
        // SetDateTime.
        if (!Number(day, digits) || digits > 2)
            return false;
        SkipSpaceAndComments();
        if (Letters() != 3 || !IsNameOf(kMonths))
            return false;
        const int month = nameIndex_ + 1;
        SkipSpaceAndComments();
        // Years: "49" is 2049, "50" is 1950, "105" is 2005; four or more digits stand as written.
        if (!Number(year, yearDigits) || yearDigits < 2)
            return false;
        if (yearDigits == 2)
            year += year < 50 ? 2000 : 1900;
        else if (yearDigits == 3)
            year += 1900;
        SkipSpaceAndComments();
        // Hours take one or two digits; minutes and seconds below take exactly two.
        if (!Number(hour, digits) || digits > 2 || (SkipSpaceAndComments(), !Take(u':')))
            return false;
        SkipSpaceAndComments();
        if (!Number(minute, digits) || digits != 2)
            return false;
        SkipSpaceAndComments();
        if (Take(u':')) {
            SkipSpaceAndComments();
            if (!Number(second, digits) || digits != 2)
                return false;
            SkipSpaceAndComments();
        }
        // An absent zone is accepted.
        if (!Zone())
            return false;
        SkipSpaceAndComments();
        COleDateTime parsed;
        // Nothing but space and comments may follow the zone.
        if (at_ != text_.size() || !parsed.SetDateTime(year, month, day, hour, minute, second))
            return false;
        date = parsed;
        return true;
    }

private:
    void SkipSpaceAndComments()
    {
        while (at_ < text_.size()) {
            const char16_t c = text_[at_];
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
                ++at_;
                continue;
            }
            if (c != u'(')
                return;
            int depth = 0;
            // depth counts nested parentheses from the opening one; a backslash skips the
            // character after it, so an escaped ")" does not close the comment.
            for (; at_ < text_.size(); ++at_) {
                if (text_[at_] == u'\\')
                    ++at_;
                else if (text_[at_] == u'(')
                    ++depth;
                else if (text_[at_] == u')' && --depth == 0)
                    break;
            }
            if (at_ >= text_.size())
                return; // a comment that is not closed: the text cannot end well
            ++at_;
        }
    }

    bool Take(char16_t c)
    {
        if (at_ >= text_.size() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }

    // A run of digits (at most nine are read); false when there is none.
    bool Number(int& value, int& digits)
    {
        value = 0;
        digits = 0;
        for (; at_ < text_.size() && IsAsciiDigit(text_[at_]); ++at_, ++digits) {
            // A tenth digit fails the read, which keeps value within int range.
            if (digits == 9)
                return false;
            value = value * 10 + (text_[at_] - u'0');
        }
        return digits > 0;
    }

    // A run of letters, which becomes the word looked at; its length.
    size_t Letters()
    {
        const size_t start = at_;
        while (at_ < text_.size() && IsAsciiLetter(text_[at_]))
            ++at_;
        // word_ is set even for an empty run, so a later IsNameOf matches no name.
        word_ = text_.substr(start, at_ - start);
        return word_.size();
    }

    template <size_t Count>
    bool IsNameOf(const char* const (&names)[Count])
    {
        // nameIndex_ becomes the index of the first name that matches; Read turns a month index
        // into 1 to 12.
        for (size_t n = 0; n < Count; ++n) {
            if (EqualsAsciiNoCase(word_, names[n])) {
                nameIndex_ = static_cast<int>(n);
                return true;
            }
        }
        return false;
    }

    static bool EqualsAsciiNoCase(std::u16string_view word, std::string_view name)
    {
        if (word.size() != name.size())
            return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (LowerAscii(word[i]) != static_cast<char16_t>(LowerAscii(name[i])))
                return false;
        return true;
    }

    // A zone: a sign and four digits, a zone name, a military letter, or none at all.
    bool Zone()
    {
        static const char* const kZoneNames[] = {"UT", "GMT", "EST", "EDT", "CST", "CDT", "MST", "MDT", "PST", "PDT"};
        if (Take(u'+') || Take(u'-')) {
            int offset = 0;
            int digits = 0;
            // Exactly four digits must follow the sign; their value is not checked.
            return Number(offset, digits) && digits == 4;
        }
        const size_t letters = Letters();
        if (letters == 0)
            return true;
        // A single letter is a military zone: any letter but J.
        if (letters == 1)
            return LowerAscii(word_[0]) != u'j';
        return IsNameOf(kZoneNames);
    }

    std::u16string_view text_;
    size_t at_ = 0;
    std::u16string_view word_;
    int nameIndex_ = 0;
};

} // namespace

bool ReadRfc822DateText(const std::u16string& text, COleDateTime& date)
{
    // The plain form goes first so that it gives the value ParseRfc822Date gives; the grammar
    // reader then takes the obsolete forms.
    if (ReadPlainRfc822Date(text, date) || Rfc5322DateReader(text).Read(date))
        return true;
    const std::u16string plain = WithoutCommentAndLeapSecond(text);
    // The cleaned copy is tried only when cleaning changed something, since the plain reader has
    // already refused the text as it is.
    if (plain != text && ReadPlainRfc822Date(plain, date))
        return true;
    // The general reader fills a local value because it leaves the current time on failure, while
    // date must stay untouched.
    COleDateTime read;
    std::u16string zone;
    if (!ReadRfc822Date(text, read, zone))
        return false;
    date = read;
    return true;
}

std::u16string DateTextToRfc822(const std::u16string& text, bool withZone)
{
    std::u16string work = text;
    // AM and PM are found anywhere, case-sensitively and with a blank before them, and removed
    // before parsing; the hour is corrected afterwards.
    const bool pm = work.find(u" PM") != std::u16string::npos;
    const bool am = work.find(u" AM") != std::u16string::npos;
    ReplaceAllW(work, u" AM", u"");
    ReplaceAllW(work, u" PM", u"");
    // A "T" joins date and time only between digits; the T of a weekday or month name stays.
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    for (size_t i = 1; i + 1 < work.size(); ++i)
        if ((work[i] == u'T' || work[i] == u't') && isDigit(work[i - 1]) && isDigit(work[i + 1]))
            work[i] = u' ';

    // The zone (or a fraction of a second) can only follow the time, so that the dashes and
    // dots of a date are never taken for it.
    std::u16string zone;
    size_t start = std::u16string::npos;
    // The first colon marks the time; without one, no zone is cut off at all.
    const size_t time = work.find(u':');
    if (time != std::u16string::npos) {
        // The marks are tried in this order, not by position: in "09:08:07.5+0100" the dot wins,
        // the zone text is ".5+0100", and because it is not five characters it becomes "+0000".
        for (char16_t mark : {u'.', u'+', u'-', u'Z'}) {
            start = work.find(mark, time);
            if (start != std::u16string::npos)
                break;
        }
    }
    if (start != std::u16string::npos) {
        zone = TrimBlankSpace(work.substr(start), true, true);
        work.erase(start);
    }

    COleDateTime date;
    if (!ParseUsEnglish(work, date))
        date = COleDateTime::GetCurrentTime();
    // The parser has already read a plain hour; the 12-hour clock is applied here.
    int hour = date.GetHour();
    // "3:00 PM" is read as hour 3 and becomes 15, "12:30 AM" becomes hour 0, and "12:00 PM" stays
    // 12.
    if (pm && hour >= 1 && hour <= 11)
        hour += 12;
    else if (!pm && am && hour == 12)
        hour = 0;
    date.SetDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), hour, date.GetMinute(), date.GetSecond());

    // Only a five-character zone such as "+0100" is kept; "Z", "+01:00" and fractions of a second
    // give "+0000".
    if (zone.size() != 5)
        zone = u"+0000";
    std::u16string result = date.Format(kRfc822DateFormat);
    if (withZone)
        result += u" " + zone;
    return result;
}

std::u16string ReorderIsoDateText(const std::u16string& text, bool parse)
{
    // At least 19 characters are needed for the fixed positions below; the separators between them
    // are not checked.
    if (text.size() <= 18)
        return text;
    const std::u16string year = text.substr(0, 4);
    const std::u16string month = text.substr(5, 2);
    const std::u16string day = text.substr(8, 2);
    const std::u16string hour = text.substr(11, 2);
    const std::u16string minute = text.substr(14, 2);
    const std::u16string second = text.substr(17, 2);
    if (!parse)
        return day + u"/" + month + u"/" + year + u" " + hour + u":" + minute + u":" + second;
    // Any non-digit makes its field -1, so the date is invalid and the current time is used.
    auto number = [](const std::u16string& digits) {
        int value = 0;
        for (char16_t c : digits) {
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    COleDateTime date(number(year), number(month), number(day), number(hour), number(minute), number(second));
    if (date.GetStatus() != COleDateTime::valid)
        date = COleDateTime::GetCurrentTime();
    return date.Format(kRfc822DateFormat);
}

// Gives 0 for an empty text and when mode 0 cannot parse it; every other mode yields a value.
int64_t DateTextToUnixTime(const std::u16string& text, int mode)
{
    COleDateTime date;
    if (text.empty() || !DateOfText(text, mode, date))
        return 0;
    return OleDateTimeToUnixTime(date);
}

int32_t SecondsSinceDateText(const std::u16string& text, int mode)
{
    COleDateTime date;
    if (text.empty() || !DateOfText(text, mode, date))
        return 0;
    return SecondsSinceOleDateTime(date);
}
