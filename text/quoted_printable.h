// Quoted-printable decoding of message bodies and of "Q" encoded words.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class QuotedPrintableDecoder {
public:
    // Decodes input (up to its first NUL) into output. output is resized to the input's
    // length + 1 with NUL bytes and the decoded bytes are written from its start, so NUL
    // bytes follow them. Only upper-case hex digits form an escape. With qWords set (the
    // encoded-word form) "_" stands for a blank and "=3d", "=3f", "=5f" are read too.
    // Returns the number of decoded bytes.
    static std::size_t Decode(std::string_view input, std::string& output, bool qWords);
};

// Decodes text (up to its first NUL) in place with QuotedPrintableDecoder::Decode and
// returns the decoded byte count.
std::size_t DecodeQuotedPrintable(std::string& text, bool qWords);
