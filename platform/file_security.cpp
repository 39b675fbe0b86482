/*
 * Gives Windows-style file rights from the file's owner, group and permission bits.
 * GetEffectiveRightsForAccount looks up a named account and its groups and then applies exactly
 * one class of bits. AccessCheckForProcess turns a requested mask into an access mode and tests it
 * with the process's effective ids. MapGenericMask expands the generic bits of a mask first, so
 * the other two only see specific rights.
 */
#include "platform/file_security.h"

#include "text/native_path.h"
#include "platform/win_error.h"
#include "text/codepage.h"

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t kReadRights = FILE_READ_DATA | FILE_READ_EA;
constexpr std::uint32_t kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD;
constexpr std::uint32_t kControlRights = WRITE_DAC | WRITE_OWNER | FILE_WRITE_ATTRIBUTES;
// Every account holds these rights, whatever the permission bits say.
constexpr std::uint32_t kEveryone = READ_CONTROL | SYNCHRONIZE | FILE_READ_ATTRIBUTES;

// The rights that the permission bits give for one class (owner, group or others).
std::uint32_t RightsFromBits(mode_t bits)
{
    std::uint32_t rights = 0;
    // The bits are one class of three: 4 is read, 2 is write, 1 is run. For example, 6 gives the
    // read and write rights but not FILE_EXECUTE.
    if (bits & 4)
        rights |= kReadRights;
    if (bits & 2)
        rights |= kWriteRights;
    if (bits & 1)
        rights |= FILE_EXECUTE;
    return rights;
}

bool InGroup(gid_t group, gid_t primary, const std::vector<gid_t>& groups)
{
    // The account's primary group counts even when the list lacks it.
    if (group == primary)
        return true;
    for (gid_t member : groups) {
        if (member == group)
            return true;
    }
    return false;
}

} // namespace

void MapGenericMask(std::uint32_t& mask, const GENERIC_MAPPING& mapping)
{
    if (mask & GENERIC_READ)
        mask |= mapping.GenericRead;
    if (mask & GENERIC_WRITE)
        mask |= mapping.GenericWrite;
    if (mask & GENERIC_EXECUTE)
        mask |= mapping.GenericExecute;
    if (mask & GENERIC_ALL)
        mask |= mapping.GenericAll;
    // The generic bits are cleared after they are expanded, so the mask ends up holding only
    // specific rights.
    mask &= ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
}

bool GetEffectiveRightsForAccount(const std::u16string& path, const std::u16string& account, std::uint32_t& rights)
{
    struct stat info {};
    if (stat(ToNativePath(path).c_str(), &info) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    const std::string name = WideToNarrow(account, kCodePageUtf8, kCodePageUtf8);
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    // A user entry larger than the 16384-byte buffer makes getpwnam_r fail, and that failure is
    // reported the same way as an unknown account.
    if (name.empty() || getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    // When the array is too small, getgrouplist returns -1 and sets count to the number it needs,
    // so a single retry with that size gets every group.
    if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0 && count > 0) {
        groups.resize(static_cast<std::size_t>(count));
        getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count);
    }
    groups.resize(static_cast<std::size_t>(count < 0 ? 0 : count));
    // The superuser gets every right, whatever the bits say.
    if (found->pw_uid == 0) {
        rights = FILE_ALL_ACCESS;
        return true;
    }
    rights = kEveryone;
    // Only the first class that matches applies, as in POSIX. With mode 0047 the owner gets no
    // read or write right, even though others may read.
    if (found->pw_uid == info.st_uid)
        rights |= RightsFromBits((info.st_mode >> 6) & 7) | kControlRights | DELETE;
    else if (InGroup(info.st_gid, found->pw_gid, groups))
        rights |= RightsFromBits((info.st_mode >> 3) & 7);
    else
        rights |= RightsFromBits(info.st_mode & 7);
    return true;
}

bool AccessCheckForProcess(const std::u16string& path, std::uint32_t mask, bool& granted)
{
    const std::string native = ToNativePath(path);
    struct stat info {};
    if (stat(native.c_str(), &info) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    int mode = 0;
    if (mask & kReadRights)
        mode |= R_OK;
    if (mask & (kWriteRights | DELETE))
        mode |= W_OK;
    if (mask & FILE_EXECUTE)
        mode |= X_OK;
    // An empty mask needs no check. AT_EACCESS tests with the effective ids, and DELETE is tested
    // as write access on the file itself.
    granted = mode == 0 || faccessat(AT_FDCWD, native.c_str(), mode, AT_EACCESS) == 0;
    if (granted && (mask & kControlRights))
        granted = geteuid() == 0 || geteuid() == info.st_uid;
    return true;
}
