#pragma once
// A file's kind from its extension, the program the desktop opens an extension with, the
// file manager's properties window and the icon of an extension.

#include "system/shell_icons.h"

#include <string>

// Each compares the path's extension, ignoring case, with its list.
bool IsOfficeFile(const std::u16string& path);  // doc, xls, ppt, mdb, adb
bool IsJpegFile(const std::u16string& path);    // jpg, jpeg, jpe, jfif
bool IsImageFile(const std::u16string& path);   // the JPEG ones, bmp, gif, png, tif, tiff
bool IsMailFile(const std::u16string& path);    // eml, msg, dat

// The default value of the key under HKEY_CLASSES_ROOT (at most 260 characters); empty when
// the key cannot be opened for reading or the value is missing or longer.
std::u16string ReadClassesRootDefault(const std::u16string& keyName);

// The program that the desktop opens files of the extension (any leading dots are ignored)
// with: its name and its executable. Only the "open" verb (or none) has programs here. Each
// output is set only when found; true when an executable was found.
bool GetAssociatedProgram(const std::u16string& extension, std::u16string& programName,
                          std::u16string& executable, const std::u16string& verb);

// Asks the desktop's file manager to show the file's properties; true when it took the request.
bool ShowFileProperties(const std::u16string& path);

// The icon of files with the extension, made from a new empty file in the folder (created
// when missing) that is deleted again; the file never replaces one of the user's.
CIconHandle GetShellIconForExtension(const std::u16string& extension, const std::u16string& folder, bool small);

// Every pair of path separators ("//") becomes one.
void ReplaceDoubleBackslashes(std::u16string& path);
