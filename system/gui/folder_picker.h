// Asking the user for a folder.
#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

// Shows the folder picker with the title, opening at the given folder when it exists. When the
// user chooses a folder, its path (with exactly one trailing "/") replaces the given folder and
// the result is true; cancelling gives false and leaves the folder as it was.
bool BrowseForFolder(const std::u16string& title, std::u16string& folder, QWidget* owner, bool initializeCom);

// The picker itself: title and start folder (empty: the picker's default) in, the chosen folder
// out, nothing when cancelled. Tests install a scripted one; an empty function restores the dialog.
using FolderPicker =
    std::function<std::optional<std::u16string>(const std::u16string& title, const std::u16string& start, QWidget* owner)>;
void SetFolderPicker(FolderPicker picker);
