// The main value and the named parameters of one mail header value.
#pragma once

#include <string>

// The text before the first ";", or when there is none before the first blank, CR or LF
// (in that order of preference); the whole value when none occurs. Nothing is trimmed.
std::u16string GetHeaderMainValue(const std::u16string& value);
std::string GetHeaderMainValueA(const std::string& value);

// The value of the parameter whose name equals name without regard to case ("name" is not
// found in "filename"); empty when there is none. A quoted value loses its quotes and may
// hold ";"; an unquoted one runs to the next ";" and keeps its blanks.
std::u16string GetHeaderParameter(const std::u16string& value, const std::u16string& name);
std::string GetHeaderParameterA(const std::string& value, const std::string& name);
