/*
 * Keeps the picker's time in m_time and the text last shown for it, with where its fields stand,
 * in m_shown and m_fields; ShowTime rebuilds both from the time. Each edit is read by ReadTyped,
 * and a text that reads as a time is taken without rewriting the box. Commit, on editingFinished,
 * either rewrites the box in the locale's form or puts back the held text. Stepping and field
 * selection commit a pending edit first, so that FieldAt works on positions of m_shown. Take is
 * the one path that changes m_time and emits timeChanged.
 */
#include "controls/time_picker.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMetaObject>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>

namespace {

// The longest text a picker reads: anything longer is no time of day.
constexpr int kLongestTypedTime = 64;

// The time on COleDateTime's zero date, since the text helpers take a whole date-time.
COleDateTime OnTheZeroDate(const QTime& time)
{
    return COleDateTime(1899, 12, 30, time.hour(), time.minute(), time.second());
}

// Times read from text carry whole seconds, so dropping milliseconds keeps Take from emitting a
// change for the same second; an invalid time stays invalid.
QTime WithoutMilliseconds(const QTime& time)
{
    return time.isValid() ? QTime(time.hour(), time.minute(), time.second()) : QTime();
}

} // namespace

CTimePicker::CTimePicker(QWidget* parent) : QAbstractSpinBox(parent)
{
    setAlignment(Qt::AlignRight);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    lineEdit()->installEventFilter(this);
    // The box is not rewritten here (show is false), so the caret and the characters the user
    // typed stay as they are.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        QTime typed;
        if (ReadTyped(typed))
            Take(typed, false);
    });
    connect(this, &QAbstractSpinBox::editingFinished, this, &CTimePicker::Commit);
    // A new picker holds an invalid time, so this leaves the box empty, with no fields.
    ShowTime();
}

void CTimePicker::setTime(const QTime& time)
{
    Take(WithoutMilliseconds(time), true);
}

void CTimePicker::SetNoTimeText(const QString& text)
{
    lineEdit()->setPlaceholderText(text);
    updateGeometry();
}

QSize CTimePicker::sizeHint() const
{
    // Polished first, so that the metrics use the font a style sheet gives.
    ensurePolished();
    const QFontMetrics metrics(fontMetrics());
    // The widest hour, minute and second, in the AM and the PM of the locale.
    int width = metrics.horizontalAdvance(lineEdit()->placeholderText());
    // Hours 10 and 22 are two digits in both halves of a 12-hour clock and in a 24-hour one.
    for (const int hour : {10, 22})
        width = std::max(width, metrics.horizontalAdvance(QString::fromStdU16String(
                                    TimeOfDayText(COleDateTime(1899, 12, 30, hour, 58, 58)))));
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize content(width + 4, lineEdit()->sizeHint().height());
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, this);
}

QSize CTimePicker::minimumSizeHint() const
{
    // The hint is also the minimum, so the box is never narrowed below a whole time.
    return sizeHint();
}

void CTimePicker::Take(const QTime& time, bool show)
{
    // The new time is shown before timeChanged is emitted, so that listeners find the box already
    // updated.
    const bool changed = time != m_time;
    m_time = time;
    if (show)
        ShowTime();
    if (changed)
        emit timeChanged(m_time);
}

void CTimePicker::ShowTime()
{
    m_fields.clear();
    m_shown.clear();
    if (m_time.isValid())
        m_shown = QString::fromStdU16String(TimeOfDayTextWithFields(OnTheZeroDate(m_time), m_fields));
    // setText moves the caret to the end, so it is skipped when the text is already the same.
    if (lineEdit()->text() != m_shown)
        lineEdit()->setText(m_shown);
}

bool CTimePicker::ReadTyped(QTime& time) const
{
    const QString text = lineEdit()->text();
    int hour = 0, minute = 0, second = 0;
    // The length check comes before parsing and caps the work done on pasted text.
    if (text.size() > kLongestTypedTime || !ParseTimeOfDayText(text.toStdU16String(), hour, minute, second))
        return false;
    // Parsed fields can still be out of range: 25:00:00 gives an invalid QTime and a false result.
    time = QTime(hour, minute, second);
    return time.isValid();
}

