// Reading and writing single settings in an INI file or in the registry, chosen by a mode, with
// every name passed in; the bootstrap file "PRVX.cfg" is read and written through them.
//
// Common arguments: mode 1 = INI file, any other value = registry; the key name is the key
// below "Software\" (the registry path is "Software\", the key name and, for a non-empty
// section, "\" and the section); the all-users flag 1 selects HKEY_LOCAL_MACHINE, any other
// value HKEY_CURRENT_USER. Section and value names are used exactly as given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bootstrap file in the program folder and its values (section "Settings").
inline constexpr char16_t kBootstrapFileName[] = u"PRVX.cfg";
inline constexpr char16_t kBootstrapSection[] = u"Settings";
inline constexpr char16_t kBootstrapPortableMode[] = u"PortableMode";
inline constexpr char16_t kBootstrapAllUsers[] = u"AllUsers";
inline constexpr char16_t kBootstrapPortableConfigFiles[] = u"PortableConfigFiles";

// The INI value read as a decimal integer (leading blanks, optional sign, digits up to the first
// other character; 0 without digits); the default when the file, section or value is missing.
int ReadIniInt(const std::u16string& section, const std::u16string& name, const int& defaultValue,
               const std::u16string& iniPath);
// Writes the value as decimal text, creating the file and section when missing. True when written.
[[nodiscard]] bool WriteIniInt(const std::u16string& section, const std::u16string& name, const int& value,
                 const std::u16string& iniPath);

// The INI value (read into 255 characters: longer values are cut to 254), or the default.
std::u16string ReadIniString(const std::u16string& section, const std::u16string& name,
                             const std::u16string& defaultText, const std::u16string& iniPath);
[[nodiscard]] bool WriteIniString(const std::u16string& section, const std::u16string& name, const std::u16string& text,
                    const std::u16string& iniPath);

// The registry value read whatever its type: as UTF-16 text from at most 510 bytes (missing key
// or value, a longer value or an empty text give the default), or as the 4 bytes of a number
// (missing key or value, or a longer value, give the default).
std::u16string ReadRegistryString(const std::u16string& keyName, const std::u16string& section,
                                  const std::u16string& name, const std::u16string& defaultText, int allUsers);
int ReadRegistryInt(const std::u16string& keyName, const std::u16string& section, const std::u16string& name,
                    int defaultValue, int allUsers);
// Writes a REG_SZ (with its NUL) or a 4-byte REG_DWORD, making the key and the section's key
// first; nothing is written when they cannot be made. True when written.
[[nodiscard]] bool WriteRegistryString(const std::u16string& keyName, const std::u16string& section, const std::u16string& name,
                         const std::u16string& text, int allUsers);
[[nodiscard]] bool WriteRegistryInt(const std::u16string& keyName, const std::u16string& section, const std::u16string& name,
                      int value, int allUsers);
// Reads a REG_BINARY (or any) value whole into data; false when the key or value cannot be read.
[[nodiscard]] bool ReadRegistryBinary(const std::u16string& keyName, const std::u16string& section, const std::u16string& name,
                        std::vector<std::uint8_t>& data, int allUsers);
[[nodiscard]] bool WriteRegistryBinary(const std::u16string& keyName, const std::u16string& section, const std::u16string& name,
                         const std::vector<std::uint8_t>& data, int allUsers);

std::u16string ReadSettingString(int mode, std::u16string keyName, std::u16string iniPath, std::u16string section,
                                 std::u16string name, std::u16string defaultText, int allUsers);
int ReadSettingInt(int mode, std::u16string keyName, std::u16string iniPath, std::u16string section,
                   std::u16string name, int defaultValue, int allUsers);
// The writes answer whether the value was written (the settings store reports no failure itself).
bool WriteSettingString(int mode, const std::u16string& keyName, const std::u16string& iniPath,
                        const std::u16string& section, const std::u16string& name, const std::u16string& text,
                        int allUsers);
bool WriteSettingInt(int mode, const std::u16string& keyName, const std::u16string& iniPath,
                     const std::u16string& section, const std::u16string& name, int value, int allUsers);

// The section's entries (INI: the whole section, the default ignored) or the value's strings
// (registry: a REG_MULTI_SZ value, or the default when empty), one per line ended by CR LF. With
// valuesOnly an entry holding "=" gives only the text after its first "=".
std::u16string ReadSettingSection(int mode, std::u16string keyName, std::u16string iniPath, std::u16string section,
                                  std::u16string name, bool valuesOnly, std::u16string defaultText, int allUsers);
// Writes the CR LF separated lines as the whole INI section, or as a REG_MULTI_SZ value.
bool WriteSettingSection(int mode, std::u16string keyName, std::u16string iniPath, std::u16string section,
                         std::u16string name, std::u16string text, int allUsers);
// Removes the INI section, or the section's registry key (only when it has no sub-keys).
bool DeleteSettingSection(int mode, std::u16string keyName, std::u16string iniPath, std::u16string section,
                          int allUsers);
// Deletes the INI file, or the key "Software\" and the key name with everything below it. A key
// name that names no key is refused, so "Software" itself is never wiped. True when the store
// is gone afterwards.
[[nodiscard]] bool DeleteAllSettings(int mode, std::u16string keyName, std::u16string iniPath, int allUsers);

// The value plus 0.5, truncated toward zero (2.5 gives 3, -2.5 gives -2); saturated to int.
int RoundHalfUp(double value);

// Walks a NUL-separated list: given a list, starts at its beginning; given null, goes on where
// the last call stopped. Returns the current string (empty at the list's end) and moves past it.
// The position is one per thread.
std::u16string NextListEntry(const char16_t* list);
