// Searching, counting, replacing and comparing texts with and without regard to case.
//
// Case folding is ASCII only: A-Z and a-z correspond, every other character is compared and kept as it
// is, whatever the process locale. Positions are zero-based; -1 means not found. Comparisons are ordinal
// (UTF-16 units, or unsigned bytes) and only the sign of their result carries meaning.
#pragma once

#include <string>
#include <string_view>

// One character: A-Z to a-z (LowerAscii) or a-z to A-Z (UpperAscii), every other unit as it is; for
// bytes, UTF-16 units and wider codes alike. This is the fold of every function below.
template <typename Char>
constexpr Char LowerAscii(Char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<Char>(c + ('a' - 'A')) : c;
}
template <typename Char>
constexpr Char UpperAscii(Char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<Char>(c - ('a' - 'A')) : c;
}

// Search and count.
// The first occurrence of the part at or after start, ignoring case; -1 when start lies outside
// 0..length of the text.
int FindNoCase(const std::u16string& text, const std::u16string& part, int start);
int FindNoCaseA(const std::string& text, const std::string& part);
int FindNoCaseW(const std::u16string& text, const std::u16string& part);
// The start of the last occurrence, ignoring case; -1 also for an empty part.
int ReverseFindNoCase(const std::u16string& text, const std::u16string& part);
// Non-overlapping occurrences, left to right; ignores case unless matchCase. 0 for an empty part or one
// longer than the text.
int CountOccurrences(const std::u16string& text, const std::u16string& part, bool matchCase);
// Non-overlapping occurrences with exact case; 0 for an empty part.
int CountSubstringA(const std::string& text, const std::string& part);
int CountSubstring(const std::u16string& text, const std::u16string& part);
// Occurrences with exact case, each search starting one character after the previous hit.
int CountOverlapping(const std::u16string& text, const char16_t* part);
// Bytes the two texts have in common, each byte value counted as often as both hold it.
int CountCommonChars(const std::string& first, const std::string& second);

// Replace and erase, in place.
// Every occurrence, ignoring case, replaced in one pass; inserted text is not searched again.
void ReplaceNoCase(std::u16string& text, const std::u16string& search, const std::u16string& replacement);
// Every occurrence with exact case, the search going on after each inserted replacement. An empty
// search text changes nothing.
void ReplaceAllA(std::string& text, const std::string& search, const std::string& replacement);
void ReplaceAllW(std::u16string& text, const std::u16string& search, const std::u16string& replacement);
// Every occurrence removed, also those that a removal brings together. An empty text to remove changes
// nothing.
void EraseAllA(std::string& text, const std::string& remove);
void EraseAllW(std::u16string& text, const std::u16string& remove);

// Compare.
int CompareNoCaseA(const std::string& first, const std::string& second);
int CompareNoCaseW(const std::u16string& first, const std::u16string& second);
// Whether the texts are equal without regard to case (CompareNoCaseA or W gives 0), without copies.
bool EqualsNoCaseA(std::string_view first, std::string_view second);
bool EqualsNoCaseW(std::u16string_view first, std::u16string_view second);
// Both byte strings read with the code page (fallback 65001), then compared ignoring case.
int CompareEncodedNoCase(const std::string& first, const std::string& second, int codePage);
// The bytes read with the code page (fallback 65001, up to their first NUL) compared with the text:
// exactly when matchCase, else ignoring case.
int CompareWithEncodedText(const std::u16string& text, const std::string& bytes, int codePage, bool matchCase);
// Whether the text's first characters equal the prefix ignoring case (true for an empty prefix).
bool BeginsWithNoCaseA(std::string_view text, std::string_view prefix);
bool BeginsWithNoCaseW(const std::u16string& text, const std::u16string& prefix);
// Whether the text, trimmed of white space, begins (ends) with the trimmed prefix (suffix), ignoring
// case; true for an affix that is empty after trimming.
bool StartsWithNoCase(std::u16string text, std::u16string prefix);
bool EndsWithNoCase(std::u16string text, std::u16string suffix);

// Case changes.
std::string ToLowerA(const std::string& text);
std::u16string ToLowerW(const std::u16string& text);
char16_t ToUpperChar(char16_t c);
bool IsUpperCase(const std::u16string& text);
bool IsLowerCase(const std::u16string& text);
// Mode 0 upper case, 1 lower case, 2 each letter toggled, 3 lower case with the first character upper
// case; any other mode changes nothing.
void ChangeCase(std::u16string& text, int mode);
