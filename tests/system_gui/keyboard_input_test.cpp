/*
 * Tests for the keyboard layer: converting between Qt key codes and virtual key codes, pumping
 * queued events until an Escape press, tracking Escape presses between queries, and sending
 * synthetic keys and clicks. Key events are posted to plain widgets that record what they receive.
 * The tests then check which events reached the widget, in what order, and what the key-state
 * snapshot and the Escape query report afterwards. Several tests call IsEscapeKeyDown(false) first
 * to clear any press left over from an earlier test, because that query consumes the press it
 * reports.
 */
#include "system/gui/keyboard_input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Counts the key presses that reach it.
class KeyCounter : public QWidget
{
public:
    // Key codes in the order the widget received them; queued events only land here once an event
    // loop processes them.
    std::vector<int> presses;

protected:
    void keyPressEvent(QKeyEvent* event) override { presses.push_back(event->key()); }
};

// Queues the press without delivering it; Qt takes ownership of the event, and nothing arrives
// until a pump or processEvents runs.
void PostPress(QObject* target, int key, const QString& text = {})
{
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
}

} // namespace

TEST(KeyboardInput, KeyMapping)
{
    // Each case pairs a Qt key with the virtual key code it must map to, and both directions are
    // checked, so the two tables must stay inverse for these keys.
    struct Case { int key; uint16_t vk; };
    for (const Case& c : {Case{Qt::Key_A, 'A'}, Case{Qt::Key_5, '5'}, Case{Qt::Key_F5, 0x74}, Case{Qt::Key_Escape, 27},
                          Case{Qt::Key_Insert, 45}, Case{Qt::Key_CapsLock, 20}, Case{Qt::Key_NumLock, 144},
                          Case{Qt::Key_ScrollLock, 145}}) {
        EXPECT_EQ(QtKeyToVirtualKey(c.key), c.vk);
        EXPECT_EQ(VirtualKeyToQtKey(c.vk), c.key);
    }
    // Keys with no entry map to 0 in either direction rather than to some nearby code.
    EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Launch0), 0);
    EXPECT_EQ(VirtualKeyToQtKey(0xFF), 0);
}

TEST(KeyboardInput, PumpStopsAtEscapeAndCanRepostIt)
{
    KeyCounter window;
    PostPress(&window, Qt::Key_A, QStringLiteral("a"));
    PostPress(&window, Qt::Key_Escape, QString(QChar(27)));
    // The pump delivers A, stops at the Escape press and returns 1; with true it puts the Escape
    // back on the queue instead of delivering it.
    EXPECT_EQ(PumpMessagesUntilEscape(true), 1);
    EXPECT_EQ(window.presses, std::vector<int>{Qt::Key_A});
    EXPECT_EQ(PumpMessagesUntilEscape(false), 1); // the re-posted Escape
    // With the queue empty the pump finds no Escape and returns 0.
    EXPECT_EQ(PumpMessagesUntilEscape(false), 0);
    EXPECT_EQ(window.presses, std::vector<int>{Qt::Key_A});
}

