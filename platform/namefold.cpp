/*
 * Folds names one UTF-16 unit at a time into upper case, so a folded name always has the same
 * length as the original. ASCII goes through UpperAscii and other units through ICU's u_toupper;
 * NamesEqual compares names pair by pair with the same folding.
 */
#include "platform/namefold.h"

#include "text/nocase.h"

#include <unicode/uchar.h>

namespace {

char16_t FoldUnit(char16_t unit)
{
    if (unit < 0x80)
        return UpperAscii(unit);
    // A lone surrogate unit is no character of its own, so it stays as it is.
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return unit;
    UChar32 upper = u_toupper(static_cast<UChar32>(unit));
    // An upper-case form outside the BMP would need two units, so the unit is kept unchanged.
    return upper <= 0xFFFF ? static_cast<char16_t>(upper) : unit;
}

} // namespace

std::u16string FoldName(std::u16string_view name)
{
    std::u16string folded(name);
    for (char16_t& unit : folded)
        unit = FoldUnit(unit);
    return folded;
}

void FoldNameInto(std::u16string_view name, std::u16string& out)
{
    out.assign(name);
    for (char16_t& unit : out)
        unit = FoldUnit(unit);
}

bool NamesEqual(std::u16string_view left, std::u16string_view right)
{
    // Folding never changes length, so names of different length cannot match; units that are
    // already equal skip folding.
    if (left.size() != right.size())
        return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i] != right[i] && FoldUnit(left[i]) != FoldUnit(right[i]))
            return false;
    }
    return true;
}
