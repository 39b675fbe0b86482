/*
 * Answers access questions about files and folders: lock and write tests, control and access
 * rights through the platform security layer, and the owner's name looked up from the file's uid.
 * GetFileOwnerName reports each failed step as an "Unknown" text with an error number built by
 * WithNumber.
 */
#include "system/file_access.h"
#include "text/block_file_reader.h"

#include "platform/file_security.h"
#include "text/native_path.h"
#include "platform/win_error.h"
#include "system/exclusive_file.h"
#include "system/file_names.h"
#include "system/file_tests.h"
#include "system/file_unlock.h"
#include "text/codepage.h"

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::u16string WithNumber(const char* text, uint32_t number)
{
    // "Unknown [CreateFile: " with 13 gives "Unknown [CreateFile: 13]"; the ASCII text is widened
    // byte by byte.
    const std::string whole = text + std::to_string(number) + "]";
    return std::u16string(whole.begin(), whole.end());
}

} // namespace

bool IsFileLocked(const std::u16string& path)
{
    return FileExists(path) && IsFileHeldElsewhere(path);
}

bool IsFileWritable(const std::u16string& path)
{
    const std::string native = ToNativePath(path);
    // The existence test comes first so a missing path gives false on its own account, before W_OK
    // is tried.
    if (path.empty() || access(native.c_str(), F_OK) != 0)
        return false;
    return access(native.c_str(), W_OK) == 0;
}

bool CanWriteToFolder(const std::u16string& folder)
{
    std::u16string base = folder;
    // Trailing slashes are dropped, but a lone "/" is kept.
    while (base.size() > 1 && base.back() == u'/')
        base.pop_back();
    if (!DirectoryExists(base))
        return false;
    const std::u16string probe = BuildFilePath(base, u"Access", u"lok", true, true, false);
    // The exclusive create never opens an existing file or follows a link. The empty byte string
    // makes the probe a zero-length file.
    if (!WriteNewFileExclusive(probe, std::string()))
        return false;
    unlink(ToNativePath(probe).c_str());
    return true;
}

bool HasControlRights(const std::u16string& path, const std::u16string& account)
{
    uint32_t rights = 0;
    if (!GetEffectiveRightsForAccount(path, account, rights))
        return false;
    constexpr uint32_t kWanted = READ_CONTROL | WRITE_DAC | WRITE_OWNER;
    // All three rights must be held; any one missing gives false.
    return (rights & kWanted) == kWanted;
}

bool HasFileAccess(const std::u16string& path, uint32_t& accessMask)
{
    struct stat info {};
    if (path.empty() || stat(ToNativePath(path).c_str(), &info) != 0)
        return false;
    const GENERIC_MAPPING mapping{ FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS };
    MapGenericMask(accessMask, mapping);
    bool granted = false;
    return AccessCheckForProcess(path, accessMask, granted) && granted;
}

std::u16string GetFileOwnerName(const std::u16string& path)
{
    const int fd = path.empty() ? -1 : OpenToLookAt(ToNativePath(path));
    if (fd < 0)
        return WithNumber("Unknown [CreateFile: ", path.empty() ? ERROR_FILE_NOT_FOUND : WinErrorFromErrno(errno));
    struct stat info {};
    const bool known = fstat(fd, &info) == 0;
    const uint32_t statError = known ? 0 : WinErrorFromErrno(errno);
    close(fd);
    if (!known)
        return WithNumber("Unknown [GetSecurityInfo: ", statError);
    // getpwuid_r puts the entry's strings into this buffer. Any error other than none, ENOENT or
    // ESRCH, such as ERANGE for a buffer too small, gives the last text.
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    const int error = getpwuid_r(info.st_uid, &entry, buffer.data(), buffer.size(), &found);
    if (error == 0 && found != nullptr && found->pw_name != nullptr)
        return NarrowToWide(found->pw_name, kCodePageUtf8, kCodePageUtf8);
    // A uid without an account comes back as success with a null result, or as ENOENT or ESRCH.
    if (error == 0 || error == ENOENT || error == ESRCH)
        return u"Unknown for specified SID";
    return u"Unknown [Error in LookupAccountSid]";
}
