/*
 * Builds the program's open, save and folder dialogs on the toolkit's non-native file dialog, so
 * its child widgets and grid layout can be found by name and changed. Both dialogs take the
 * program's toolkit settings before the base class is made and finish their set-up on the first
 * show. Both add a note for entries their list cannot show. The file dialog maps its flags to file
 * modes and reads its results from the selected files. The folder dialog replaces the file name
 * box with a read-only selection that follows the folder entered, and that folder alone decides
 * whether Select is enabled and whether accepting closes the dialog.
 */
#include "controls/file_dialogs.h"
#include "system/gui/toolkit_settings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace {

QStringList NameFilters(const std::u16string& filter)
{
    QStringList filters;
    for (const std::u16string& entry : NameFiltersFromFilterText(filter)) filters << QString::fromStdU16String(entry);
    return filters;
}

// The parent, once the toolkit's settings are the program's own: the toolkit's dialog reads them
// as it is made, before the constructor's body runs.
QWidget* WithPrivateToolkitSettings(QWidget* parent)
{
    KeepToolkitSettingsPrivate();
    return parent;
}

// The dialog's own parts, by the names the toolkit gives them.
template <typename T> T* Part(QFileDialog* dialog, const char* name)
{
    // findChild searches all descendants and gives null when no part has the name, so every caller
    // checks the result.
    return dialog->findChild<T*>(QLatin1String(name));
}

// A line under the dialog's list that names the entries of the folder shown which the dialog
// cannot list (their names are not UTF-8), kept up to date as the user moves between folders.
void AddUnshownNamesNote(QFileDialog* dialog)
{
    auto* note = new QLabel(dialog);
    note->setObjectName(QStringLiteral("unshownNames"));
    note->setWordWrap(true);
    note->hide();
    // Without a grid layout the note is never placed in the dialog.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
        grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
    const auto update = [note](const QString& folder) {
        const std::u16string text = UnshownNamesNote(NamesTheDialogCannotShow(folder.toStdU16String()));
        note->setText(QString::fromStdU16String(text));
        note->setVisible(!text.empty());
    };
    // The note is the connection's context, so updates stop when the note is destroyed.
    // directoryEntered reports only later moves, hence the direct call for the starting folder.
    QObject::connect(dialog, &QFileDialog::directoryEntered, note, update);
    update(dialog->directory().absolutePath());
}

} // namespace

// ----- file dialog -----

CFileDialogEx::CFileDialogEx(bool openFileDialog, const std::u16string& defaultExtension,
                             const std::u16string& fileName, unsigned flags, const std::u16string& filter,
                             QWidget* parent, unsigned /*structSize*/, bool /*newStyle*/)
    : QFileDialog(WithPrivateToolkitSettings(parent))
{
    // The non-native dialog is required: the name lookups and layout changes in this file work
    // only on its widgets.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(openFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Multiple selection outranks must-exist. With neither flag, any name, even a new one, can be
    // chosen.
    if (openFileDialog)
        setFileMode((flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                    : (flags & OFN_FILEMUSTEXIST)  ? QFileDialog::ExistingFile
                                                   : QFileDialog::AnyFile);
    else
        setOption(QFileDialog::DontConfirmOverwrite, !(flags & OFN_OVERWRITEPROMPT));
    if (!defaultExtension.empty()) setDefaultSuffix(QString::fromStdU16String(defaultExtension));
    const QStringList filters = NameFilters(filter);
    if (!filters.isEmpty()) setNameFilters(filters);
    if (!fileName.empty()) selectFile(QString::fromStdU16String(fileName));
}

int CFileDialogEx::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

std::u16string CFileDialogEx::GetPathName() const
{
    const QStringList files = selectedFiles();
    // Only the first selected file is returned, or an empty string when none is selected.
    return files.isEmpty() ? std::u16string() : files.front().toStdU16String();
}

std::u16string CFileDialogEx::GetFileName() const
{
    return QFileInfo(QString::fromStdU16String(GetPathName())).fileName().toStdU16String();
}

std::u16string CFileDialogEx::GetFileExt() const
{
    return QFileInfo(QString::fromStdU16String(GetPathName())).suffix().toStdU16String();
}

std::u16string CFileDialogEx::GetFolderPath() const
{
    const std::u16string path = GetPathName();
    return path.empty() ? path : QFileInfo(QString::fromStdU16String(path)).absolutePath().toStdU16String();
}

void CFileDialogEx::showEvent(QShowEvent* event)
{
    // Set-up waits for the first show, so captions and check box settings stored after
    // construction take effect. m_bInitialised keeps it to one run.
    if (!m_bInitialised) OnInitDialog();
    QFileDialog::showEvent(event);
}

void CFileDialogEx::OnInitDialog()
{
    m_bInitialised = true;
    AddUnshownNamesNote(this);
    if (!m_strOkCaption.empty()) setLabelText(QFileDialog::Accept, QString::fromStdU16String(m_strOkCaption));
    if (!m_strCancelCaption.empty()) setLabelText(QFileDialog::Reject, QString::fromStdU16String(m_strCancelCaption));
    if (!m_bUseCheckBoxes) return;
    auto* grid = qobject_cast<QGridLayout*>(layout());
    // Each box writes 1 or 0 into its state member on every toggle, so the member holds the choice
    // after the dialog closes. The boxes go one per new row in column 1.
    auto add = [&](QCheckBox*& box, const std::u16string& text, int& state, const char* name) {
        box = new QCheckBox(QString::fromStdU16String(text), this);
        box->setObjectName(QLatin1String(name));
        box->setChecked(state != 0);
        connect(box, &QCheckBox::toggled, this, [target = &state](bool checked) { *target = checked ? 1 : 0; });
        if (grid) grid->addWidget(box, grid->rowCount(), 1);
        box->show();
    };
    add(m_checkBox1, m_strCheckBox1Text, m_nCheckBox1, "checkBox1");
    add(m_checkBox2, m_strCheckBox2Text, m_nCheckBox2, "checkBox2");
}

// ----- folder dialog -----

CSelectFolderDialog::CSelectFolderDialog(bool showFiles, const std::u16string& /*initialFolder*/, unsigned /*flags*/,
                                         const std::u16string& filter, QWidget* parent, unsigned /*structSize*/,
                                         bool /*newStyle*/)
    : QFileDialog(WithPrivateToolkitSettings(parent))
{
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::Directory);
    // When files are shown but the filter text yields no filters, "*" shows them all.
    if (!showFiles) {
        setOption(QFileDialog::ShowDirsOnly);
    } else {
        const QStringList filters = NameFilters(filter);
        setNameFilters(filters.isEmpty() ? QStringList{QStringLiteral("*")} : filters);
    }
    setWindowTitle(QString::fromStdU16String(m_strTitle));
    // Entering a folder makes it the selection. The currentChanged handler defers ApplySelectState
    // with a zero timer so it runs after the dialog's own enabling of the button and overrides it.
    connect(this, &QFileDialog::directoryEntered, this, &CSelectFolderDialog::OnFolderChange);
    // The dialog enables its button by the file list's selection; the folder decides here.
    connect(this, &QFileDialog::currentChanged, this,
            [this] { QTimer::singleShot(0, this, &CSelectFolderDialog::ApplySelectState); });
}

