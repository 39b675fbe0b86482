// URL escaping of texts used by the mail-client code.
#pragma once

#include <string>

// The text's UTF-8 bytes with every byte except ! ' ( ) * - . / 0-9 : A-Z _ a-z ~ written as
// "%" and two lower-case hex digits; empty when the result would reach 2047 characters.
std::u16string EscapeUrlUtf8(const std::u16string& text);

// "%XX" escapes (hex digits of either case) decoded and the bytes read as UTF-8; "+" stays.
// Empty when a "%" is not followed by two hex digits or the bytes would reach 2047.
std::u16string UnescapeUrlUtf8(const std::u16string& text);

// Every character other than an ASCII letter or digit as "%" and its code in upper-case hex
// without leading zeros.
std::u16string PercentEscapeText(const std::u16string& text);
