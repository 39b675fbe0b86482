// Taking characters off the ends of texts: the first or last n, characters of a set, spaces, white space
// and repeated affixes. Text is std::u16string, bytes std::string.
#pragma once

#include <cstddef>
#include <string>

// The first (last) n bytes or units, or the whole text when n reaches its length.
std::string LeftA(const std::string& text, std::size_t n);
std::string RightA(const std::string& text, std::size_t n);
std::u16string LeftW(const std::u16string& text, std::size_t n);
std::u16string RightW(const std::u16string& text, std::size_t n);

// Ends the NUL-terminated text at its first space; a null pointer is left alone.
void CutAtFirstSpace(char16_t* text);

// Copies without the leading (trailing) characters that belong to the set; empty when all of them do.
std::string TrimLeftA(const std::string& text, const std::string& set);
std::string TrimRightA(const std::string& text, const std::string& set);
std::u16string TrimLeftW(const std::u16string& text, const std::u16string& set);
std::u16string TrimRightW(const std::u16string& text, const std::u16string& set);

// Removes the leading, then the trailing characters of the set, in place; a text made only of set
// characters is left as it is.
void TrimSetA(std::string& text, const std::string& set);

// Remove leading (trailing) characters of the set in place, walking text and set as UTF-8 characters
// (the ANSI code page), so that a multibyte character is removed whole or not at all. An empty set
// changes nothing.
void TrimLeftSetInPlaceA(std::string& text, const std::string& set);
void TrimRightSetInPlaceA(std::string& text, const std::string& set);

// Remove spaces (0x20 only) at both ends, in place.
std::u16string& TrimBlanks(std::u16string& text);
void TrimBlanksA(std::string& text);
void TrimBlanksW(std::u16string& text);

// Remove white space (tab, LF, VT, FF, CR and space) at the start, the end or both ends, in place;
// each returns the text.
std::u16string& TrimLeftWhiteSpace(std::u16string& text);
std::u16string& TrimRightWhiteSpace(std::u16string& text);
std::u16string& TrimWhiteSpace(std::u16string& text);
std::string& TrimLeftWhiteSpaceA(std::string& text);
std::string& TrimRightWhiteSpaceA(std::string& text);
std::string& TrimWhiteSpaceA(std::string& text);
// True for tab, LF, VT, FF, CR and space.
bool IsWhiteSpaceChar(char16_t c);
// The wide white space class, the same under every locale: the ASCII white space above, NEL
// (U+0085), the no-break space (U+00A0), the ogham space mark, the spaces U+2000 to U+200A, the
// line and paragraph separators, the narrow no-break space, the medium mathematical space and
// the ideographic space (U+3000).
bool IsWideWhiteSpaceChar(char16_t c);

// Remove white space (tab, LF, VT, FF, CR and space) at both ends of a NUL-terminated buffer by moving
// the rest to its start; returns the buffer (null stays null).
char* TrimSpaceInPlaceA(char* text);
char16_t* TrimSpaceInPlaceW(char16_t* text);

// How many positions, from the first character forward (from the last character backward), one at a
// time, begin with the affix; 0 when either text is empty. For one character: how often it repeats at
// the start (end).
int CountLeading(const std::u16string& text, const std::u16string& affix);
int CountTrailing(const std::u16string& text, const std::u16string& affix);

// Remove the affix from the start (end) for as long as the text begins (ends) with it.
void StripLeading(std::u16string& text, const std::u16string& affix);
void StripTrailing(std::u16string& text, const std::u16string& affix);
