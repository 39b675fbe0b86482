#include "controls/time_picker.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A click in the picker's text at the caret position given (0 before the first digit).
void ClickAt(CTimePicker& picker, int position)
{
    QLineEdit* edit = picker.findChild<QLineEdit*>();
    // The middle of the stretch of points whose click puts the caret there.
    const int y = edit->height() / 2;
    int first = -1, last = -1;
    for (int x = 0; x < edit->width(); ++x) {
        if (edit->cursorPositionAt(QPoint(x, y)) == position) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    ASSERT_GE(first, 0) << position;
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint((first + last) / 2, y));
    QApplication::processEvents();
}

} // namespace

TEST(TimePicker, TypedDigitsReplaceTheClickedField)
{
    CTimePicker picker;
    picker.setTime(QTime(9, 39, 30));
    picker.resize(120, 24);
    picker.show();
    picker.activateWindow();
    picker.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(picker.text(), QStringLiteral("09:39:30"));

    struct Case {
        int position; // where the click falls
        const char* typed;
        QTime expected;
    };
    const Case cases[] = {
        {8, "15", QTime(9, 39, 15)},  // behind the last digit: the seconds
        {4, "45", QTime(9, 45, 15)},  // inside the minutes
        {1, "21", QTime(21, 45, 15)}, // inside the hours
    };
    for (const Case& c : cases) {
        ClickAt(picker, c.position);
        QTest::keyClicks(&picker, QString::fromLatin1(c.typed));
        QApplication::processEvents();
        EXPECT_EQ(picker.time(), c.expected) << c.position << " " << c.typed << " -> "
                                             << picker.text().toStdString();
    }
    // One digit is the field's value once the picker is left.
    ClickAt(picker, 0);
    QTest::keyClicks(&picker, QStringLiteral("7"));
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&picker, &leave);
    EXPECT_EQ(picker.time(), QTime(7, 45, 15)) << picker.text().toStdString();
}
