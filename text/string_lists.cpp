// Searching and sorting lists of texts and of long integers.
#include "text/string_lists.h"

#include "text/nocase.h"

// Walks from the head, counting positions, and returns the first one that matches; a list holding
// the text twice gives the earlier position.
int FindInList(const std::list<std::u16string>& list, const std::u16string& text, std::uint8_t matchCase)
{
    int index = 0;
    for (const auto& item : list) {
        if (matchCase == 1 ? item == text : CompareNoCaseW(item, text) == 0)
            return index;
        ++index;
    }
    return -1;
}

int FindInListNoCase(const std::list<std::u16string>& list, const std::u16string& text)
{
    // An empty text returns -1 without searching, so an empty item is never found here, though
    // FindInList with the same list would find it.
    if (text.empty())
        return -1;
    return FindInList(list, text, 0);
}

std::u16string ValueAfterPrefixInList(const std::list<std::u16string>& list, const std::u16string& prefix,
                                      std::uint8_t matchCase)
{
    // Without this an empty prefix would match the first item and return all of it.
    if (prefix.empty())
        return {};
    for (const auto& item : list) {
        if (matchCase == 1 ? item.starts_with(prefix) : BeginsWithNoCaseW(item, prefix))
            return item.substr(prefix.size());
    }
    return {};
}

// Both sorts are stable, so the order equals that of repeated neighbour exchanges.
void SortStringListNoCase(std::list<std::u16string>& list)
{
    list.sort([](const std::u16string& a, const std::u16string& b) { return CompareNoCaseW(a, b) < 0; });
}

void SortStringList(std::list<std::u16string>& list)
{
    // The default order compares UTF-16 units one by one, so "B" (0x42) sorts before "a" (0x61).
    list.sort();
}

void SortLongList(std::list<long>& list)
{
    list.sort();
}
