// Checking and building regular-expression patterns (ECMAScript grammar) from user text.
#pragma once
#include <string>

// False for a pattern that begins with "?", "*" or "+", begins or ends with "|", holds "()" or holds a
// quantifier or "{" right after another quantifier, "^" or "|" (and "||"); true otherwise, also for an
// empty pattern. Backslashes are not looked at.
bool IsSafeRegexPattern(const std::u16string& pattern);

// The text with a backslash before every character that has a meaning in a pattern
// (\ ^ $ . | ? * + ( ) [ ] { }), so that the result matches the text literally.
std::u16string EscapeRegexChars(const std::u16string& text);
