/*
 * Resolves the home folder and the XDG base folders from environment variables. Each value passes
 * through AbsoluteOnly, so a relative or unset value counts as empty. The single base folders fall
 * back on a path under UserHomeFolder, which itself falls back on the user database. The folder
 * lists fall back on fixed defaults when the variable holds no absolute entry.
 */
#include "platform/user_folders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

// The path without its trailing "/" (but for "/" itself); empty unless it is absolute.
std::string AbsoluteOnly(const char* value)
{
    // Null or relative gives empty; trailing slashes are stripped: "/home/a//" becomes "/home/a",
    // and "///" stays "/".
    if (value == nullptr || value[0] != '/')
        return {};
    std::string path(value);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string AbsoluteVariable(const char* name)
{
    return AbsoluteOnly(std::getenv(name));
}

// The home folder the user database gives this process's user.
std::string DatabaseHome()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may give -1 when no size is known; 16384 bytes are tried then.
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    for (;;) {
        passwd entry {};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        // On ERANGE the buffer doubles while it is below 1 MiB: 16384 doubles six times to 1 MiB,
        // and a further ERANGE then ends with an empty result.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // No entry for this user (found null), or a relative home, gives empty.
        return error == 0 && found != nullptr ? AbsoluteOnly(found->pw_dir) : std::string();
    }
}

std::string BaseFolder(const char* variable, const char* belowHome)
{
    std::string folder = AbsoluteVariable(variable);
    if (!folder.empty())
        return folder;
    const std::string home = UserHomeFolder();
    // Without a home folder the result stays empty, so nothing is placed at the root or in the
    // current folder.
    return home.empty() ? std::string() : BelowFolder(home, belowHome);
}

// The absolute entries of a colon-separated list.
std::vector<std::string> AbsoluteEntries(const std::string& text)
{
    std::vector<std::string> folders;
    // The bound includes text.size() so that the part after the last colon is read; for
    // "a:/x::/y/" the result is "/x" and "/y", since empty and relative parts are dropped.
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t colon = text.find(':', from);
        if (colon == std::string::npos)
            colon = text.size();
        std::string folder = AbsoluteOnly(text.substr(from, colon - from).c_str());
        if (!folder.empty())
            folders.push_back(std::move(folder));
        from = colon + 1;
    }
    return folders;
}

// The list variable's absolute folders; the fallback's when it names none.
std::vector<std::string> FolderList(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    std::vector<std::string> folders = AbsoluteEntries(value != nullptr ? value : "");
    return folders.empty() ? AbsoluteEntries(fallback) : folders;
}

} // namespace

std::string BelowFolder(const std::string& folder, const std::string& below)
{
    // Avoids a double slash: "/" with ".config" gives "/.config".
    return folder == "/" ? "/" + below : folder + "/" + below;
}

std::string UserHomeFolder()
{
    std::string home = AbsoluteVariable("HOME");
    return home.empty() ? DatabaseHome() : home;
}

std::string UserDataHome()
{
    return BaseFolder("XDG_DATA_HOME", ".local/share");
}

std::string UserConfigHome()
{
    return BaseFolder("XDG_CONFIG_HOME", ".config");
}

std::string UserCacheHome()
{
    return BaseFolder("XDG_CACHE_HOME", ".cache");
}

std::string UserRuntimeFolder()
{
    return AbsoluteVariable("XDG_RUNTIME_DIR");
}

std::vector<std::string> SystemDataFolders()
{
    return FolderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

std::vector<std::string> SystemConfigFolders()
{
    return FolderList("XDG_CONFIG_DIRS", "/etc/xdg");
}
