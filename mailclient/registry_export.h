// The settings' registry key written out as registration (.reg) text and read back, and small
// helpers for single registry values and 16-bit flag words. Everything works on the registry
// stand-in; nothing starts the system's registry editor.
//
// The text is UTF-8 with CR LF line ends. Names and string data are escaped ("\\" and "\""),
// and a string that holds a line break is written as a hex(1) byte list, so no value can add a
// line of its own that a later import would read as a key.
#pragma once

#include "platform/registry.h"

#include <cstdint>
#include <string>
#include <vector>

class CAppSettings;

// "HKEY_LOCAL_MACHINE\Software\<product>" for all users, else the same under HKEY_CURRENT_USER.
std::u16string GetRegistryRootPath(const CAppSettings& settings);

// Writes the settings' key with everything below it to the file; false when the file cannot be
// written or a key could not be read whole.
bool ExportToRegFile(const CAppSettings& settings, const std::u16string& path);

// What an import wrote, and what it refused.
struct RegImportReport {
    std::vector<std::u16string> keys;    // full paths of the keys written
    std::vector<std::u16string> values;  // key path, "\" and the value name ("@" for the default)
    std::vector<std::u16string> refused; // lines that name keys outside the settings' key, or
                                         // deletions, which an import never carries out
};

// Writes the keys and values of the file that lie inside the settings' own key (and nothing
// else) into the registry. False when the file cannot be read, is not registration text, the
// product has no name, or anything was refused or could not be written.
bool ImportFromRegFile(const CAppSettings& settings, const std::u16string& path, RegImportReport& report);

// The registration text of the key below the named root ("HKEY_CURRENT_USER" ...) and every key
// below it, depth first, into the file (replaced whole). A key that cannot be opened for its
// sub-keys gets the line "Error". False when the root name is unknown, the file cannot be
// written, or an "Error" line was written.
bool ExportKeyToRegFile(const std::u16string& rootName, const std::u16string& subKey, const std::u16string& outputPath);

// The text of one key: an empty line, "[path]" and one line per value; nothing when the key's
// values cannot be read. Returns false in that case.
bool WriteKeyValues(HKEY parent, const std::u16string& name, std::string& out, const std::u16string& path);

// The data part of a value line, ended by CR LF: a quoted string, "dword:" and 8 hex digits, or
// "hex:"/"hex(type):" and a list of bytes, 22 on the first line and 21 on each following one.
void FormatValueData(uint32_t type, const uint8_t* data, uint32_t length, std::string& text);

// Opens (never creates) the key and writes a 32-bit number; the Windows error code.
long SetDwordValue(HKEY root, const std::u16string& subKey, const std::u16string& name, uint32_t value);
// Create the key path under the root when missing and write the value; the Windows error code
// (never ERROR_SUCCESS when nothing was written).
long WriteRegistryString(HKEY root, const std::u16string& subKey, const std::u16string& name,
                         const std::u16string& text);
long WriteRegistryDword(HKEY root, const std::u16string& subKey, const std::u16string& name, uint32_t value);

// The code of the stored setting's registry type: string 5, expandable string 4, binary 7,
// number 3 (either byte order), link 11, multi-string 6, resource list 9, full resource
// descriptor 8, requirements list 10, anything else 12; 0 when it cannot be read.
void GetValueTypeCode(const CAppSettings& settings, const std::u16string& section, const std::u16string& name,
                      int& code);

// Bit index 0 to 15 of a 16-bit flag word; any other index reads false and changes nothing.
bool TestFlagBit(uint16_t flags, int index);
void SetFlagBit(uint16_t& flags, int index, bool value);
