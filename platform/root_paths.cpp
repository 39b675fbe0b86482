#include "platform/root_paths.h"

#include "platform/platformroot.h"
#include "text/native_path.h"
#include "text/nocase.h"

#include <optional>
#include <vector>

namespace {

const std::u16string kVariable(kPlatformRootVariable);

bool StartsWithVariable(const std::u16string& text)
{
    return text.size() >= kVariable.size() && FindNoCaseW(text.substr(0, kVariable.size()), kVariable) == 0;
}

// A text value's bytes as the registry keeps them: UTF-16 with its terminating NUL.
long SetTextValue(HKEY key, const char16_t* name, std::uint32_t type, const std::u16string& text)
{
    const std::u16string data = text + u'\0';
    return RegSetValueExW(key, name, type, reinterpret_cast<const std::uint8_t*>(data.data()),
                          static_cast<std::uint32_t>(data.size() * sizeof(char16_t)));
}

} // namespace

std::u16string ExpandPlatformRoot(const std::u16string& text)
{
    if (!StartsWithVariable(text))
        return text;
    const std::string root = GetPlatformRoot();
    if (root.empty())
        return text;
    return FromNativePath(root) + text.substr(kVariable.size());
}

std::u16string RootRelativeForm(const std::u16string& path)
{
    if (path.empty() || StartsWithVariable(path))
        return path;
    const std::optional<std::string> below = PathBelowPlatformRoot(ToNativePath(path), GetPlatformRoot());
    if (!below)
        return path;
    return below->empty() ? kVariable : kVariable + u'/' + FromNativePath(*below);
}

long SetRegistryPathValue(HKEY hive, const char16_t* key, const char16_t* name, const std::u16string& path)
{
    HKEY opened {};
    long result = RegCreateKeyW(hive, key, &opened);
    if (result != ERROR_SUCCESS)
        return result;
    const std::u16string kept = RootRelativeForm(path);
    result = SetTextValue(opened, name, kept == path ? REG_SZ : REG_EXPAND_SZ, kept);
    RegCloseKey(opened);
    return result;
}

bool MigrateRegistryPathValue(HKEY hive, const char16_t* key, const char16_t* name)
{
    // A hive with lines that could not be read is kept as it was before it is written whole: that
    // is left to the program's own changes, which name the kept file; the value works as it is.
    if (!RegistryLinesNotRead(hive).empty() || !RegistryKeysLeftOut(hive).empty())
        return false;
    HKEY opened {};
    if (RegOpenKeyExW(hive, key, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &opened) != ERROR_SUCCESS)
        return false;
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    bool rewritten = false;
    if (RegQueryValueExW(opened, name, &type, nullptr, &size) == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::vector<char16_t> data(size / sizeof(char16_t) + 1, u'\0');
        if (RegQueryValueExW(opened, name, &type, reinterpret_cast<std::uint8_t*>(data.data()), &size) == ERROR_SUCCESS) {
            const std::u16string path(data.data());
            bool whole = true; // nothing but NULs after the text
            for (std::size_t i = path.size(); i < size / sizeof(char16_t); ++i)
                whole = whole && data[i] == u'\0';
            // Only an absolute path is taken for one: any other text is the user's to keep.
            if (whole && !path.empty() && path.front() == u'/') {
                const std::u16string kept = RootRelativeForm(path);
                rewritten = kept != path && SetTextValue(opened, name, REG_EXPAND_SZ, kept) == ERROR_SUCCESS;
            }
        }
    }
    RegCloseKey(opened);
    return rewritten;
}
