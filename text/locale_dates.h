// The two ways a locale date or time text is made: straight from the fields with the locale's
// pattern (numeric fields and AM/PM only, checked against ICU on first use) or through ICU's
// formatter. FormatLocaleDate and FormatLocaleTime take the first whenever it serves.
#pragma once

#include "text/date_types.h"

#include <string>

enum class LocaleDateForm { ShortDate, LongDate, Time, TimeWithSeconds };

// Through ICU's formatter in the default locale; false (text untouched) as FormatLocaleDate.
bool FormatLocaleFieldsThroughIcu(const SYSTEMTIME& systemTime, LocaleDateForm form, std::u16string& text);

// Straight from the fields; false (text untouched) when that way does not serve the default
// locale's pattern of the form, or the fields.
bool FormatLocaleFieldsDirectly(const SYSTEMTIME& systemTime, LocaleDateForm form, std::u16string& text);
