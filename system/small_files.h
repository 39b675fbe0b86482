// Reading the small text files that the kernel and the system offer (/proc, /sys).
#pragma once

#include <string>

// The whole file as bytes; empty when it cannot be read.
std::string ReadSmallFile(const std::string& path);
// The text without trailing line ends and blanks.
std::string TrimLineEnd(std::string text);