void CSelectFolderDialog::SetTitle(const std::u16string& title)
{
    m_strTitle = title;
    setWindowTitle(QString::fromStdU16String(title));
}

void CSelectFolderDialog::SetInitialFolder(const std::u16string& folder)
{
    // An empty folder is ignored, keeping both the dialog's current folder and the stored initial
    // folder.
    if (folder.empty()) return;
    m_strInitialFolder = folder;
    setDirectory(QString::fromStdU16String(folder));
}

int CSelectFolderDialog::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QPushButton* CSelectFolderDialog::SelectButton() const
{
    // The Select button is the box's Open button, relabelled in OnInitDone. The result is null
    // when the box is not found.
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
}

void CSelectFolderDialog::showEvent(QShowEvent* event)
{
    if (!m_bInitialised) OnInitDone();
    QFileDialog::showEvent(event);
}

void CSelectFolderDialog::OnInitDone()
{
    m_bInitialised = true;
    setLabelText(QFileDialog::Accept, QStringLiteral("&Select"));
    setLabelText(QFileDialog::Reject, QStringLiteral("&Cancel"));
    setWindowTitle(QString::fromStdU16String(m_strTitle));

    auto* nameLabel = Part<QLabel>(this, "fileNameLabel");
    auto* nameEdit = Part<QWidget>(this, "fileNameEdit");
    if (nameLabel) nameLabel->setText(QStringLiteral("Current Selection:"));

    // A read-only box takes the file name editor's grid cell, or a new row when the editor is not
    // in the grid. The label's shortcut then moves focus to it.
    m_selectionBox = new QLineEdit(this);
    m_selectionBox->setObjectName(QStringLiteral("currentSelection"));
    m_selectionBox->setReadOnly(true);
    m_selectionBox->setText(QString::fromStdU16String(m_strInitialFolder));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    const int index = grid && nameEdit ? grid->indexOf(nameEdit) : -1;
    if (index >= 0) {
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        grid->addWidget(m_selectionBox, row, column, rowSpan, columnSpan);
    } else if (grid) {
        grid->addWidget(m_selectionBox, grid->rowCount(), 1);
    }
    m_selectionBox->show();
    if (nameLabel) nameLabel->setBuddy(m_selectionBox);
    if (nameEdit) nameEdit->hide();
    // The type label and combo are hidden, since this dialog picks a folder and not a file type.
    if (auto* typeLabel = Part<QWidget>(this, "fileTypeLabel")) typeLabel->hide();
    if (auto* typeCombo = Part<QWidget>(this, "fileTypeCombo")) typeCombo->hide();
    if (auto* list = Part<QWidget>(this, "listView")) setTabOrder(list, m_selectionBox);

    AddUnshownNamesNote(this);
    // Fills the selection for the folder open at the first show, as no directoryEntered has come
    // yet.
    OnFolderChange(directory().absolutePath());
}

void CSelectFolderDialog::OnFolderChange(const QString& folder)
{
    // The selection follows the folder entered, not what the list has selected. With no choice,
    // the box shows kNoFolderChoice and Select is disabled.
    const std::optional<std::u16string> choice = NormaliseFolderChoice(folder.toStdU16String());
    m_bHasFolder = choice.has_value();
    if (choice) m_strSelectedFolder = *choice;
    if (m_selectionBox)
        m_selectionBox->setText(choice ? QString::fromStdU16String(*choice) : QString::fromStdU16String(std::u16string(kNoFolderChoice)));
    ApplySelectState();
}

void CSelectFolderDialog::ApplySelectState()
{
    if (QPushButton* select = SelectButton()) select->setEnabled(m_bHasFolder);
}

void CSelectFolderDialog::accept()
{
    // "Select" takes the folder shown, whatever the list has selected.
    if (m_bHasFolder) QDialog::accept();
}
