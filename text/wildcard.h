// Matching a text against a wildcard pattern: "*" stands for any run of characters (also none), "?" for
// exactly one; every other character stands for itself, with exact case. There is no escape.
#pragma once

// True when the whole NUL-terminated text matches the NUL-terminated pattern; false when either is null.
bool WildcardMatch(const char16_t* pattern, const char16_t* text);
