// What the compare window does with the files it shows, without any widget.
#pragma once

#include "platform/file_stamp.h"
#include "text/date_types.h"

#include <string>

// What a file action came to.
enum class FileActionResult {
    Done,
    Changed, // the file is not the one shown (another program replaced or changed it): left alone
    Failed,  // the file is missing, or a step failed: left where it was
};

// The stamp of the file at the path as it is now, not following a link (not valid for anything
// but a regular file): what a panel shows, for the actions on it.
STR_FILE_STAMP ShownFileStamp(const std::u16string& path);

// Moves a message file into the folder as "<name>.msg" (numbered "<name>_1.msg", ... while
// such a file exists). The copy is made first and keeps the source's last-write time; then the
// source is taken away from its path (so that a file another program puts there meanwhile
// stays) and removed only when it is the file shown (when given) and holds the bytes copied. The
// new path, or empty when the file is missing, is not the one shown, or any step failed (then the
// source is where it was and no copy is left); result (when given) tells which.
std::u16string MoveMessageFile(const std::u16string& source, const std::u16string& folder,
                               const STR_FILE_STAMP* shown = nullptr, FileActionResult* result = nullptr);

// Deletes the file for good, only when it is the file shown (when given): it is taken away from
// its path first, so that a file another program puts there meanwhile stays.
FileActionResult WipeMessageFile(const std::u16string& path, const STR_FILE_STAMP* shown);

// What the watch on a shown file finds.
enum class FileWatchResult { Unchanged, Missing, Modified };

// Compares the file's last-write time (whole seconds) with the one stored at load; the new time
// goes to current when the file exists.
FileWatchResult CheckShownFile(const std::u16string& path, const CTime& stored, CTime& current);
