// The press gate over the toolkit's own events (offscreen), on a clock the test sets: a guarded
// button and a guarded window take a press, a key or a mnemonic only when it was made an interval
// after they took their present meaning, however late it reaches them; a key's repeat never acts;
// a press held on a button whose meaning changes clicks nothing. Without a clock of the windowing
// system (the offscreen platform itself), only repeats are told apart.
#include "controls/press_gate.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The toolkit's default double-click interval.
constexpr uint32_t kToolkitInterval = 400;

uint32_t g_now = 0;

class PressGateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QApplication::doubleClickInterval(), static_cast<int>(kToolkitInterval));
        g_now = 100000;
        SetPressClockForTests([] { return g_now; });
    }
    void TearDown() override { SetPressClockForTests(nullptr); }
};

void Mouse(QWidget& widget, QEvent::Type type, uint32_t time)
{
    const QPointF at = QRectF(widget.rect()).center();
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    event.setTimestamp(time);
    QApplication::sendEvent(&widget, &event);
}

void Click(QWidget& widget, uint32_t time)
{
    Mouse(widget, QEvent::MouseButtonPress, time);
    Mouse(widget, QEvent::MouseButtonRelease, time + 60);
}

// A key as the windowing system hands it on: offered as a shortcut first, then to the focus.
void Key(QWidget& window, int key, Qt::KeyboardModifiers modifiers, const QString& text, uint32_t time, bool repeat)
{
    QWidget* focus = window.focusWidget() != nullptr ? window.focusWidget() : &window;
    if (!qt_sendShortcutOverrideEvent(focus, time, key, modifiers, text, repeat)) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text, repeat);
        press.setTimestamp(time);
        QApplication::sendEvent(focus, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text, repeat);
    release.setTimestamp(time + 50);
    QApplication::sendEvent(focus, &release);
}

// Lets a mnemonic's animated click (a tenth of a second) come.
void Settle()
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 250)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}


::testing::AssertionResult ShownActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    QElapsedTimer waited;
    waited.start();
    while (QApplication::activeWindow() != &window && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (QApplication::activeWindow() != &window)
        return ::testing::AssertionFailure() << "the window never became active";
    return ::testing::AssertionSuccess();
}

// A window with a guarded button "&Stop" that counts its clicks.
struct STR_BUTTON_WINDOW {
    QWidget window;
    QToolButton* button = nullptr;
    int clicks = 0;

    STR_BUTTON_WINDOW()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLineEdit(&window));
        button = new QToolButton(&window);
        button->setText(QStringLiteral("&Stop"));
        layout->addWidget(button);
        GuardButtonPresses(*button, [this] { ++clicks; });
    }

    // On the screen, active, and the button with the meaning it took at SINCE on the test's clock.
    ::testing::AssertionResult ShownWithMeaningSince(uint32_t since)
    {
        ::testing::AssertionResult shown = ShownActive(window);
        g_now = since;
        PressMeaningChanged(*button);
        return shown;
    }
};

