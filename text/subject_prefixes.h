// Reply and forward prefixes at the start of a subject ("Re:", "Fw:", "Fwd:").
#pragma once
#include <string>

// The subject with "[" and "]" made blanks, then directly repeated "Re:"/"Fw:" prefixes removed, then
// directly repeated "Fwd:" prefixes, trimmed of white space in between; a prefix after a blank stays.
std::u16string StripSubjectPrefixes(std::u16string subject);

// The position in the NUL-terminated subject after its prefixes: "Re", "Fw" or "Fwd" in any case, then
// anything but letters up to a ":" (a counter such as "[2]"), the ":" and the white space after it,
// repeated. Null for a null subject.
const char16_t* SkipSubjectPrefixes(const char16_t* subject);
