/*
 * Sends each setting read or write to one of two stores chosen by m_mode: the INI file at
 * m_iniPath when it is 1, otherwise the registry key that m_productName names under the hive
 * m_allUsers selects. Named values pass through WithoutBlanks before reaching the shared setting
 * readers and writers, while the INI and registry binary helpers use names as given.
 * m_productName, which LoadVersionInfo fills, names the registry key for every registry call.
 * SwitchSettingsStorage relies on DeleteAll to wipe the old store only after the new bootstrap
 * values read back.
 */
#include "system/app_settings.h"

#include <utility>

#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/registryhive.h"
#include "system/file_version_info.h"
#include "system/setting_access.h"
#include "text/codepage.h"
#include "text/nocase.h"
#include "text/numbers.h"

namespace {

std::u16string WithoutBlanks(std::u16string name)
{
    std::erase(name, u' ');
    return name;
}

// One or two characters read as a hexadecimal number the way the C run time reads it: digits up
// to the first other character, 0 without any.
std::uint8_t HexPairValue(std::string_view pair)
{
    // Widened unit by unit, which keeps ASCII hexadecimal digits as they are for HexTextToInt.
    std::u16string wide(pair.begin(), pair.end());
    int value = 0;
    HexTextToInt(wide.c_str(), value);
    // Two hexadecimal digits reach at most 255, so the cast loses nothing for pairs such as "FF".
    return static_cast<std::uint8_t>(value);
}

} // namespace

// m_mode 0 selects the registry until the caller sets 1.
CAppSettings::CAppSettings() : m_mode(0), m_allUsers(0), m_spaceToken(u"%SPACE%") {}

const std::u16string& CAppSettings::IniPathOr(const std::u16string& iniPath) const
{
    // The result refers to the argument or to m_iniPath, so it must be used within the caller's
    // full expression when the argument is a temporary.
    return iniPath.empty() ? m_iniPath : iniPath;
}

int CAppSettings::LoadVersionInfo(const std::u16string& filePath)
{
    CFileVersionInfo info;
    if (info.Open(filePath)) {
        m_productName = info.GetProductName();
        m_productVersion = info.GetProductVersion();
        m_legalCopyright = info.GetLegalCopyright();
    }
    // Without a version block the earlier product version is used, which is empty on a fresh
    // object.
    std::u16string digits = m_productVersion;
    std::erase(digits, u'.');
    return TextToInt(digits);
}

std::u16string CAppSettings::GetString(const std::u16string& section, const std::u16string& name,
                                       const std::u16string& defaultText, const bool& unescape) const
{
    std::u16string valueName = WithoutBlanks(name);
    // Registry strings keep their blanks, so unescape has no effect here.
    if (m_mode != 1)
        return ReadRegistryString(m_productName, section, valueName, defaultText, m_allUsers);
    std::u16string text = ReadIniString(section, valueName, defaultText, m_iniPath);
    if (unescape)
        ReplaceAllW(text, m_spaceToken, u" ");
    return text;
}

bool CAppSettings::GetBool(const std::u16string& section, const std::u16string& name, const bool& defaultValue) const
{
    // The default goes in as "1" or "0", so a missing value yields it; any other text, such as "2"
    // or "yes", reads as true.
    return GetString(section, name, defaultValue ? u"1" : u"0") != u"0";
}

std::int16_t CAppSettings::GetShort(const std::u16string& section, const std::u16string& name,
                                    const std::int16_t& defaultValue) const
{
    // A stored 70000 gives 70000 & 0xFFFF = 4464, and 40000 (0x9C40) comes back as -25536.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(GetInt(section, name, defaultValue) & 0xFFFF));
}

int CAppSettings::GetInt(const std::u16string& section, const std::u16string& name, const int& defaultValue) const
{
    return ReadSettingInt(m_mode, m_productName, m_iniPath, section, WithoutBlanks(name), defaultValue, m_allUsers);
}

int CAppSettings::GetLong(const std::u16string& section, const std::u16string& name, const int& defaultValue) const
{
    // Same range and storage as GetInt.
    return GetInt(section, name, defaultValue);
}

void CAppSettings::SetString(const std::u16string& section, const std::u16string& name, const std::u16string& text,
                             const bool& escape) const
{
    std::u16string stripped;
    // Copies only when the name holds a blank; stripped owns that copy so the reference stays
    // valid.
    const std::u16string& valueName =
        name.find(u' ') == std::u16string::npos ? name : (stripped = WithoutBlanks(name));
    // In registry mode escape is ignored and the text is written with its blanks.
    if (m_mode == 1 && escape) {
        std::u16string value = text;
        ReplaceAllW(value, u" ", m_spaceToken);
        WriteSettingString(m_mode, m_productName, m_iniPath, section, valueName, value, m_allUsers);
        return;
    }
    WriteSettingString(m_mode, m_productName, m_iniPath, section, valueName, text, m_allUsers);
}

void CAppSettings::SetBool(const std::u16string& section, const std::u16string& name, const bool& value) const
{
    SetString(section, name, value ? u"1" : u"0");
}

void CAppSettings::SetInt(const std::u16string& section, const std::u16string& name, const int& value) const
{
    WriteSettingInt(m_mode, m_productName, m_iniPath, section, WithoutBlanks(name), value, m_allUsers);
}

