/*
 * Fills a stamp from a status only for a regular file, with times in whole nanoseconds.
 */
#include "platform/file_stamp.h"

#include <sys/stat.h>

bool FileStampOf(const struct stat& info, STR_FILE_STAMP& stamp)
{
    // The stamp is reset first, so a false return leaves Valid false.
    stamp = STR_FILE_STAMP();
    if (!S_ISREG(info.st_mode))
        return false;
    stamp.Device = static_cast<uint64_t>(info.st_dev);
    stamp.Inode = static_cast<uint64_t>(info.st_ino);
    stamp.Size = static_cast<uint64_t>(info.st_size);
    // For example, 2 seconds and 5 nanoseconds give 2000000005.
    stamp.ModifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.ChangedNs = static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    stamp.Valid = true;
    return true;
}
