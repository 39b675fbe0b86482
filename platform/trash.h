// The recycle bin: the user's freedesktop trash ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash). A trashed entry goes to "files/" under a unique name and its
// original path and deletion time are written to "info/<name>.trashinfo".
#pragma once

#include "platform/file_stamp.h"

#include <string>
#include <vector>

// The trash folder (without a trailing "/"); empty when neither XDG_DATA_HOME nor HOME is set.
std::string GetTrashFolder();

// The step of a move into the trash that failed.
enum class TrashStep {
    None,
    Find,    // finding the file or folder to move
    Folder,  // making the trash's folders
    Record,  // writing the entry's info record in "info/"
    Copy,    // copying the entry onto the trash's file system (the original is on another one)
    Move,    // putting the entry (or its copy) in "files/"
    Removal, // removing the original from its own folder
    Changed, // the file is not the one expected, or was changed while it was moved: it is left in its folder
};

struct STR_TRASH_FAILURE {
    TrashStep Step = TrashStep::None;
    int Error = 0; // the system's error (errno) of that step; ESTALE for Changed
    // Another file took the original's path while the original was away, so the original went
    // back beside it under this name (both are kept); empty when it went to its path.
    std::string KeptAs;
    // The original could not go back at all (its put-back was refused too): it lies under this
    // private name in its folder, which the next SettleTakenFiles of the folder puts right.
    std::string LeftHidden;
};

// Moves a file or folder (given as a native path) into the trash; false when it does not
// exist or cannot be moved, in which case nothing is left behind in the trash and failure (when
// given) tells the step that failed and its system's error. The entry's info text is written
// first, to a waiting file of the trash; then the entry is taken away from its path to a private
// name beside it in its own folder (".trashing-" and the waiting file's own tail), so that what is
// moved or copied and removed is the file taken, whatever another program puts at the path
// meanwhile; then its info record is put in place, which also takes the name (as the desktop's
// trash does), and the entry follows it into "files/". Across file systems the entry is copied,
// the copy flushed to the disk, and the original removed last; when the original cannot be
// removed, the copy goes again (a folder's copy stays, with its info file: part of the folder
// may be gone), and the original goes back to its path.
// With expected, only the regular file of that stamp (identity, size, times) is moved: a file
// found with another before it is taken stays where it is, and one found changed or replaced
// after (checked when taken, after its copy and before the original is removed, and once it is in
// "files/") goes back to its path (TrashStep::Changed); when another file took the path
// meanwhile, it goes beside it under a name of its own (KeptAs), and neither is lost. Without
// expected the file taken is checked the same way from its take on.
// Work files in the trash (a hidden partial copy, a waiting info file) carry the id and start
// time of the process that made them and the system it runs on (boot and pid namespace); the
// first move of a process removes those of this system whose maker no longer runs (a process
// killed in the middle of a move), and those of other systems sharing the folder, or without a
// maker in their name, once they are a day old. A waiting info file is linked to the record it
// was made for, so that the record of a move cut short is finished with it: it stays when its
// entry reached "files/", and goes when the entry never left its folder. The file such a move had
// taken away goes back to its path (beside a file that took the path meanwhile), or, once its
// copy reached "files/" with the record, is removed when its bytes are the copy's.
[[nodiscard]] bool MoveToTrash(const std::string& nativePath, STR_TRASH_FAILURE* failure = nullptr,
                               const STR_FILE_STAMP* expected = nullptr); // errno: the system's error

// What settling a step cut short did with a file that the step had taken away from its path.
enum class SettledAs {
    Back,       // it is at its path again
    KeptBeside, // another file had taken the path meanwhile: both are kept, this one under now
    Trashed,    // its copy was in the trash with its record: it was removed, as the move would have done
    Stays,      // it could not go back (error), or nothing tells its path: it stays under its private name
};
struct STR_SETTLED_FILE {
    std::string kind;  // "trashing" (a move into the trash) or "taken" (a file action of the compare window)
    std::string taken; // the private name it lay under, as a path
    std::string path;  // the path it was taken from; empty when nothing tells it
    SettledAs as = SettledAs::Stays;
    std::string now;   // KeptBeside: its name beside the path; Trashed: its entry in the trash
    int error = 0;     // Stays: the system's error of the put-back (0: its path is not known)
};

// Puts right in a folder what steps cut short (their process killed, or a put-back that failed)
// left there under a private name (TakenNameBeside, taken_file.h) and whose step no longer runs:
// a move into the trash whose waiting info file is still in the trash is finished by it (see
// MoveToTrash); any other such file goes back to its path, beside a file that took the path
// meanwhile. Each one found is told to the teller and returned.
std::vector<STR_SETTLED_FILE> SettleTakenFiles(const std::string& folder);

// Who is told of each file settled in this process, by SettleTakenFiles or by the clean-up of the
// first move into the trash (null: nobody).
using SettledFileTeller = void (*)(const STR_SETTLED_FILE& settled);
void SetSettledFileTeller(SettledFileTeller teller);

// For tests: a step of MoveToTrash replaced or watched. Null restores the plain behaviour.
struct STR_TRASH_TEST_HOOKS {
    bool alwaysCopy = false;                     // move as across file systems
    bool (*removeSource)(const std::string&) = nullptr; // replaces the removal of the taken original
    // In the order they come: "pending" (the info text is written), "taken" (the original is
    // under its private name), "info" (the record is in place), "copy" (the copy is made), "file"
    // (the entry is in files/), "original" (after a copy, the original is removed).
    void (*afterStep)(const char* step) = nullptr;
    int (*link)(const char* from, const char* to) = nullptr; // replaces the link of the record (as ::link)
};
void SetTrashTestHooks(const STR_TRASH_TEST_HOOKS* hooks);

// A path with every byte other than letters, digits, "/", "-", "_", "." and "~" written as
// "%XX" (as in file URLs and trash info files).
std::string PercentEncodePath(const std::string& path);

// The ".trashinfo" text for an entry: its absolute path percent-encoded and the local time
// given as seconds since 1970.
std::string MakeTrashInfo(const std::string& absolutePath, long long deletionTime);
