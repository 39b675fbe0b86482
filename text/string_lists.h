// Searching and sorting lists of texts and of long integers.
//
// Lists are walked from the head and positions are zero-based from it; -1 means not found. Ignoring
// case folds only A-Z; exact comparison compares UTF-16 units. A case flag selects exact comparison
// only when it equals 1.
#pragma once
#include <cstdint>
#include <list>
#include <string>

// The first item equal to the text (exactly with the case flag, else ignoring case); -1 when none.
int FindInList(const std::list<std::u16string>& list, const std::u16string& text, std::uint8_t matchCase);
// The first item equal to the text ignoring case; -1 when none and for an empty text.
int FindInListNoCase(const std::list<std::u16string>& list, const std::u16string& text);
// The rest of the first item that begins with the prefix (exactly with the case flag, else ignoring
// case); empty when no item does or the prefix is empty.
std::u16string ValueAfterPrefixInList(const std::list<std::u16string>& list, const std::u16string& prefix,
                                      std::uint8_t matchCase);

// Ascending order ignoring case; items that compare equal keep their order ("Alpha" stays before "alpha").
void SortStringListNoCase(std::list<std::u16string>& list);
// Ascending order of UTF-16 units (upper-case letters before lower-case ones).
void SortStringList(std::list<std::u16string>& list);
void SortLongList(std::list<long>& list);