void CTimePicker::Commit()
{
    QTime typed;
    if (ReadTyped(typed))
        Take(typed, true);
    else
        ShowTime();
}

QValidator::State CTimePicker::validate(QString& input, int& /*pos*/) const
{
    // Anything short may be on its way to a time; what reads as one is taken as it is typed.
    return input.size() > kLongestTypedTime ? QValidator::Invalid : QValidator::Intermediate;
}

// Nothing is corrected here: Commit puts back the held text instead.
void CTimePicker::fixup(QString& /*input*/) const {}

QAbstractSpinBox::StepEnabled CTimePicker::stepEnabled() const
{
    // Both directions stay enabled at any value, because stepBy wraps each field.
    return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}

void CTimePicker::stepBy(int steps)
{
    // The caret is read before Commit, whose setText can move it.
    const int position = lineEdit()->cursorPosition();
    if (lineEdit()->text() != m_shown)
        Commit();
    if (!m_time.isValid()) {
        // An empty picker starts from the time it is now.
        Take(WithoutMilliseconds(QTime::currentTime()), true);
        SelectField(0);
        return;
    }
    const int index = FieldAt(position);
    if (index < 0)
        return;
    const STR_TIME_FIELD::Kind kind = m_fields[static_cast<size_t>(index)].kind;
    int hour = m_time.hour(), minute = m_time.minute(), second = m_time.second();
    // Wraps negative sums as well: wrap(0 - 1, 24) = ((-1 % 24) + 24) % 24 = 23.
    const auto wrap = [](int value, int count) { return ((value % count) + count) % count; };
    switch (kind) {
    case STR_TIME_FIELD::Hour: hour = wrap(hour + steps, 24); break;
    case STR_TIME_FIELD::Minute: minute = wrap(minute + steps, 60); break;
    case STR_TIME_FIELD::Second: second = wrap(second + steps, 60); break;
    // The day period flips by twelve hours: 9:00 stepped once gives 21:00, and stepped twice gives
    // 9:00 again.
    case STR_TIME_FIELD::DayPeriod: hour = wrap(hour + 12 * steps, 24); break;
    }
    // The new text can move the fields (for example when the hour goes from 9 to 10), so the field
    // is looked up again by its kind.
    Take(QTime(hour, minute, second), true);
    // The same field, wherever it stands in the new text.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].kind == kind)
            SelectField(static_cast<int>(i));
}

int CTimePicker::FieldAt(int position) const
{
    // Starting at 0 means that a caret before every field picks the first one.
    int found = m_fields.empty() ? -1 : 0;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const auto start = static_cast<int>(m_fields[i].start);
        if (position >= start)
            found = static_cast<int>(i);
        // The end counts as touching. With the hour at 0 (length 2) and the minute at 3, position
        // 2 gives the hour and position 3 gives the minute.
        if (position >= start && position <= start + static_cast<int>(m_fields[i].length))
            return static_cast<int>(i);
    }
    return found;
}

void CTimePicker::SelectField(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_fields.size())
        return;
    const STR_TIME_FIELD& field = m_fields[static_cast<size_t>(index)];
    lineEdit()->setSelection(static_cast<int>(field.start), static_cast<int>(field.length));
}

bool CTimePicker::eventFilter(QObject* watched, QEvent* event)
{
    // The text box places the caret first; the field under it is selected afterwards.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease)
        QMetaObject::invokeMethod(this, &CTimePicker::SelectCurrentField, Qt::QueuedConnection);
    return QAbstractSpinBox::eventFilter(watched, event);
}

void CTimePicker::focusInEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusInEvent(event);
    SelectCurrentField();
}

void CTimePicker::SelectCurrentField()
{
    // The queued call from a click can run after focus has left.
    if (isReadOnly() || !isEnabled() || !hasFocus())
        return;
    const int position = lineEdit()->cursorPosition();
    if (lineEdit()->text() != m_shown)
        Commit();
    // Clamped because Commit may have made the text shorter than the old caret position.
    SelectField(FieldAt(std::min(position, static_cast<int>(m_shown.size()))));
}
