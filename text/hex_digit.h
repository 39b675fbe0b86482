// The value of one hexadecimal digit.
#pragma once

// 0 to 15 for "0" to "9", "A" to "F" and "a" to "f"; -1 for any other character (a byte of 128
// or above, passed as a signed char, is none either).
constexpr int HexDigitValue(char32_t c)
{
    if (c >= U'0' && c <= U'9') {
        return static_cast<int>(c - U'0');
    }
    if (c >= U'A' && c <= U'F') {
        return static_cast<int>(c - U'A' + 10);
    }
    if (c >= U'a' && c <= U'f') {
        return static_cast<int>(c - U'a' + 10);
    }
    return -1;
}
