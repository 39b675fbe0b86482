#pragma once
// The program's private temporary folder: made once per process under $TMPDIR (or /tmp)
// with mode 0700, removed with its content when the process ends. Files written into it are
// created exclusively and never through a link.

#include <string>

// The folder, without a trailing "/"; empty when it could not be made.
std::u16string GetTempFolder();

// Creates a new file (mode 0600) and writes the bytes. False, creating nothing, when the
// path already exists (a file, folder or link); false, removing the new file, when the
// bytes could not all be written.
bool WriteNewFileExclusive(const std::u16string& path, const std::string& bytes);
