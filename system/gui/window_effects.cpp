/*
 * Window show and hide animations, opacity levels, activation and process-window queries, built on
 * Qt widgets. PlanWindowAnimation turns animation flags and the current frame into either an
 * opacity fade or a frame that grows from or shrinks to a strip. AnimateWindowEx runs that plan in
 * a local event loop, then restores the window's own frame and opacity. The process queries
 * recognise only this process.
 */
#include "system/gui/window_effects.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QPropertyAnimation>

#include <unistd.h>

STR_WINDOW_ANIMATION PlanWindowAnimation(uint32_t flags, const QRect& frame, qreal opacity)
{
    STR_WINDOW_ANIMATION plan;
    const bool hiding = (flags & AW_HIDE) != 0;
    // A blend takes precedence over every direction flag and over centring.
    if ((flags & AW_BLEND) != 0) {
        plan.kind = STR_WINDOW_ANIMATION::Kind::Opacity;
        plan.fromOpacity = hiding ? opacity : 0;
        plan.toOpacity = hiding ? 0 : opacity;
        return plan;
    }
    // The strip the window grows from when shown, or shrinks to when hidden.
    QRect strip = frame;
    if ((flags & AW_CENTER) != 0) {
        // Centring grows from, or shrinks to, a 1×1 rectangle at the frame's centre.
        strip = QRect(frame.center(), QSize(1, 1));
    } else {
        const uint32_t horizontal = flags & (AW_HOR_POSITIVE | AW_HOR_NEGATIVE);
        const uint32_t vertical = flags & (AW_VER_POSITIVE | AW_VER_NEGATIVE);
        // With no direction and no centre or blend, the plan stays None and the window simply
        // changes visibility.
        if (horizontal == 0 && vertical == 0) return plan;
        // Shown left to right, the window grows from its left edge; hidden left to right, it
        // shrinks towards its right edge.
        if (horizontal == AW_HOR_POSITIVE)
            strip = QRect(hiding ? frame.right() : frame.left(), frame.top(), 1, frame.height());
        else if (horizontal == AW_HOR_NEGATIVE)
            strip = QRect(hiding ? frame.left() : frame.right(), frame.top(), 1, frame.height());
        // The vertical step keeps the horizontal strip's left and width, so two directions make a
        // 1×1 corner. Example: frame (100,50) 200×80, shown left to right and top down, starts as
        // 1×1 at (100,50); hidden, it ends at (299,129), because right() and bottom() are the last
        // pixels.
        if (vertical == AW_VER_POSITIVE)
            strip = QRect(strip.left(), hiding ? frame.bottom() : frame.top(), strip.width(), 1);
        else if (vertical == AW_VER_NEGATIVE)
            strip = QRect(strip.left(), hiding ? frame.top() : frame.bottom(), strip.width(), 1);
        if (strip == frame) return plan; // both directions of an axis at once: no effect
    }
    plan.kind = STR_WINDOW_ANIMATION::Kind::Frame;
    plan.fromFrame = hiding ? frame : strip;
    plan.toFrame = hiding ? strip : frame;
    plan.fromOpacity = plan.toOpacity = opacity;
    return plan;
}

int AnimateWindowEx(int durationMs, uint32_t flags, bool hide, QWidget* window)
{
    if (!window) return 0;
    // The hide argument overrides any AW_HIDE bit in the flags.
    flags = hide ? (flags | AW_HIDE) : (flags & ~AW_HIDE);
    const bool showing = (flags & AW_HIDE) == 0;
    const QRect frame = window->geometry();
    const qreal opacity = window->windowOpacity();
    const STR_WINDOW_ANIMATION plan = PlanWindowAnimation(flags, frame, opacity);
    // Only a change of visibility is animated.
    if (durationMs > 0 && plan.kind != STR_WINDOW_ANIMATION::Kind::None && window->isVisible() != showing) {
        const bool byOpacity = plan.kind == STR_WINDOW_ANIMATION::Kind::Opacity;
        QPointer<QWidget> alive(window);
        QPropertyAnimation animation(window, byOpacity ? QByteArrayLiteral("windowOpacity") : QByteArrayLiteral("geometry"));
        animation.setDuration(durationMs);
        animation.setStartValue(byOpacity ? QVariant(plan.fromOpacity) : QVariant(plan.fromFrame));
        animation.setEndValue(byOpacity ? QVariant(plan.toOpacity) : QVariant(plan.toFrame));
        // When showing, the start value is set before show(), so the window never appears at its
        // full frame or opacity first.
        if (showing) {
            if (byOpacity)
                window->setWindowOpacity(plan.fromOpacity);
            else
                window->setGeometry(plan.fromFrame);
            window->show();
        }
        // The call returns when the animation is over, as the system's own does; a window
        // closed meanwhile stops it.
        QEventLoop wait;
        QObject::connect(&animation, &QAbstractAnimation::stateChanged, &wait,
                         [&wait](QAbstractAnimation::State state, QAbstractAnimation::State) {
                             if (state == QAbstractAnimation::Stopped) wait.quit();
                         });
        animation.start();
        // Waiting only while the animation runs prevents a wait with nothing left to end it. User
        // input is held back until the loop ends.
        if (animation.state() == QAbstractAnimation::Running) wait.exec(QEventLoop::ExcludeUserInputEvents);
        if (!alive) return 1;
        window->setVisible(showing);
        // The original opacity and frame are restored after the animation, so a hidden window
        // keeps its true geometry and opacity for its next showing.
        window->setWindowOpacity(opacity);
        window->setGeometry(frame);
    } else {
        window->setVisible(showing);
    }
    if (showing && (flags & AW_ACTIVATE) != 0) window->activateWindow();
    return 1;
}

void SetWindowAlphaLevel(QWidget* window, int& level)
{
    // The level is clamped to 1..10 and written back to the caller, even when there is no window.
    if (level < 1) level = 1;
    if (level > 10) level = 10;
    if (!window) return;
    // Level 10 is fully opaque at 255, whereas 10 × 25 would give 250. Example: level 4 gives
    // alpha 100, an opacity of about 0.39.
    const int alpha = level == 10 ? 255 : level * 25;
    window->setWindowOpacity(alpha / 255.0);
}

// The first three arguments are ignored. The theme change is sent synchronously, then a repaint is
// scheduled.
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

// This always answers false.
bool IsDesktopFocused() { return false; }

QWidget* FindMainWindowOfProcess(int processId)
{
    // Other processes' windows are not visible to this code, so any other process id gives null.
    if (processId != getpid()) return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isWindow() && widget->isVisible() && !widget->parentWidget()) return widget;
    return nullptr;
}

bool IsOwnProcessForeground(int processId)
{
    // Process id 0 stands for this process.
    if (processId == 0) processId = getpid();
    if (processId != getpid() || !QApplication::activeWindow()) return false;
    QWidget* main = FindMainWindowOfProcess(processId);
    // True only when this program has an active window and its main window exists and is not
    // minimised.
    return main && !main->isMinimized();
}
