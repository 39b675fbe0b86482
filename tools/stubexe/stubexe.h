// Writes the smallest file that reads as a Windows executable: a DOS header and a PE header
// with a 32-bit or 64-bit optional header, no sections. Tests and the demo use it as the
// mail client's executable.
#pragma once

#include <string>

// The file's bytes.
std::string MakeStubExecutable(bool is64Bit);

// Writes them to the path; false when the file cannot be written.
bool WriteStubExecutable(const std::string& path, bool is64Bit);
