// The string hash of the comparison key's header, attachment-name and Message-Id fingerprints.
#pragma once

#include <string_view>

// 1 + (the low byte of every character up to the terminating NUL, read as one big-endian number) modulo
// 2147483629, so always in 1..2147483629. With foldCase the letters A-Z count as a-z (only those).
// A null text hashes like an empty one.
int HashStringA(const char* text, bool foldCase);
int HashStringW(const char16_t* text, bool foldCase);

// The same over a text of known length: every character counts, a NUL too (a zero byte of the
// number), so a text without NUL hashes as HashStringA or W does.
int HashTextA(std::string_view text, bool foldCase);
int HashTextW(std::u16string_view text, bool foldCase);
