// Walks over menu trees: enabling, checking, finding and collecting commands, copying a tree,
// and the two texts of a command. A command's id is kept in its action's data; separators,
// popups and actions without data have id 0.
#pragma once

#include <QAction>
#include <QMenu>

#include <string>
#include <vector>

int MenuCommandId(const QAction* action);
void SetMenuCommandId(QAction* action, int id);

// Every command item, in every popup, enabled or greyed and disabled.
void EnableAllMenuItems(QMenu* menu, bool enable);
// The command with the id checked, every other command unchecked.
void CheckOnlyMenuItem(QMenu* menu, int commandId);
bool MenuContainsCommand(QMenu* menu, int commandId);
// Appends the id of every command that has one.
void CollectMenuCommands(QMenu* menu, std::vector<int>& ids);
// Appends the source's items to the target: popups as new popups filled the same way, commands
// with their ids and texts (64 characters at most), items without an id as separators.
void CopyMenuTree(QMenu* source, QMenu* target);

// The command's text ("&" marks, and a tab before its shortcut) made into a label and a label
// with shortcut; see MenuTextToLabels.
void GetMenuItemTexts(QMenu* menu, int commandId, std::u16string& label, std::u16string& labelWithShortcut,
                      bool clear);
