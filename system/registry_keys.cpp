#include "system/registry_keys.h"

#include "platform/registryhive.h"
#include "platform/win_error.h"

bool EnsureRegistryKey(const std::u16string& keyPath, int allUsers)
{
    HKEY hive = allUsers == 1 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    HKEY key{};
    if (RegOpenKeyExW(hive, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS &&
        RegCreateKeyW(hive, keyPath.c_str(), &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool DeleteRegistryTree(HKEY root, std::u16string& path)
{
    if (SplitKeyPath(path).empty())
        return false;
    if (RegDeleteKeyW(root, path.c_str()) == ERROR_SUCCESS)
        return true;
    HKEY key{};
    long status = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key);
    if (status == ERROR_FILE_NOT_FOUND)
        return true;
    if (status != ERROR_SUCCESS)
        return false;
    if (path.empty() || path.back() != u'\\')
        path += u'\\';
    std::size_t end = path.size();
    char16_t name[261];
    std::uint32_t chars = 261;
    std::u16string previous;
    while (RegEnumKeyExW(key, 0, name, &chars) == ERROR_SUCCESS) {
        std::u16string_view child(name, chars);
        if (end + child.size() + 1 > kRegistryTreePathChars)
            break; // deeper than the buffer reaches: left in place
        // A child still there after its delete succeeded cannot be reached by its name (one the
        // registry does not take in a path): it stays, and so does this key.
        if (!previous.empty() && child == previous)
            break;
        path.resize(end);
        path += child;
        bool deleted = DeleteRegistryTree(root, path);
        path.resize(end);
        if (!deleted)
            break;
        previous.assign(child);
        chars = 261;
    }
    path.resize(end - 1);
    RegCloseKey(key);
    return RegDeleteKeyW(root, path.c_str()) == ERROR_SUCCESS;
}
