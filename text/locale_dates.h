// The two ways a locale date or time text is made: straight from the fields with the locale's
// pattern (numeric fields and AM/PM only, checked against ICU on first use) or through ICU's
// formatter. FormatLocaleDate and FormatLocaleTime take the first whenever it serves.
#pragma once

#include "text/date_types.h"

#include <string>

enum class LocaleDateForm { ShortDate, LongDate, Time, TimeWithSeconds };

// Through ICU's formatter in the locale of the user's time settings; false (text untouched) as FormatLocaleDate.
bool FormatLocaleFieldsThroughIcu(const SYSTEMTIME& systemTime, LocaleDateForm form, std::u16string& text);

// Straight from the fields; false (text untouched) when that way does not serve the default
// locale's pattern of the form, or the fields.
bool FormatLocaleFieldsDirectly(const SYSTEMTIME& systemTime, LocaleDateForm form, std::u16string& text);

// The pattern (ICU's pattern letters, "EEEE, d MMMM y") in which the form's texts are written in
// the locale of the user's time settings, and whether that locale counts its years as the
// Gregorian calendar does; false when the locale gives none.
bool LocaleDatePattern(LocaleDateForm form, std::u16string& pattern, bool& gregorian);
