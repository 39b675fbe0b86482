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
    std::vector<int> presses;

protected:
    void keyPressEvent(QKeyEvent* event) override { presses.push_back(event->key()); }
};

void PostPress(QObject* target, int key, const QString& text = {})
{
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
}

} // namespace

TEST(KeyboardInput, KeyMapping)
{
    struct Case { int key; uint16_t vk; };
    for (const Case& c : {Case{Qt::Key_A, 'A'}, Case{Qt::Key_5, '5'}, Case{Qt::Key_F5, 0x74}, Case{Qt::Key_Escape, 27},
                          Case{Qt::Key_Insert, 45}, Case{Qt::Key_CapsLock, 20}, Case{Qt::Key_NumLock, 144},
                          Case{Qt::Key_ScrollLock, 145}}) {
        EXPECT_EQ(QtKeyToVirtualKey(c.key), c.vk);
        EXPECT_EQ(VirtualKeyToQtKey(c.vk), c.key);
    }
    EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Launch0), 0);
    EXPECT_EQ(VirtualKeyToQtKey(0xFF), 0);
}

TEST(KeyboardInput, PumpStopsAtEscapeAndCanRepostIt)
{
    KeyCounter window;
    PostPress(&window, Qt::Key_A, QStringLiteral("a"));
    PostPress(&window, Qt::Key_Escape, QString(QChar(27)));
    EXPECT_EQ(PumpMessagesUntilEscape(true), 1);
    EXPECT_EQ(window.presses, std::vector<int>{Qt::Key_A});
    EXPECT_EQ(PumpMessagesUntilEscape(false), 1); // the re-posted Escape
    EXPECT_EQ(PumpMessagesUntilEscape(false), 0);
    EXPECT_EQ(window.presses, std::vector<int>{Qt::Key_A});
}

TEST(KeyboardInput, SyntheticKeysReachFocusedWindow)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    if (QApplication::focusWidget() != edit) GTEST_SKIP() << "no focus under this platform";

    std::array<int, 258> states{};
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
    EXPECT_EQ(GetAllKeyStates(states), states[257] == 1);
    EXPECT_EQ(states[256] + states[257], 1);
    EXPECT_EQ(states['X'], 0); // pressed and released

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
    if (QApplication::widgetAt(QCursor::pos()) == nullptr) {
        EXPECT_EQ(SendMouseClick(), 0);
    }
}
