// What kind of executable a file is, read from its headers (the stand-in for GetBinaryTypeW).
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t SCS_32BIT_BINARY = 0;
constexpr uint32_t SCS_DOS_BINARY = 1;
constexpr uint32_t SCS_WOW_BINARY = 2;
constexpr uint32_t SCS_64BIT_BINARY = 6;

// True when the file is an executable, with its kind: a PE file with a 32-bit or 64-bit
// optional header, a 16-bit Windows (NE) program, or a DOS program (an "MZ" header and no
// other). False for a missing or unreadable file and for anything that is no executable.
bool GetBinaryTypeW(const std::u16string& path, uint32_t* binaryType);
