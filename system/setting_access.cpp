/*
 * Reads and writes named settings either in an INI file (mode 1) or as registry values under
 * Software\<keyName>, optionally below a section key. The registry values live in
 * HKEY_LOCAL_MACHINE when allUsers is 1 and in HKEY_CURRENT_USER otherwise. Every registry write
 * goes through WriteRegistryValue, which reuses section keys kept open in a process-wide cache of
 * eight; without one it opens the keys, and creates them only if that fails. Numbers are stored as
 * four little-endian bytes and texts as UTF-16LE with a closing NUL. Multi-line sections are
 * stored as NUL-separated lists and returned as CR LF text; NextListEntry walks such a list with a
 * per-thread cursor.
 */
#include "system/setting_access.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <climits>
#include <mutex>
#include <string_view>

#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/registryhive.h"
#include "platform/win_error.h"
#include "system/registry_keys.h"
#include "text/numbers.h"

namespace {

// 510 bytes are 255 UTF-16 units, NUL included, which is the room ReadRegistryString gives a
// string value.
constexpr std::uint32_t kStringBytes = 510;
constexpr std::uint32_t kIniChars = 255;
// Room for a whole INI section of NUL-separated entries.
constexpr std::uint32_t kIniSectionChars = 65534;

HKEY HiveOf(int allUsers)
{
    // Only 1 selects the machine-wide hive; 0, 2 or any other value means the current user.
    return allUsers == 1 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

std::u16string ProductKey(const std::u16string& keyName)
{
    return u"Software\\" + keyName;
}

// For example, keyName "App" and section "View" give "Software\App\View". The reserve of 10 covers
// the 9 characters of "Software\" plus the separator.
std::u16string SectionKey(const std::u16string& keyName, const std::u16string& section)
{
    if (section.empty())
        return ProductKey(keyName);
    std::u16string path;
    path.reserve(10 + keyName.size() + section.size());
    path += u"Software\\";
    path += keyName;
    path += u'\\';
    path += section;
    return path;
}

// UTF-16 text of raw value bytes, up to the first NUL.
std::u16string TextOfBytes(const std::uint8_t* bytes, std::uint32_t size)
{
    std::u16string text;
    // Units are built low byte first. A trailing odd byte is ignored, and the first NUL ends the
    // text, so the stored terminator never becomes part of it.
    for (std::uint32_t i = 0; i + 1 < size; i += 2) {
        char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == u'\0')
            break;
        text += unit;
    }
    return text;
}

std::vector<std::uint8_t> BytesOfText(const std::u16string& text)
{
    std::vector<std::uint8_t> bytes((text.size() + 1) * 2); // the NUL's two zero bytes at the end
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Low byte first, so the bytes are UTF-16LE on any host.
        bytes[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    return bytes;
}

// Opens the section's key for setting values after making sure it and the product's key exist.
bool OpenForWriting(const std::u16string& keyName, const std::u16string& section, int allUsers, HKEY& key)
{
    // The product key and then the section key are made to exist. With an empty section, the
    // product key itself is the one opened for writing.
    if (!EnsureRegistryKey(ProductKey(keyName), allUsers))
        return false;
    if (!section.empty() && !EnsureRegistryKey(SectionKey(keyName, section), allUsers))
        return false;
    return RegOpenKeyExW(HiveOf(allUsers), SectionKey(keyName, section).c_str(), 0, KEY_SET_VALUE, &key) ==
           ERROR_SUCCESS;
}

// Section keys opened for setting values and kept open between writes: settings are written
// one value at a time, again and again to the same few sections. A kept key stands for its path,
// not for the key it found: a write through it finds the key at that path at that moment, as an
// open would.
class KeptWriteKeys {
public:
    // The kept key of SectionKey(keyName, section).
    HKEY Find(HKEY hive, std::u16string_view keyName, std::u16string_view section)
    {
        // The stored path is compared piece by piece, so a lookup builds no string. Only a live
        // handle in the same hive counts.
        std::lock_guard guard(m_mutex);
        for (const Entry& entry : m_entries) {
            if (entry.key != HKEY{} && entry.hive == hive && IsSectionKey(entry.path, keyName, section))
                return entry.key;
        }
        return HKEY{};
    }

    void Keep(HKEY hive, const std::u16string& path, HKEY key)
    {
        HKEY closing{};
        {
            std::lock_guard guard(m_mutex);
            Entry* slot = nullptr;
            for (Entry& entry : m_entries) {
                if (entry.key != HKEY{} && entry.hive == hive && entry.path == path)
                    slot = &entry; // kept by another thread meanwhile: this one replaces it
            }
            if (slot == nullptr) {
                // When no entry holds the path, the slots are reused in turn: the ninth distinct
                // path evicts the first, and the first one's handle is closed.
                slot = &m_entries[m_next];
                m_next = (m_next + 1) % kEntries;
            }
            closing = slot->key;
            *slot = Entry{hive, path, key};
        }
        // The displaced handle is closed only after the lock is released, so other threads'
        // lookups do not wait on the close.
        if (closing != HKEY{})
            RegCloseKey(closing);
    }

    // Closes a kept key that no longer leads to a key.
    void Forget(HKEY key)
    {
        {
            std::lock_guard guard(m_mutex);
            // The entry is found by handle, so a key that Keep has already replaced and closed is
            // not closed a second time.
            auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                      [key](const Entry& entry) { return entry.key == key; });
            if (found == m_entries.end())
                return; // forgotten by another thread
            *found = Entry{};
        }
        RegCloseKey(key);
    }

private:
    // path == SectionKey(keyName, section), without making the latter.
    static bool IsSectionKey(std::u16string_view path, std::u16string_view keyName, std::u16string_view section)
    {
        constexpr std::u16string_view kSoftware = u"Software\\";
        // "Software\App\View" with keyName "App" and section "View" leaves "\View" after both
        // prefixes are removed. "Software\AppX" leaves "X" and fails, because the name must end
        // where the path or its separator does.
        if (!path.starts_with(kSoftware))
            return false;
        path.remove_prefix(kSoftware.size());
        if (!path.starts_with(keyName))
            return false;
        path.remove_prefix(keyName.size());
        if (section.empty())
            return path.empty();
        return path.size() == section.size() + 1 && path.front() == u'\\' && path.substr(1) == section;
    }

    static constexpr std::size_t kEntries = 8;
    struct Entry {
        HKEY hive{};
        std::u16string path;
        HKEY key{};
    };
    std::mutex m_mutex;
    std::array<Entry, kEntries> m_entries;
    std::size_t m_next = 0;
};

// A function-local static, built on first use, so the cache exists before the first write however
// early that comes.
KeptWriteKeys& WriteKeys()
{
    static KeptWriteKeys keys;
    return keys;
}

bool WriteRegistryValue(const std::u16string& keyName, const std::u16string& section, const std::u16string& name,
                        std::uint32_t type, const std::uint8_t* data, std::uint32_t size, int allUsers)
{
    HKEY hive = HiveOf(allUsers);
    HKEY key = WriteKeys().Find(hive, keyName, section);
    // A kept key is used as it is; only ERROR_KEY_DELETED or ERROR_INVALID_HANDLE drops it and
    // falls through to a fresh open below.
    if (key != HKEY{}) {
        long status = RegSetValueExW(key, name.c_str(), type, data, size);
        // Any other answer is the one that the key opened anew would give.
        if (status != ERROR_KEY_DELETED && status != ERROR_INVALID_HANDLE)
            return status == ERROR_SUCCESS;
        WriteKeys().Forget(key);
        key = HKEY{};
    }
    // Open the section's key, and make the keys only when that fails (an open that succeeds means
    // that both exist).
    std::u16string path = SectionKey(keyName, section);
    if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS &&
        !OpenForWriting(keyName, section, allUsers, key))
        return false;
    bool written = RegSetValueExW(key, name.c_str(), type, data, size) == ERROR_SUCCESS;
    // The key is kept whether or not the set succeeded, and Keep closes whatever handle it
    // displaces.
    WriteKeys().Keep(hive, path, key);
    return written;
}

