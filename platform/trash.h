// The recycle bin: the user's freedesktop trash ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash). A trashed entry goes to "files/" under a unique name and its
// original path and deletion time are written to "info/<name>.trashinfo".
#pragma once

#include <string>

// The trash folder (without a trailing "/"); empty when neither XDG_DATA_HOME nor HOME is set.
std::string GetTrashFolder();

// Moves a file or folder (given as a native path) into the trash; false when it does not
// exist or cannot be moved, in which case nothing is left behind in the trash.
bool MoveToTrash(const std::string& nativePath);

// A path with every byte other than letters, digits, "/", "-", "_", "." and "~" written as
// "%XX" (as in file URLs and trash info files).
std::string PercentEncodePath(const std::string& path);

// The ".trashinfo" text for an entry: its absolute path percent-encoded and the local time
// given as seconds since 1970.
std::string MakeTrashInfo(const std::string& absolutePath, long long deletionTime);
