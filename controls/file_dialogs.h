#pragma once
// The program's file dialog (open or save, optional button captions and two check boxes) and
// its folder dialog (only folders, "&Select" takes the folder shown in "Current Selection:").
// Both are the toolkit's own file dialog, never the desktop's, so they look and behave the same
// everywhere.

#include "controls/file_dialog_text.h"

#include <QFileDialog>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

// What DoModal answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// The flags the dialogs understand.
inline constexpr unsigned OFN_OVERWRITEPROMPT = 0x2;
inline constexpr unsigned OFN_ALLOWMULTISELECT = 0x200;
inline constexpr unsigned OFN_FILEMUSTEXIST = 0x1000;

class CFileDialogEx final : public QFileDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFileDialogEx)

public:
    // The filter is the program's "Description|pattern;pattern|..." text; the file name may hold
    // a folder. The dialog looks the same whatever the style flag says.
    CFileDialogEx(bool openFileDialog, const std::u16string& defaultExtension, const std::u16string& fileName,
                  unsigned flags, const std::u16string& filter, QWidget* parent, unsigned structSize = 0,
                  bool newStyle = true);

    int DoModal();
    // The chosen file: its full path, its name with extension, its extension, its folder.
    std::u16string GetPathName() const;
    std::u16string GetFileName() const;
    std::u16string GetFileExt() const;
    std::u16string GetFolderPath() const;

    // Set before DoModal; empty captions keep the dialog's own.
    std::u16string m_strOkCaption;
    std::u16string m_strCancelCaption;
    bool m_bUseCheckBoxes = false;
    std::u16string m_strCheckBox1Text;
    std::u16string m_strCheckBox2Text;
    int m_nCheckBox1 = 0; // 0 unchecked, 1 checked
    int m_nCheckBox2 = 0;

    QCheckBox* CheckBox1() const { return m_checkBox1; }
    QCheckBox* CheckBox2() const { return m_checkBox2; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();

    bool m_bInitialised = false;
    QCheckBox* m_checkBox1 = nullptr;
    QCheckBox* m_checkBox2 = nullptr;
};

class CSelectFolderDialog final : public QFileDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSelectFolderDialog)

public:
    // Shows folders only unless asked to show files (then by the filter, or every file). The
    // initial folder comes from SetInitialFolder.
    CSelectFolderDialog(bool showFiles, const std::u16string& initialFolder, unsigned flags,
                        const std::u16string& filter, QWidget* parent, unsigned structSize = 0, bool newStyle = false);

    void SetTitle(const std::u16string& title);
    // The dialog keeps its own copy of the folder.
    void SetInitialFolder(const std::u16string& folder);
    int DoModal();
    // The chosen folder with one trailing "/"; the last one shown while the dialog ran.
    const std::u16string& GetSelectedFolder() const { return m_strSelectedFolder; }

    // The dialog entered a folder (also when it opens).
    void OnFolderChange(const QString& folder);

    QLineEdit* SelectionBox() const { return m_selectionBox; }
    QPushButton* SelectButton() const;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDone();
    void ApplySelectState();

    QLineEdit* m_selectionBox = nullptr;
    std::u16string m_strTitle = u"Select Folder";
    std::u16string m_strInitialFolder;
    std::u16string m_strSelectedFolder;
    bool m_bHasFolder = false;
    bool m_bInitialised = false;
};
