#pragma once
// The program that the desktop opens a MIME type with, in place of the shell's file
// associations: the freedesktop.org MIME applications database that xdg-mime reads
// ("mimeapps.list" in the XDG configuration and data folders, then "defaults.list" and
// "mimeinfo.cache"), and the program's desktop entry.

#include <string>
#include <vector>

struct DesktopApplication {
    std::string desktopId;   // e.g. "org.example.Viewer.desktop"
    std::string name;        // the entry's Name
    std::string executable;  // the program of its Exec line, found through PATH
    std::string exec;        // the Exec line as the entry holds it
};

// The default application of the MIME type; false when the database names none that is
// installed.
bool FindDefaultApplication(const std::string& mimeType, DesktopApplication& application);

// The program of a desktop entry's Exec line: its first word (quotes and escapes of the
// entry format removed, "%%" read as "%"), looked up in PATH when it holds no "/"; empty when
// not found.
std::string ExecutableOfExecLine(const std::string& exec);

// The words of an Exec line as the entry format reads them: the value's escapes undone, words
// split at blanks outside double quotes, and inside quotes a backslash before '"', '`', '$' or
// '\' dropped. Field codes ("%u", "%f", "%%", ...) are left in the words.
std::vector<std::string> SplitExecLine(const std::string& exec);

// The Exec line's arguments to start the program with: the field codes for files or addresses
// (%f, %F, %u, %U) give the address (and vanish without one; a word made only of such a code
// is then dropped), "%%" gives "%", and the other codes are dropped. Empty when the line names
// no program.
std::vector<std::string> ExecLineArguments(const std::string& exec, const std::string& address);
