// The small dialog that shows the name and the directory of the folder selected in the main
// dialog's folder tree. Only its two buttons close it: Escape and the close box do nothing,
// and Enter goes to the focused control.
#pragma once

#include "engine/records.h"

#include <QDialog>

class CRichEditCtrlEx;
class QLabel;
class QPushButton;

class FormPropertiesFolder final : public QDialog {
    Q_OBJECT

public:
    FormPropertiesFolder(const STR_TREE_ITEM& folder, QWidget* parent = nullptr);

    // What the two boxes show: the name, and the directory or "<Unknown>" when it is gone.
    QString NameText() const;
    QString PathText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    STR_TREE_ITEM m_folder;
    QLabel* m_icon = nullptr;
    CRichEditCtrlEx* m_name = nullptr;
    CRichEditCtrlEx* m_path = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The text of the path box for a folder: its path as shown, or the program's "<Unknown>" when
// the folder's directory is gone.
std::u16string FolderPropertiesPath(const STR_TREE_ITEM& folder);
