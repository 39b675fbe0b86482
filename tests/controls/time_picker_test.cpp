// The time pickers of the settings pages show and read a time as every other time of the program
// is written: in the locale of the user's time settings (LC_ALL, else LC_TIME, else LANG), with
// that locale's digits and day periods, whatever the language of the toolkit.
#include "controls/time_picker.h"

#include "support/scoped_variable.h"
#include "text/date_time.h"

#include <QApplication>
#include <QLineEdit>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The time locales of the table: a 24-hour one, 12-hour ones with Latin and with Arabic-Indic
// digits and a day period after the time, one with the day period before it, and none at all.
const char* const kLocales[] = {"de_DE.UTF-8", "en_US.UTF-8", "ar_EG.UTF-8", "ko_KR.UTF-8", "C"};

QString ProgramText(int hour, int minute, int second)
{
    return QString::fromStdU16String(TimeOfDayText(COleDateTime(1899, 12, 30, hour, minute, second)));
}

// Where a field of the picker's time stands, as the program writes the time.
STR_TIME_FIELD FieldOf(const QTime& time, STR_TIME_FIELD::Kind kind)
{
    std::vector<STR_TIME_FIELD> fields;
    TimeOfDayTextWithFields(COleDateTime(1899, 12, 30, time.hour(), time.minute(), time.second()), fields);
    for (const STR_TIME_FIELD& field : fields)
        if (field.kind == kind)
            return field;
    ADD_FAILURE() << "no field " << kind;
    return {};
}

// The program's text of the time with Latin digits and without its seconds (and the separator
// before them), as a person may type it on a Latin keyboard.
QString LatinDigitsWithoutSeconds(const QTime& time)
{
    const STR_TIME_FIELD seconds = FieldOf(time, STR_TIME_FIELD::Second);
    QString text = ProgramText(time.hour(), time.minute(), time.second());
    text.remove(static_cast<int>(seconds.start) - 1, static_cast<int>(seconds.length) + 1);
    for (QChar& c : text)
        if (c.isDigit())
            c = QChar(u'0' + c.digitValue());
    return text;
}

// Keys typed into the widget, one character each (the test library's own typing knows the Latin
// letters alone).
void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// A click in the picker's text at the caret position given (0 before the first character).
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

void Show(CTimePicker& picker)
{
    picker.resize(picker.sizeHint());
    picker.show();
    picker.activateWindow();
    picker.setFocus();
    QApplication::processEvents();
}

// For each time locale of the table, a picker on the screen holding 09:39:30.
void InEveryTimeLocale(const std::function<void(CTimePicker& picker)>& test)
{
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        const ScopedVariable timeLocale("LC_ALL", locale);
        CTimePicker picker;
        picker.setTime(QTime(9, 39, 30));
        Show(picker);
        test(picker);
    }
}

} // namespace

TEST(TimePicker, ShowsTheTimeAsTheProgramWritesItInTheTimeLocale)
{
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        const ScopedVariable timeLocale("LC_ALL", locale);
        CTimePicker picker;
        picker.setTime(QTime(14, 30, 5, 999));
        EXPECT_EQ(picker.text(), ProgramText(14, 30, 5));
        EXPECT_EQ(picker.time(), QTime(14, 30, 5));
        // Only a 24-hour locale with Latin digits writes it so.
        EXPECT_EQ(picker.text() == QStringLiteral("14:30:05"), std::string(locale) == "de_DE.UTF-8")
            << picker.text().toStdString();
        // The picker is wide enough for its widest time.
        Show(picker);
        const QLineEdit* edit = picker.findChild<QLineEdit*>();
        picker.setTime(QTime(22, 58, 58));
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->contentsRect().width());
    }
}

