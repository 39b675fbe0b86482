// Cutting texts into pieces at a separator text or at delimiter characters, and repeating texts.
//
// A separator is matched whole and with exact case (except in SplitToListNoCase); pieces never hold it.
// Empty pieces are kept only with keepEmpty.
#pragma once

#include <list>
#include <string>
#include <vector>

// Appends the pieces to the list's tail and returns the list's size after the call; 0, with the list
// untouched, when the text or the separator is empty.
int SplitToList(const std::u16string& text, const std::u16string& separator, std::list<std::u16string>& list,
                bool keepEmpty);
// The same with the separator found without regard to case (A-Z only).
int SplitToListNoCase(const std::u16string& text, const std::u16string& separator,
                      std::list<std::u16string>& list, bool keepEmpty);
// The pieces; empty when the text or the separator is empty.
std::vector<std::u16string> SplitToVector(const std::u16string& text, const std::u16string& separator,
                                          bool keepEmpty);
// The pieces of a byte string; the whole text as the only piece when the separator is empty. An empty
// text gives one empty piece with keepEmpty, none without.
std::vector<std::string> SplitTextA(const std::string& text, const std::string& separator, bool keepEmpty);
// Like SplitTextA into out (emptied first unless append). A piece whose last character equals a
// one-character joinText is held and put in front of the next piece that is kept; held pieces with
// nothing after them are appended as one last piece.
void SplitToVectorA(std::vector<std::string>& out, const std::string& text, const std::string& separator,
                    bool keepEmpty, bool append, const std::string& joinText);
// Tokens of a NUL-terminated buffer between runs of delimiter characters (never empty); the buffer is
// overwritten. With no delimiters the whole text is one token. out is emptied first unless append.
void TokenizeA(std::vector<std::string>& out, char* buffer, const std::string& delimiters, bool append);
// The token at the cursor: the next delimiter is overwritten with NUL and the cursor moves past it, or
// becomes null when there is none. Null when the cursor is null.
char16_t* NextToken(char16_t*& cursor, const char16_t* delimiters);
// The text n times back to back; empty when n is below 1.
std::u16string RepeatText(const std::u16string& text, int n);
std::string RepeatTextA(const std::string& text, int n);

// Tokens of the text between runs of delimiter characters (never empty), left to right; the text ends
// at its first NUL. With no delimiters the whole text is one token.
std::vector<std::u16string> TokenizeW(const std::u16string& text, const std::u16string& delimiters);
