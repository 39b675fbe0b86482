// What the compare window does with the files it shows, without any widget.
#pragma once

#include "text/date_types.h"

#include <string>

// Moves a message file into the folder as "<name>.msg" (numbered "<name>_1.msg", ... while
// such a file exists). The source is deleted only after the copy was written and read back
// equal; the copy keeps the source's last-write time. The new path, or empty when the file is
// missing or any step failed (then the source is where it was and no copy is left).
std::u16string MoveMessageFile(const std::u16string& source, const std::u16string& folder);

// What the watch on a shown file finds.
enum class FileWatchResult { Unchanged, Missing, Modified };

// Compares the file's last-write time (whole seconds) with the one stored at load; the new time
// goes to current when the file exists.
FileWatchResult CheckShownFile(const std::u16string& path, const CTime& stored, CTime& current);
