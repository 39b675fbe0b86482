// The dates of a scanned message as its record holds them: the store's time taken as local time,
// as text in the user's default date and time format and in minutes since 1970.
#pragma once

#include "text/date_types.h"

#include <cstdint>
#include <string>

// The short date, a blank and the time with seconds; the date alone at midnight. False (text and
// minutes untouched) when the calendar cannot convert the local time (from 1900 to 1969 and after
// 3000; earlier years count as the start of 1970, as the class library's time type takes them).
bool StoreTimeToRecordDate(const FILETIME& time, std::u16string& text, int32_t& minutes);
