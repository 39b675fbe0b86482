#pragma once
// Thin operations over the desktop: showing a file in the file manager, opening a file with
// its program, special folders, shortcuts, waiting for a window and image file filters.
// Programs are started with an argument vector (platform/launcher.h), never through a shell.

#include <string>

// Asks the desktop's file manager to show the file selected (org.freedesktop.FileManager1
// over D-Bus); when none answers, opens the file's folder.
void ShowInExplorer(const std::u16string& path);

// Opens the file with the program the desktop associates with it (there is no separate
// edit verb here); true when the request could be started.
bool ShellOpenFile(const std::u16string& path, bool edit);

// Asks the desktop portal to let the user choose the program that opens the file
// (org.freedesktop.portal.OpenURI.OpenFile with "ask", the file handed over open for reading,
// through gdbus); true when the portal took the request.
bool ShowOpenWithDialog(const std::u16string& path);

// Running a library's registration code is not done here: false, and the failure text says so.
bool RegisterServerDll(const std::u16string& path, std::u16string& failure, bool useTool);
bool UnregisterServerDll(const std::u16string& path, std::u16string& failure, bool useTool);

// The path of a known folder by its CSIDL number; empty on failure. The COM flag has no effect.
std::u16string GetSpecialFolder(int csidl, bool initialiseCom);

// Writes a desktop entry "<name>.desktop" for the target in the special folder (for the Start
// menu, in its subfolder, made when missing); the saved path is given back. A program file gets
// an application entry that starts it, any other target a link entry. The name is the entry's
// Name, escaped; in the file name "/" and control characters become "_", so it stays in the
// folder. Nothing happens when the name or the target is empty or the folder is unknown.
void CreateShortcut(int csidl, const std::u16string& name, const std::u16string& target,
                    std::u16string& savedPath, const std::u16string& subfolder, bool initialiseCom);

// Opens the file; then, unless the class is empty or the seconds 0, waits up to that many
// seconds (one at a time) for a top-level window of the class.
void OpenAndWaitForWindow(const std::u16string& path, const std::u16string& className, int seconds);

// The file dialog filter of an image extension ("gif", "bmp", "jpg" or "jpeg", "png"); empty
// for any other.
std::u16string GetImageFileFilter(const std::u16string& extension);

// The "file://" URL of an absolute native path, percent-encoded.
std::string FilePathToUrl(const std::string& nativePath);
