/*
 * Compares two UTF-16 texts without regard to case: a quick check first, then ICU's full case
 * folding.
 */
#include "text/case_folding.h"

#include "text/nocase.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <climits>

bool EqualsFoldingCase(std::u16string_view first, std::u16string_view second)
{
    if (EqualsNoCaseW(first, second))
        return true;
    // ICU takes int32 lengths, so longer texts count as unequal, as does any ICU failure.
    if (first.size() > INT32_MAX || second.size() > INT32_MAX)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t order =
        u_strCaseCompare(first.data(), static_cast<int32_t>(first.size()), second.data(),
                         static_cast<int32_t>(second.size()), U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) && order == 0;
}
