#include "system/file_tests.h"

#include "platform/find_files.h"
#include "text/native_path.h"
#include "system/path_text.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsDirectoryByStatus(const std::u16string& path)
{
    struct stat info {};
    return stat(ToNativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool FileExists(const std::u16string& path)
{
    if (path.size() < 4)
        return false;
    // A local path whose own status cannot be read names nothing, neither a folder nor a file
    // nor a link: one look answers (the common case of a name looked up before it is made).
    if (IsLocalPath(path)) {
        struct stat info {};
        if (lstat(ToNativePath(path).c_str(), &info) != 0)
            return false;
    }
    if (IsFolder(path))
        return false;
    // The name is taken as it is: "?" and "*" are characters of file names here, never a
    // pattern that another file could match.
    WIN32_FIND_DATAW data;
    return GetPathFindData(path, data);
}

bool FileExistsWithAccess(const std::u16string& path, bool writable)
{
    if (path.size() < 4 || IsFolder(path))
        return false;
    return access(ToNativePath(path).c_str(), writable ? W_OK : F_OK) == 0;
}

bool IsFolder(const std::u16string& path)
{
    if (IsLocalPath(path)) {
        if (path.size() < 3)
            return false;
        const uint32_t attributes = GetFileAttributes(path);
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    if (access(ToNativePath(path).c_str(), F_OK) != 0)
        return false;
    return IsDirectoryByStatus(path);
}

bool PathExists(const std::u16string& path)
{
    struct stat info {};
    return !path.empty() && stat(ToNativePath(path).c_str(), &info) == 0;
}

bool DirectoryExists(const std::u16string& path)
{
    std::u16string folder = path;
    while (!folder.empty() && folder.back() == u'/')
        folder.pop_back();
    return !folder.empty() && IsDirectoryByStatus(folder);
}

bool IsValidFileName(const std::u16string& name)
{
    if (name.empty() || name.size() > 255)
        return false;
    return name.find_first_of(u"\\/:*?\"<>|") == std::u16string::npos;
}

bool IsValidLocalPath(const std::u16string& path)
{
    if (path.size() < 4 || path[0] != u'/' || !IsLocalPath(path))
        return false;
    return IsValidFileName(GetFileNameFromPath(path, false));
}
