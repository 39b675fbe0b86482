/*
 * Tracks this program's own key events and synthesises key presses and clicks for its own windows.
 * One lazily made tracker, installed as an application-wide event filter, records which keys are
 * down, flips the lock keys and Insert on each press, and notes Escape presses. Posted key pairs
 * create the tracker first, so the tracker also counts them. The Escape pump puts a short-lived
 * filter in front of the tracker for one round of event processing, holds back the first Escape
 * and the input after it, and posts that input again afterwards. IsEscapeKeyDown reads the
 * tracker's Escape flag and clears it.
 */
#include "system/gui/keyboard_input.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <memory>
#include <set>
#include <vector>

namespace {

constexpr uint16_t kVkCapital = 20, kVkNumLock = 144, kVkScroll = 145, kVkInsert = 45, kVkEscape = 27;

// Follows the key events of this program: which keys are down, the lock keys' toggles, and
// whether Escape was pressed since the last query.
class KeyTracker : public QObject
{
public:
    // Virtual keys currently pressed, added on press and removed on release.
    std::set<uint16_t> down;
    // Lock keys and Insert whose count of presses is odd: each press adds the key when it is
    // absent and removes it when present, so two Caps Lock presses leave it out.
    std::set<uint16_t> toggled;
    // Set by an Escape press and by a pump that swallowed Escape; IsEscapeKeyDown reads and clears
    // it.
    bool escapePressed = false;

    // Counts a press or release of the key.
    void Record(bool press, int qtKey)
    {
        const uint16_t vk = QtKeyToVirtualKey(qtKey);
        // Keys without a mapping (0) are ignored entirely, so they never appear in down or
        // toggled.
        if (vk == 0) return;
        if (press) {
            if (vk == kVkCapital || vk == kVkNumLock || vk == kVkScroll || vk == kVkInsert) {
                if (!toggled.erase(vk)) toggled.insert(vk);
            }
            if (vk == kVkEscape) escapePressed = true;
            down.insert(vk);
        } else {
            down.erase(vk);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            // A key event travels up the parents; count it once, at the widget it was sent to.
            if (!key->isAutoRepeat() && (m_last != event || m_lastType != event->type())) {
                m_last = event;
                m_lastType = event->type();
                Record(event->type() == QEvent::KeyPress, key->key());
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The last key event counted and its type, compared by address so the same event, offered
    // again for each parent, is not counted twice.
    const QEvent* m_last = nullptr;
    QEvent::Type m_lastType = QEvent::None;
};

// Creates the tracker at the first call made while an application exists. It is parented to the
// application, so it dies with it; the QPointer then reads null, and a later call makes a new one
// if an application exists again. Returns null when there is no application.
KeyTracker* Tracker()
{
    static QPointer<KeyTracker> tracker;
    if (!tracker && QCoreApplication::instance()) {
        tracker = new KeyTracker;
        tracker->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(tracker);
    }
    return tracker;
}

// The focused widget, else the active window; null when this program has no active window.
QObject* FocusTarget()
{
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    return QApplication::activeWindow();
}

int PostKeyPair(QObject* target, uint16_t virtualKey)
{
    // Makes sure the tracker exists before the events are posted, so it counts them on delivery.
    Tracker();
    if (!target) return 0;
    const int key = VirtualKeyToQtKey(virtualKey);
    if (key == 0) return 0;
    // Only Escape carries text: the escape character (27), the same character the pump recognises.
    const QString text = virtualKey == kVkEscape ? QString(QChar(27)) : QString();
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    // 2 is the number of events posted.
    return 2;
}

// Ends the pump at the first Escape press: that press is held back (the character it carries is
// what the pump stops at), and every key and button event after it in the same pump is held
// back too, to be posted again in its order, so that nothing typed after the Escape is lost or
// seen before it.
class EscapeCatcher : public QObject
{
public:
    // An input event that was cloned and swallowed after the Escape, with its receiver kept in a
    // QPointer so that a destroyed receiver is skipped at reposting.
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    QPointer<QObject> receiver;
    bool caught = false;
    std::vector<Held> later;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            break;
        default:
            // Non-input events pass through untouched, so paints, timers and posted work still run
            // during the pump.
            return false;
        }
        if (caught) {
            // The event is cloned because Qt owns the original; returning true stops it here.
            later.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            caught = true;
            receiver = watched;
            return true;
        }
        return false;
    }
};

} // namespace

uint16_t QtKeyToVirtualKey(int key)
{
    // Qt's codes for digits and letters are their ASCII values, the same numbers the virtual keys
    // use, so they pass through unchanged.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return static_cast<uint16_t>(key);
    // Function keys are consecutive in both schemes: F1 maps to 0x70, F5 to 0x74 and F24 to 0x87.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(0x70 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return: case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return kVkCapital;
    case Qt::Key_Escape: return kVkEscape;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return kVkInsert;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_NumLock: return kVkNumLock;
    case Qt::Key_ScrollLock: return kVkScroll;
    default: return 0;
    }
}

