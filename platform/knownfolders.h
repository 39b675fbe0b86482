// Known folders by CSIDL number (the stand-in for SHGetFolderPathW). Program and common
// folders and the Internet cache lie under the platform root; the user's application data
// under $XDG_DATA_HOME (else ~/.local/share); the user's documents in $HOME. The desktop is
// the user's XDG desktop folder (XDG_DESKTOP_DIR of "user-dirs.dirs", else ~/Desktop); the Start
// menu and its programs are the user's application entries ($XDG_DATA_HOME/applications); the
// start-up folder is the user's autostart folder ($XDG_CONFIG_HOME/autostart).
#pragma once

#include <string>

constexpr int CSIDL_DESKTOP = 0;
constexpr int CSIDL_PROGRAMS = 2;
constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_STARTUP = 7;
constexpr int CSIDL_STARTMENU = 11;
constexpr int CSIDL_DESKTOPDIRECTORY = 16;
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
