#pragma once
// Taking paths apart and the program's own path. Paths use "/"; a path that begins with
// two slashes is a network path, every other path is local.

#include <string>

bool IsLocalPath(const std::u16string& path);

// True when the text is at least as long as the prefix and begins with it, ignoring case.
bool BeginsWithNoCase(const std::u16string& text, const std::u16string& prefix);

// Full path of the program file and its folder (ending in "/"); neither output is touched
// when the path cannot be read (the system gives no path longer than its limit).
void GetModulePath(std::u16string& fullPath, std::u16string& folder);

// The running program's own file, which opens whatever its path.
inline constexpr char16_t kRunningProgramFile[] = u"/proc/self/exe";

// Path of the module that holds this code; empty when it cannot be found.
std::u16string GetCodeModulePath();

// Trailing slashes, then trailing white space removed; the part after the last slash.
std::u16string GetLastPathComponent(const std::u16string& path);

// The part after the last slash; without the flag, cut before the last "." of that part.
std::u16string GetFileNameFromPath(const std::u16string& path, bool keepExtension);

// The last "/" part of a URL without its query; without the flag, cut before the last ".".
std::u16string GetFileNameFromUrl(const std::u16string& url, bool keepExtension);

// Trailing slashes removed, then cut before the last slash; with the flag "/" appended.
std::u16string GetParentFolder(const std::u16string& path, bool trailingSlash);

// The text after the last "." of the whole path; empty when there is none.
std::u16string GetFileExtension(const std::u16string& path);

// Leading slashes removed, then cut before the next slash.
std::u16string GetUncServerName(const std::u16string& path);

// The full path without its first (length of base) units and its leading slashes;
// without the flag, cut before the last ".".
std::u16string GetRelativePath(const std::u16string& base, const std::u16string& fullPath, bool keepExtension);

// Puts double quotes around a text that contains a blank.
void QuoteIfContainsBlank(std::u16string& text);

// There are no short (8.3) names here: both give the path itself.
std::u16string GetShortPath(const std::u16string& path);
std::u16string GetLongPath(const std::u16string& path);
