/*
 * Creates a file only when nothing exists at the path, opening with O_EXCL and O_NOFOLLOW and
 * retrying opens interrupted by a signal. It writes all the bytes in a loop that resumes after
 * partial or interrupted writes, and removes the file when a write or the close fails.
 */
#include "system/exclusive_file.h"
#include "text/block_file_reader.h"

#include "text/native_path.h"
#include "platform/win_error.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool WriteNewFileExclusive(const std::u16string& path, const std::string& bytes)
{
    if (path.empty())
        return false;
    const std::string native = ToNativePath(path);
    int fd = -1;
    do {
        fd = OpenRegularFileForWriting(native, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    const char* data = bytes.data();
    size_t left = bytes.size();
    bool written = true;
    while (left > 0) {
        const ssize_t count = write(fd, data, left);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            SetLastErrorFromErrno();
            written = false;
            break;
        }
        data += count;
        left -= static_cast<size_t>(count);
    }
    // A failed close can report a deferred write error, so it counts as a failed write.
    if (close(fd) != 0)
        written = false;
    if (!written)
        unlink(native.c_str());
    return written;
}
