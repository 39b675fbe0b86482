// The user's own folders as the desktop names them: the home folder and the base folders of the
// XDG base directory rules. Every place of the program that needs one asks here, so that the
// program finds the same folders everywhere, whatever the environment holds.
//
// The rules: a variable counts only when it holds an absolute path (a relative one is ignored,
// as if unset); the base folders fall back on their defaults under the home folder; the home
// folder is $HOME when that is absolute, else the home the user database (passwd) gives this
// user, when that is absolute. Without a home folder the folders under it are empty: a caller
// refuses what needs them, and never makes them at the file system's root or in the current
// folder. Paths are the file system's bytes, without a trailing "/" (but for "/" itself).
#pragma once

#include <string>
#include <vector>

// $HOME, else the user database's home of this user; empty when neither is absolute.
std::string UserHomeFolder();

// $XDG_DATA_HOME, else the home folder's ".local/share"; empty without either.
std::string UserDataHome();

// $XDG_CONFIG_HOME, else the home folder's ".config"; empty without either.
std::string UserConfigHome();

// $XDG_CACHE_HOME, else the home folder's ".cache"; empty without either.
std::string UserCacheHome();

// $XDG_RUNTIME_DIR; empty when unset or relative (it has no default).
std::string UserRuntimeFolder();

// The system's data folders: the absolute entries of $XDG_DATA_DIRS, else "/usr/local/share"
// and "/usr/share".
std::vector<std::string> SystemDataFolders();

// The system's configuration folders: the absolute entries of $XDG_CONFIG_DIRS, else "/etc/xdg".
std::vector<std::string> SystemConfigFolders();

// The folder's path with the relative path below it ("/" + below when the folder is "/").
std::string BelowFolder(const std::string& folder, const std::string& below);
