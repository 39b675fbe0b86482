// The keypad key filter: which action a keypad press reaches in the active window, and when the
// focus widget keeps the key for itself.
#include "controls/keypad_shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

constexpr auto kPad = Qt::KeypadModifier;

// A window with a list holding the focus, a text field, and actions on the window, in a menu of
// its menu bar and on the list only.
class KeypadShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallKeypadShortcuts();
        InstallKeypadShortcuts(); // a second call adds no second filter
        m_window.resize(300, 200);
        auto* central = new QWidget(&m_window);
        m_list = new QTreeView(central);
        m_field = new QLineEdit(central);
        m_field->move(0, 150);
        m_window.setCentralWidget(central);
        m_onWindow = Add(&m_window, QKeyCombination(Qt::ControlModifier | kPad, Qt::Key_Plus));
        m_inMenu = Add(m_window.menuBar()->addMenu(QStringLiteral("&View")),
                       QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier | kPad, Qt::Key_Plus));
        m_plain = Add(&m_window, QKeyCombination(kPad, Qt::Key_Minus));
        m_onList = Add(m_list, QKeyCombination(Qt::ControlModifier | kPad, Qt::Key_8));
        m_onList->setShortcutContext(Qt::WidgetShortcut);
        m_mainRow2 = Add(&m_window, QKeyCombination(Qt::ControlModifier, Qt::Key_2));
        m_mainRow1 = Add(&m_window, QKeyCombination(Qt::ControlModifier, Qt::Key_1));
        m_numPad2 = Add(&m_window, QKeyCombination(Qt::ControlModifier | kPad, Qt::Key_2));
        m_disabled = Add(&m_window, QKeyCombination(Qt::ControlModifier | kPad, Qt::Key_4));
        m_disabled->setEnabled(false);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_list->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_list->hasFocus(); }));
    }

    QAction* Add(QWidget* owner, QKeyCombination key)
    {
        auto* action = new QAction(QStringLiteral("command"), owner);
        action->setShortcut(QKeySequence(key));
        owner->addAction(action);
        QObject::connect(action, &QAction::triggered, [this, action] { m_fired.push_back(action); });
        return action;
    }

    // Whether the focus widget's side takes the key from the shortcut map, which the platform
    // asks before the map runs.
    bool TakenFromShortcutMap(QKeyCombination key, const QString& text = {})
    {
        QKeyEvent ask(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers(), text);
        ask.ignore();
        QApplication::sendEvent(QApplication::focusWidget(), &ask);
        return ask.isAccepted();
    }

    // Sends a press to the focus widget as the platform delivers it; whether it was eaten.
    bool Press(QKeyCombination key, const QString& text = {})
    {
        QWidget* focus = QApplication::focusWidget();
        QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers(), text);
        return QApplication::sendEvent(focus, &press) && press.isAccepted();
    }

    QMainWindow m_window;
    QTreeView* m_list = nullptr;
    QLineEdit* m_field = nullptr;
    QAction* m_onWindow = nullptr;
    QAction* m_inMenu = nullptr;
    QAction* m_plain = nullptr;
    QAction* m_onList = nullptr;
    QAction* m_mainRow2 = nullptr;
    QAction* m_mainRow1 = nullptr;
    QAction* m_numPad2 = nullptr;
    QAction* m_disabled = nullptr;
    std::vector<QAction*> m_fired;
};

TEST_F(KeypadShortcutsTest, KeypadPressesReachTheActionsOfTheActiveWindow)
{
    struct Case {
        const char* name;
        QKeyCombination key;
        QAction* fires; // nullptr: nothing fires
        bool taken;     // kept from the shortcut map, which drops the keypad flag
    };
    const Case cases[] = {
        {"an action of the window", QKeyCombination(Qt::ControlModifier | kPad, Qt::Key_Plus), m_onWindow, true},
        {"an action of a menu in the menu bar",
         QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier | kPad, Qt::Key_Plus), m_inMenu, true},
        {"a keypad key without modifiers", QKeyCombination(kPad, Qt::Key_Minus), m_plain, true},
        {"an action of the focus widget", QKeyCombination(Qt::ControlModifier | kPad, Qt::Key_8), m_onList, true},
        {"a keypad digit whose main-row key has an action", QKeyCombination(Qt::ControlModifier | kPad, Qt::Key_2),
         m_numPad2, true},
        {"a keypad digit no action names", QKeyCombination(Qt::ControlModifier | kPad, Qt::Key_1), nullptr, true},
        {"a disabled action", QKeyCombination(Qt::ControlModifier | kPad, Qt::Key_4), nullptr, true},
        {"the same key off the keypad", QKeyCombination(Qt::ControlModifier, Qt::Key_Plus), nullptr, false},
        {"the keypad's arrow, Num Lock off", QKeyCombination(Qt::ControlModifier | kPad, Qt::Key_Right), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_fired.clear();
        EXPECT_EQ(TakenFromShortcutMap(c.key), c.taken);
        const bool eaten = Press(c.key);
        if (c.fires) {
            ASSERT_EQ(m_fired.size(), 1u);
            EXPECT_EQ(m_fired.front(), c.fires);
            EXPECT_TRUE(eaten);
            EXPECT_EQ(FindKeypadAction(&m_window, c.key), c.fires);
        } else {
            EXPECT_TRUE(m_fired.empty());
            EXPECT_EQ(FindKeypadAction(&m_window, c.key), nullptr);
        }
    }
}

TEST_F(KeypadShortcutsTest, TheFocusWidgetKeepsKeysItClaims)
{
    // A widget shortcut answers only while its widget has the focus.
    m_field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_field->hasFocus(); }));
    Press(QKeyCombination(Qt::ControlModifier | kPad, Qt::Key_8));
    EXPECT_TRUE(m_fired.empty());

    // A text field types "-" from the keypad, as it would against Qt's own shortcuts.
    EXPECT_TRUE(TakenFromShortcutMap(QKeyCombination(kPad, Qt::Key_Minus), QStringLiteral("-")));
    Press(QKeyCombination(kPad, Qt::Key_Minus), QStringLiteral("-"));
    EXPECT_TRUE(m_fired.empty());
    EXPECT_EQ(m_field->text(), QStringLiteral("-"));

    // A window's Ctrl shortcut still answers there.
    Press(QKeyCombination(Qt::ControlModifier | kPad, Qt::Key_Plus));
    ASSERT_EQ(m_fired.size(), 1u);
    EXPECT_EQ(m_fired.front(), m_onWindow);
}

TEST_F(KeypadShortcutsTest, AnotherWindowsActionsAreNotReached)
{
    QWidget other;
    other.resize(100, 100);
    QAction* foreign = Add(&other, QKeyCombination(Qt::ControlModifier | kPad, Qt::Key_6));
    other.show();
    QApplication::setActiveWindow(&m_window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    m_list->setFocus();
    Press(QKeyCombination(Qt::ControlModifier | kPad, Qt::Key_6));
    EXPECT_TRUE(m_fired.empty());
    EXPECT_EQ(FindKeypadAction(&m_window, QKeyCombination(Qt::ControlModifier | kPad, Qt::Key_6)), nullptr);
    EXPECT_EQ(FindKeypadAction(&other, QKeyCombination(Qt::ControlModifier | kPad, Qt::Key_6)), foreign);
}

} // namespace
