#include "system/gui/window_effects.h"

#include <QApplication>
#include <QEvent>

#include <unistd.h>

int AnimateWindowEx(int, uint32_t flags, bool hide, QWidget* window)
{
    if (!window) return 0;
    flags = hide ? (flags | AW_HIDE) : (flags & ~AW_HIDE);
    window->setVisible((flags & AW_HIDE) == 0);
    return 1;
}

void SetWindowAlphaLevel(QWidget* window, int& level)
{
    if (level < 1) level = 1;
    if (level > 10) level = 10;
    if (!window) return;
    const int alpha = level == 10 ? 255 : level * 25;
    window->setWindowOpacity(alpha / 255.0);
}

void ApplyThemeProperties(int, bool, bool, QWidget* window)
{
    if (!window) return;
    QEvent change(QEvent::ThemeChange);
    QCoreApplication::sendEvent(window, &change);
    window->update();
}

void ForceForegroundWindow(QWidget* window)
{
    if (!window) return;
    window->raise();
    window->activateWindow();
}

void ActivateWindow(QWidget* window, bool giveFocus)
{
    if (!window) return;
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
    if (giveFocus) window->setFocus(Qt::OtherFocusReason);
}

bool IsDesktopFocused() { return false; }

QWidget* FindMainWindowOfProcess(int processId)
{
    if (processId != getpid()) return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isWindow() && widget->isVisible() && !widget->parentWidget()) return widget;
    return nullptr;
}

bool IsOwnProcessForeground(int processId)
{
    if (processId == 0) processId = getpid();
    if (processId != getpid() || !QApplication::activeWindow()) return false;
    QWidget* main = FindMainWindowOfProcess(processId);
    return main && !main->isMinimized();
}
