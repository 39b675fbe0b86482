// Helpers that drive a system object for one task: code-page conversion and names, copying a
// folder's or a ZIP file's items into a folder, and value helpers. The browser window's text
// and the taskbar list have no counterpart here and answer "not available" by their results.
// The initialise-COM flags are kept for callers; nothing needs initialising here.
#pragma once

#include <cstdint>
#include <string>

// The bytes in the code page as UTF-16, every byte converted (NULs included). No bytes, or a
// code page without a converter, leave the text as it was.
void ConvertToUnicodeByMLang(int codePage, const std::string& bytes, std::u16string& text, bool initializeCom);
// Charset name, description and GDI character set of the code page (the program's table).
void GetCodePageNamesByMLang(int codePage, std::u16string& charsetName, std::u16string& description,
                             uint8_t& gdiCharset, bool initializeCom);

// Copies the items of a source folder, or unpacks a ZIP file, into an existing destination
// folder, replacing what is there without asking. False when the destination is not a folder,
// the source is neither, or the copy fails.
bool ExtractWithShell(const std::u16string& source, const std::u16string& destination, bool initializeCom);

// No other program's browser window can be read here: always empty.
std::u16string GetBrowserWindowText(uintptr_t window, bool initializeCom);
// There is no taskbar list to change: nothing happens.
void ShowTaskbarButton(uintptr_t window, bool initializeCom);
void HideTaskbarButton(uintptr_t window, bool initializeCom);
void ComInitPair(bool initializeCom);

// The value becomes 1 when it was 0, else 0; the new value is returned.
int16_t ToggleShort(int16_t& value);
int ToggleInt(int& value);
bool ToggleBool(bool& value);

// The text is "true" without regard to case.
bool IsTrueText(const std::u16string& text);
