// Painting into an off-screen picture that is copied to the target in one step when the
// painter ends. Qt windows are double-buffered already; controls use this where they need the
// finished picture itself (to shift it, or to draw it again in other tones) before it shows.
#pragma once

#include <QPainter>
#include <QPixmap>
#include <QRect>

#include <optional>

class CCustomMemDC final
{
public:
    // Form 1: the rectangle starts with the background brush of the widget painted on.
    CCustomMemDC(QPainter* target, const QRect* rect);
    // Form 2: the rectangle starts with the target's pixels when the target keeps them (an
    // image or pixmap; on a widget, with what lies beneath it) or, without copy background,
    // with the target's background colour.
    CCustomMemDC(QPainter* target, const QRect* rect, bool copyBackground);
    // Copies the picture to the target at the rectangle.
    ~CCustomMemDC();
    CCustomMemDC(const CCustomMemDC&) = delete;
    CCustomMemDC& operator=(const CCustomMemDC&) = delete;

    // The painter to draw with, in the target's coordinates: the off-screen one, or the target
    // itself when it prints (printers are painted straight).
    QPainter& Painter() { return m_offscreen ? *m_offscreen : *m_target; }
    QPainter* operator->() { return &Painter(); }
    bool OffScreen() const { return m_offscreen.has_value(); }
    const QRect& Rect() const { return m_rect; }
    // Moves the picture painted so far by (dx, dy); the uncovered edge keeps its old pixels.
    void Shift(int dx, int dy);

private:
    void Begin(const QRect* rect);

    QPainter* m_target;
    QRect m_rect;
    QPixmap m_bitmap;
    std::optional<QPainter> m_offscreen;
};
