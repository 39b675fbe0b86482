/*
 * Converts font sizes between an index 0 to 6, its display name, its CSS keyword and the text of a
 * SIZE attribute, with index 3 standing in for anything unrecognised. The name and keyword tables
 * are read in the same index order.
 */
#include "htmledit/font_sizes.h"

#include "text/nocase.h"
#include "text/numbers.h"

#include <algorithm>

namespace {

// Both tables hold seven entries in the same order, which matches the bound 7 of the loop in
// KeywordIndex.
constexpr const char16_t* kDisplayNames[] = {u"Tiny", u"Very Small", u"Small", u"Medium",
                                             u"Large", u"Very Large", u"Humongous"};
constexpr const char16_t* kKeywords[] = {u"xx-small", u"x-small", u"small", u"medium",
                                         u"large",    u"x-large", u"xx-large"};
constexpr int kDefaultIndex = 3;

int KeywordIndex(const std::u16string& text)
{
    for (int i = 0; i < 7; ++i) {
        if (CompareNoCaseW(text, kKeywords[i]) == 0)
            return i;
    }
    return -1;
}

} // namespace

std::u16string ConvertFontSizeName(const short& index, const bool& displayName)
{
    // An index outside 0 to 6 falls back to 3. For example, 9 gives "Medium" or "medium".
    const int i = index >= 0 && index <= 6 ? index : kDefaultIndex;
    return displayName ? kDisplayNames[i] : kKeywords[i];
}

int FontSizeKeywordToNumber(const std::u16string& keyword, const bool& htmlScale)
{
    const int index = KeywordIndex(keyword);
    // For example, "LARGE" gives 4, or 5 with htmlScale; an unknown word gives 3, or 4 with
    // htmlScale.
    return (index < 0 ? kDefaultIndex : index) + (htmlScale ? 1 : 0);
}

bool IsFontSizeKeyword(const std::u16string& text)
{
    return KeywordIndex(text) >= 0;
}

int FontSizeAttributeToNumber(const std::u16string& size, const bool& htmlScale)
{
    // Worked out wide and kept within a range far outside the seven sizes, so that an extreme
    // "+2147483647" or "-2147483648" stays an out-of-range size instead of overflowing.
    constexpr long long kLimit = 1000000;
    long long number = kDefaultIndex;
    // For example, "+2" gives 5, "-1" gives 2 and "5" gives 5, each one more with htmlScale. The
    // wide result is clamped to ±1000000 before it is narrowed.
    if (!size.empty() && size[0] == u'+')
        number = kDefaultIndex + static_cast<long long>(TextToInt(size.substr(1)));
    else if (!size.empty() && size[0] == u'-')
        number = kDefaultIndex - static_cast<long long>(TextToInt(size.substr(1)));
    else if (!size.empty())
        number = TextToInt(size);
    return static_cast<int>(std::clamp(number, -kLimit, kLimit)) + (htmlScale ? 1 : 0);
}
