// Two small private escapes of the mail-client code.
#pragma once

#include <string>

// Letters rotated by 13 places within A-Z and within a-z; applying it twice gives the text back.
std::u16string Rot13(const std::u16string& text);

// Decodes "!XX" escapes (XX: a character code in hex): leading white space goes, the text is
// cut at every "!", and the first two characters of each piece after a "!" become the
// character with that code. A text without "!" is returned as it is.
std::u16string DecodeBangHex(const std::u16string& text);
