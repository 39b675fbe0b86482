// Quoted-printable forms of texts and buffers used by the mail-client code.
#pragma once

#include <cstddef>
#include <string>

// Options of QuotedPrintableEncodeBytes.
inline constexpr int kQpEncodeDot = 1;          // a "." that starts a line is escaped
inline constexpr int kQpEncodeTrailingSoft = 2; // a text not ending in CR LF ends with a soft break

// Quoted-printable after RFC 2045: lines of at most 76 characters with soft line breaks, CR LF
// kept as a line break, a blank or tab before a line break or at the end escaped. Assigns the
// text to output and returns its length; 0 with output left as it was for missing bytes.
std::size_t QuotedPrintableEncodeBytes(const char* bytes, std::size_t count, std::string& output, int flags);

// Decodes "=XX" (hex digits of either case) and removes soft line breaks ("=" before CR LF or
// LF); any other "=" is kept. The flags are accepted and have no effect. Assigns the bytes to
// output and returns their count; 0 with output left as it was for missing bytes.
std::size_t QuotedPrintableDecodeBytes(const char* bytes, std::size_t count, std::string& output, int flags);

// The quoted-printable text of the text's UTF-8 bytes.
std::u16string EncodeQuotedPrintableUtf8(const std::u16string& text, int flags);

// A quoted-printable text (its characters taken as UTF-8) decoded and read as UTF-8.
std::u16string DecodeQuotedPrintableUtf8(const std::u16string& text);

// The program's own plain encoder: bytes up to the first NUL; a soft line break whenever a
// line reaches 72 characters; every byte outside the safe set as "=" and two upper-case hex
// digits; line feeds and carriage returns pass unchanged.
std::string EncodeQuotedPrintableText(const std::string& bytes);

// Replaces text with EncodeQuotedPrintableText of it.
void EncodeQuotedPrintableInPlace(std::string& text);
