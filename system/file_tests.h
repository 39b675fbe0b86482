#pragma once
// Existence, folder and name tests on paths.

#include <string>

// True when the path has at least 4 characters, is not a folder and names an entry; a
// wildcard pattern that matches any entry counts.
bool FileExists(const std::u16string& path);

// False for fewer than 4 characters or a folder; else whether the file exists (and, with
// the flag, may be written).
bool FileExistsWithAccess(const std::u16string& path, bool writable);

// Whether the path names a folder; false for a local path of fewer than 3 characters.
bool IsFolder(const std::u16string& path);

// Whether the path names a file or a folder.
bool PathExists(const std::u16string& path);

// Trailing slashes removed; whether the path names a folder.
bool DirectoryExists(const std::u16string& path);

// False for an empty name, one of more than 255 characters, or one that holds any of
// \ / : * ? " < > |.
bool IsValidFileName(const std::u16string& name);

// True for an absolute local path of at least 4 characters whose file name without
// extension is a valid file name.
bool IsValidLocalPath(const std::u16string& path);
