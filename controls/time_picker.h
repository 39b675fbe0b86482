// The time-of-day picker of the settings pages: the time as every other time of the program is
// written (in the locale of the user's time settings, "14:30:05", "2:30:05 PM", "٢:٣٠:٠٥ م"),
// right-aligned, with arrows. A click selects the field (hour, minute, second, AM/PM) under it,
// so that typed digits replace that field's value; the arrows and the Up and Down keys step the
// field the caret is in. A whole time typed as the locale writes it (any script's digits) sets
// the time as soon as it reads as one; a text that does not is put back when the picker is left.
// The picker may hold no time at all: it then shows an empty box with its note.
#pragma once

#include "text/date_time.h"

#include <QAbstractSpinBox>
#include <QTime>

#include <vector>

class CTimePicker final : public QAbstractSpinBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CTimePicker)

public:
    explicit CTimePicker(QWidget* parent = nullptr);

    // The time shown; an invalid time when the picker holds none.
    QTime time() const { return m_time; }
    bool HasTime() const { return m_time.isValid(); }
    // Shows the time (its milliseconds dropped); an invalid one empties the picker.
    void setTime(const QTime& time);
    // The note an empty picker shows.
    void SetNoTimeText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The time changed, by the user or by setTime.
    void timeChanged(const QTime& time);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // Takes the time, emitting timeChanged when it differs; shows it when asked.
    void Take(const QTime& time, bool show);
    // The text of the time, and where its fields stand in it.
    void ShowTime();
    // Reads what was typed: a time takes its place and is shown as written; anything else gives
    // way to the time held.
    void Commit();
    // What was typed, read as a time: a time of day, or the fields untouched.
    bool ReadTyped(QTime& time) const;
    // The field at a caret position of the shown text: the one it stands in or touches, else the
    // last one before it, else the first; -1 without fields.
    int FieldAt(int position) const;
    void SelectField(int index);
    void SelectCurrentField();

    QTime m_time;
    std::vector<STR_TIME_FIELD> m_fields;  // of the text last shown
    QString m_shown;                       // that text
};
