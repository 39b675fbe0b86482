/*
 * Queues moves of child widgets and applies them together when the batch is destroyed. Both
 * MoveWindow overloads build the flags and forward to SetWindowPos. SetWindowPos appends a Move,
 * or, given a null window, clears the queue and spoils the batch so that every later call is
 * refused. The destructor applies nothing when the batch is spoilt or empty, or when any queued
 * child is gone. Otherwise it holds updates on each parent, sets each geometry, stacking and
 * visibility, and then releases the parents still alive.
 */
#include "controls/window_pos_batch.h"

#include <algorithm>

CWindowPosBatch::CWindowPosBatch(int expectedMoves)
{
    // The hint is clamped, so -5 reserves nothing and 5000 reserves room for 1000 moves.
    m_moves.reserve(static_cast<size_t>(std::clamp(expectedMoves, 0, 1000)));
}

bool CWindowPosBatch::MoveWindow(QWidget* window, const QRect& rect, bool repaint)
{
    uint32_t flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    if (!repaint)
        flags |= SWP_NOREDRAW;
    return SetWindowPos(window, nullptr, rect.left(), rect.top(), rect.width(), rect.height(), flags);
}

bool CWindowPosBatch::MoveWindow(QWidget* window, int x, int y, int cx, int cy, bool repaint)
{
    return MoveWindow(window, QRect(x, y, cx, cy), repaint);
}

bool CWindowPosBatch::SetWindowPos(QWidget* window, QWidget* insertAfter, int x, int y, int cx, int cy,
                                   uint32_t flags)
{
    if (m_spoilt)
        return false;
    if (window == nullptr) {
        m_spoilt = true;
        m_moves.clear();
        return false;
    }
    // Negative sizes are stored as 0, so cx = -3 gives a width of 0; x and y are kept as they are.
    m_moves.push_back(Move{window, insertAfter, QRect(x, y, std::max(cx, 0), std::max(cy, 0)), flags});
    return true;
}

CWindowPosBatch::~CWindowPosBatch()
{
    if (m_spoilt || m_moves.empty())
        return;
    // A child destroyed after it was queued spoils the batch as a failed move would.
    for (const Move& move : m_moves) {
        if (!move.window)
            return;
    }
    // The parents hold their painting until every child is in place.
    std::vector<QPointer<QWidget>> held;
    for (const Move& move : m_moves) {
        QWidget* parent = move.window->parentWidget();
        // Only parents that were still updating are held and later released, so a parent already
        // held by other code is left held.
        if (parent && parent->updatesEnabled() &&
            std::find(held.begin(), held.end(), parent) == held.end()) {
            parent->setUpdatesEnabled(false);
            held.emplace_back(parent);
        }
    }
    for (const Move& move : m_moves) {
        QWidget* window = move.window;
        const QRect old = window->geometry();
        QRect target = move.rect;
        // SWP_NOMOVE keeps the old top-left and SWP_NOSIZE keeps the old size, so the flags limit
        // which part of the rectangle takes effect.
        if (move.flags & SWP_NOMOVE)
            target.moveTopLeft(old.topLeft());
        if (move.flags & SWP_NOSIZE)
            target.setSize(old.size());
        window->setGeometry(target);
        if (!(move.flags & SWP_NOZORDER)) {
            // A sibling under the same parent goes above this window; a null insertAfter raises
            // it; an insertAfter with another parent leaves the stacking unchanged.
            if (move.insertAfter && move.insertAfter->parentWidget() == window->parentWidget())
                window->stackUnder(move.insertAfter);
            else if (!move.insertAfter)
                window->raise();
        }
        if (move.flags & SWP_SHOWWINDOW)
            window->show();
        if (move.flags & SWP_HIDEWINDOW)
            window->hide();
    }
    for (const QPointer<QWidget>& parent : held) {
        if (parent)
            parent->setUpdatesEnabled(true);
    }
}
