#include "platform/knownfolders.h"

#include "platform/native_path.h"
#include "platform/platformroot.h"

#include <cstdlib>

namespace {

// An absolute folder from the environment, without trailing "/"; empty when unset or relative.
std::string AbsoluteFolder(const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value || value[0] != '/')
        return {};
    std::string folder(value);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string UserDataFolder()
{
    std::string data = AbsoluteFolder("XDG_DATA_HOME");
    if (!data.empty())
        return data;
    std::string home = AbsoluteFolder("HOME");
    return home.empty() ? std::string() : home + "/.local/share";
}

} // namespace

bool SHGetFolderPathW(int csidl, std::u16string& path)
{
    std::string base, tail;
    switch (csidl) {
    case CSIDL_PROGRAM_FILES:
        base = GetPlatformRoot();
        tail = "/Program Files";
        break;
    case CSIDL_PROGRAM_FILESX86:
        base = GetPlatformRoot();
        tail = "/Program Files (x86)";
        break;
    case CSIDL_PROGRAM_FILES_COMMON:
        base = GetPlatformRoot();
        tail = "/Program Files/Common Files";
        break;
    case CSIDL_COMMON_APPDATA:
        base = GetPlatformRoot();
        tail = "/ProgramData";
        break;
    case CSIDL_INTERNET_CACHE:
        base = GetPlatformRoot();
        tail = "/Temporary Internet Files";
        break;
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
        base = UserDataFolder();
        break;
    case CSIDL_PERSONAL:
        base = AbsoluteFolder("HOME");
        break;
    default:
        return false;
    }
    if (base.empty())
        return false;
    path = FromNativePath(base + tail);
    return true;
}
