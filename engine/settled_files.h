// Steps cut short, put right and told: each file that the settling of a store folder found under
// a private name (a deletion or a compare-window action cut short) is named in the error log,
// with what became of it, as a refused action is.
#pragma once

#include "platform/trash.h"

#include <functional>
#include <string>
#include <vector>

// The error log's entry for one settled file: its folder, its path, what was found and what was
// done.
std::vector<std::u16string> SettledFileEntry(const STR_SETTLED_FILE& settled);

// One line for a status line: where the settled file is now, by its path (beside a new file, in
// the trash, or still under its private name), and that the error log says more.
std::u16string SettledFileSummary(const STR_SETTLED_FILE& settled);

// From now on, each file settled in this process is logged in the error log whose path errorsFile
// gives at that moment, and given to echo too when there is one (a tool writes it on standard
// error), and its summary to status when there is one (the program's status line; called on the
// settling's thread). Null errorsFile: nobody is told any more.
void TellSettledFilesInErrorLog(std::function<std::u16string()> errorsFile,
                                std::function<void(const std::vector<std::u16string>& lines)> echo = {},
                                std::function<void(const std::u16string& summary)> status = {});
