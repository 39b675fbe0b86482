// Starting the program with the desktop session: an autostart entry of the program's own.
#pragma once

#include <string>

// Writes (enable) or deletes the program's autostart entry. The command is the program's path,
// optionally followed by " /startup"; the value name tells entries of the program apart (empty:
// the main entry). allUsers == 1 uses the system-wide autostart folder, anything else the user's.
// Returns 0, or the system error code when the autostart folder cannot be used. Only entries
// that this program wrote are ever deleted.
int SetRunAtStartup(bool enable, const std::u16string& command, const std::u16string& valueName, int allUsers);

// The file that holds the entry (for the settings page and tests).
std::string GetAutostartFilePath(const std::u16string& valueName, int allUsers);

// The Exec line's value for a program path and its arguments, quoted by the desktop-entry rules.
std::string BuildAutostartExecLine(const std::string& programPath, const std::string& arguments);
