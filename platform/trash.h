// Moving files to the desktop's trash (the freedesktop.org trash layout) instead of deleting
// them: the file goes to "<trash>/files/<name>" and "<trash>/info/<name>.trashinfo" records
// where it came from and when, so a file manager can restore it. Nothing is ever unlinked.
#pragma once

#include <string>

// The home trash: "$XDG_DATA_HOME/Trash", else "~/.local/share/Trash".
std::string GetHomeTrashFolder();

// Moves the file (a native path) into the trash folder given, or the home trash when empty;
// when the home trash is on another file system the file system's own "<top>/.Trash-<uid>" is
// used. On success the path of the file in the trash is stored in trashedPath when asked.
// False, with the file left in place and no info file left behind, on any failure.
bool MoveToTrash(const std::string& path, const std::string& trashFolder = std::string(),
                 std::string* trashedPath = nullptr);
