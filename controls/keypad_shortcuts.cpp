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

class KeypadShortcutFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* press = static_cast<QKeyEvent*>(event);
        if (!press->modifiers().testFlag(Qt::KeypadModifier))
            return false;
        QWidget* window = QApplication::activeWindow();
        if (!window)
            return false;
        // The press travels from the focus widget to its parents; act once, where it starts.
        QWidget* focus = QApplication::focusWidget();
        if (watched != (focus ? focus : window))
            return false;
        const QKeyCombination key(press->modifiers() & kShortcutModifiers, Qt::Key(press->key()));
        QAction* action = FindAction(window, key, focus);
        if (!action)
            return false;
        // The focus widget may claim the key for itself, as it can against Qt's own shortcuts.
        QKeyEvent claim(QEvent::ShortcutOverride, press->key(), press->modifiers(), press->nativeScanCode(),
                        press->nativeVirtualKey(), press->nativeModifiers(), press->text(), press->isAutoRepeat(),
                        press->count());
        claim.ignore();
        QCoreApplication::sendEvent(watched, &claim);
        if (claim.isAccepted())
            return false;
        action->trigger();
        return true;
    }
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
