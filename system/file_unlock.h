#pragma once
// Waiting until a file can be opened for reading and writing with no other handle open on
// it, as a message file must be before it is read.

#include <cstdint>
#include <string>

struct stat;

// Tries to open the file alone every 100 ms (pending window messages are dispatched
// between the attempts) for at most the seconds. True when it still could not be opened
// when the wait ran out; false when it opened, or at once for a network path. A missing
// file, a file that may not be written and a file that another process holds open all
// count as locked. A wait of 0 makes exactly one attempt.
bool WaitForFileUnlock(const std::u16string& path, uint32_t seconds);

// The same wait, keeping the open that found the file free: its descriptor (opened for
// reading and writing, non-blocking, close-on-exec; the caller closes it), or -1 when the
// file still could not be opened alone when the wait ran out. A file that may not be written
// at all (a read-only file system or mount, no write permission) is opened for reading only
// at once, and the same test for other holders decides. A network path is opened for
// reading only, without the test, and gives -1 only when that open fails.
int OpenWhenUnlocked(const std::u16string& path, uint32_t seconds);

// OpenWhenUnlocked for a path that must name a regular file, with the file's status in info
// when it opened. A path that names nothing or no regular file gives -1 at once, without the
// wait: the first attempt's open is looked at before its test, and when that open fails the
// path is looked at. A network path is looked at first and then opened as OpenWhenUnlocked
// opens it.
int OpenRegularWhenUnlocked(const std::u16string& path, uint32_t seconds, struct stat& info);

// OpenRegularWhenUnlocked with no wait, for a file of a folder held open: the name (one entry of
// the folder, in the file system's bytes) is opened relative to the folder's descriptor, so the
// folders above it are not looked up again for each file. The same tests and the same results as
// one attempt on the file's whole local path; a name with "/" in it gives -1.
// With leased given, the descriptor keeps the write lease that found the file alone, where one
// did (leased tells): until it is given back (GiveBackLease) or the descriptor closed, an open
// of the file elsewhere waits, so that the caller may read the file in that time and know that
// nobody else had it open meanwhile.
int OpenRegularInFolderWhenUnlocked(int folder, const std::string& name, struct stat& info,
                                    bool* leased = nullptr);

// Gives back the write lease of a descriptor that OpenRegularInFolderWhenUnlocked kept.
void GiveBackLease(int fd);

// Whether the file can be opened for reading and writing while nobody else has it open.
bool IsFileFree(const std::u16string& path);

// Whether another open of the file keeps it from being opened for reading with no other
// handle open on it; false when it opens alone or cannot be opened at all.
bool IsFileHeldElsewhere(const std::u16string& path);