int VirtualKeyToQtKey(uint16_t virtualKey)
{
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z')) return virtualKey;
    if (virtualKey >= 0x70 && virtualKey <= 0x87) return Qt::Key_F1 + (virtualKey - 0x70);
    // Inverts QtKeyToVirtualKey through this list, so the two tables cannot disagree. Key_Enter is
    // absent, so 0x0D maps back to Key_Return.
    for (int key : {Qt::Key_Backspace, Qt::Key_Tab, Qt::Key_Return, Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt,
                    Qt::Key_Pause, Qt::Key_CapsLock, Qt::Key_Escape, Qt::Key_Space, Qt::Key_PageUp, Qt::Key_PageDown,
                    Qt::Key_End, Qt::Key_Home, Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Print,
                    Qt::Key_Insert, Qt::Key_Delete, Qt::Key_NumLock, Qt::Key_ScrollLock})
        if (QtKeyToVirtualKey(key) == virtualKey) return key;
    return 0;
}

int SendMouseClick()
{
    const QPoint global = QCursor::pos();
    // Finds only this program's widgets, so clicks elsewhere on the screen yield 0.
    QWidget* target = QApplication::widgetAt(global);
    if (!target) return 0;
    const QPointF local = target->mapFromGlobal(QPointF(global));
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, local, QPointF(global), Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    // The release carries NoButton as the buttons still held, because the left button is up once
    // it is released.
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, local, QPointF(global),
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    return 2;
}

void SendKeyPress(uint16_t virtualKey) { PostKeyPair(FocusTarget(), virtualKey); }

bool GetAllKeyStates(std::array<int, 258>& states)
{
    states.fill(0);
    KeyTracker* tracker = Tracker();
    if (tracker)
        for (uint16_t vk : tracker->down)
            if (vk < 256) states[vk] = 1;
    // The modifier and mouse-button state comes from the windowing system, so it covers presses
    // that this program's windows never received.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    if (modifiers & Qt::ShiftModifier) states[0x10] = 1;
    if (modifiers & Qt::ControlModifier) states[0x11] = 1;
    if (modifiers & Qt::AltModifier) states[0x12] = 1;
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    if (buttons & Qt::LeftButton) states[0x01] = 1;
    if (buttons & Qt::RightButton) states[0x02] = 1;
    if (buttons & Qt::MiddleButton) states[0x04] = 1;
    bool any = false;
    // "Any" is computed before the toggled keys are written as 2, so a toggled lock key that is
    // not held does not count as down.
    for (int i = 0; i < 256; ++i) any = any || states[static_cast<size_t>(i)] == 1;
    if (tracker)
        for (uint16_t vk : tracker->toggled) states[vk] = 2;
    states[256] = any ? 0 : 1;
    states[257] = any ? 1 : 0;
    return any;
}

int ToggleCapsLock() { return PostKeyPair(FocusTarget(), kVkCapital); }

int ToggleNumLock() { return PostKeyPair(FocusTarget(), kVkNumLock); }

int ToggleScrollLock() { return PostKeyPair(FocusTarget(), kVkScroll); }

int SendInsertKey(QWidget* window)
{
    if (window) {
        // A hidden window gives 0, and no event is posted.
        if (!window->isVisible()) return 0;
        window->raise();
        window->activateWindow();
        QWidget* focus = window->focusWidget();
        // The window's own focus child receives the key when it has one, else the window itself.
        return PostKeyPair(focus ? focus : window, kVkInsert);
    }
    return PostKeyPair(FocusTarget(), kVkInsert);
}

int PumpMessagesUntilEscape(bool repostEscape)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return 0;
    // The tracker must exist before the catcher is installed. Qt activates the filter installed
    // last first, so the catcher sees input before the tracker, and a swallowed Escape never
    // reaches the tracker.
    KeyTracker* tracker = Tracker();
    EscapeCatcher catcher;
    app->installEventFilter(&catcher);
    // Posted events, including synthetic keys, are delivered first, so an Escape posted by this
    // program can end this pump.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The catcher lives on the stack and must be removed before returning.
    app->removeEventFilter(&catcher);
    if (!catcher.caught) return 0;
    if (repostEscape && catcher.receiver) {
        // The press reaches its window at the next pump, ahead of what followed it.
        QCoreApplication::postEvent(catcher.receiver,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27))));
    } else if (tracker) {
        tracker->escapePressed = true; // typed, though no window saw it
    }
    for (EscapeCatcher::Held& held : catcher.later) {
        // Ownership passes to Qt's queue, which deletes each event after delivery. Clones for
        // destroyed receivers stay in their unique_ptr and are freed with the catcher.
        if (held.receiver) QCoreApplication::postEvent(held.receiver, held.event.release());
    }
    return 1;
}

bool IsEscapeKeyDown(bool heldNow)
{
    KeyTracker* tracker = Tracker();
    if (!tracker) return false;
    const bool held = tracker->down.count(kVkEscape) != 0;
    // With the flag set, this is a plain query and the pending Escape flag is left alone.
    if (heldNow) return held;
    const bool pressed = tracker->escapePressed;
    // The flag is cleared even when Escape is still held, so a press that is still down reports
    // false now and is not reported later either.
    tracker->escapePressed = false;
    return pressed && !held;
}