void AddLine(std::u16string& out, const std::u16string& entry, bool valuesOnly)
{
    // With valuesOnly, "Width=300" gives "300", while an entry without "=" is copied whole. Every
    // line ends with CR LF.
    std::size_t equals = entry.find(u'=');
    out += valuesOnly && equals != std::u16string::npos ? entry.substr(equals + 1) : entry;
    out += u"\r\n";
}

std::u16string ReadIniSectionText(const std::u16string& section, bool valuesOnly, const std::u16string& iniPath)
{
    // The buffer starts zeroed, so a call that fills nothing reads as an empty list.
    std::vector<char16_t> buffer(kIniSectionChars, u'\0');
    GetPrivateProfileSectionW(section.c_str(), buffer.data(), kIniSectionChars, iniPath.c_str());
    std::u16string out;
    // The walk starts with the buffer and continues with nullptr, and the first empty entry (the
    // double NUL) ends it.
    for (std::u16string entry = NextListEntry(buffer.data()); !entry.empty(); entry = NextListEntry(nullptr))
        AddLine(out, entry, valuesOnly);
    return out;
}

std::u16string ReadRegistryList(const std::u16string& keyName, const std::u16string& section,
                                const std::u16string& name, bool valuesOnly, const std::u16string& defaultText,
                                int allUsers)
{
    std::vector<std::uint8_t> data;
    std::u16string out;
    if (ReadRegistryBinary(keyName, section, name, data, allUsers)) {
        std::size_t start = 0;
        // Two bytes per unit, low byte first; an odd last byte is dropped.
        std::u16string text = data.empty() ? std::u16string() : std::u16string(data.size() / 2, u'\0');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        // For example, "a\0b\0\0" gives "a\r\nb\r\n". A list without the closing empty string
        // still ends at the end of the text.
        while (start < text.size()) {
            std::size_t nul = text.find(u'\0', start);
            std::u16string entry = text.substr(start, nul == std::u16string::npos ? std::u16string::npos : nul - start);
            if (entry.empty())
                break; // the list's end
            AddLine(out, entry, valuesOnly);
            if (nul == std::u16string::npos)
                break;
            start = nul + 1;
        }
    }
    // A missing value and an empty list both give defaultText.
    return out.empty() ? defaultText : out;
}

