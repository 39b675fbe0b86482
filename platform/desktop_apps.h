#pragma once
// The program that the desktop opens a MIME type with, in place of the shell's file
// associations: the freedesktop.org MIME applications database that xdg-mime reads
// ("mimeapps.list" in the XDG configuration and data folders, then "defaults.list" and
// "mimeinfo.cache"), and the program's desktop entry.

#include <string>

struct DesktopApplication {
    std::string desktopId;   // e.g. "org.example.Viewer.desktop"
    std::string name;        // the entry's Name
    std::string executable;  // the program of its Exec line, found through PATH
};

// The default application of the MIME type; false when the database names none that is
// installed.
bool FindDefaultApplication(const std::string& mimeType, DesktopApplication& application);

// The program of a desktop entry's Exec line: its first word (quotes and escapes of the
// entry format removed), looked up in PATH when it holds no "/"; empty when not found.
std::string ExecutableOfExecLine(const std::string& exec);
