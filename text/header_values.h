// The main value and the named parameters of one mail header value.
#pragma once

#include <string>

// A header value as one line (RFC 5322 unfolding): each line break goes, and the blank or tab
// that begins the next line reads as one blank. The reader keeps a fold as CR LF TAB, without
// the white space the line began with, so a fold reads as the single blank most writers put there.
std::u16string UnfoldHeaderValue(const std::u16string& value);
std::string UnfoldHeaderValueA(const std::string& value);

// The text before the first ";", or when there is none before the first blank, CR or LF
// (in that order of preference); the whole value when none occurs. Nothing is trimmed.
std::u16string GetHeaderMainValue(const std::u16string& value);
std::string GetHeaderMainValueA(const std::string& value);

// The value of the parameter whose name equals name without regard to case ("name" is not
// found in "filename"); empty when there is none. A quoted value loses its quotes and may
// hold ";"; an unquoted one runs to the next ";" and keeps its blanks. The value is unfolded
// first, so a parameter folded anywhere, inside its quotes too, reads as written on one line.
std::u16string GetHeaderParameter(const std::u16string& value, const std::u16string& name);
std::string GetHeaderParameterA(const std::string& value, const std::string& name);
