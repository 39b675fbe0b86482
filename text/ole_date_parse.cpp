// Reading date and time texts as US English into an OLE date.
#include "text/date_types.h"

#include "text/nocase.h"

#include <string>
#include <vector>

namespace {

// Lower case because ParseDateTime lowers the text before any token is read; a name's index plus
// one is its month number, and its first three letters serve as its short form.
const char* const kMonthNames[] = {"january", "february", "march",     "april",   "may",      "june",
                                   "july",    "august",   "september", "october", "november", "december"};
const char* const kDayNames[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Only lower-case ASCII letters, as tokens reach here already lowered.
bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

bool AllDigits(const std::string& s)
{
    // At most nine digits, so ToNumber stays within int: 999999999 is the largest value read. An
    // empty string is no number.
    if (s.empty() || s.size() > 9)
        return false;
    for (char c : s)
        if (!IsDigit(c))
            return false;
    return true;
}

// Reads digits only, as each caller checks AllDigits first.
int ToNumber(const std::string& s)
{
    int value = 0;
    for (char c : s)
        value = value * 10 + (c - '0');
    return value;
}

// A name in full or as its first three letters.
bool IsNameOrAbbreviation(const std::string& word, const std::string& name)
{
    // Only exactly three letters count as a short form: "jan" and "january" match, "janu" and
    // "sept" do not.
    return word == name || (word.size() == 3 && name.compare(0, 3, word) == 0);
}

// A month name: 1 to 12, else 0.
int MonthOfWord(const std::string& word)
{
    for (int m = 0; m < 12; ++m)
        if (IsNameOrAbbreviation(word, kMonthNames[m]))
            return m + 1;
    return 0;
}

bool IsDayWord(const std::string& word)
{
    for (const char* day : kDayNames)
        if (IsNameOrAbbreviation(word, day))
            return true;
    return false;
}

// Two-digit years: 0 to 29 are 2000 to 2029, 30 to 99 are 1930 to 1999.
int FullYear(const std::string& digits)
{
    const int value = ToNumber(digits);
    // Only one- or two-digit years are widened: "09" gives 2009 and "45" gives 1945, while "2009"
    // stays and "123" gives the year 123.
    if (digits.size() <= 2)
        return value < 30 ? 2000 + value : 1900 + value;
    return value;
}

// Collects what the tokens say, in any order. A time and a joined date may each appear once; month
// names and loose numbers are paired only after all tokens are read.
struct Parsed {
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0;
    int meridiem = 0;  // 0 none, 1 AM, 2 PM
    bool hasDate = false;
    int year = 0, month = 0, day = 0;
    int monthFromWord = 0;
    std::vector<std::string> numbers;  // loose numbers for a date with a month name
};

bool ReadTime(const std::string& token, Parsed& p)
{
    if (p.hasTime)
        return false;
    std::string body = token;
    // "am" is tried before "a", so "10:30am" loses two letters, not one; a suffix must leave
    // something before it. "9:05pm" sets PM and leaves "9:05".
    for (const char* suffix : {"am", "pm", "a", "p"}) {
        const std::string s(suffix);
        if (body.size() > s.size() && body.compare(body.size() - s.size(), s.size(), s) == 0) {
            p.meridiem = s[0] == 'a' ? 1 : 2;
            body.erase(body.size() - s.size());
            break;
        }
    }
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t colon = body.find(':'); colon != std::string::npos; colon = body.find(':', start)) {
        parts.push_back(body.substr(start, colon - start));
        start = colon + 1;
    }
    parts.push_back(body.substr(start));
    // Two or three colon-separated parts of one or two digits each: "9:05" and "09:05:30" pass,
    // while "9", "1:2:3:4" and "9:005" fail. Hours and minutes are not range-checked here.
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    for (const auto& part : parts)
        if (!AllDigits(part) || part.size() > 2)
            return false;
    p.hour = ToNumber(parts[0]);
    p.minute = ToNumber(parts[1]);
    p.second = parts.size() == 3 ? ToNumber(parts[2]) : 0;
    p.hasTime = true;
    return true;
}

// "1/4/2009", "1-4-2009", "2009-01-04", "2009/01/04", "04-Jan-2009".
bool ReadJoinedDate(const std::string& token, char separator, Parsed& p)
{
    if (p.hasDate)
        return false;
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = token.find(separator); at != std::string::npos; at = token.find(separator, start)) {
        parts.push_back(token.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(token.substr(start));
    if (parts.size() != 3)
        return false;
    // "04-jan-2009" gives day 4, month 1, year 2009, and "04-jan-09" gives the same through
    // FullYear.
    if (AllDigits(parts[0]) && !AllDigits(parts[1]) && MonthOfWord(parts[1]) != 0 && AllDigits(parts[2])) {
        p.day = ToNumber(parts[0]);
        p.month = MonthOfWord(parts[1]);
        p.year = FullYear(parts[2]);
    } else if (AllDigits(parts[0]) && AllDigits(parts[1]) && AllDigits(parts[2])) {
        // A first part of three or more digits means year first ("2009-01-04"); otherwise US
        // order, month then day, so "1/4/09" is 4 January 2009.
        if (parts[0].size() >= 3) {
            p.year = ToNumber(parts[0]);
            p.month = ToNumber(parts[1]);
            p.day = ToNumber(parts[2]);
        } else {
            p.month = ToNumber(parts[0]);
            p.day = ToNumber(parts[1]);
            p.year = FullYear(parts[2]);
        }
    } else {
        return false;
    }
    p.hasDate = true;
    return true;
}

bool ReadToken(std::string token, Parsed& p)
{
    if (token == "am" || token == "a") {
        p.meridiem = 1;
        return true;
    }
    if (token == "pm" || token == "p") {
        p.meridiem = 2;
        return true;
    }
    // A colon wins over a separator, and "/" over "-", so each token is read one way only.
    if (token.find(':') != std::string::npos)
        return ReadTime(token, p);
    if (token.find('/') != std::string::npos)
        return ReadJoinedDate(token, '/', p);
    if (token.find('-') != std::string::npos)
        return ReadJoinedDate(token, '-', p);
    if (!token.empty() && token.back() == '.')
        token.pop_back();  // "Jan." and "04."
    if (AllDigits(token)) {
        p.numbers.push_back(token);
        return true;
    }
    // What is left must be all letters: a month name, or a day name, which is accepted and
    // otherwise ignored. Any other word fails the whole text.
    for (char c : token)
        if (!IsLetter(c))
            return false;
    if (const int month = MonthOfWord(token)) {
        if (p.monthFromWord != 0)
            return false;
        p.monthFromWord = month;
        return true;
    }
    return IsDayWord(token);
}

} // namespace

bool COleDateTime::ParseDateTime(std::u16string_view text)
{
    std::string lower;
    // Non-ASCII fails at once. Commas, tabs and line ends become spaces, so "January 4, 2009"
    // splits into "january", "4" and "2009"; runs of spaces give empty tokens, which are skipped.
    for (char16_t c : text) {
        if (c >= 0x80) {
            m_status = invalid;
            return false;
        }
        const char ch = LowerAscii(static_cast<char>(c));
        lower += ch == ',' || ch == '\t' || ch == '\r' || ch == '\n' ? ' ' : ch;
    }

    Parsed p;
    size_t start = 0;
    while (start < lower.size()) {
        const size_t end = lower.find(' ', start);
        const std::string token = lower.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!token.empty() && !ReadToken(token, p)) {
            m_status = invalid;
            return false;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    bool ok = true;
    if (p.monthFromWord != 0) {
        // "January 4, 2009", "4 Jan 2009", "Jan. 04, 2009": one day and one year beside the name.
        if (p.hasDate || p.numbers.size() != 2) {
            ok = false;
        } else {
            // A first number of three or more digits is the year, so "2009 jan 4" and "jan 4 2009"
            // both give 4 January 2009.
            const bool yearFirst = p.numbers[0].size() >= 3;
            p.day = ToNumber(yearFirst ? p.numbers[1] : p.numbers[0]);
            p.year = FullYear(yearFirst ? p.numbers[0] : p.numbers[1]);
            p.month = p.monthFromWord;
            p.hasDate = true;
        }
    } else if (!p.numbers.empty()) {
        ok = false;
    }
    if (p.meridiem != 0) {
        // A meridiem needs a time with an hour from 1 to 12: "3:00 pm" gives 15, "12:15 am" gives
        // 0 and "12:00 pm" stays 12, while "13:00 pm" or "pm" alone fails.
        if (!p.hasTime || p.hour < 1 || p.hour > 12)
            ok = false;
        else if (p.meridiem == 2 && p.hour != 12)
            p.hour += 12;
        else if (p.meridiem == 1 && p.hour == 12)
            p.hour = 0;
    }
    if (!ok || (!p.hasDate && !p.hasTime)) {
        m_status = invalid;
        return false;
    }
    if (!p.hasDate) {
        // A time alone is placed on 30 December 1899, the OLE date's day zero.
        p.year = 1899;
        p.month = 12;
        p.day = 30;
    }
    return SetDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second);
}
