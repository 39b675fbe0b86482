// The string hash of the comparison key's header, attachment-name and Message-Id fingerprints.
#pragma once

// 1 + (the low byte of every character up to the terminating NUL, read as one big-endian number) modulo
// 2147483629, so always in 1..2147483629. With foldCase the letters A-Z count as a-z (only those).
// A null text hashes like an empty one.
int HashStringA(const char* text, bool foldCase);
int HashStringW(const char16_t* text, bool foldCase);
