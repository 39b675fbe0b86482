/*
 * Runs a folder chooser and normalises the path it returns. The chooser is the Qt folder dialog by
 * default, or the function installed with SetFolderPicker. The installed picker lives in a
 * function-local static, so it exists before its first use and is shared by every call.
 */
#include "system/gui/folder_picker.h"

#include "system/file_tests.h"
#include "system/gui/toolkit_settings.h"

#include <QFileDialog>
#include <QString>

namespace {

FolderPicker& InstalledPicker()
{
    static FolderPicker picker;
    return picker;
}

std::optional<std::u16string> ShowFolderDialog(const std::u16string& title, const std::u16string& start, QWidget* owner)
{
    KeepToolkitSettingsPrivate();
    QString chosen = QFileDialog::getExistingDirectory(
        owner, QString::fromStdU16String(title), QString::fromStdU16String(start),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdU16String();
}

} // namespace

void SetFolderPicker(FolderPicker picker) { InstalledPicker() = std::move(picker); }

bool BrowseForFolder(const std::u16string& title, std::u16string& folder, QWidget* owner, bool /*initializeCom*/)
{
    std::u16string start = IsFolder(folder) ? folder : std::u16string();
    const FolderPicker& picker = InstalledPicker();
    // An empty std::function tests false, so clearing the picker falls back to the dialog.
    std::optional<std::u16string> chosen = picker ? picker(title, start, owner) : ShowFolderDialog(title, start, owner);
    if (!chosen || chosen->empty()) return false;
    std::u16string path = *chosen;
    while (!path.empty() && path.back() == u'/') path.pop_back();
    folder = path + u"/";
    return true;
}
