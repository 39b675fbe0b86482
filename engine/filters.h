// Message filters: which messages a scan compares, the filter file "Filters.xml", and a
// description of the filter list.
#pragma once

#include "engine/records.h"

#include <cstdint>
#include <string>
#include <vector>

// True when the message passes the filter list: always while the filters are suspended or
// when there is none; never for a message of size 0; otherwise when every filter passes
// (matchAll) or when one does. A filter that cannot decide (an empty text, a date that cannot
// be read, an unknown condition) neither passes nor fails. A regular-expression filter whose
// search gives up on the message's text does not match; its index goes to gaveUp. The index of a
// filter that cannot be used as written (a regular expression that cannot be read, which matches
// nothing; a date that cannot be read or an empty text, which decide nothing) goes to unusable.
bool ApplyFilters(const STR_FILE_ITEM& file, const std::vector<STR_FILTER_ITEM>& filters, bool matchAll,
                  bool suspended, std::vector<size_t>* gaveUp = nullptr, std::vector<size_t>* unusable = nullptr);

// The index of the first filter equal to the given one, or -1: the same criterion and
// condition and the same operand of that criterion (texts without regard to case, dates by the
// day they name).
// The row skipped (the filter being edited) is never found.
int32_t FindFilter(const STR_FILTER_ITEM& filter, const std::vector<STR_FILTER_ITEM>& filters, int32_t skipped = -1);

// Whether two filters are one entry of the filter file: every field alike (a shared file's
// writer merges by it, so that another writer's change of any field is seen).
bool SameFilter(const STR_FILTER_ITEM& one, const STR_FILTER_ITEM& other);

// Reads the filter file: without append the list is emptied first; then every filter of the
// file that FindFilter does not find in the list is appended, in file order. A missing or
// damaged file adds what it holds of complete filters, and is never written. True when the file
// was read whole as a filter list; false for a missing or damaged file, or one that holds no
// filter list (another XML file, or no XML at all).
bool LoadFilters(const std::u16string& path, std::vector<STR_FILTER_ITEM>& filters, const bool& append);

// Adds the filters after those already in the file, or creates the file with them. False when
// the file cannot be written, or when an existing file is not a readable filter file (it is
// then left as it was).
bool SaveFilters(const std::u16string& path, const std::vector<STR_FILTER_ITEM>& filters);

// A Date filter's day is kept as "YYYY-MM-DD" (ISO 8601), which reads as the one day it names
// under any locale. Earlier versions kept the user's short date, whose year may have two digits
// ("12/16/26"): such a text is read as it was written, in the locale of the user's time
// settings, else in that of the user's language, else in the fixed and English forms; a two-digit
// year then lies within the hundred years from 80 years before today to 20 years after.
std::u16string FilterDateText(int year, int month, int day);

// The day a Date filter's text names; false when it names none.
bool ReadFilterDate(const std::u16string& text, int& year, int& month, int& day);

// A Date filter's day as the user's short date with the whole year; a text that names no day
// as it stands.
std::u16string FilterDateShown(const std::u16string& text);

// One filter as the filter list shows it: "Subject matches RegExp: 'x+'".
std::u16string DescribeFilter(const STR_FILTER_ITEM& filter);

// "None" while suspended or without filters; else one line per filter and the match rule.
void DescribeFilters(std::u16string& text, const std::vector<STR_FILTER_ITEM>& filters, bool matchAll,
                     bool suspended);

inline constexpr char16_t kFiltersFileName[] = u"Filters.xml";
