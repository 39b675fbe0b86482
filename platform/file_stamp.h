// What a file is at one moment: the file itself (device and inode, so that a second path to it is
// known), its size and its last changes. A file that still has the same stamp is the same file,
// unchanged as far as the file system can tell.
#pragma once

#include <cstdint>

struct stat;

struct STR_FILE_STAMP {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t Size = 0;
    int64_t ModifiedNs = 0;               // nanoseconds since 1970
    int64_t ChangedNs = 0;                // the status change: unlike ModifiedNs, no tool can set it back
    bool Valid = false;                   // false: not taken (the file could not be examined)

    bool SameFile(const STR_FILE_STAMP& other) const
    {
        return Valid && other.Valid && Device == other.Device && Inode == other.Inode;
    }
    bool operator==(const STR_FILE_STAMP&) const = default;
};

// The stamp of a regular file from its status (of a path or of an open descriptor); false, and an
// empty stamp, for anything else.
bool FileStampOf(const struct stat& info, STR_FILE_STAMP& stamp);
