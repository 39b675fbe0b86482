// prvx-reg: shows and changes the registry that the program sees (the hives under the platform
// root, $PRVX_PLATFORM_ROOT or the user's data folder).
//
//   prvx-reg dump [KEY]                 registration text of KEY and everything below it
//                                       (every hive when no key is given)
//   prvx-reg set KEY NAME TYPE DATA...  writes a value, making the key; NAME "@" is the default
//                                       value; TYPE sz, expand_sz, multi_sz (one DATA per
//                                       string), dword, qword (decimal or 0x hexadecimal),
//                                       binary (hexadecimal digits, commas allowed)
//   prvx-reg delete KEY [NAME]          deletes the value, or the key with everything below it
//
// KEY is a hive's name ("HKEY_CURRENT_USER" or "HKCU", ...) followed by "\" and the key path.
#include "tools/tool_usage.h"
#include "platform/kept_copies.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fd_io.h"
#include "platform/registry.h"
#include "platform/utf8names.h"
#include "platform/win_error.h"
#include "platform/win_messages.h"
#include "system/registry_keys.h"

namespace {

// The text of a failed call's result, with the system's own error under it when the call left one
// (a full disk, a read-only folder): "The configuration registry key could not be written. (There is
// not enough space on the disk.)".
std::string ErrorText(long status, uint32_t cause)
{
    std::string text = NameToUtf8(SystemErrorMessage(static_cast<uint32_t>(status)));
    if (cause != ERROR_SUCCESS && cause != static_cast<uint32_t>(status)) {
        const std::u16string system = SystemErrorMessage(cause);
        if (!system.empty())
            text += (text.empty() ? "" : " (") + NameToUtf8(system) + (text.empty() ? "" : ")");
    }
    return text;
}

constexpr char kUsage[] = "usage: prvx-reg dump [KEY]\n"
                          "       prvx-reg set KEY NAME sz|expand_sz|multi_sz|dword|qword|binary DATA...\n"
                          "       prvx-reg delete KEY [NAME]\n";

int Usage()
{
    return PrintUsage(kUsage, false);
}

bool SplitKey(const std::string& text, HKEY& hive, std::u16string& path)
{
    std::u16string wide = Utf8ToName(text);
    std::size_t slash = wide.find(u'\\');
    hive = RegistryRootFromName(wide.substr(0, slash));
    path = slash == std::u16string::npos ? std::u16string() : wide.substr(slash + 1);
    if (hive == HKEY{}) {
        std::fprintf(stderr, "prvx-reg: unknown hive in \"%s\"\n", text.c_str());
        return false;
    }
    return true;
}

void AddWide(std::vector<std::uint8_t>& bytes, const std::u16string& text)
{
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
}

bool ParseNumber(const std::string& text, std::uint64_t& value)
{
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    auto result = std::from_chars(begin, end, value, hex ? 16 : 10);
    return result.ec == std::errc() && result.ptr == end && begin != end;
}

bool ParseHex(const std::string& text, std::vector<std::uint8_t>& bytes)
{
    std::string digits;
    for (char c : text) {
        if (c != ',' && c != ' ')
            digits += c;
    }
    if (digits.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        unsigned value = 0;
        auto result = std::from_chars(digits.data() + i, digits.data() + i + 2, value, 16);
        if (result.ec != std::errc() || result.ptr != digits.data() + i + 2)
            return false;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

int Dump(int argc, char** argv)
{
    std::vector<std::pair<HKEY, std::u16string>> keys;
    if (argc > 2) {
        HKEY hive{};
        std::u16string path;
        if (!SplitKey(argv[2], hive, path))
            return 1;
        keys.emplace_back(hive, path);
    } else {
        for (HKEY hive : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG})
            keys.emplace_back(hive, u"");
    }
    bool any = false;
    for (const auto& [hive, path] : keys) {
        // Key lines of the hive's file that the registry cannot hold are named, not shown.
        for (const std::u16string& left : RegistryKeysLeftOut(hive))
            std::fprintf(stderr, "prvx-reg: left out, deeper than 512 levels: [%s...]\n", NameToUtf8(left).c_str());
        std::string text = RegistryKeyText(hive, path.c_str());
        if (text.empty() || (argc <= 2 && text.find('[', text.find('[') + 1) == std::string::npos &&
                             text.find('=') == std::string::npos))
            continue; // an empty hive
        if (any)
            text.erase(0, text.find("\r\n") + 2); // one header line only
        std::fwrite(text.data(), 1, text.size(), stdout);
        any = true;
    }
    if (!any && argc > 2) {
        // A hive file that is there but cannot be read holds no key here: said as such.
        if (IsRegistryHiveUnreadable(keys.front().first)) {
            std::fprintf(stderr, "prvx-reg: the registry file %s cannot be read\n",
                         RegistryHiveFile(keys.front().first).c_str());
            return 1;
        }
        std::fprintf(stderr, "prvx-reg: no such key: %s\n", argv[2]);
        return 1;
    }
    return 0;
}

int Set(int argc, char** argv)
{
    if (argc < 6)
        return Usage();
    HKEY hive{};
    std::u16string path;
    if (!SplitKey(argv[2], hive, path))
        return 1;
    std::u16string name = Utf8ToName(argv[3]);
    if (name == u"@")
        name.clear();
    std::string type = argv[4];
    std::vector<std::uint8_t> data;
    std::uint32_t regType = REG_NONE;
    std::uint64_t number = 0;
    if (type == "sz" || type == "expand_sz") {
        regType = type == "sz" ? REG_SZ : REG_EXPAND_SZ;
        AddWide(data, Utf8ToName(argv[5]));
    } else if (type == "multi_sz") {
        regType = REG_MULTI_SZ;
        for (int i = 5; i < argc; ++i)
            AddWide(data, Utf8ToName(argv[i]));
        data.push_back(0);
        data.push_back(0);
    } else if ((type == "dword" || type == "qword") && ParseNumber(argv[5], number) &&
               (type == "qword" || number <= 0xFFFFFFFFu)) {
        regType = type == "dword" ? REG_DWORD : REG_QWORD;
        for (int i = 0; i < (type == "dword" ? 4 : 8); ++i)
            data.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
    } else if (type == "binary" && ParseHex(argv[5], data)) {
        regType = REG_BINARY;
    } else {
        std::fprintf(stderr, "prvx-reg: bad type or data: %s %s\n", argv[4], argv[5]);
        return 1;
    }
    HKEY key{};
    SetLastError(ERROR_SUCCESS);
    long status = RegCreateKeyW(hive, path.c_str(), &key);
    uint32_t cause = GetLastError();
    if (status == ERROR_SUCCESS) {
        status = RegSetValueExW(key, name.c_str(), regType, data.data(), static_cast<std::uint32_t>(data.size()));
        cause = GetLastError();
        RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS) {
        std::fprintf(stderr, "prvx-reg: cannot write %s (error %ld): %s\n", argv[2], status,
                     ErrorText(status, cause).c_str());
        return 1;
    }
    return 0;
}

int Delete(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    HKEY hive{};
    std::u16string path;
    if (!SplitKey(argv[2], hive, path))
        return 1;
    if (argc > 3) {
        HKEY key{};
        std::u16string name = Utf8ToName(argv[3]);
        if (name == u"@")
            name.clear();
        SetLastError(ERROR_SUCCESS);
        long status = RegOpenKeyExW(hive, path.c_str(), 0, KEY_SET_VALUE, &key);
        uint32_t cause = GetLastError();
        if (status == ERROR_SUCCESS) {
            status = RegDeleteValueW(key, name.c_str());
            cause = GetLastError();
            RegCloseKey(key);
        }
        if (status != ERROR_SUCCESS) {
            std::fprintf(stderr, "prvx-reg: cannot delete value %s (error %ld): %s\n", argv[3], status,
                         ErrorText(status, cause).c_str());
            return 1;
        }
        return 0;
    }
    if (!DeleteRegistryTree(hive, path)) {
        std::fprintf(stderr, "prvx-reg: cannot delete key %s\n", argv[2]);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    FillClosedStandardDescriptors();
    // A file kept because lines of it could not be read is named here as well as at the program's
    // next start.
    TellKeptCopiesOnStandardError();
    if (const std::optional<int> exit = UsageExit(argc, argv, kUsage, {}))
        return *exit;
    if (argc < 2)
        return Usage();
    std::string command = argv[1];
    if (command == "dump")
        return Dump(argc, argv);
    if (command == "set")
        return Set(argc, argv);
    if (command == "delete")
        return Delete(argc, argv);
    return Usage();
}
