// Wrapping long lines at a width, with a prefix in front of every output line (as quoted mail
// text has), and measuring or removing such prefixes. Lines are separated by CR LF.
#pragma once

#include <string>

// The line separator of the string library.
inline const std::u16string LineBreak = u"\r\n";

// The text cut into pieces of exactly width bytes (the last one shorter), joined by CR LF;
// words and the text's own line ends count as characters. A width of 0 leaves the text whole.
std::string HardWrapA(const std::string& text, unsigned width);

// Each CR LF line broken at the width, preferring to break at a blank (a word that would be
// cut moves to the shorter side, so a line can come out longer than the width), every output
// line prefixed, no line break at the end. An empty text gives the prefix alone. A width below
// 1 wraps nothing.
std::u16string WrapWithPrefix(const std::u16string& text, int width, const std::u16string& prefix);

// The same for bytes, except that a cut word moves only when both the output line and the
// rest hold a blank.
std::string WrapWithPrefixA(const std::string& text, unsigned width, const std::string& prefix);

// How many times the prefix repeats back to back at the start of the text; 0 for an empty prefix.
int CountPrefixRepeats(const std::u16string& text, const std::u16string& prefix);

// One prefix removed from the start of the text and from the start of every line after a CR LF.
std::u16string RemoveLinePrefix(const std::u16string& text, const std::u16string& prefix);
