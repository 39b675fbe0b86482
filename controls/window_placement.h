// Where a top-level window goes on the screens. Every window that opens at a stored or default
// place, and every Stack, goes through PlaceOnWorkArea: the window's frame (title bar and
// borders), which is what the user sees and grabs, lies wholly inside the work area of the screen
// it opens on (the screen less its panels and docks), and the window is never larger than that
// area, so its buttons and status bar can always be reached.
#pragma once

#include "controls/window_place.h"

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// The frame a window is assumed to get until the window manager has framed it and told its
// margins: room for a title bar and borders.
inline constexpr QMargins kFrameAllowance(8, 40, 8, 8);

// The place for a window stored at STORED, whose client area is made for MINIMUM at least and
// whose frame has the margins FRAME, on screens whose work areas are AREAS. The window goes on the
// area its frame overlaps most, or on AREAS[PREFERRED] when it overlaps none (a screen that was
// removed, a position kept while minimised), and lies wholly inside that area: moved no further
// than it must, its size cut to the area. MINIMUM holds unless the area is smaller; there the
// area wins. A damaged store's values (negative sizes, corners far out) give a place on the area.
// Without areas the stored place is kept.
STR_WINDOW_PLACE FitToWorkArea(const STR_WINDOW_PLACE& stored, const QSize& minimum, const QMargins& frame,
                               const QList<QRect>& areas, int preferred);

// The smallest client size for a window made for MINIMUM whose frame, FRAME margins around it,
// must fit into AREA: MINIMUM, or the area's room where that is smaller.
QSize MinimumForWorkArea(const QSize& minimum, const QMargins& frame, const QRect& area);

// The margins of a shown window's frame around its client area; none before the window manager
// has framed it, or without one.
QMargins FrameMargins(const QWidget& window);

// Gives WINDOW, a top-level window, the place STORED fitted to the work area of the screen it
// opens on (the one its frame overlaps most; else PREFERRED, else the primary screen), and the
// minimum size MINIMUM, lowered where that work area is smaller. Until the window manager has
// framed the window, kFrameAllowance stands for its frame; once the real frame is known, the
// place is fitted again with it. A maximised or minimised window keeps its state; its normal
// place is the fitted one.
void PlaceOnWorkArea(QWidget& window, const STR_WINDOW_PLACE& stored, const QSize& minimum,
                     const QScreen* preferred = nullptr);

// Gives WINDOW, which has no place of its own to restore, the client size SIZE centred over
// OVER's frame (the active window's without OVER; the primary screen's work area when no window
// is shown), fitted as PlaceOnWorkArea fits a stored place.
void PlaceCentred(QWidget& window, const QSize& size, const QSize& minimum, const QWidget* over);

// Restores WINDOW from maximised or minimised and lets its frame cover the work area of its
// screen.
void StackOnWorkArea(QWidget& window);
