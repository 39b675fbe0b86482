// Where a top-level window goes on the screens, counted by its frame (title bar and borders),
// which is what the user sees and grabs: Stack puts the frame on the available area, and a stored
// position that leaves the title bar off every screen is brought back on.
#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

// The client rectangle whose frame, FRAME margins around it, covers AREA exactly.
QRect ClientRectForFrame(const QRect& area, const QMargins& frame);

// How much of the title bar, down and across, must lie on a screen for the user to grab it.
inline constexpr int kTitleGrip = 40;

// The top-left corner for a frame stored at FRAME on screens with the available AREAS. Kept when
// the frame's top edge lies within an area, at least kTitleGrip pixels above its bottom and with
// at least kTitleGrip pixels of its width there, so the title bar can be reached. Otherwise the
// frame moves onto the area it overlaps most (the first when none): wholly inside when it fits,
// else at that area's left or top edge.
QPoint ReachableFramePosition(const QRect& frame, const QList<QRect>& areas);

// The margins of a shown window's frame around its client area; none without a window manager.
QMargins FrameMargins(const QWidget& window);

// Restores WINDOW from maximised or minimised and puts its frame on the available area of its
// screen.
void StackOnWorkArea(QWidget& window);

// Moves WINDOW, placed from stored settings, so that its title bar is on a screen.
void KeepTitleBarOnScreen(QWidget& window);
