// Decoding of RFC 2047 encoded words in raw header values into display text.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Splits a raw header value at its CR LF TAB folds (which vanish) and appends each piece to
// output: decoded when it holds encoded words, otherwise read as UTF-8 when it is well-formed
// UTF-8, else (raw 8-bit bytes, as a mail reader reads them) in rawCodePage, the code page of
// the message's charset, or Windows-1252 when that is 0, UTF-8, UTF-16 or UTF-32 or not valid.
void DecodeHeaderValue(const std::string& raw, std::u16string& output, int rawCodePage = 0);

// Raw header bytes as they stand (no encoded words decoded, no folds taken out): read as UTF-8
// when they are well-formed UTF-8, else in rawCodePage as DecodeHeaderValue reads them.
std::u16string RawHeaderText(const std::string& bytes, int rawCodePage = 0);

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
