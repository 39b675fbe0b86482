// XML escaping, URL text decoding and character measures of mail and web text.
#pragma once

#include <string>

// Copy of text with the quotation mark, ampersand, apostrophe, less-than and greater-than
// signs replaced by their XML escapes, in one pass (an existing escape is escaped again).
std::u16string EscapeXmlText(const std::u16string& text);

// Decodes the %-escapes of a URL text in place (escaped bytes read as UTF-8) and removes
// the "." and ".." segments of a hierarchical URL's path. A text that cannot be decoded (an
// escape of the NUL character) stays as it was.
void DecodeUrlText(std::u16string& text);

// Replaces each %XX escape (hex digits of either case) by the character with that code.
void UnescapeUrlInPlace(std::u16string& text);

// Copy of text without the variation selectors U+FE00 to U+FE0F.
std::u16string RemoveVariationSelectors(const std::u16string& text);

// Number of characters at or above U+007F.
int CountNonAscii(const std::u16string& text);

// True for TAB, LF, CR, blank and " # % < > [ \ ] ^ ` { | } ~.
bool IsUrlUnsafeChar(char16_t c);
