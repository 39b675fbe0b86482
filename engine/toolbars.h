// The buttons of the results toolbar and their file "Toolbars.xml": which of the commands the
// toolbar can show are buttons, in which order, with or without their caption.
#pragma once

#include "engine/records.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr char16_t kToolbarsFileName[] = u"Toolbars.xml";

// The index of the first entry with the command id, its copy in found; -1 when there is none
// (found unchanged).
int32_t FindToolbarCommand(int32_t commandId, const std::vector<STR_TOOLBAR_BUTTON>& list, STR_TOOLBAR_BUTTON& found);

// Appends the buttons of the file's "Results" toolbar: separators, and the commands found
// among the available ones with the file's caption flag; other ids are dropped. A missing or
// unreadable file adds nothing.
void LoadToolbarsXml(const std::u16string& path, const std::vector<STR_TOOLBAR_BUTTON>& commands,
                     std::vector<STR_TOOLBAR_BUTTON>& buttons);

// Writes the buttons as the file's "Results" toolbar, keeping everything else the file holds;
// a new file is made when there is none. False when the file could not be written, or when it
// exists but cannot be read whole (it is then left as it was).
bool SaveToolbarsXml(const std::u16string& path, const std::vector<STR_TOOLBAR_BUTTON>& buttons);

// The default toolbar: Delete, Mark, a separator, Previous Message, Previous Original, Next
// Original, Next Message, a separator and the Preview Pane without its caption; commands that
// are not available are left out, separators never.
void SetDefaultToolbarButtons(const std::vector<STR_TOOLBAR_BUTTON>& commands, std::vector<STR_TOOLBAR_BUTTON>& list);

// The toolbar at start-up: the buttons of the toolbar file; the defaults when the file does
// not exist (a file that holds no button keeps the toolbar empty). The available commands
// begin with the separator entry.
void LoadResultsToolbar(const std::u16string& toolbarsFile, std::vector<STR_TOOLBAR_BUTTON>& commands,
                        std::vector<STR_TOOLBAR_BUTTON>& buttons);
