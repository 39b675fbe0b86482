/*
 * Maps a CSIDL number to a folder path and hands it back converted by FromNativePath.
 * SHGetFolderPathW picks a base and a fixed tail for each number. The base comes from the platform
 * root, the XDG data, config and home folders, or the desktop that DesktopFolder reads from
 * "user-dirs.dirs". A number whose base comes out empty gives false, so no path is ever built on
 * an empty base.
 */
#include "platform/knownfolders.h"
#include "text/block_file_reader.h"

#include "text/native_path.h"
#include "platform/platformroot.h"
#include "platform/user_folders.h"

#include <fstream>

namespace {

// The desktop folder as "user-dirs.dirs" names it: "$HOME/..." or an absolute path, in quotes.
std::string DesktopFolder()
{
    // The home folder is read once and serves twice: to expand "$HOME" and to build the fallback.
    const std::string home = UserHomeFolder();
    const std::string config = UserConfigHome();
    if (!config.empty()) {
        std::ifstream in;
        OpenRegularFileStream(in, config + "/user-dirs.dirs", kSmallFileMostBytes);
        std::string line;
        while (std::getline(in, line)) {
            const std::string key = "XDG_DESKTOP_DIR=";
            // Only a line that starts exactly with the key counts, so an indented or commented-out
            // entry is passed over. The first line that matches decides, because the loop breaks
            // after it whatever it held.
            if (line.compare(0, key.size(), key) != 0)
                continue;
            std::string value = line.substr(key.size());
            // The quotes go only when both ends have one: "\"$HOME/Desk\"" becomes "$HOME/Desk".
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            // "$HOME" counts only as a whole word: "$HOMEX/a" stays as it is and then fails the
            // absolute-path test. With home "/home/u", "$HOME/Desktop" becomes "/home/u/Desktop".
            // A home of "/" adds nothing, so the result is "/Desktop", not "//Desktop". With no
            // home the whole value becomes empty.
            if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
                value = home.empty() ? std::string() : (home == "/" ? std::string() : home) + value.substr(5);
            // Trailing slashes are cut, but a lone "/" is kept: "/home/u/Desktop//" becomes
            // "/home/u/Desktop".
            while (value.size() > 1 && value.back() == '/')
                value.pop_back();
            // A value that is empty, relative or holds a "/../" step is refused, and the fallback
            // below is used.
            if (!value.empty() && value.front() == '/' && value.find("/../") == std::string::npos)
                return value;
            break;
        }
    }
    return home.empty() ? std::string() : BelowFolder(home, "Desktop");
}

} // namespace

bool SHGetFolderPathW(int csidl, std::u16string& path)
{
    // The tail stays empty for the numbers whose folder is the base itself.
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
        base = UserDataHome();
        break;
    case CSIDL_PERSONAL:
        base = UserHomeFolder();
        break;
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        // The desktop comes back as a whole path, so it needs no tail.
        base = DesktopFolder();
        break;
    case CSIDL_PROGRAMS:
    case CSIDL_STARTMENU:
        base = UserDataHome();
        tail = base.empty() ? std::string() : "/applications";
        break;
    case CSIDL_STARTUP:
        base = UserConfigHome();
        tail = base.empty() ? std::string() : "/autostart";
        break;
    default:
        return false;
    }
    // An empty base gives false even where a tail was set, so a lone tail such as "/Program Files"
    // never becomes a path at the file system's root.
    if (base.empty())
        return false;
    path = FromNativePath(base + tail);
    return true;
}
