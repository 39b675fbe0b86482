// A push button cut to the ellipse inscribed in its rectangle. It shows one of three bitmaps
// (normal, hover, pressed) centred in the ellipse, its text, and a shaded rim (or two thin
// rings in the flat style). Clicks count only inside the ellipse; Enter and Space click it.
// A release outside the ellipse ends the press without a click and without leaving the
// button pushed.
#pragma once

#include "system/text_size.h"

#include <QAbstractButton>
#include <QImage>

#include <array>
#include <cstdint>

// Button styles the drawing reads.
constexpr uint32_t BS_DEFPUSHBUTTON = 0x1;
constexpr uint32_t BS_OWNERDRAW = 0xB;
constexpr uint32_t BS_BITMAP = 0x80;
constexpr uint32_t BS_LEFT = 0x100;
constexpr uint32_t BS_RIGHT = 0x200;
constexpr uint32_t BS_CENTER = 0x300;
constexpr uint32_t BS_TOP = 0x400;
constexpr uint32_t BS_BOTTOM = 0x800;
constexpr uint32_t BS_VCENTER = 0xC00;
constexpr uint32_t BS_MULTILINE = 0x2000;
constexpr uint32_t BS_FLAT = 0x8000;

// True when the point lies inside the ellipse inscribed in a width x height rectangle at (0, 0).
bool PointInEllipse(int width, int height, const QPoint& point);

class CEllipticButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit CEllipticButton(QWidget* parent = nullptr, uint32_t style = BS_BITMAP | BS_FLAT);
    ~CEllipticButton() override;
    Q_DISABLE_COPY_MOVE(CEllipticButton)

    // Stores the five bitmaps (the last two are kept, never shown) and shows the one that fits.
    void SetBitmaps(const QImage& normal, const QImage& hover, const QImage& pressed, const QImage& fourth,
                    const QImage& fifth);
    // With reset, hover, pushed and latched are cleared first. Shows the pressed bitmap while
    // pushed or latched, else the hover bitmap while hovered, else the normal one; a null
    // choice keeps the current image.
    void UpdateBitmap(bool reset);

    void SetButtonStyle(uint32_t style);
    uint32_t ButtonStyle() const { return m_style; }
    // The first colour is the owner's; the face colour paints the button.
    void SetFirstColour(COLORREF colour) { m_firstColour = colour; }
    COLORREF FirstColour() const { return m_firstColour; }
    COLORREF FaceColour() const { return m_faceColour; }
    const QImage& Image() const { return m_image; }
    bool Pushed() const { return m_pushed; }
    bool Hovered() const { return m_hover; }
    int Pressed() const { return m_pressed; }
    bool IsDefault() const { return m_default; }

    QSize sizeHint() const override;

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void EndPress();
    void DrawRim(QPainter& painter) const;
    void DrawFocusEllipse(QPainter& painter) const;

    COLORREF m_firstColour;
    COLORREF m_faceColour;
    bool m_latched = false;
    bool m_default = false;
    int m_pressed = 0;
    QPoint m_lastPos;
    bool m_hover = false;
    bool m_pushed = false;
    bool m_keyDown = false;
    std::array<QImage, 5> m_bitmaps;
    QImage m_image;
    uint32_t m_style = 0;
};
