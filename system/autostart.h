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
// A path that an entry cannot hold as it is (bytes that are not UTF-8, a line break or another
// control character) is handed to the shell in printf's escapes, which it turns back into the
// path's bytes; a path with "%" goes through the shell as well, as launchers look for the
// program before they undo the "%%".
std::string BuildAutostartExecLine(const std::string& programPath, const std::string& arguments);
