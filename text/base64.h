// Base64 decoding of message bodies and encoded words, and Base64 encoding of buffers.
#pragma once

#include <cstddef>
#include <string>

// Lenient whole-buffer decoder: every character outside the alphabet is skipped; a NUL
// where a group of four starts ends the input. Assigns the decoded bytes to output and
// returns their count; a null pointer gives 0 and leaves output untouched.
std::size_t Base64DecodeToString(const char* chars, std::size_t count, std::string& output);

// Strict decoder over a NUL-terminated buffer, decoding onto itself (no NUL is written
// after the bytes). Returns the decoded length, 0 when any character was bad.
std::size_t DecodeBase64InPlace(char* buffer);

// Decodes text (up to its first NUL) and replaces it with the bytes when there are any;
// a text with a bad character, or one that yields nothing, is left as it was and 0 returned.
std::size_t DecodeBase64String(std::string& text);

// Encodes count bytes with line breaks after every 76 characters into output, which holds
// outputSize characters; a NUL follows the text. Returns the text's length, 0 (and an empty
// buffer) when the buffer is too small.
std::size_t StreamBase64Encode(const char* bytes, std::size_t count, char* output, std::size_t outputSize);

// Option bits of Base64EncodeBuffer.
inline constexpr int kBase64NoPadding = 1;
inline constexpr int kBase64NoLineBreaks = 2;

// Encodes count bytes into output (capacity characters, NUL included). Without
// kBase64NoLineBreaks a CR LF follows every complete line of 76 characters; a shorter last
// line has none. kBase64NoPadding leaves out the "=" padding. Returns the text's length,
// 0 with an empty buffer when the buffer is too small or an argument is missing.
std::size_t Base64EncodeBuffer(const char* bytes, std::size_t count, char* output, std::size_t capacity, int flags);

// The Base64 text of bytes, formed as Base64EncodeBuffer forms it.
std::string Base64EncodeText(const std::string& bytes, int flags);