// A whole keystroke (press and release) of Escape, and keys typed after it in the same pump:
// afterwards Escape is not held, the window sees each press before its release, and nothing
// typed after the first Escape is lost or comes before it.
TEST(KeyboardInput, PumpKeepsEveryKeystrokeWholeAndInOrder)
{
    class KeyLog : public QWidget
    {
    public:
        // Releases are stored negated so one vector keeps presses and releases in their true
        // order.
        std::vector<int> log; // +key for a press, -key for a release

    protected:
        void keyPressEvent(QKeyEvent* event) override { log.push_back(event->key()); }
        void keyReleaseEvent(QKeyEvent* event) override { log.push_back(-event->key()); }
    } window;
    auto post = [&](QEvent::Type type, int key) {
        const QString text = key == Qt::Key_Escape ? QString(QChar(27)) : QString(QChar(key)).toLower();
        QCoreApplication::postEvent(&window, new QKeyEvent(type, key, Qt::NoModifier, text));
    };
    const int esc = Qt::Key_Escape;
    // Clears any Escape press recorded before this test.
    IsEscapeKeyDown(false);

    post(QEvent::KeyPress, Qt::Key_A);
    post(QEvent::KeyRelease, Qt::Key_A);
    for (int round = 0; round < 2; ++round) {
        post(QEvent::KeyPress, esc);
        post(QEvent::KeyRelease, esc);
    }
    post(QEvent::KeyPress, Qt::Key_B);
    post(QEvent::KeyRelease, Qt::Key_B);
    // The pump stops at the first Escape press; only A's press and release have reached the window
    // so far.
    EXPECT_EQ(PumpMessagesUntilEscape(true), 1);
    EXPECT_EQ(window.log, (std::vector<int>{Qt::Key_A, -Qt::Key_A}));
    QApplication::processEvents();
    // The re-posted Escape arrives before its own release and before the second Escape and B, so
    // re-posting keeps the original order.
    EXPECT_EQ(window.log, (std::vector<int>{Qt::Key_A, -Qt::Key_A, esc, -esc, esc, -esc, Qt::Key_B, -Qt::Key_B}));
    std::array<int, 258> states{};
    GetAllKeyStates(states);
    // Slot 27 is Escape's virtual key (see KeyMapping); 0 means it is not held once its release
    // has been delivered.
    EXPECT_EQ(states[27], 0);
    // Passing true asks whether Escape is held now, and it is not; passing false asks whether it
    // was pressed since the last query, which it was.
    EXPECT_FALSE(IsEscapeKeyDown(true));
    EXPECT_TRUE(IsEscapeKeyDown(false));

    // Without the re-post the press is gone, yet counts as typed; what follows still arrives.
    window.log.clear();
    post(QEvent::KeyPress, esc);
    post(QEvent::KeyRelease, esc);
    post(QEvent::KeyPress, Qt::Key_C);
    EXPECT_EQ(PumpMessagesUntilEscape(false), 1);
    QApplication::processEvents();
    // With false the consumed Escape press never reaches the window, but its release and the later
    // C press still do.
    EXPECT_EQ(window.log, (std::vector<int>{-esc, Qt::Key_C}));
    EXPECT_FALSE(IsEscapeKeyDown(true));
    EXPECT_TRUE(IsEscapeKeyDown(false));
    // The press is reported only once; the second query returns false.
    EXPECT_FALSE(IsEscapeKeyDown(false));
    // Releases C, whose press above had no matching release.
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_C, Qt::NoModifier));
    QApplication::processEvents();
}

TEST(KeyboardInput, SyntheticKeysReachFocusedWindow)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    // Synthetic input depends on the platform giving the edit focus, so without focus the test is
    // skipped rather than failed.
    if (QApplication::focusWidget() != edit) GTEST_SKIP() << "no focus under this platform";

    std::array<int, 258> states{};
    // ToggleCapsLock returns 2 on each toggle. Slot 20 is CapsLock (see KeyMapping), and it reads
    // 2 after the first toggle and 0 after the second.
    EXPECT_EQ(ToggleCapsLock(), 2);
    QApplication::processEvents();
    GetAllKeyStates(states);
    EXPECT_EQ(states[20], 2);
    EXPECT_EQ(ToggleCapsLock(), 2);
    QApplication::processEvents();
    GetAllKeyStates(states);
    EXPECT_EQ(states[20], 0);

    SendKeyPress('X');
    QApplication::processEvents();
    // Exactly one of slots 256 and 257 reads 1, and the return value of GetAllKeyStates matches
    // whether slot 257 is 1.
    EXPECT_EQ(GetAllKeyStates(states), states[257] == 1);
    EXPECT_EQ(states[256] + states[257], 1);
    EXPECT_EQ(states['X'], 0); // pressed and released

    // A shown window returns 2, while a widget that was never shown returns 0.
    EXPECT_EQ(SendInsertKey(&window), 2);
    QWidget hidden;
    EXPECT_EQ(SendInsertKey(&hidden), 0);
    QApplication::processEvents();
}

TEST(KeyboardInput, EscapeSincePreviousQuery)
{
    KeyCounter window;
    IsEscapeKeyDown(false); // forget earlier presses
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QApplication::processEvents();
    EXPECT_TRUE(IsEscapeKeyDown(true));
    EXPECT_FALSE(IsEscapeKeyDown(false)); // still held
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    QApplication::processEvents();
    EXPECT_FALSE(IsEscapeKeyDown(true));
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    QApplication::processEvents();
    EXPECT_TRUE(IsEscapeKeyDown(false));
    EXPECT_FALSE(IsEscapeKeyDown(false)); // reported once
}

TEST(KeyboardInput, ClickWithoutWindowUnderCursor)
{
    // The call only has defined behaviour here when no widget is under the cursor, so otherwise
    // nothing is checked.
    if (QApplication::widgetAt(QCursor::pos()) == nullptr) {
        EXPECT_EQ(SendMouseClick(), 0);
    }
}
