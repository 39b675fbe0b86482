// The ECMAScript grammar of a search pattern where the standard library's reader strays from it.
// That reader takes a quantifier on a quantifier ("a**", "a+*", "a{2}*", "a*?*") as a repeat of
// the repeat, takes "\cA" for the letter A, and reads "[:alpha:]", "[=a=]" and "[.a.]" inside a
// bracket as class, equivalence and collating names. Here a quantifier must follow something it
// can repeat, "\c" and a letter is the control character of that letter (the letter's code
// modulo 32), "\c" before anything else is no pattern, and a "[" inside a bracket is the
// character "[". Everything else is left to the library's reader.
#pragma once

#include <string>

// The pattern as the library is to read it ("\cA" written "\x01", a "[" inside a bracket written
// "\["), or false with what is wrong in error when ECMAScript has no such pattern.
[[nodiscard]] bool ReadEcmaScriptSyntax(const std::wstring& pattern, std::wstring& read, std::string& error);