TEST_F(PressGateTest, AButtonTakesAPressOnlyAnIntervalAfterItTookItsMeaning)
{
    struct Case {
        const char* what;
        uint32_t press; // the button took its meaning at 100000
        int clicks;
    } cases[] = {
        {"made before the button took its meaning, handled after", 99000, 0},
        {"made just after, before it could be seen", 100200, 0},
        {"made once the button had been there a moment", 100600, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        SetUp();
        STR_BUTTON_WINDOW window;
        ASSERT_TRUE(window.ShownWithMeaningSince(100000));
        Click(*window.button, test.press);
        EXPECT_EQ(window.clicks, test.clicks);
        // The next press after a pause always acts.
        Click(*window.button, test.press + 2000);
        EXPECT_EQ(window.clicks, test.clicks + 1);
    }
}

TEST_F(PressGateTest, AButtonThatNeverChangedTakesEveryPress)
{
    // Its first meaning is the one it was made with: no press was meant for another.
    STR_BUTTON_WINDOW window;
    ASSERT_TRUE(ShownActive(window.window));
    g_now = 100050;
    Click(*window.button, 100000);
    EXPECT_EQ(window.clicks, 1);
}

TEST_F(PressGateTest, TheSecondPressOfADoubleClickDoesNotActOnWhatTheFirstMadeOfTheButton)
{
    STR_BUTTON_WINDOW window;
    ASSERT_TRUE(window.ShownWithMeaningSince(100000));
    // "Stop the Scan": the first press stops; the button says "Start the Scan" between the
    // presses; the second press is handled later still.
    Click(*window.button, 101000);
    EXPECT_EQ(window.clicks, 1);
    g_now = 101100;
    PressMeaningChanged(*window.button);
    g_now = 103000;
    Click(*window.button, 101200);
    EXPECT_EQ(window.clicks, 1) << "the second press of the double-click acted";
    // A third press of the run neither, one after a pause does.
    Click(*window.button, 101550);
    EXPECT_EQ(window.clicks, 1);
    Click(*window.button, 102100);
    EXPECT_EQ(window.clicks, 2);

    // Pressed on the old meaning and let go on the new: the button lets go, no click.
    Mouse(*window.button, QEvent::MouseButtonPress, 104000);
    EXPECT_TRUE(window.button->isDown());
    g_now = 104100;
    PressMeaningChanged(*window.button);
    EXPECT_FALSE(window.button->isDown());
    Mouse(*window.button, QEvent::MouseButtonRelease, 104150);
    EXPECT_EQ(window.clicks, 2);
}

TEST_F(PressGateTest, AMnemonicActsOnceAndNotByItsRepeatsNorBeforeTheButtonsMeaning)
{
    STR_BUTTON_WINDOW window;
    ASSERT_TRUE(window.ShownWithMeaningSince(100000));
    // Held since before the button took its meaning: its repeats press nothing.
    Key(window.window, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"), 100700, true);
    Key(window.window, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"), 100740, true);
    Settle();
    EXPECT_EQ(window.clicks, 0) << "a repeat pressed the button";
    // Typed before, handled after.
    Key(window.window, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"), 99800, false);
    Settle();
    EXPECT_EQ(window.clicks, 0) << "a key made before the button's meaning pressed it";
    // A new press, then its repeats.
    Key(window.window, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"), 101000, false);
    Settle();
    EXPECT_EQ(window.clicks, 1);
    Key(window.window, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"), 101660, true);
    Key(window.window, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"), 101700, true);
    Settle();
    EXPECT_EQ(window.clicks, 1) << "a repeat pressed the button again";
    // A repeat the toolkit did not mark: the server's release and press of one moment.
    {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"));
        release.setTimestamp(101740);
        QApplication::sendEvent(window.window.focusWidget(), &release);
        EXPECT_FALSE(qt_sendShortcutOverrideEvent(window.window.focusWidget(), 101740, Qt::Key_S, Qt::AltModifier,
                                                  QStringLiteral("s"), false));
    }
    Settle();
    EXPECT_EQ(window.clicks, 1) << "an unmarked repeat pressed the button again";
    // Space on the focused button, repeated: one click, on its release.
    window.button->setFocus();
    Key(window.window, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), 102500, false);
    Key(window.window, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), 103160, true);
    EXPECT_EQ(window.clicks, 2);
    // Other keys go to the focus as ever.
    auto* edit = window.window.findChild<QLineEdit*>();
    edit->setFocus();
    Key(window.window, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), 104000, false);
    Key(window.window, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), 104660, true);
    EXPECT_EQ(edit->text(), QStringLiteral("aa"));
}

TEST_F(PressGateTest, AClickOfAMnemonicPressedBeforeTheButtonChangedDoesNothingAndLeavesItAsItWas)
{
    STR_BUTTON_WINDOW window;
    window.button->setText(QStringLiteral("&Pause"));
    window.button->setCheckable(true);
    ASSERT_TRUE(window.ShownWithMeaningSince(100000));
    // The mnemonic presses the button now and clicks it a tenth of a second later; before the
    // click, the button changes its meaning (the scan it pauses ended).
    Key(window.window, Qt::Key_P, Qt::AltModifier, QStringLiteral("p"), 101000, false);
    g_now = 101050;
    PressMeaningChanged(*window.button);
    Settle();
    EXPECT_EQ(window.clicks, 0);
    EXPECT_FALSE(window.button->isChecked()) << "the button stayed turned over by a click that did nothing";
    // Pressed again, later: it acts and stays turned over.
    Key(window.window, Qt::Key_P, Qt::AltModifier, QStringLiteral("p"), 102000, false);
    Settle();
    EXPECT_EQ(window.clicks, 1);
    EXPECT_TRUE(window.button->isChecked());
}

TEST_F(PressGateTest, AWindowIsAnsweredOnlyByPressesMadeAnIntervalAfterItWasShown)
{
    struct Case {
        const char* what;
        int key; // 0: a click on the button
        Qt::KeyboardModifiers modifiers;
        QString text;
        int32_t offset; // from the moment the window was shown
        bool repeat;
        bool answers;
    } cases[] = {
        {"Enter typed ahead", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), -200, false, false},
        {"Space typed ahead", Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), -50, false, false},
        {"Escape typed ahead", Qt::Key_Escape, Qt::NoModifier, QString(), -50, false, false},
        {"the mnemonic typed ahead", Qt::Key_Y, Qt::AltModifier, QStringLiteral("y"), -300, false, false},
        {"a click made before", 0, Qt::NoModifier, QString(), -100, false, false},
        {"Enter just after it came up", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), 200, false, false},
        {"Enter held since before", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), 1000, true, false},
        {"the mnemonic held since before", Qt::Key_Y, Qt::AltModifier, QStringLiteral("y"), 1000, true, false},
        {"Enter once it is there", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), 600, false, true},
        {"Escape once it is there", Qt::Key_Escape, Qt::NoModifier, QString(), 600, false, true},
        {"the mnemonic once it is there", Qt::Key_Y, Qt::AltModifier, QStringLiteral("y"), 600, false, true},
        {"a click once it is there", 0, Qt::NoModifier, QString(), 600, false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        SetUp();
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* yes = new QPushButton(QStringLiteral("&Yes"), &dialog);
        yes->setDefault(true);
        layout->addWidget(yes);
        QObject::connect(yes, &QPushButton::clicked, &dialog, &QDialog::accept);
        GuardWindowPresses(dialog);
        int result = -1;
        QObject::connect(&dialog, &QDialog::finished, [&result](int code) { result = code; });
        g_now = 200000;
        ASSERT_TRUE(ShownActive(dialog));
        yes->setFocus();
        const uint32_t time = static_cast<uint32_t>(200000 + test.offset);
        if (test.key == 0)
            Click(*yes, time);
        else
            Key(dialog, test.key, test.modifiers, test.text, time, test.repeat);
        Settle();
        EXPECT_EQ(result != -1, test.answers) << "result " << result;
        EXPECT_EQ(dialog.isVisible(), !test.answers);
    }
}

TEST(PressGateWithoutClock, OnlyRepeatsAreToldApartWhereTheWindowingSystemHasNoClock)
{
    // The offscreen platform stamps no times the program could compare: a press acts whenever
    // it was made, a repeat never does.
    STR_BUTTON_WINDOW window;
    ASSERT_TRUE(ShownActive(window.window));
    Click(*window.button, 1);
    EXPECT_EQ(window.clicks, 1);
    Key(window.window, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"), 2, true);
    Settle();
    EXPECT_EQ(window.clicks, 1);
    Key(window.window, Qt::Key_S, Qt::AltModifier, QStringLiteral("s"), 3, false);
    Settle();
    EXPECT_EQ(window.clicks, 2);
}

} // namespace
