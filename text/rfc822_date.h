// Date texts in the form of mail headers ("Sun, 4 Jan 2009 10:20:30 +0100"): built from local
// fields or the current time, split into date part and zone, read back, and made from ISO-like
// and US-style date texts.
#pragma once

#include "text/date_types.h"

#include <cstdint>
#include <string>

// The header date format of COleDateTime.
inline constexpr char16_t kRfc822DateFormat[] = u"%a, %d %b %Y %H:%M:%S";

// "Sun, 4 Jan 2009 10:20:30 +0100" for local fields (normalised); the offset is the zone's at
// that moment. Empty when the calendar conversion rejects the date.
std::string FormatRfc822Date(int year, int month, int day, int hour, int minute, int second);

// Now in the header format and the zone text as given, or FormatRfc822Date of now when the
// zone text is empty.
std::string GetRfc822NowA(const std::string& zone);

// The zone of a header date ("+0100", "GMT", ...; "+0000" when none) and its date part.
std::u16string SplitRfc822Zone(const std::u16string& text, std::u16string& datePart);

// Reads a header date (the zone is handed out, not applied) into the value, which stays the
// current time when the text cannot be read; returns the value as "%m/%d/%Y %H:%M:%S". The zone
// output is touched only for texts longer than 24 characters.
std::u16string ParseRfc822Date(const std::u16string& text, COleDateTime& date, std::u16string& zone);

// The plain header date form ("Sun, 4 Jan 2009 10:20:30 +0100", weekday and seconds optional,
// anything after the zone) read straight into the value ParseRfc822Date gives for it; false, with
// the value untouched, for any other text or a date the calendar rejects.
[[nodiscard]] bool ReadPlainRfc822Date(const std::u16string& text, COleDateTime& date);

// A header date as RFC 5322 reads it, its obsolete forms too (two- and three-digit years, zone
// names, no seconds, comments), and other texts as ParseRfc822Date reads them; the zone is not
// applied. False, with the value untouched, for a text that names no date. A plain date followed
// by a comment, or naming a leap second, is read as the date it names.
[[nodiscard]] bool ReadRfc822DateText(const std::u16string& text, COleDateTime& date);

// A US-style or ISO-like date text (AM and PM read) in the header format, with its zone when the
// flag is set; the current time when it cannot be read.
std::u16string DateTextToRfc822(const std::u16string& text, bool withZone);

// "2010-12-05T09:08:07" as "05/12/2010 09:08:07", or with the parse flag as the header format of
// that moment (the current time when it names none); texts of 18 characters or fewer unchanged.
std::u16string ReorderIsoDateText(const std::u16string& text, bool parse);

// The time value (or seconds since it) of a date text: mode 1 reads it as a header date, mode 0
// as US English (0 when it cannot be read), any other mode takes 1899-12-30. An empty text
// gives 0; a date the calendar conversion rejects gives kTimeValueError (kSecondsError).
int64_t DateTextToUnixTime(const std::u16string& text, int mode);
int32_t SecondsSinceDateText(const std::u16string& text, int mode);
