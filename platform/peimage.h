// Reading of Windows executable (PE) files: their kind, their version resource and their icons.
#pragma once

#include <cstdint>
#include <string>

inline constexpr std::uint32_t SCS_32BIT_BINARY = 0;
inline constexpr std::uint32_t SCS_64BIT_BINARY = 6;

// The kind of a PE executable: SCS_32BIT_BINARY for a 32-bit one, SCS_64BIT_BINARY for a
// 64-bit one; false for a file that is missing or no PE executable.
bool GetBinaryTypeW(const char16_t* fileName, std::uint32_t* type);

// The bytes of the first version resource of a PE file (path in UTF-8); empty when there is
// none or the file is damaged.
std::string ReadPeVersionResource(const std::string& path);

// The icon at the position (0 the first) among a PE file's icon groups, as the bytes of an icon
// (.ico) file holding all its pictures; empty when there is no such icon or the file is damaged.
std::string ReadPeIconResource(const std::string& path, std::uint32_t index);
