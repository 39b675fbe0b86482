/*
 * Recursive walks over Qt menu trees that treat popups, separators and command actions
 * differently. A command's integer id is stored in the action's data and read back through
 * MenuCommandId, which every walk uses. Finding a command and copying a tree both go through
 * MenuText, which appends the native shortcut and caps the text length.
 */
#include "system/gui/menu_walks.h"

#include "system/resource_texts.h"

namespace {

constexpr int kMenuTextChars = 63; // a buffer of 64 with its terminator

// Appends the native shortcut after a tab unless the text already has one, then cuts the result to
// 63 characters. Example: "&Open" with Ctrl+O gives "&Open\tCtrl+O".
QString MenuText(const QAction* action)
{
    QString text = action->text();
    if (!text.contains(QLatin1Char('\t')) && !action->shortcut().isEmpty())
        text += QLatin1Char('\t') + action->shortcut().toString(QKeySequence::NativeText);
    return text.left(kMenuTextChars);
}

// A depth-first search in menu order: a popup is searched fully before the items after it, and the
// first match wins.
QAction* FindCommand(QMenu* menu, int commandId)
{
    if (!menu) return nullptr;
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            if (QAction* found = FindCommand(action->menu(), commandId)) return found;
        } else if (!action->isSeparator() && MenuCommandId(action) == commandId) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

int MenuCommandId(const QAction* action)
{
    if (!action || action->isSeparator() || action->menu()) return 0;
    bool ok = false;
    // Data that does not convert to an integer, including absent data, gives id 0.
    const int id = action->data().toInt(&ok);
    return ok ? id : 0;
}

void SetMenuCommandId(QAction* action, int id)
{
    if (action) action->setData(id);
}

void EnableAllMenuItems(QMenu* menu, bool enable)
{
    if (!menu) return;
    for (QAction* action : menu->actions()) {
        if (action->menu()) EnableAllMenuItems(action->menu(), enable);
        else if (!action->isSeparator()) action->setEnabled(enable);
    }
}

void CheckOnlyMenuItem(QMenu* menu, int commandId)
{
    if (!menu) return;
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            CheckOnlyMenuItem(action->menu(), commandId);
        } else if (!action->isSeparator()) {
            const bool match = MenuCommandId(action) == commandId;
            // Only the match is made checkable; setChecked(false) on the other items leaves
            // non-checkable items unchecked without changing them.
            if (match) action->setCheckable(true);
            action->setChecked(match);
        }
    }
}

bool MenuContainsCommand(QMenu* menu, int commandId)
{
    if (!menu) return false;
    for (QAction* action : menu->actions()) {
        // Separators give id 0, so a search for id 0 also succeeds on any separator.
        if (action->menu() ? MenuContainsCommand(action->menu(), commandId) : MenuCommandId(action) == commandId)
            return true;
    }
    return false;
}

void CollectMenuCommands(QMenu* menu, std::vector<int>& ids)
{
    if (!menu) return;
    for (QAction* action : menu->actions()) {
        if (action->menu()) CollectMenuCommands(action->menu(), ids);
        else if (const int id = MenuCommandId(action); id != 0) ids.push_back(id);
    }
}

void CopyMenuTree(QMenu* source, QMenu* target)
{
    // Copying a menu into itself is refused.
    if (!source || !target || source == target) return;
    for (QAction* action : source->actions()) {
        if (action->menu()) {
            // The popup title is capped at the same 63 characters as item texts.
            QMenu* popup = target->addMenu(action->menu()->title().left(kMenuTextChars));
            CopyMenuTree(action->menu(), popup);
        } else if (const int id = MenuCommandId(action); id != 0) {
            SetMenuCommandId(target->addAction(MenuText(action)), id);
        } else {
            // Any item without an id becomes a separator, including a text action that has no
            // data.
            target->addSeparator();
        }
    }
}

void GetMenuItemTexts(QMenu* menu, int commandId, std::u16string& label, std::u16string& labelWithShortcut,
                      bool clear)
{
    const QAction* action = FindCommand(menu, commandId);
    // A command that is not found passes an empty text to MenuTextToLabels.
    MenuTextToLabels(action ? MenuText(action).toStdU16String() : std::u16string(), label, labelWithShortcut, clear);
}
