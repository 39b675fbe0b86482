// Decoding of the Base64 bodies of message parts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Decodes a part's Base64 body exactly as Base64DecodeToString does (every character outside
// the alphabet skipped, a NUL where a group of four starts ends the input, an unfinished last
// group giving its whole bytes), taking runs of whole groups four characters at a time.
// Assigns the bytes to output and returns their count.
std::size_t DecodeBase64Body(std::string_view chars, std::string& output);