// The lines of CR LF separated text as a NUL-separated list ended by one more NUL.
std::u16string ListOfLines(const std::u16string& text)
{
    // "a\r\nb" becomes "a\0b", then gains its end NUL and the list's, giving "a\0b\0\0". "a\r\n"
    // already ends in a NUL and gets only one more, and empty text becomes two NULs.
    std::u16string list = text;
    std::size_t at = 0;
    while ((at = list.find(u"\r\n", at)) != std::u16string::npos)
        list.replace(at, 2, 1, u'\0');
    if (list.empty() || list.back() != u'\0')
        list += u'\0';
    list += u'\0';
    return list;
}

} // namespace

int ReadIniInt(const std::u16string& section, const std::u16string& name, const int& defaultValue,
               const std::u16string& iniPath)
{
    // The default goes in as text, so a missing entry comes back through the same conversion as a
    // stored one.
    return TextToInt(ReadIniString(section, name, IntToText(defaultValue), iniPath));
}

bool WriteIniInt(const std::u16string& section, const std::u16string& name, const int& value,
                 const std::u16string& iniPath)
{
    return WriteIniString(section, name, IntToText(value), iniPath);
}

std::u16string ReadIniString(const std::u16string& section, const std::u16string& name,
                             const std::u16string& defaultText, const std::u16string& iniPath)
{
    // The result holds at most 255 characters including the NUL, and count bounds the text that is
    // returned.
    char16_t buffer[kIniChars];
    std::uint32_t count =
        GetPrivateProfileStringW(section.c_str(), name.c_str(), defaultText.c_str(), buffer, kIniChars, iniPath.c_str());
    return std::u16string(buffer, count);
}

bool WriteIniString(const std::u16string& section, const std::u16string& name, const std::u16string& text,
                    const std::u16string& iniPath)
{
    return WritePrivateProfileStringW(section.c_str(), name.c_str(), text.c_str(), iniPath.c_str());
}

