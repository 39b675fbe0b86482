// XML escaping, URL text decoding and character measures of mail and web text.
#pragma once

#include <string>
#include <string_view>

// Copy of text with the quotation mark, ampersand, apostrophe, less-than and greater-than
// signs replaced by their XML escapes, in one pass (an existing escape is escaped again).
std::u16string EscapeXmlText(const std::u16string& text);

// Decodes the %-escapes of a URL text in place (escaped bytes read as UTF-8) and removes
// the "." and ".." segments of a hierarchical URL's path. A text that cannot be decoded (an
// escape of the NUL character) stays as it was.
void DecodeUrlText(std::u16string& text);

// A URL as an element's attribute (an image's src) gives it: without the C0 controls and spaces
// at its ends, which the URL's parsing takes off, so that src=" cid:x " names the part "x".
std::u16string_view WithoutUrlEndSpaces(std::u16string_view url);
std::string_view WithoutUrlEndSpacesA(std::string_view url);

// The Content-ID a "cid:" URL names (RFC 2392), given the URL after its scheme: its %-escapes
// undone, the escaped bytes read as UTF-8. A text whose escapes do not make UTF-8 text (or that
// escapes a NUL) stays as it was.
std::u16string ContentIdOfCidUrl(std::u16string_view url);

// Replaces each %XX escape (hex digits of either case) by the character with that code.
void UnescapeUrlInPlace(std::u16string& text);

// Copy of text without the variation selectors U+FE00 to U+FE0F.
std::u16string RemoveVariationSelectors(const std::u16string& text);

// Number of characters at or above U+007F.
int CountNonAscii(const std::u16string& text);

// True for TAB, LF, CR, blank and " # % < > [ \ ] ^ ` { | } ~.
bool IsUrlUnsafeChar(char16_t c);

// Copy of a text from outside the program (a file path, a folder name, a field of a message) as
// one line of a log or of a tool's output: every character that could end the line or hide in
// it is written by its code instead, so that the text can neither make a line of its own nor
// break a line's fields. C0 controls (TAB, CR and LF among them), DEL, C1 controls and the line
// and paragraph separators U+2028, U+2029 as "\u000D"; a lone surrogate as "\uD800", except that
// one standing for a byte of a file name that is not UTF-8 (U+DC80..U+DCFF) is written as that
// byte, "\xFF". Every other character stays as it is.
std::u16string LineSafeText(std::u16string_view text);
