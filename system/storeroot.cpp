// The mail client's store root from the registry.
#include "system/procquery.h"

#include "platform/native_path.h"
#include "platform/registry.h"
#include "system/file_tests.h"
#include "text/nocase.h"

#include <cstdlib>

namespace {

constexpr uint32_t kStoreRootBytes = 510;

// The user's profile folder: $USERPROFILE when set, else $HOME.
std::u16string UserProfileFolder()
{
    const char* profile = std::getenv("USERPROFILE");
    if (!profile || !*profile)
        profile = std::getenv("HOME");
    if (!profile)
        return {};
    std::string text(profile);
    if (text.size() > 255)
        return {};
    return FromNativePath(text);
}

} // namespace

bool GetMailStoreRoot(std::u16string& path, bool newerClient)
{
    const char16_t* key =
        newerClient ? u"Software\\Microsoft\\Windows Live Mail" : u"Software\\Microsoft\\Windows Mail";
    HKEY handle{};
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return false;
    char16_t buffer[kStoreRootBytes / 2 + 1] = {};
    uint32_t size = kStoreRootBytes, type = 0;
    if (RegQueryValueExW(handle, u"Store Root", &type, reinterpret_cast<uint8_t*>(buffer), &size) ==
        ERROR_SUCCESS)
        path = std::u16string(buffer,
                              std::char_traits<char16_t>::length(buffer)); // the buffer keeps a final NUL
    RegCloseKey(handle);
    // The path keeps its case: the file system here tells case apart.
    const std::u16string placeholder = u"%USERPROFILE%";
    if (FindNoCase(path, placeholder, 0) >= 0) {
        std::u16string profile = UserProfileFolder();
        if (!profile.empty() && IsFolder(profile))
            ReplaceNoCase(path, placeholder, profile);
    }
    return true;
}
