#include "controls/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// Whether the frame's title bar, its top edge, lies in AREA far enough to be grabbed.
bool TitleBarIn(const QRect& frame, const QRect& area)
{
    if (frame.top() < area.top() || frame.top() > area.bottom() - kTitleGrip + 1)
        return false;
    const int left = std::max(frame.left(), area.left());
    const int right = std::min(frame.right(), area.right());
    return right - left + 1 >= std::min(kTitleGrip, frame.width());
}

int Overlap(const QRect& a, const QRect& b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : common.width() * common.height();
}

// Within [low, high - size], or low when the size does not fit.
int Clamp(int value, int low, int high, int size)
{
    return std::max(low, std::min(value, high - size + 1));
}

QList<QRect> AvailableAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

} // namespace

QRect ClientRectForFrame(const QRect& area, const QMargins& frame)
{
    return area.marginsRemoved(frame);
}

QPoint ReachableFramePosition(const QRect& frame, const QList<QRect>& areas)
{
    if (areas.isEmpty() || std::any_of(areas.begin(), areas.end(), [&](const QRect& a) { return TitleBarIn(frame, a); }))
        return frame.topLeft();
    const QRect* best = &areas.front();
    for (const QRect& area : areas)
        if (Overlap(frame, area) > Overlap(frame, *best))
            best = &area;
    return {Clamp(frame.left(), best->left(), best->right(), frame.width()),
            Clamp(frame.top(), best->top(), best->bottom(), frame.height())};
}

QMargins FrameMargins(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

void StackOnWorkArea(QWidget& window)
{
    window.setWindowState(window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window.setGeometry(ClientRectForFrame(screen->availableGeometry(), FrameMargins(window)));
}

void KeepTitleBarOnScreen(QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QPoint place = ReachableFramePosition(frame, AvailableAreas());
    if (place != frame.topLeft())
        window.move(place);
}
