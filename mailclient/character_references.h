// Decoding of HTML character references in UTF-8 text.
#pragma once

#include <string>

// Appends a code point to UTF-8 bytes; codes that are no Unicode scalar value (0, a
// surrogate, above U+10FFFF) append U+FFFD.
void AppendUtf8CodePoint(std::string& bytes, long codePoint);

// Replaces the named references of HTML 4.01 (all but "ang", names with exact case) and the
// decimal and hex numeric references ending in ";" by their characters, reads the result as
// UTF-8 and assigns it to text. A reference that is unknown or not ended by ";" stays as
// written.
void DecodeCharacterReferences(const std::string& bytes, std::u16string& text);