std::u16string ReadRegistryString(const std::u16string& keyName, const std::u16string& section,
                                  const std::u16string& name, const std::u16string& defaultText, int allUsers)
{
    HKEY key{};
    if (RegOpenKeyExW(HiveOf(allUsers), SectionKey(keyName, section).c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return defaultText;
    std::uint8_t buffer[kStringBytes];
    std::uint32_t size = kStringBytes;
    // Any failing status gives the default, and so does a value whose text is empty, so an empty
    // string cannot be told apart from a missing one.
    long status = RegQueryValueExW(key, name.c_str(), nullptr, buffer, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return defaultText;
    std::u16string text = TextOfBytes(buffer, size);
    return text.empty() ? defaultText : text;
}

int ReadRegistryInt(const std::u16string& keyName, const std::u16string& section, const std::u16string& name,
                    int defaultValue, int allUsers)
{
    HKEY key{};
    if (RegOpenKeyExW(HiveOf(allUsers), SectionKey(keyName, section).c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return defaultValue;
    // The buffer is zeroed first, so a value shorter than four bytes reads with its missing high
    // bytes as 0. The bytes are combined low byte first.
    std::uint8_t buffer[4] = {0, 0, 0, 0};
    std::uint32_t size = 4;
    long status = RegQueryValueExW(key, name.c_str(), nullptr, buffer, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return defaultValue;
    return static_cast<int>(static_cast<std::uint32_t>(buffer[0]) | (static_cast<std::uint32_t>(buffer[1]) << 8) |
                            (static_cast<std::uint32_t>(buffer[2]) << 16) | (static_cast<std::uint32_t>(buffer[3]) << 24));
}

bool WriteRegistryString(const std::u16string& keyName, const std::u16string& section, const std::u16string& name,
                         const std::u16string& text, int allUsers)
{
    // The size counts the NUL, so "ab" takes 6 bytes.
    auto size = static_cast<std::uint32_t>((text.size() + 1) * 2);
    if constexpr (std::endian::native == std::endian::little) {
        // The text with its NUL, as UTF-16LE, is the string's own memory.
        return WriteRegistryValue(keyName, section, name, REG_SZ, reinterpret_cast<const std::uint8_t*>(text.c_str()),
                                  size, allUsers);
    }
    std::vector<std::uint8_t> bytes = BytesOfText(text);
    return WriteRegistryValue(keyName, section, name, REG_SZ, bytes.data(), size, allUsers);
}

bool WriteRegistryInt(const std::u16string& keyName, const std::u16string& section, const std::u16string& name,
                      int value, int allUsers)
{
    // Stored low byte first: 258 gives 02 01 00 00, and -1 gives FF FF FF FF.
    auto number = static_cast<std::uint32_t>(value);
    std::uint8_t bytes[4] = {static_cast<std::uint8_t>(number & 0xFF), static_cast<std::uint8_t>((number >> 8) & 0xFF),
                             static_cast<std::uint8_t>((number >> 16) & 0xFF), static_cast<std::uint8_t>(number >> 24)};
    return WriteRegistryValue(keyName, section, name, REG_DWORD, bytes, 4, allUsers);
}

bool ReadRegistryBinary(const std::u16string& keyName, const std::u16string& section, const std::u16string& name,
                        std::vector<std::uint8_t>& data, int allUsers)
{
    HKEY key{};
    if (RegOpenKeyExW(HiveOf(allUsers), SectionKey(keyName, section).c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return false;
    // A first buffer of 8192 bytes, grown by 4096 while the value does not fit.
    std::vector<std::uint8_t> buffer(8192);
    long status;
    for (;;) {
        auto size = static_cast<std::uint32_t>(buffer.size());
        status = RegQueryValueExW(key, name.c_str(), nullptr, buffer.data(), &size);
        // 1 << 26 is 64 MiB. Past that the buffer stops growing, and the ERROR_MORE_DATA status
        // left behind makes the read return false.
        if (status == ERROR_MORE_DATA && buffer.size() < (1u << 26)) {
            buffer.resize(buffer.size() + 4096);
            continue;
        }
        // On success, size is the value's length, so the buffer is trimmed to exactly the value's
        // bytes.
        buffer.resize(size);
        break;
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return false;
    // data is replaced only on success; a failed read leaves the caller's vector as it was.
    data = std::move(buffer);
    return true;
}

bool WriteRegistryBinary(const std::u16string& keyName, const std::u16string& section, const std::u16string& name,
                         const std::vector<std::uint8_t>& data, int allUsers)
{
    return WriteRegistryValue(keyName, section, name, REG_BINARY, data.data(), static_cast<std::uint32_t>(data.size()),
                              allUsers);
}

std::u16string ReadSettingString(int mode, std::u16string keyName, std::u16string iniPath, std::u16string section,
                                 std::u16string name, std::u16string defaultText, int allUsers)
{
    // Only mode 1 uses the INI file; any other mode uses the registry, as in the functions below.
    if (mode == 1)
        return ReadIniString(section, name, defaultText, iniPath);
    return ReadRegistryString(keyName, section, name, defaultText, allUsers);
}

int ReadSettingInt(int mode, std::u16string keyName, std::u16string iniPath, std::u16string section,
                   std::u16string name, int defaultValue, int allUsers)
{
    if (mode == 1)
        return ReadIniInt(section, name, defaultValue, iniPath);
    return ReadRegistryInt(keyName, section, name, defaultValue, allUsers);
}

bool WriteSettingString(int mode, const std::u16string& keyName, const std::u16string& iniPath,
                        const std::u16string& section, const std::u16string& name, const std::u16string& text,
                        int allUsers)
{
    if (mode == 1)
        return WriteIniString(section, name, text, iniPath);
    return WriteRegistryString(keyName, section, name, text, allUsers);
}

bool WriteSettingInt(int mode, const std::u16string& keyName, const std::u16string& iniPath,
                     const std::u16string& section, const std::u16string& name, int value, int allUsers)
{
    if (mode == 1)
        return WriteIniInt(section, name, value, iniPath);
    return WriteRegistryInt(keyName, section, name, value, allUsers);
}

std::u16string ReadSettingSection(int mode, std::u16string keyName, std::u16string iniPath, std::u16string section,
                                  std::u16string name, bool valuesOnly, std::u16string defaultText, int allUsers)
{
    // The INI path reads the whole section and uses neither name nor defaultText, so an empty
    // section gives empty text.
    if (mode == 1)
        return ReadIniSectionText(section, valuesOnly, iniPath);
    return ReadRegistryList(keyName, section, name, valuesOnly, defaultText, allUsers);
}

bool WriteSettingSection(int mode, std::u16string keyName, std::u16string iniPath, std::u16string section,
                         std::u16string name, std::u16string text, int allUsers)
{
    // The list is built once for both stores: the INI call takes the NUL-separated list, and the
    // registry gets the same units as bytes.
    std::u16string list = ListOfLines(text);
    if (mode == 1)
        return WritePrivateProfileSectionW(section.c_str(), list.c_str(), iniPath.c_str());
    // The whole list is the value: every string with its NUL, then the empty one. (A value
    // without the closing empty string still reads whole.)
    std::vector<std::uint8_t> bytes;
    // Low byte first, with both closing NULs included: "a\r\nb" is stored as the 10 bytes of
    // "a\0b\0\0".
    for (std::size_t i = 0; i < list.size(); ++i) {
        bytes.push_back(static_cast<std::uint8_t>(list[i] & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(list[i] >> 8));
    }
    return WriteRegistryValue(keyName, section, name, REG_MULTI_SZ, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                              allUsers);
}

bool DeleteSettingSection(int mode, std::u16string keyName, std::u16string iniPath, std::u16string section,
                          int allUsers)
{
    // A null entry name removes the whole section from the INI file.
    if (mode == 1)
        return WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, iniPath.c_str());
    if (SplitKeyPath(section).empty())
        return false; // no section key: never the product's own key
    HKEY key{};
    if (RegOpenKeyExW(HiveOf(allUsers), ProductKey(keyName).c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return false;
    // The section is deleted relative to the product key opened above, and a section that is
    // already gone counts as deleted.
    const long deleted = RegDeleteKeyW(key, section.c_str());
    RegCloseKey(key);
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

bool DeleteAllSettings(int mode, std::u16string keyName, std::u16string iniPath, int allUsers)
{
    if (mode == 1)
        return RemoveProfileFile(iniPath.c_str());
    if (SplitKeyPath(keyName).empty())
        return false; // would wipe every program's settings
    std::u16string path = ProductKey(keyName);
    // The +1 is the NUL, which must also fit in DeleteRegistryTree's working path.
    if (path.size() + 1 > kRegistryTreePathChars)
        return false;
    return DeleteRegistryTree(HiveOf(allUsers), path);
}

int RoundHalfUp(double value)
{
    // Adds 0.5 and then truncates: 2.5 gives 3, 2.4 gives 2 and -2.5 gives -2.
    double rounded = std::trunc(value + 0.5);
    // NaN gives 0, and results beyond the range of int, infinities included, are clamped to
    // INT_MAX or INT_MIN.
    if (std::isnan(rounded))
        return 0;
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(rounded);
}

std::u16string NextListEntry(const char16_t* list)
{
    // The cursor is per thread: a walk starts by passing the list and continues with nullptr, and
    // the list must stay alive until the walk ends. Starting another list on the same thread
    // abandons the first walk.
    thread_local const char16_t* position = nullptr;
    if (list != nullptr)
        position = list;
    // A NUL at the cursor is the end of the list, so an empty entry inside a list is never
    // returned; it ends the walk instead.
    if (position == nullptr || *position == u'\0')
        return {};
    std::u16string entry(position);
    // Steps past the entry and its NUL, for example from "ab\0cd\0\0" to "cd".
    position += entry.size() + 1;
    return entry;
}
