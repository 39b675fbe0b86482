// The settings store: the program's settings as named values grouped in sections, kept either in
// the registry (key "Software\<product name>\<section>" under HKEY_CURRENT_USER, or
// HKEY_LOCAL_MACHINE for all users) or in the INI file "PRVX.ini" of the data folder.
//
// Value names lose every blank before use (Window Left and WindowLeft are one value); section
// names are used as given. Strings and booleans are REG_SZ values or text, integers REG_DWORD
// values or decimal text; booleans are "0" or "1". A read that cannot open its key, find its
// value or fit it in its buffer gives the default; a write that cannot make its key writes
// nothing. Every call opens and closes its own key or file access and caches nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr char16_t kSettingsIniFileName[] = u"PRVX.ini";

class CAppSettings {
public:
    CAppSettings();

    // Reads the version block of the file (the program's own at start-up): keeps its product
    // name, product version and copyright when it has one. Returns the product version with its
    // dots removed, read as a number (4.1.1.1 gives 4111; 0 without digits).
    int LoadVersionInfo(const std::u16string& filePath);

    std::u16string GetString(const std::u16string& section, const std::u16string& name,
                             const std::u16string& defaultText, const bool& unescape = false) const;
    // False only when the text read is exactly "0".
    bool GetBool(const std::u16string& section, const std::u16string& name, const bool& defaultValue) const;
    // The low 16 bits of the value read as an int.
    std::int16_t GetShort(const std::u16string& section, const std::u16string& name,
                          const std::int16_t& defaultValue) const;
    int GetInt(const std::u16string& section, const std::u16string& name, const int& defaultValue) const;
    int GetLong(const std::u16string& section, const std::u16string& name, const int& defaultValue) const;

    // With escape (INI file only), every blank is written as "%SPACE%"; GetString's unescape
    // turns them back.
    void SetString(const std::u16string& section, const std::u16string& name, const std::u16string& text,
                   const bool& escape = false) const;
    void SetBool(const std::u16string& section, const std::u16string& name, const bool& value) const;
    void SetInt(const std::u16string& section, const std::u16string& name, const int& value) const;
    void SetLong(const std::u16string& section, const std::u16string& name, const int& value) const;

    // Wipes the whole store: the INI file, or the product's registry key with everything below
    // it. Refuses (false) when the product name is empty, which would name "Software" itself.
    // True when the store is gone afterwards (a missing file or key included).
    [[nodiscard]] bool DeleteAll() const;
    // Writes what the store's journal holds into its file (the INI file, or the registry hive of
    // the store), flushed to the disk. False when that could not be done (the journal keeps it).
    [[nodiscard]] bool Flush() const;

    // True when the store's file (the INI file, or the registry hive) exists but cannot be
    // read: every setting then reads as its default and every change is refused, so that the
    // settings in the file are never replaced. Start-up asks this to tell the user.
    bool IsStoreUnreadable() const;

    // INI file helpers; an empty path means the store's INI file.
    bool GetIniBool(const std::u16string& section, const std::u16string& name, const bool& defaultValue,
                    const std::u16string& iniPath = {}) const;
    // Replaces the whole section with the lines of a NUL-separated list ended by one more NUL.
    [[nodiscard]] bool WriteIniSection(const std::u16string& section, const std::u16string& lines,
                         const std::u16string& iniPath = {}) const;
    // The section's entries, each followed by CR LF (the whole section, not its first entry).
    std::u16string ReadIniSection(const std::u16string& section, const std::u16string& iniPath = {}) const;
    // The INI value's text (32766 characters at most) as pairs of hexadecimal digits, one byte
    // each (an odd last digit forms a byte alone); false when the value is empty.
    bool GetIniBinary(const std::u16string& section, const std::u16string& name, std::vector<std::uint8_t>& data,
                      const std::u16string& iniPath = {}) const;
    // Two upper-case hexadecimal digits per byte and a checksum byte; read back through
    // GetIniBinary the checksum is an extra last byte.
    [[nodiscard]] bool WriteIniStruct(const std::u16string& section, const std::u16string& name,
                        const std::vector<std::uint8_t>& data, const std::u16string& iniPath = {}) const;

    // A value of the section's registry key read whole; false when the key or value cannot be read.
    bool GetRegistryBinary(const std::u16string& section, const std::u16string& name,
                           std::vector<std::uint8_t>& data) const;
    // Writes a REG_BINARY value, making the keys first.
    bool SetRegistryBinary(const std::u16string& section, const std::u16string& name,
                           const std::vector<std::uint8_t>& data) const;

    int m_mode;                          // 1: the INI file; anything else: the registry
    int m_allUsers;                      // 1: HKEY_LOCAL_MACHINE; anything else: HKEY_CURRENT_USER
    std::u16string m_iniPath;            // the data folder and "PRVX.ini"
    std::u16string m_productName;        // names the registry key
    std::u16string m_productVersion;
    std::u16string m_description;        // what the mail-client registration shows; empty unless set
    std::u16string m_autostartValueName; // stays empty: the Run key's default value
    std::u16string m_legalCopyright;
    std::u16string m_spaceToken;         // "%SPACE%"

private:
    const std::u16string& IniPathOr(const std::u16string& iniPath) const;
};

// Moves the settings to another place: writes the new bootstrap values ("PortableMode",
// "AllUsers", "PortableConfigFiles") into the bootstrap file and reads them back; only when all
// three come back as written is the old store wiped (settings still describes the old place).
// False when the values could not be written or read back (the old store is left whole), or when
// the old store could not be wiped. Called only when the place changes.
bool SwitchSettingsStorage(const CAppSettings& settings, const std::u16string& bootstrapPath, int portableMode,
                           int allUsers, int portableConfigFiles);
