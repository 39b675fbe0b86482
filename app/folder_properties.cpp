/*
 * Builds a fixed 380 x 200 dialog for one tree folder: an icon, a read-only box with the folder's
 * name, a caption and a larger read-only box with its path, and OK and Cancel buttons that end it
 * with 1 and 0. FolderPropertiesPath picks the path box's text, and NameText and PathText read
 * both boxes back as shown. keyPressEvent swallows Escape, Return and Enter, and closeEvent
 * refuses every close request.
 */
#include "app/folder_properties.h"

#include "controls/program_fonts.h"
#include "controls/resource_images.h"
#include "controls/rich_edit.h"
#include "controls/window_placement.h"
#include "system/file_tests.h"
#include "text/shown_text.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Makes a box display-only, in the same font the dialog sets, on a white base so that the
// read-only box does not take the dialog's colour.
void SetUpBox(CRichEditCtrlEx* box)
{
    box->setReadOnly(true);
    box->setFont(MakeProgramFont(-11, 400, false, false, false, QStringLiteral("Tahoma")));
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, QColor(255, 255, 255));
    box->setPalette(palette);
}

} // namespace

std::u16string FolderPropertiesPath(const STR_TREE_ITEM& folder)
{
    // The folder test runs on the raw path. Only a path that passes is turned into shown text; any
    // other gets the literal "<Unknown>".
    return IsFolder(folder.FullPath.Raw()) ? ShownText(folder.FullPath) : std::u16string(u"<Unknown>");
}

FormPropertiesFolder::FormPropertiesFolder(const STR_TREE_ITEM& folder, QWidget* parent)
    : QDialog(parent), m_folder(folder)
{
    setObjectName(QStringLiteral("FolderProperties"));
    // The name and its path show every character they hold, and a name's direction cannot turn
    // the rest of the title, " Properties" too, around.
    setWindowTitle(QString::fromStdU16String(ShownTextInLine(folder.Name, kShownTextMostMenuUnits)) +
                   QStringLiteral(" Properties"));
    setFont(MakeProgramFont(-11, 400, false, false, false, QStringLiteral("Tahoma")));
    // The children sit at fixed pixel positions, so the size is fixed to match: 12-pixel margins
    // around the 356-pixel path box give 12 + 356 + 12 = 380.
    setFixedSize(380, 200);

    m_icon = new QLabel(this);
    m_icon->setPixmap(LoadIconResource(235, 32, 32).pixmap(32, 32));
    m_icon->setGeometry(12, 12, 32, 32);

    m_name = new CRichEditCtrlEx(this);
    m_name->setObjectName(QStringLiteral("FolderName"));
    SetUpBox(m_name);
    m_name->setGeometry(56, 14, 312, 26);
    m_name->SetText(ShownText(folder.Name), 0, true, CaretAsItFalls);

    auto* pathCaption = new QLabel(QStringLiteral("Full Path:"), this);
    pathCaption->setGeometry(12, 54, 120, 18);

    m_path = new CRichEditCtrlEx(this);
    m_path->setObjectName(QStringLiteral("FolderPath"));
    SetUpBox(m_path);
    m_path->setGeometry(12, 74, 356, 78);
    m_path->SetText(FolderPropertiesPath(folder), 0, true, CaretAsItFalls);

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setGeometry(196, 162, 82, 26);
    // Neither button becomes the default when it takes focus, so Enter does not press it through
    // the dialog.
    m_ok->setAutoDefault(false);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setGeometry(286, 162, 82, 26);
    m_cancel->setAutoDefault(false);
    // exec returns 1 for OK and 0 for Cancel.
    connect(m_ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(0); });
    // Focus starts on OK rather than in one of the text boxes.
    m_ok->setFocus();
    // Placed only once the fixed size is set, so the centring uses the final size.
    PlaceCentred(*this, size(), size(), parent);
}

QString FormPropertiesFolder::NameText() const
{
    // Read from the box rather than from m_folder, so callers get the text as displayed, escapes
    // included.
    return m_name->toPlainText();
}

QString FormPropertiesFolder::PathText() const
{
    return m_path->toPlainText();
}

void FormPropertiesFolder::keyPressEvent(QKeyEvent* event)
{
    // Escape would reject the dialog and Enter would press a default button: neither does.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FormPropertiesFolder::closeEvent(QCloseEvent* event)
{
    // Every close request is ignored, the title bar's close box included, so only the two buttons'
    // done calls end the dialog.
    event->ignore();
}
