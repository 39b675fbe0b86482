#include "controls/time_picker.h"

#include <QEvent>
#include <QLineEdit>
#include <QMetaObject>

CTimePicker::CTimePicker(QWidget* parent) : QTimeEdit(parent)
{
    setDisplayFormat(QStringLiteral("HH:mm:ss"));
    setAlignment(Qt::AlignRight);
    lineEdit()->installEventFilter(this);
}

bool CTimePicker::eventFilter(QObject* watched, QEvent* event)
{
    // The text box places the caret first; the field under it is selected afterwards.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease)
        QMetaObject::invokeMethod(this, &CTimePicker::SelectCurrentField, Qt::QueuedConnection);
    return QTimeEdit::eventFilter(watched, event);
}

void CTimePicker::focusInEvent(QFocusEvent* event)
{
    QTimeEdit::focusInEvent(event);
    SelectCurrentField();
}

void CTimePicker::SelectCurrentField()
{
    if (isReadOnly() || !isEnabled() || !hasFocus())
        return;
    setSelectedSection(currentSection());
}
