// Base64 forms of texts and buffers used by the mail-client code. The buffer encoder itself,
// Base64EncodeBuffer, is the text library's (text/base64.h).
#pragma once

#include <cstddef>
#include <string>

// Base64 of the text's UTF-8 bytes, shaped by the Base64EncodeBuffer flags
// (kBase64NoPadding, kBase64NoLineBreaks); empty on failure.
std::u16string EncodeBase64Utf8(const std::u16string& text, int flags);

// The bytes of a Base64 text (white space skipped) read as UTF-8; empty when the text holds
// a character outside the alphabet.
std::u16string DecodeBase64Utf8(const std::u16string& text);

// Base64 without any line break into output (capacity characters, NUL included); returns
// the length, 0 with an empty buffer when it does not fit.
std::size_t CryptBase64Encode(const char* bytes, std::size_t count, char* output, std::size_t capacity);

// Decodes count Base64 characters (white space skipped) and assigns the bytes to output;
// returns their count, 0 with output left as it was when a character is bad or nothing decodes.
std::size_t CryptBase64Decode(const char* chars, std::size_t count, std::string& output);