void CAppSettings::SetLong(const std::u16string& section, const std::u16string& name, const int& value) const
{
    SetInt(section, name, value);
}

bool CAppSettings::IsStoreUnreadable() const
{
    if (m_mode == 1)
        return IsProfileFileUnreadable(m_iniPath.c_str());
    return IsRegistryHiveUnreadable(m_allUsers == 1 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER);
}

bool CAppSettings::DeleteAll() const
{
    // Only the registry store needs a product name; the INI store is a file path alone.
    if (m_mode != 1 && SplitKeyPath(m_productName).empty())
        return false;
    return DeleteAllSettings(m_mode, m_productName, m_iniPath, m_allUsers);
}

bool CAppSettings::Flush() const
{
    // All-null arguments make the system write its cached copy of the INI file out.
    if (m_mode == 1)
        return WritePrivateProfileStringW(nullptr, nullptr, nullptr, m_iniPath.c_str());
    // Flushes the whole hive root, not just the product's key.
    return RegFlushKey(m_allUsers == 1 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER) == ERROR_SUCCESS;
}

bool CAppSettings::GetIniBool(const std::u16string& section, const std::u16string& name, const bool& defaultValue,
                              const std::u16string& iniPath) const
{
    return ReadIniInt(section, name, defaultValue ? 1 : 0, IniPathOr(iniPath)) != 0;
}

bool CAppSettings::WriteIniSection(const std::u16string& section, const std::u16string& lines,
                                   const std::u16string& iniPath) const
{
    std::u16string list = lines;
    list += u'\0'; // a list without its final NULs still ends
    list += u'\0';
    return WritePrivateProfileSectionW(section.c_str(), list.c_str(), IniPathOr(iniPath).c_str());
}

std::u16string CAppSettings::ReadIniSection(const std::u16string& section, const std::u16string& iniPath) const
{
    return ReadSettingSection(1, {}, IniPathOr(iniPath), section, {}, false, {}, 0);
}

bool CAppSettings::GetIniBinary(const std::u16string& section, const std::u16string& name,
                                std::vector<std::uint8_t>& data, const std::u16string& iniPath) const
{
    // A longer value comes back cut to the buffer.
    std::vector<char16_t> buffer(32766, u'\0');
    std::uint32_t count = GetPrivateProfileStringW(section.c_str(), name.c_str(), u"", buffer.data(), 32766,
                                                   IniPathOr(iniPath).c_str());
    // A missing value and an empty one both give 0 here; data is left untouched.
    if (count == 0)
        return false;
    // Hexadecimal digits are ASCII, so each character becomes one byte of text.
    std::string text = WideToNarrow(std::u16string_view(buffer.data(), count), kCodePageUtf8, kCodePageUtf8);
    data.clear();
    // "A1B" gives 0xA1 and then 0x0B from the lone last digit; a non-digit pair such as "G1" gives
    // 0.
    for (std::size_t i = 0; i < text.size(); i += 2)
        data.push_back(HexPairValue(std::string_view(text).substr(i, 2)));
    return true;
}

bool CAppSettings::WriteIniStruct(const std::u16string& section, const std::u16string& name,
                                  const std::vector<std::uint8_t>& data, const std::u16string& iniPath) const
{
    static const std::uint8_t kNone = 0; // empty data is still data, not a deletion
    // kNone gives a valid pointer for the size of 0.
    return WritePrivateProfileStructW(section.c_str(), name.c_str(), data.empty() ? &kNone : data.data(),
                                      static_cast<std::uint32_t>(data.size()), IniPathOr(iniPath).c_str());
}

bool CAppSettings::GetRegistryBinary(const std::u16string& section, const std::u16string& name,
                                     std::vector<std::uint8_t>& data) const
{
    return ReadRegistryBinary(m_productName, section, name, data, m_allUsers);
}

bool CAppSettings::SetRegistryBinary(const std::u16string& section, const std::u16string& name,
                                     const std::vector<std::uint8_t>& data) const
{
    return WriteRegistryBinary(m_productName, section, name, data, m_allUsers);
}

bool SwitchSettingsStorage(const CAppSettings& settings, const std::u16string& bootstrapPath, int portableMode,
                           int allUsers, int portableConfigFiles)
{
    const std::pair<const char16_t*, int> values[] = {{kBootstrapPortableMode, portableMode},
                                                      {kBootstrapAllUsers, allUsers},
                                                      {kBootstrapPortableConfigFiles, portableConfigFiles}};
    // Every value is written before any is read back, so a partial write returns early.
    for (const auto& [name, value] : values) {
        if (!WriteIniInt(kBootstrapSection, name, value, bootstrapPath))
            return false;
    }
    // Read back as start-up will read them: a value that does not come back (an unreadable file, a
    // file the next start would not find) keeps the old store.
    for (const auto& [name, value] : values) {
        // The default is the opposite of what was written (1 for 0, 0 otherwise), so a value that
        // is absent can never seem to match.
        if (ReadIniInt(kBootstrapSection, name, value == 0 ? 1 : 0, bootstrapPath) != value)
            return false;
    }
    // Reached only after all three values came back; a failed wipe returns false with the new
    // bootstrap values already in place.
    return settings.DeleteAll();
}
