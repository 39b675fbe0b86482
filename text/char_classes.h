// Classes of characters, key codes and whole texts: digits, letters, symbols and the keys that type or
// move.
//
// Letters are those of any script (Unicode general category L, one UTF-16 unit at a time). Digits and
// upper-case letters of the counting functions are those of the C locale: 0-9 and A-Z.
#pragma once
#include <string>

bool IsLetterChar(char16_t c);
// A copy holding only the letters.
std::u16string KeepLetters(const std::u16string& text);

// Virtual-key codes that type a character other than a letter or a top-row digit: space, the numeric
// pad's digits and operators (not its separator key 108), the punctuation keys and the extra key of
// 102-key keyboards.
bool IsCharacterKey(int keyCode);
// Page up, page down, end, home and the four arrow keys.
bool IsNavigationKey(int keyCode);

// ! # $ % & ( ) * ^ ~ and @.
bool IsSymbolChar(char16_t c);
bool IsDigitChar(char16_t c);

// Whole texts; each is true for an empty text. IsAllFromSet is false for an empty set.
bool IsNumber(const std::u16string& text);
bool IsAllDigits(const std::u16string& text);
bool IsAllLetters(const std::u16string& text);
bool IsAllFromSet(const std::u16string& text, const std::u16string& set);

int CountDigits(const std::u16string& text);
// Upper-case letters that are not digits.
int CountUppercase(const std::u16string& text);
// The same up to the terminating NUL, counted in 16 bits; 0 for a null text.
short CountUppercaseW(const char16_t* text);
