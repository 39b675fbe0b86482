// UTF-8 forms of the UTF-16 names and texts that the registry hives and profile files store.
#pragma once

#include <string>
#include <string_view>

// UTF-16 to UTF-8, NULs included; a lone surrogate becomes U+FFFD.
std::string NameToUtf8(std::u16string_view text);
// UTF-8 to UTF-16, NULs included; an invalid sequence becomes U+FFFD.
std::u16string Utf8ToName(std::string_view text);
// True when the text holds no lone surrogate (it survives a trip through UTF-8).
bool IsWellFormedUtf16(std::u16string_view text);
