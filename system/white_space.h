#pragma once
// White space at the end of names and lines: tab, line feed, vertical tab, form feed,
// carriage return and blank.

#include "text/trim.h"

#include <string>

inline std::u16string TrimTrailingWhiteSpace(const std::u16string& text)
{
    return TrimRightW(text, u" \t\n\v\f\r");
}
