#pragma once
// File names between the program's UTF-16 paths and the file system's UTF-8 bytes.

#include <string>

// UTF-8 form of a path for the system calls; an unpaired surrogate becomes U+FFFD.
std::string ToNativePath(const std::u16string& path);

// UTF-16 form of a name the file system returned; invalid UTF-8 becomes U+FFFD.
std::u16string FromNativePath(const std::string& path);
