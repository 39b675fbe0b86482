/*
 * Strips blanks and the control characters tab through carriage return from the end of a UTF-16
 * text.
 */
#include "system/white_space.h"

bool IsWhiteSpaceUnit(char16_t unit)
{
    return unit == u' ' || (unit >= 0x09 && unit <= 0x0D);
}

std::u16string TrimTrailingWhiteSpace(const std::u16string& text)
{
    size_t end = text.size();
    while (end > 0 && IsWhiteSpaceUnit(text[end - 1]))
        --end;
    return text.substr(0, end);
}
