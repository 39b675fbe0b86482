#include "controls/combo_box.h"

#include <QAbstractItemView>
#include <QKeyEvent>

CComboBoxCustom::CComboBoxCustom(QWidget* parent) : QComboBox(parent)
{
    // While the list is open its view has the keys.
    view()->installEventFilter(this);
}

bool CComboBoxCustom::IsListOpen() const
{
    // The list's own window, however it was closed.
    return view()->window()->isVisible();
}

void CComboBoxCustom::keyPressEvent(QKeyEvent* event)
{
    if (m_bKeyboardOpen) {
        if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier) && !IsListOpen() && hasFocus()) {
            showPopup();
            event->accept();
            return; // the list is open: the box's own Alt+Down would open it a second time
        }
        // The open list holds the focus that was the box's.
        if (event->key() == Qt::Key_Escape && IsListOpen()) {
            hidePopup();
            // The key goes on to the box, but a dialog is not cancelled by the Escape that
            // closed a list.
            QComboBox::keyPressEvent(event);
            event->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

bool CComboBoxCustom::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view() && event->type() == QEvent::KeyPress && m_bKeyboardOpen) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && IsListOpen()) {
            hidePopup();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
