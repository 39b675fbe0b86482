// Moves of a window's children collected during a layout and applied together, inside one
// update block, when the batch goes out of scope. A move that cannot be queued (a child that
// no longer exists) spoils the batch: nothing of it is applied, so the children keep their
// places until the next layout.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <vector>

// Flags of a queued move, with the values the layouts have always used.
constexpr uint32_t SWP_NOSIZE = 0x1;
constexpr uint32_t SWP_NOMOVE = 0x2;
constexpr uint32_t SWP_NOZORDER = 0x4;
constexpr uint32_t SWP_NOREDRAW = 0x8;
constexpr uint32_t SWP_NOACTIVATE = 0x10;
constexpr uint32_t SWP_SHOWWINDOW = 0x40;
constexpr uint32_t SWP_HIDEWINDOW = 0x80;
constexpr uint32_t SWP_NOOWNERZORDER = 0x200;

class CWindowPosBatch final
{
public:
    struct Move
    {
        QPointer<QWidget> window;
        QPointer<QWidget> insertAfter; // null: the top of the z-order
        QRect rect;
        uint32_t flags = 0;
    };

    // The expected number of moves is a hint for the room to reserve.
    explicit CWindowPosBatch(int expectedMoves);
    ~CWindowPosBatch();
    CWindowPosBatch(const CWindowPosBatch&) = delete;
    CWindowPosBatch& operator=(const CWindowPosBatch&) = delete;

    // Queue a move to the rectangle without a change of z-order (flags 0x214, and 0x21C
    // without repaint; Qt repaints a moved child in either case). False once the batch is spoilt.
    bool MoveWindow(QWidget* window, const QRect& rect, bool repaint);
    bool MoveWindow(QWidget* window, int x, int y, int cx, int cy, bool repaint);
    // Every move ends here: false, and the batch spoilt, for a missing window.
    bool SetWindowPos(QWidget* window, QWidget* insertAfter, int x, int y, int cx, int cy, uint32_t flags);

    // The moves queued so far; empty once the batch is spoilt.
    const std::vector<Move>& Pending() const { return m_moves; }
    bool Spoilt() const { return m_spoilt; }

private:
    std::vector<Move> m_moves;
    bool m_spoilt = false;
};
