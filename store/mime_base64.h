// Decoding of the Base64 bodies of message parts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Decodes a part's Base64 body as Base64DecodeToString does (every character outside the
// alphabet skipped, an unfinished last group giving its whole bytes), except that a NUL ends
// nothing: it is skipped like any other character outside the alphabet, so that no byte of a
// body after one is lost. Runs of whole groups are taken many characters at a time with the
// widest vector instructions the processor has. Assigns the bytes to output and returns their count.
std::size_t DecodeBase64Body(std::string_view chars, std::string& output);

// The vector instructions DecodeBase64Body may use at most (it uses no more than the processor
// has): every choice gives the same bytes.
enum class Base64Instructions {
    Plain,
    Avx2,
    Avx512, // with the byte permutes and the byte compress
};
std::size_t DecodeBase64BodyWith(Base64Instructions instructions, std::string_view chars, std::string& output);
