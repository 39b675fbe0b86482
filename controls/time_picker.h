// The time-of-day picker of the settings pages: "HH:mm:ss", right-aligned, with arrows. A
// click selects the field (hours, minutes or seconds) under it, so that typed digits replace
// that field's value instead of being refused beside a full field.
#pragma once

#include <QTimeEdit>

class CTimePicker final : public QTimeEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CTimePicker)

public:
    explicit CTimePicker(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void SelectCurrentField();
};
