// The version block of a file, as the Windows version functions give it: for this program's
// own executable the block compiled into it (ProductName "Parvex"), for a Windows executable
// its version resource.
#pragma once

#include <cstdint>
#include <string>

// The size of the file's version block; 0 when it has none or the file is missing.
std::uint32_t GetFileVersionInfoSizeW(const char16_t* fileName);
// Copies the block (cut to size bytes); false when the file has none.
bool GetFileVersionInfoW(const char16_t* fileName, std::uint32_t size, void* data);

// This program's own version block.
const std::string& ProgramVersionBlock();
