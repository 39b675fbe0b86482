/*
 * Writes and reads mailbox separator lines and the loose dates found in mail, using fixed English
 * weekday and month names. ParseMailDateA tries fixed patterns in turn through Scan, on a "From "
 * line or on a date text, then turns the month word and the numbers into a time value through
 * MakeTimeValue. ReadMboxHeaderBlockA relies on a separator line taking 33 bytes before a
 * message's headers.
 */
#include "text/mbox_lines.h"
#include "text/block_file_reader.h"

#include "text/codepage.h"
#include "text/native_path.h"
#include "text/nocase.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The C library's white space.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

bool EqualNoCase3(const char* a, const char* b)
{
    for (int i = 0; i < 3; ++i)
        if (a[i] == 0 || LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// A formatted scan with the patterns of the loose dates: a blank skips any white space, "%3s"
// reads one to three characters that are not white space, "%7s" one to seven (a longer word
// fails), "%d" a decimal integer after white space; every other character matches itself.
// Returns the number of fields read before the first mismatch.
struct ScanFields {
    char month[4] = {};
    char zone[8] = {};
    int numbers[6] = {};
};

int Scan(const char* text, const char* pattern, ScanFields& out)
{
    const char* p = text;
    int fields = 0;
    int number = 0;
    for (const char* f = pattern; *f != 0; ++f) {
        if (*f == ' ') {
            while (IsSpace(*p))
                ++p;
            continue;
        }
        if (*f != '%') {
            if (*p != *f)
                return fields;
            ++p;
            continue;
        }
        ++f;
        if (*f == 'd') {
            while (IsSpace(*p))
                ++p;
            bool negative = false;
            if (*p == '+' || *p == '-')
                negative = *p++ == '-';
            if (!IsDigit(*p))
                return fields;
            long long value = 0;
            // Digits after the value reaches 1000000000 are consumed but not added, so an
            // over-long number keeps only its leading digits.
            while (IsDigit(*p)) {
                if (value < 1000000000)
                    value = value * 10 + (*p - '0');
                ++p;
            }
            if (number < 6)
                out.numbers[number++] = static_cast<int>(negative ? -value : value);
            ++fields;
            continue;
        }
        // "%3s" or "%7s"
        const int width = *f - '0';
        ++f;
        while (IsSpace(*p))
            ++p;
        if (*p == 0)
            return fields;
        // Width 3 fills the month and any other width fills the zone.
        char* target = width == 3 ? out.month : out.zone;
        int length = 0;
        while (*p != 0 && !IsSpace(*p) && length < width)
            target[length++] = *p++;
        target[length] = 0;
        if (width == 7 && *p != 0 && !IsSpace(*p))
            return fields;  // a zone word longer than seven bytes
        ++fields;
    }
    return fields;
}

int MonthIndex(const char* word)
{
    if (std::strlen(word) < 3)
        return -1;
    for (int m = 0; m < 12; ++m)
        if (EqualNoCase3(word, kMonths[m]))
            return m;
    return -1;
}

} // namespace

std::string FormatMboxFromLineA(const COleDateTime& date)
{
    std::string line = "From - ";
    // COleDateTime counts weekdays from 1 for Sunday; a value outside 1 to 7 leaves the name out,
    // as an out-of-range month does below.
    const int weekday = date.GetDayOfWeek();
    if (weekday >= 1 && weekday <= 7)
        line += kWeekdays[weekday - 1];
    line += ' ';
    const int month = date.GetMonth();
    if (month >= 1 && month <= 12)
        line += kMonths[month - 1];
    line += ' ';
    // For 4 Jan 2009 10:20:30 the line is "From - " (7) + "Sun" (3) + blank + "Jan" (3) + blank +
    // "04 2009 10:20:30" (16), which makes 31 bytes.
    line += date.FormatA("%d %Y %H:%M:%S");
    return line;
}

std::u16string FormatMboxFromLine(const std::u16string& dateText)
{
    COleDateTime date;
    if (!date.ParseDateTime(dateText))
        date = COleDateTime::GetCurrentTime();
    return NarrowToWide(FormatMboxFromLineA(date), GetACP(), kCodePageUtf8);
}

bool IsWeekdayName(const std::string& text)
{
    if (text.size() < 3)
        return false;
    // Only the first three characters are compared, so "Sunday" counts.
    for (const char* day : kWeekdays)
        if (EqualNoCase3(text.c_str(), day))
            return true;
    return false;
}

int64_t MakeTimeValue(std::tm& fields)
{
    const int64_t value = CalendarToTimeValue(fields);
    return value == kTimeValueError ? -1 : value;
}

int32_t ParseMailDateA(const char* text, const int& mode)
{
    if (text == nullptr)
        return 0;
    ScanFields scan;
    int day = 1;  // the third "From " pattern may leave the day unread
    int year = 0, hour = 0, minute = 0, second = 0;

    // The word after "From " is skipped, then the weekday must be a known name and is skipped too,
    // leaving the month, as in "From a@b Sun Jan  4 10:20:30 2009", which the first pattern reads
    // fully.
    if (mode == 1) {
        if (std::strncmp(text, "From ", 5) != 0)
            return 0;
        const char* p = text + 5;
        while (IsBlankOrTab(*p))
            ++p;
        while (*p != 0 && !IsBlankOrTab(*p))
            ++p;
        while (IsBlankOrTab(*p))
            ++p;
        if (!IsWeekdayName(p))
            return 0;
        while (*p != 0 && !IsBlankOrTab(*p))
            ++p;
        while (IsBlankOrTab(*p))
            ++p;
        if (*p == 0)
            return 0;
        if (Scan(p, "%3s %d %d:%d:%d %d", scan) == 6) {
            day = scan.numbers[0];
            hour = scan.numbers[1];
            minute = scan.numbers[2];
            second = scan.numbers[3];
            year = scan.numbers[4];
        } else if (scan = ScanFields{}; Scan(p, "%3s %d %d:%d 7%7s %d", scan) == 6) {
            day = scan.numbers[0];
            hour = scan.numbers[1];
            minute = scan.numbers[2];
            year = scan.numbers[3];
        } else {
            // The month word counts as field 1 and the zone as field 6, so the year needs 7;
            // fields that are not reached keep day 1 and 0.
            scan = ScanFields{};
            const int read = Scan(p, "%3s %d %d:%d:%d 7%7s %d", scan);
            if (read >= 2)
                day = scan.numbers[0];
            if (read >= 3)
                hour = scan.numbers[1];
            if (read >= 4)
                minute = scan.numbers[2];
            if (read >= 5)
                second = scan.numbers[3];
            if (read >= 7)
                year = scan.numbers[4];
            // The line fails here only when not even the month word was read; an unknown month
            // fails below.
            if (read == 0)
                return 0;
        }
    } else {
        const char* p = text;
        // The text is scanned from its first digit, so "Mon, 5 Jan 2009 10:20" is read from "5".
        while (*p != 0 && !IsDigit(*p))
            ++p;
        if (*p == 0)
            return 0;
        // Five fields are enough: without seconds the second stays 0 from the cleared scan.
        if (Scan(p, "%d %3s %d %d:%d:%d", scan) >= 5) {
            day = scan.numbers[0];
            year = scan.numbers[1];
            hour = scan.numbers[2];
            minute = scan.numbers[3];
            second = scan.numbers[4];
        } else if (scan = ScanFields{}; Scan(p, "%d-%3s-%d %d:%d:%d.%d", scan) == 7) {
            day = scan.numbers[0];
            year = scan.numbers[1];
            hour = scan.numbers[2];
            minute = scan.numbers[3];
            second = scan.numbers[4];
        } else {
            return 0;
        }
    }

    const int month = MonthIndex(scan.month);
    if (month < 0)
        return 0;
    // tm_year counts from 1900: 9 gives 109 (2009), 99 stays 99 (1999), 2009 gives 109, and 1901
    // to 1969 are raised to 70 (1970).
    if (year < 70)
        year += 100;
    else if (year > 1900)
        year = year - 1900 < 70 ? 70 : year - 1900;

    std::tm fields{};
    fields.tm_mday = day;
    fields.tm_mon = month;
    fields.tm_year = year;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    const int64_t value = MakeTimeValue(fields);
    // Mode 1 stays nonzero for an unrepresentable date, so IsMboxFromLineA still accepts the line.
    if (value == -1)
        return mode == 0 ? 0 : 1;
    // Only the low 32 bits of the time value are kept, read as a signed number.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

bool IsMboxFromLineA(const char* text) { return ParseMailDateA(text, 1) != 0; }

std::string ExtractRfc822DateA(const std::string& text)
{
    if (text.empty())
        return {};
    // Weekdays are tried in list order, so a "Sun, " anywhere wins over an earlier "Mon, "; 31
    // bytes fit "Sun, 04 Jan 2009 10:20:30 +0000", and substr stops at the text's end.
    for (const char* day : kWeekdays) {
        const size_t at = text.find(std::string(day) + ", ");
        if (at != std::string::npos)
            return text.substr(at, 31);
    }
    return {};
}

std::string ReadMboxHeaderBlockA(const std::u16string& mailboxPath, const int& offset)
{
    const std::string path = ToNativePath(mailboxPath);
    // 33 skips the 31-byte separator line and its CR LF; the bound keeps the start within what
    // fseek's long can hold.
    const int64_t start = static_cast<int64_t>(offset) + 33;
    if (path.empty() || start < 0 || start > INT32_MAX)
        return {};
    std::FILE* file = OpenRegularFileStdio(path);
    if (file == nullptr)
        return {};
    std::string result;
    if (std::fseek(file, static_cast<long>(start), SEEK_SET) == 0) {
        std::string line;
        int c = 0;
        bool more = true;
        while (more) {
            line.clear();
            while ((c = std::fgetc(file)) != EOF && c != '\n')
                line += static_cast<char>(c);
            // At end of file an empty remainder adds nothing, while a last line without LF is
            // still added with CR LF.
            if (c == EOF && line.empty())
                break;
            more = c != EOF;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();  // CR LF ends a line as LF does
            result += line;
            result += "\r\n";
            // The first empty line, which ends the headers, is kept as a lone CR LF and stops the
            // reading.
            if (line.empty())
                break;
        }
    }
    std::fclose(file);
    return result;
}
