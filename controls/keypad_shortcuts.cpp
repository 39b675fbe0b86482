#include "controls/keypad_shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <unordered_set>

namespace {

constexpr Qt::KeyboardModifiers kShortcutModifiers =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier;

// Whether the widget lies in WINDOW, following a menu to the widgets that show it (a menu bar's
// menu is a window of its own).
bool WidgetInWindow(const QWidget* widget, const QWidget* window, int depth = 0)
{
    if (!widget || depth > 8)
        return false;
    if (widget->window() == window)
        return true;
    if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
        for (const QObject* owner : menu->menuAction()->associatedObjects()) {
            if (WidgetInWindow(qobject_cast<const QWidget*>(owner), window, depth + 1))
                return true;
        }
    }
    return false;
}

// Whether ACTION answers a key pressed in WINDOW with FOCUS having the keyboard focus, by its
// shortcut context.
bool ActionReachable(const QAction* action, const QWidget* window, const QWidget* focus)
{
    for (const QObject* owner : action->associatedObjects()) {
        const auto* widget = qobject_cast<const QWidget*>(owner);
        if (!widget || !WidgetInWindow(widget, window))
            continue;
        switch (action->shortcutContext()) {
        case Qt::WidgetShortcut:
            if (widget == focus)
                return true;
            break;
        case Qt::WidgetWithChildrenShortcut:
            if (focus && (widget == focus || widget->isAncestorOf(focus)))
                return true;
            break;
        case Qt::WindowShortcut:
        case Qt::ApplicationShortcut:
            if (widget->isVisible() || qobject_cast<const QMenu*>(widget))
                return true;
            break;
        }
    }
    return false;
}

QAction* FindAction(QWidget* window, QKeyCombination key, const QWidget* focus)
{
    const QKeySequence wanted(key);
    std::unordered_set<const QAction*> seen;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        for (QAction* action : widget->actions()) {
            if (!seen.insert(action).second || !action->isEnabled())
                continue;
            if (action->shortcuts().contains(wanted) && ActionReachable(action, window, focus))
                return action;
        }
    }
    return nullptr;
}

// The keypad's digits and operators, which are keys of their own and never the main row's keys
// (its arrows, Home, End, ... with Num Lock off are the same as the arrow keys').
bool IsKeypadCharacter(Qt::Key key)
{
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Plus || key == Qt::Key_Minus ||
           key == Qt::Key_Asterisk || key == Qt::Key_Slash;
}

class KeypadShortcutFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool claim = event->type() == QEvent::ShortcutOverride;
        if ((!claim && event->type() != QEvent::KeyPress) || m_asking || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->modifiers().testFlag(Qt::KeypadModifier))
            return false;
        QWidget* window = QApplication::activeWindow();
        if (!window)
            return false;
        // The key travels from the focus widget to its parents; act once, where it starts.
        QWidget* focus = QApplication::focusWidget();
        if (watched != (focus ? focus : window))
            return false;
        QAction* action =
            FindAction(window, QKeyCombination(key->modifiers() & kShortcutModifiers, Qt::Key(key->key())), focus);
        if (!action && (!claim || !IsKeypadCharacter(Qt::Key(key->key()))))
            return false;
        if (WidgetClaims(watched, *key))
            return false;
        if (claim) {
            // Asked before the shortcut map runs: the key is wanted as a press, so that the map,
            // which drops the keypad flag, cannot run Ctrl+2 for Ctrl+Num 2.
            event->accept();
            return true;
        }
        action->trigger();
        return true;
    }

private:
    // Whether the focus widget keeps the key for itself (a text field typing "+"), as it can
    // against Qt's own shortcuts.
    bool WidgetClaims(QObject* widget, const QKeyEvent& key)
    {
        QKeyEvent ask(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                      key.nativeModifiers(), key.text(), key.isAutoRepeat(), key.count());
        ask.ignore();
        m_asking = true;
        QCoreApplication::sendEvent(widget, &ask);
        m_asking = false;
        return ask.isAccepted();
    }

    bool m_asking = false;
};

} // namespace

QAction* FindKeypadAction(QWidget* window, QKeyCombination key)
{
    if (!window)
        return nullptr;
    return FindAction(window, key, QApplication::focusWidget());
}

void InstallKeypadShortcuts()
{
    static QPointer<KeypadShortcutFilter> installed;
    if (installed || !qApp)
        return;
    installed = new KeypadShortcutFilter(qApp);
    qApp->installEventFilter(installed);
}
