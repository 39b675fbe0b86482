/*
 * Maps errno values to Windows error codes and keeps a last error for each thread, in the way
 * GetLastError does.
 */
#include "platform/win_error.h"

#include <cerrno>

namespace {

// Each thread sees only its own errors, starting at ERROR_SUCCESS.
thread_local uint32_t t_lastError = ERROR_SUCCESS;

} // namespace

uint32_t WinErrorFromErrno(int error)
{
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    // EISDIR is reported as access denied.
    case EISDIR: return ERROR_ACCESS_DENIED; // as Windows answers a file call on a folder
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ETXTBSY:
    case EAGAIN: return ERROR_SHARING_VIOLATION;
    case EDEADLK: return ERROR_LOCK_VIOLATION;
    case ENOSPC: return ERROR_DISK_FULL;
    case EDQUOT: return ERROR_HANDLE_DISK_FULL;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case EILSEQ: return ERROR_INVALID_NAME;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY: return ERROR_BUSY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EIO: return ERROR_IO_DEVICE;
    case ENXIO: return ERROR_DEV_NOT_EXIST;
    case ENODEV: return ERROR_BAD_UNIT;
    case ENOMEDIUM: return ERROR_NOT_READY;
    case EMLINK: return ERROR_TOO_MANY_LINKS;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case EUCLEAN: return ERROR_FILE_CORRUPT;
    case ENOSYS: return ERROR_CALL_NOT_IMPLEMENTED;
    case EFAULT: return ERROR_NOACCESS;
    default:
        // No Windows code says the same: the system's own error is kept.
        if (error > 0 && static_cast<uint32_t>(error) <= kErrnoErrorLast - kErrnoErrorBase)
            return kErrnoErrorBase + static_cast<uint32_t>(error);
        return ERROR_INVALID_FUNCTION;
    }
}

int ErrnoOfWinError(uint32_t code)
{
    // Mapped codes such as ERROR_FILE_NOT_FOUND, and kErrnoErrorBase itself, give 0.
    return code > kErrnoErrorBase && code <= kErrnoErrorLast ? static_cast<int>(code - kErrnoErrorBase) : 0;
}

uint32_t GetLastError()
{
    return t_lastError;
}

void SetLastError(uint32_t error)
{
    t_lastError = error;
}

uint32_t SetLastErrorFromErrno()
{
    // Reads errno at once, so it must be called before another call can change errno.
    t_lastError = WinErrorFromErrno(errno);
    return t_lastError;
}
