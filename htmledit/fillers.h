// Fillers that keep blank elements from collapsing, and small character helpers.
#pragma once

#include <string>

// True for the empty text and for the left-to-right mark U+200E alone.
bool IsEmptyOrLrm(const std::u16string& text);
// An empty text becomes "&lrm;" (true); any other is left (false).
bool SetLrmIfEmpty(std::u16string& text);
// A text that is only white space has each blank replaced by the filler; then an empty text
// or a lone U+200E becomes the filler. True when the text changed in either step.
bool FillBlankContent(std::u16string& text, const std::u16string& filler);
// The content (filled when blank) between the start tag and the end tag of its name.
std::u16string WrapInEndTag(std::u16string content, const std::u16string& startTag);
std::u16string RemoveCharacter(const std::u16string& text, const int& ch);
int CountCharacter(const std::u16string& text, const int& ch);
int CountOtherCharacters(const std::u16string& text, const int& ch);
// value + value × percent / 100 above 100 percent, value - value × percent / 100 below.
int AdjustByPercent(int value, int percent);
// Each byte 0xA0 of the NUL-terminated text becomes a blank; null is left alone.
void ReplaceNbspBytes(char* text);
// LF CR LF CR LF loses its first two bytes wherever it starts, in place; null is left alone.
void CollapseBlankLines(char* text);
