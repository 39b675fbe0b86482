#pragma once
// Files written into the private temporary folder: created exclusively, never through a link.

#include <string>

// Creates a new file (mode 0600) and writes the bytes. False, creating nothing, when the
// path already exists (a file, folder or link); false, removing the new file, when the
// bytes could not all be written.
[[nodiscard]] bool WriteNewFileExclusive(const std::u16string& path, const std::string& bytes);
