// Decoding of RFC 2047 encoded words in raw header values into display text.
//
// Nothing of a value is lost on the way: a NUL (raw, or decoded from a word) is a character like
// any other, and a byte that does not decode in the code page it is read in stays a unit of its
// own (kKeptByteBase + byte, text/codepage.h), so that two values that differ read differently.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Splits a raw header value at its CR LF TAB folds (which vanish) and appends each piece to
// output: decoded when it holds encoded words, otherwise read as UTF-8 when it is well-formed
// UTF-8, else (raw 8-bit bytes, as a mail reader reads them) in rawCodePage (see
// RawHeaderCodePage), or Windows-1252 when that is 0, US-ASCII, UTF-8, UTF-16 or UTF-32 or not
// valid. An encoded word in a charset that nothing knows is read in the code page found from its
// bytes (DetectCodePage).
void DecodeHeaderValue(const std::string& raw, std::u16string& output, int rawCodePage = 0);

// Raw header bytes as they stand (no encoded words decoded, no folds taken out): read as UTF-8
// when they are well-formed UTF-8, else in rawCodePage as DecodeHeaderValue reads them.
std::u16string RawHeaderText(const std::string& bytes, int rawCodePage = 0);

// The code page raw 8-bit bytes of a message's header are read in (DecodeHeaderValue's
// rawCodePage): the charset the message's Content-Type names (declaredCodePage), where it is
// one that 8-bit bytes are written in; else the code page found from the bytes of the header
// block (the message's first bytes up to the empty line that ends its header) as an undeclared
// text's is (DetectCodePage); 0 when the header holds nothing but UTF-8. Every window that shows
// a message's fields reads them through this one answer.
int RawHeaderCodePage(std::string_view header, int declaredCodePage);

// Decodes one piece of a header value. Every encoded word "=?charset?B|Q?text?=" decodes
// in its own charset; blanks between two words vanish; the text around the words is read as
// UTF-8 where it is well-formed UTF-8, else in the code page of the word before it (the first
// word's for the text in front). Returns false, leaving output alone, when the piece holds no
// encoded word. Beside a UTF-8 word, bytes that are no UTF-8 are read in rawCodePage as
// RawHeaderText reads them.
[[nodiscard]] bool DecodeEncodedWord(const std::string& piece, std::u16string& output, int rawCodePage = 0);

// Where the well-formed encoded words of one piece of a raw header value stand (a piece holds no
// fold), as DecodeEncodedWord finds them: the position of each "=?" and the position after its "?=".
std::vector<std::pair<std::size_t, std::size_t>> EncodedWordSpans(const std::string& piece);
