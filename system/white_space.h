#pragma once
// White space at the end of names and lines: tab, line feed, vertical tab, form feed,
// carriage return and blank.

#include <string>

bool IsWhiteSpaceUnit(char16_t unit);

// The text without its trailing white space.
std::u16string TrimTrailingWhiteSpace(const std::u16string& text);