TEST(TimePicker, AWholeTimeTypedInTheTimeLocaleSetsTheTime)
{
    InEveryTimeLocale([](CTimePicker& picker) {
        QLineEdit* edit = picker.findChild<QLineEdit*>();
        int changes = 0;
        QObject::connect(&picker, &CTimePicker::timeChanged, &picker, [&] { ++changes; });

        edit->selectAll();
        Type(edit, ProgramText(14, 30, 5));
        EXPECT_EQ(picker.time(), QTime(14, 30, 5)) << edit->text().toStdString();
        EXPECT_GE(changes, 1);
        // Without its seconds, and in Latin digits (as a keyboard gives them), too.
        edit->selectAll();
        Type(edit, LatinDigitsWithoutSeconds(QTime(16, 5, 0)));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(picker.time(), QTime(16, 5, 0)) << edit->text().toStdString();
        EXPECT_EQ(picker.text(), ProgramText(16, 5, 0));

        // A text that is no time in the locale changes nothing and gives way to the time held.
        for (const char* typed : {"25:61:00", "teatime", ""}) {
            edit->selectAll();
            Type(edit, QString::fromLatin1(typed));
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_EQ(picker.time(), QTime(16, 5, 0)) << typed;
            EXPECT_EQ(picker.text(), ProgramText(16, 5, 0)) << typed;
        }
    });
}

TEST(TimePicker, TypedDigitsReplaceTheClickedFieldAndTheArrowsStepIt)
{
    InEveryTimeLocale([](CTimePicker& picker) {
        struct Case {
            STR_TIME_FIELD::Kind field;
            bool atEnd;  // the click falls behind the field's last character, else inside it
            const char* typed;
            QTime expected;
        };
        const Case cases[] = {
            {STR_TIME_FIELD::Second, true, "15", QTime(9, 39, 15)},
            {STR_TIME_FIELD::Minute, false, "45", QTime(9, 45, 15)},
            {STR_TIME_FIELD::Hour, false, "11", QTime(11, 45, 15)},
        };
        for (const Case& c : cases) {
            const STR_TIME_FIELD field = FieldOf(picker.time(), c.field);
            // Behind a field that ends where a right-to-left word begins is a place two points of
            // the line share: there the click falls inside.
            const bool behind = c.atEnd && !picker.text().isRightToLeft();
            ClickAt(picker, static_cast<int>(field.start + (behind ? field.length : field.length / 2)));
            Type(&picker, QString::fromLatin1(c.typed));
            QApplication::processEvents();
            EXPECT_EQ(picker.time(), c.expected) << c.typed << " -> " << picker.text().toStdString();
        }
        // One digit is the field's value once the picker is left, written as the locale writes it.
        ClickAt(picker, static_cast<int>(FieldOf(picker.time(), STR_TIME_FIELD::Hour).start));
        Type(&picker, QStringLiteral("7"));
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&picker, &leave);
        EXPECT_EQ(picker.time(), QTime(7, 45, 15)) << picker.text().toStdString();
        EXPECT_EQ(picker.text(), ProgramText(7, 45, 15));

        // The arrow keys step the field the caret is in, and keep it selected.
        picker.setFocus();
        const STR_TIME_FIELD minutes = FieldOf(picker.time(), STR_TIME_FIELD::Minute);
        ClickAt(picker, static_cast<int>(minutes.start + 1));
        QTest::keyClick(&picker, Qt::Key_Up);
        QTest::keyClick(&picker, Qt::Key_Up);
        EXPECT_EQ(picker.time(), QTime(7, 47, 15));
        QTest::keyClick(&picker, Qt::Key_Down);
        EXPECT_EQ(picker.time(), QTime(7, 46, 15));
        const STR_TIME_FIELD stepped = FieldOf(picker.time(), STR_TIME_FIELD::Minute);
        EXPECT_EQ(picker.findChild<QLineEdit*>()->selectedText(),
                  picker.text().mid(static_cast<int>(stepped.start), static_cast<int>(stepped.length)));
    });
}

TEST(TimePicker, APickerWithoutATimeShowsItsNoteUntilOneIsSet)
{
    CTimePicker picker;
    picker.SetNoTimeText(QStringLiteral("no time set"));
    picker.setTime(QTime());
    EXPECT_FALSE(picker.HasTime());
    EXPECT_TRUE(picker.text().isEmpty());
    EXPECT_EQ(picker.findChild<QLineEdit*>()->placeholderText(), QStringLiteral("no time set"));
    Show(picker);
    // Leaving it empty keeps it without a time; a time typed sets one.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&picker, &leave);
    EXPECT_FALSE(picker.HasTime());
    picker.setFocus();
    Type(picker.findChild<QLineEdit*>(), ProgramText(6, 15, 0));
    EXPECT_EQ(picker.time(), QTime(6, 15, 0));
}
