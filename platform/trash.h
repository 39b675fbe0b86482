// The recycle bin: the user's freedesktop trash ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash). A trashed entry goes to "files/" under a unique name and its
// original path and deletion time are written to "info/<name>.trashinfo".
#pragma once

#include <string>

// The trash folder (without a trailing "/"); empty when neither XDG_DATA_HOME nor HOME is set.
std::string GetTrashFolder();

// Moves a file or folder (given as a native path) into the trash; false when it does not
// exist or cannot be moved, in which case nothing is left behind in the trash. The entry's info
// file is put in place only once the entry is in "files/", so that a process ended between the
// two leaves no info file without its entry. Across file systems the entry is copied, the copy
// flushed to the disk, and the original removed last; when the original cannot be removed, the
// copy goes again (a folder's copy stays, with its info file: part of the folder may be gone).
// Work files in the trash (a hidden partial copy, a waiting info file) carry the id and start
// time of the process that made them and the system it runs on (boot and pid namespace); the
// first move of a process removes those of this system whose maker no longer runs (a process
// killed in the middle of a move), and those of other systems sharing the folder, or without a
// maker in their name, once they are a day old.
[[nodiscard]] bool MoveToTrash(const std::string& nativePath);  // on failure errno tells the system's error

// For tests: a step of MoveToTrash replaced or watched. Null restores the plain behaviour.
struct STR_TRASH_TEST_HOOKS {
    bool alwaysCopy = false;                     // move as across file systems
    bool (*removeSource)(const std::string&) = nullptr; // replaces the removal of the original
    void (*afterStep)(const char* step) = nullptr;      // "file": the entry is in files/; "info": its info too
};
void SetTrashTestHooks(const STR_TRASH_TEST_HOOKS* hooks);

// A path with every byte other than letters, digits, "/", "-", "_", "." and "~" written as
// "%XX" (as in file URLs and trash info files).
std::string PercentEncodePath(const std::string& path);

// The ".trashinfo" text for an entry: its absolute path percent-encoded and the local time
// given as seconds since 1970.
std::string MakeTrashInfo(const std::string& absolutePath, long long deletionTime);
