// The message box: its line count, the places of its parts, its countdown, and the window's
// buttons, keys and close box.
#include "results/form_info_box.h"
#include "results/info_box_layout.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QApplication>

#include <gtest/gtest.h>

namespace {

std::u16string Line(size_t length, char16_t fill = u'x')
{
    return std::u16string(length, fill);
}

std::u16string Lines(size_t count)
{
    std::u16string text;
    for (size_t i = 0; i < count; ++i)
        text += (i ? u"\r\n" : u"") + Line(10);
    return text;
}

TEST(InfoBoxLayout, LineCount)
{
    struct Case {
        std::u16string text;
        int32_t lines;
    } cases[] = {
        {u"", 1},
        {Line(70), 1},
        {Line(71), 2},
        {Line(140), 3},
        {Line(2000), 10},
        {Line(80) + u"\r\n" + Line(10) + u"\r\n" + Line(10), 4},
        {Line(10) + u"\r\n" + Line(10), 2},
        {Line(10) + u"\r\n", 2},
        {Line(10) + u"\r\n" + Line(200), 2}, // the stretch after the last line end is one line
        {Lines(20), 10},
        {Lines(10), 10},
        {Lines(9), 9},
        {u"a\nb\nc", 1}, // only CR LF ends a line
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountInfoBoxLines(c.text), c.lines) << c.text.size();
}

TEST(InfoBoxLayout, PlacesOfTheParts)
{
    const STR_BOX_RECT client{0, 0, 480, 300};
    const STR_INFO_BOX_LAYOUT one = LayOutInfoBox(client, 0, Line(140));
    EXPECT_EQ(one.Button1, (STR_BOX_RECT{190, 265, 290, 295}));
    EXPECT_EQ(one.Text, (STR_BOX_RECT{5, 5, 475, 53}));
    EXPECT_EQ(one.Details, (STR_BOX_RECT{50, 58, 475, 250}));
    EXPECT_EQ(one.Icon1, (STR_BOX_RECT{5, 263, 37, 295}));
    EXPECT_EQ(one.Icon2, (STR_BOX_RECT{5, 58, 37, 90}));

    const STR_INFO_BOX_LAYOUT two = LayOutInfoBox(client, 1, u"short");
    EXPECT_EQ(two.Button1, (STR_BOX_RECT{120, 265, 210, 295}));
    EXPECT_EQ(two.Button2, (STR_BOX_RECT{270, 265, 360, 295}));
    EXPECT_EQ(two.Text, (STR_BOX_RECT{5, 5, 475, 21}));
    EXPECT_EQ(two.Details.top, 26);
}

TEST(InfoBoxLayout, ButtonTexts)
{
    EXPECT_EQ(InfoBoxButton1Text(u"", 0), u"&OK");
    EXPECT_EQ(InfoBoxButton1Text(u"", 1), u"&Yes");
    EXPECT_EQ(InfoBoxButton1Text(u"&Start", 1), u"&Start");
    EXPECT_EQ(InfoBoxButton2Text(u""), u"&No");
    EXPECT_EQ(InfoBoxButton2Text(u"&Cancel"), u"&Cancel");
}

TEST(InfoBoxLayout, Countdown)
{
    CInfoBoxCountdown countdown(3, u"Try &Again");
    struct Step {
        std::u16string text;
        bool enabled;
        bool ended;
    } steps[] = {
        {u"Try &Again [2]", false, false},
        {u"Try &Again [1]", false, false},
        {u"Try &Again", true, true},
        {u"Try &Again", true, false}, // a late tick changes nothing
    };
    EXPECT_EQ(countdown.ButtonText(), u"Try &Again");
    EXPECT_FALSE(countdown.IsButtonEnabled());
    for (const Step& step : steps) {
        EXPECT_EQ(countdown.Tick(), step.ended);
        EXPECT_EQ(countdown.ButtonText(), step.text);
        EXPECT_EQ(countdown.IsButtonEnabled(), step.enabled);
    }
    EXPECT_TRUE(CInfoBoxCountdown(0, u"x").IsButtonEnabled());
    EXPECT_TRUE(CInfoBoxCountdown(-5, u"x").IsButtonEnabled());
}

void PressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

TEST(FormInfoBox, OneButtonBox)
{
    STR_INFO_BOX box;
    box.Text = u"Done.";
    FormInfoBox dialog(box);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Info-Box"));
    EXPECT_EQ(dialog.Button1()->text(), QStringLiteral("&OK"));
    EXPECT_EQ(dialog.Button1()->geometry(), QRect(190, 265, 100, 30));
    EXPECT_FALSE(dialog.Button2()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.Button2()->isEnabled());
    EXPECT_FALSE(dialog.DetailsBox()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.Icon1Label()->isVisibleTo(&dialog)); // no icon given
    EXPECT_EQ(dialog.size(), QSize(480, 300));
    // A cancel still ends the box, with 0.
    QTimer::singleShot(0, &dialog, [&dialog] { PressKey(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(dialog.exec(), 0);
}

TEST(FormInfoBox, TwoButtonsWithDetailsAndIcons)
{
    STR_INFO_BOX box;
    box.Kind = 1;
    box.Text = u"Start?";
    box.Details = u"first\r\nsecond";
    box.Caption = u"Parvex";
    box.Icon1 = kProgramIconId;
    box.Icon2 = kProgramIconId;
    FormInfoBox dialog(box);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Parvex"));
    EXPECT_EQ(dialog.Button1()->text(), QStringLiteral("&Yes"));
    EXPECT_EQ(dialog.Button2()->text(), QStringLiteral("&No"));
    EXPECT_TRUE(dialog.Button2()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.DetailsBox()->toPlainText(), QStringLiteral("first\nsecond"));
    EXPECT_TRUE(dialog.DetailsBox()->isReadOnly());
    EXPECT_TRUE(dialog.Icon1Label()->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.Icon2Label()->isVisibleTo(&dialog));
    QTimer::singleShot(0, &dialog, [&dialog] { PressKey(&dialog, Qt::Key_Return); });
    EXPECT_EQ(dialog.exec(), 1);
}

TEST(FormInfoBox, CountdownKeepsEnterFromEndingTheBox)
{
    STR_INFO_BOX box;
    box.Button1 = u"Try &Again";
    box.Countdown = 2;
    FormInfoBox dialog(box);
    int result = -1;
    QObject::connect(&dialog, &QDialog::finished, [&result](int code) { result = code; });
    dialog.show();
    EXPECT_FALSE(dialog.Button1()->isEnabled());
    PressKey(&dialog, Qt::Key_Return);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(dialog.isVisible());
    dialog.OnCountdownTick();
    EXPECT_EQ(dialog.Button1()->text(), QStringLiteral("Try &Again [1]"));
    dialog.OnCountdownTick();
    EXPECT_EQ(dialog.Button1()->text(), QStringLiteral("Try &Again"));
    EXPECT_TRUE(dialog.Button1()->isEnabled());
    PressKey(&dialog, Qt::Key_Return);
    EXPECT_EQ(result, 1);
}

TEST(FormInfoBox, CloseEndsOnlyTheBoxThatAllowsIt)
{
    for (const bool closeCancels : {false, true}) {
        STR_INFO_BOX box;
        box.CloseCancels = closeCancels;
        FormInfoBox dialog(box);
        int result = -1;
        QObject::connect(&dialog, &QDialog::finished, [&result](int code) { result = code; });
        dialog.show();
        dialog.close();
        EXPECT_EQ(result, closeCancels ? 0 : -1);
        EXPECT_EQ(dialog.isVisible(), !closeCancels);
    }
}

} // namespace
