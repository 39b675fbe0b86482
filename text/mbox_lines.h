// Mailbox separator lines ("From - Sun Jan 04 2009 10:20:30"), loose mail dates, RFC 822 dates
// cut out of longer texts, and the header lines of a message stored in a mailbox file.
#pragma once

#include "text/date_types.h"

#include <cstdint>
#include <ctime>
#include <string>

// The separator line without its line end: 31 bytes for a valid date. Its writer appends
// CR LF, so a message's header lines start 33 bytes after its offset.
std::string FormatMboxFromLineA(const COleDateTime& date);

// The separator line of a date text read as US English (the current local time when it cannot
// be read).
std::u16string FormatMboxFromLine(const std::u16string& dateText);

// True when the text begins with a weekday abbreviation ("Sun" to "Sat", any case).
bool IsWeekdayName(const std::string& text);

// The time value (low 32 bits) of a loose mail date: mode 1 reads a "From " line, any other
// mode a date text such as "Mon, 5 Jan 2009 10:20" or "05-Jan-2009 10:20:30.00". 0 when the
// text does not parse; a date that cannot be represented gives 0 in mode 0 and 1 otherwise.
int32_t ParseMailDateA(const char* text, const int& mode);

// The calendar conversion of local fields (normalised); -1 when the date cannot be represented.
int64_t MakeTimeValue(std::tm& fields);

// True for a "From " line whose date parses.
bool IsMboxFromLineA(const char* text);

// The 31 bytes from the first "Sun, " (else "Mon, ", ... "Sat, "); empty when there is none.
std::string ExtractRfc822DateA(const std::string& text);

// The header lines (each ended by CR LF, up to and including the first empty line) of the
// message stored at the offset of a mailbox file; empty when the file cannot be read there.
std::string ReadMboxHeaderBlockA(const std::u16string& mailboxPath, const int& offset);
