// Known folders by CSIDL number (the stand-in for SHGetFolderPathW). Program and common
// folders and the Internet cache lie under the platform root; the user's application data
// under $XDG_DATA_HOME (else ~/.local/share); the user's documents in $HOME.
#pragma once

#include <string>

constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_APPDATA = 26;
constexpr int CSIDL_LOCAL_APPDATA = 28;
constexpr int CSIDL_INTERNET_CACHE = 32;
constexpr int CSIDL_COMMON_APPDATA = 35;
constexpr int CSIDL_PROGRAM_FILES = 38;
constexpr int CSIDL_PROGRAM_FILESX86 = 42;
constexpr int CSIDL_PROGRAM_FILES_COMMON = 43;

// The folder's path without a trailing "/"; false for an unknown number or when the folder's
// base (platform root, data or home folder) cannot be found. The folder is not created.
bool SHGetFolderPathW(int csidl, std::u16string& path);
