// Line endings and lines: uniform CR LF line ends, NUL bytes removed, lines counted, the first
// or last line cut off a text.
#pragma once

#include <string>

// Makes every line end CR LF: a lone CR at the very end is completed, an LF at the very start
// dropped; then, unless the text uses only CR LF, the more frequent single ending (LF, or CR
// when there are more CRs than LFs) becomes CR LF and the characters of the other kind go.
void NormalizeLineEndingsA(std::string& text);
void NormalizeLineEndings(std::u16string& text);

// 2 when the counts of CR LF, of CR and of LF are equal (only CR LF, or no line ends); else 1
// when there are at least as many LFs as CRs; else 0.
int CountLineEndingsA(const std::string& text);
int CountLineEndings(const std::u16string& text);

// Removes every NUL byte.
void RemoveNulCharsA(std::string& text);

// Every LF that no CR precedes becomes CR LF; nothing else changes (a text without such an LF
// is left as it is).
void EndLinesWithCrLf(std::string& text);

// 0 for an empty text, else the number of CR LF plus one.
int CountLines(const std::u16string& text);

// In the cutting operations a line break is an LF, or a CR when the text holds no LF at all.
// A text without a break comes back trimmed as the operation trims it first.
std::u16string FirstLine(std::u16string text);          // trimmed at both ends
std::u16string LastLine(std::u16string text);           // trimmed at both ends
std::u16string AfterFirstLine(std::u16string text);     // start trimmed first
std::u16string UpToLastLineBreak(std::u16string text);  // end trimmed first; the break kept
std::string AfterFirstLineA(std::string text);          // space, CR, LF, TAB trimmed at the start first
std::string UpToLastLineBreakA(std::string text);       // the same set trimmed at the end first
std::string LastLineA(std::string text);                // the same set trimmed at the end first
