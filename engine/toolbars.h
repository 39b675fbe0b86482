// The buttons of the results toolbar and their file "Toolbars.xml": which of the commands the
// toolbar can show are buttons, in which order, with or without their caption.
#pragma once

#include "engine/records.h"
#include "engine/results_commands.h"
#include "engine/shared_lists.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr char16_t kToolbarsFileName[] = u"Toolbars.xml";

// The index of the first entry with the command id, its copy in found; -1 when there is none
// (found unchanged).
int32_t FindToolbarCommand(int32_t commandId, const std::vector<STR_TOOLBAR_BUTTON>& list, STR_TOOLBAR_BUTTON& found);

// Appends the buttons of the file's "Results" toolbar: separators, and the commands found
// among the available ones with the file's caption flag; other ids are dropped. A missing or
// unreadable file adds nothing. False when the file is there but was not read whole: it cannot
// be read, is not well-formed (what comes before the damage is read) or lacks its root
// "toolbars".
bool LoadToolbarsXml(const std::u16string& path, const std::vector<STR_TOOLBAR_BUTTON>& commands,
                     std::vector<STR_TOOLBAR_BUTTON>& buttons);

// The caption, tooltip and toggle flag of a command that can be a toolbar button; false for any
// other command (Close, Select None, Toggle Highlight, Refresh, the group commands, ...). A
// command whose caption or tooltip comes from its menu text leaves that text as it came in; the
// toggle flag is set to 1 where the command toggles and never set to 0.
bool GetToolbarCommandCaption(const int32_t& commandId, std::u16string& caption, std::u16string& toolTip,
                              int32_t& isToggle);

// The tooltip a menu text gives: without "&", a tab turned into " [" with "]" at the end
// ("Delete\tCtrl+D" gives "Delete [Ctrl+D]"); at most 63 characters of the menu text are read.
std::u16string ToolbarTooltipFromMenuText(const std::u16string& menuText);

// Appends every command of the menu (submenus included, in menu order) that can be a toolbar
// button and has a picture, with its caption, tooltip, toggle flag and picture size.
void BuildToolbarCommandList(const std::vector<STR_RESULTS_MENU_ENTRY>& menu, std::vector<STR_TOOLBAR_BUTTON>& commands);

// Writes the buttons as the file's "Results" toolbar, keeping everything else the file holds;
// a new file is made when there is none or it is empty. False when the file could not be written, or when it
// exists but cannot be read whole or lacks its "toolbars" element: such a file is left as it
// was, and the buttons are not stored.
bool SaveToolbarsXml(const std::u16string& path, const std::vector<STR_TOOLBAR_BUTTON>& buttons);
// Writes a new toolbar file holding the buttons in place of the file, whatever it holds; for a
// file that start-up could not read whole and has kept a copy of. False when it cannot be
// written (the file is then left as it was).
bool ReplaceToolbarsXml(const std::u16string& path, const std::vector<STR_TOOLBAR_BUTTON>& buttons);

// The default toolbar: Delete, Mark, a separator, Previous Message, Previous Original, Next
// Original, Next Message, a separator and the Preview Pane without its caption; commands that
// are not available are left out, separators never.
void SetDefaultToolbarButtons(const std::vector<STR_TOOLBAR_BUTTON>& commands, std::vector<STR_TOOLBAR_BUTTON>& list);

// The settings page's Apply: the buttons become the program's toolbar and are written to the
// file; true when the file holds them. The open results windows are then told to rebuild. read is
// the file's stamp as start-up (or the last Apply) left it: a file another writer changed since
// is kept beside itself under a number first (noted in the error log at errorsFile), and is not
// written over when it cannot be kept.
bool ApplyToolbarButtons(const std::u16string& toolbarsFile, const std::vector<STR_TOOLBAR_BUTTON>& buttons,
                         std::vector<STR_TOOLBAR_BUTTON>& programButtons, STR_LIST_FILE_STAMP& read,
                         const std::u16string& errorsFile);

// The toolbar at start-up: the available commands (the separator entry, then the commands of
// the results menu that can be buttons), and the buttons of the toolbar file; the defaults when
// the file does not exist or no button could be read from a damaged one (a file read whole that
// holds no button keeps the toolbar empty). False when the file was not read whole.
bool LoadResultsToolbar(const std::u16string& toolbarsFile, std::vector<STR_TOOLBAR_BUTTON>& commands,
                        std::vector<STR_TOOLBAR_BUTTON>& buttons);
