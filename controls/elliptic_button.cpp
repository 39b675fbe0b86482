/*
 * Draws and drives a push button whose face, hit area and mask are the ellipse inscribed in its
 * widget rectangle. Mouse, key, focus, enable and hover events keep its state in step: m_hover and
 * m_pushed choose the shown bitmap through UpdateBitmap, m_pressed chooses the pressed drawing in
 * paintEvent, and m_keyDown pairs a click key's press with its release. paintEvent draws the image
 * and text into a CCustomMemDC clipped to the ellipse. It then draws the rim and, with focus, a
 * dotted focus ellipse straight onto the widget. PointInEllipse serves both the hit test and the
 * move tracking.
 */
#include "controls/elliptic_button.h"

#include "controls/custom_mem_dc.h"
#include "controls/system_colours.h"
#include "system/gui/bitmaps.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <cmath>

namespace {

bool IsClickKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
}

// Compares cache keys rather than pixels: a copy shares its source's key until one of them is
// changed, so assigning the bitmap already shown again counts as no change.
bool SameImage(const QImage& a, const QImage& b)
{
    return a.cacheKey() == b.cacheKey();
}

// The picture in two tones: what is not white in grey text, the white in the face colour. The
// pictures are drawn on the light button face, so every light pixel counts as white; only the
// drawing itself turns grey.
QImage TwoTone(const QImage& image, COLORREF face)
{
    QImage tones = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb grey = ToQColor(GetSysColor(COLOR_GRAYTEXT)).rgb();
    const QRgb faceRgb = ToQColor(face).rgb();
    for (int y = 0; y < tones.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(tones.scanLine(y));
        for (int x = 0; x < tones.width(); ++x) {
            // A pixel less than half opaque also counts as white, so transparent areas take the
            // face colour.
            const bool white = qAlpha(line[x]) < 128 || qGray(line[x]) >= 0xB0;
            line[x] = white ? faceRgb : grey;
        }
    }
    return tones;
}

} // namespace

// Tests the pixel's centre, hence the 0.5: for 48 x 48, a = b = 24; point (24, 24) gives dx = dy ≈
// 0.02 and lies inside, while the corner (0, 0) gives dx = dy ≈ -0.98, a sum near 1.92, and lies
// outside. A rectangle with no width or height contains no point.
bool PointInEllipse(int width, int height, const QPoint& point)
{
    if (width <= 0 || height <= 0)
        return false;
    const double a = width / 2.0, b = height / 2.0;
    const double dx = (point.x() + 0.5 - a) / a, dy = (point.y() + 0.5 - b) / b;
    return dx * dx + dy * dy <= 1.0;
}

CEllipticButton::CEllipticButton(QWidget* parent, uint32_t style)
    : QAbstractButton(parent), m_firstColour(GetSysColor(COLOR_BTNFACE)), m_faceColour(GetSysColor(COLOR_BTNFACE))
{
    // No desktop theme reaches this program's controls: both colours stay the button face.
    SetButtonStyle(style);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

CEllipticButton::~CEllipticButton() = default;

void CEllipticButton::SetButtonStyle(uint32_t style)
{
    // The low four bits hold the button type. With style 0x8081 the button is default and m_style
    // becomes 0x808B: the type is always replaced by BS_OWNERDRAW and every other bit is kept.
    m_default = (style & 0xF) == BS_DEFPUSHBUTTON;
    m_style = (style & ~0xFu) | BS_OWNERDRAW;
    update();
}

QSize CEllipticButton::sizeHint() const
{
    return QSize(48, 48);
}

void CEllipticButton::SetBitmaps(const QImage& normal, const QImage& hover, const QImage& pressed,
                                 const QImage& fourth, const QImage& fifth)
{
    m_bitmaps = {normal, hover, pressed, fourth, fifth};
    UpdateBitmap(false);
}

void CEllipticButton::UpdateBitmap(bool reset)
{
    if (reset) {
        m_hover = false;
        m_pushed = false;
        m_latched = false;
    }
    const QImage& chosen = (m_pushed || m_latched) ? m_bitmaps[2] : m_hover ? m_bitmaps[1] : m_bitmaps[0];
    // Pushed or latched outranks hover, and the cache-key test spares a repaint when the chosen
    // image is already shown.
    if (!chosen.isNull() && !SameImage(chosen, m_image)) {
        m_image = chosen;
        update();
    }
}

bool CEllipticButton::hitButton(const QPoint& pos) const
{
    return PointInEllipse(width(), height(), pos);
}

void CEllipticButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // The mask confines both what shows and where the widget takes the mouse to the ellipse, so it
    // must follow every size change.
    setMask(QRegion(rect(), QRegion::Ellipse));
}

void CEllipticButton::enterEvent(QEnterEvent* event)
{
    if (!m_hover) {
        m_hover = true;
        UpdateBitmap(false);
    }
    QAbstractButton::enterEvent(event);
}

void CEllipticButton::leaveEvent(QEvent* event)
{
    if (m_hover) {
        m_hover = false;
        UpdateBitmap(false);
    }
    QAbstractButton::leaveEvent(event);
}

void CEllipticButton::mousePressEvent(QMouseEvent* event)
{
    // A press outside the ellipse still reaches the base class, which does not press the button
    // because hitButton is false there.
    if (event->button() == Qt::LeftButton && hitButton(event->position().toPoint())) {
        m_pressed = 1;
        m_pushed = true;
        UpdateBitmap(false);
    }
    // Kept so mouseMoveEvent can tell when the pointer crosses the ellipse's edge.
    m_lastPos = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void CEllipticButton::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const bool wasInside = PointInEllipse(width(), height(), m_lastPos);
    const bool inside = PointInEllipse(width(), height(), point);
    // While the left button is held inside the rectangle, m_pressed follows the pointer in and out
    // of the ellipse, with a repaint only on a crossing. Leaving the rectangle from inside clears
    // it once, and the base class then sees no move. Without the left button the pressed look is
    // always dropped.
    if (event->buttons() & Qt::LeftButton) {
        if (rect().contains(point)) {
            m_pressed = inside ? 1 : 0;
            if (wasInside != inside)
                repaint();
            QAbstractButton::mouseMoveEvent(event);
        } else if (wasInside) {
            m_pressed = 0;
            repaint();
        }
    } else {
        m_pressed = 0;
    }
    m_lastPos = point;
}

void CEllipticButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    // Inside the ellipse the base class clicks; outside it only ends the press. Either way the
    // button lets go of the mouse and of its pushed look.
    m_pressed = 0;
    m_pushed = false;
    UpdateBitmap(false);
    QAbstractButton::mouseReleaseEvent(event);
    if (isDown())
        setDown(false);
    update();
}

void CEllipticButton::keyPressEvent(QKeyEvent* event)
{
    if (!IsClickKey(event)) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    // Auto-repeats, and a second click key while one is held, change nothing, so each press is set
    // up once. The event is accepted in every case, so a click key never passes on to the parent.
    if (!event->isAutoRepeat() && !m_keyDown) {
        m_keyDown = true;
        m_pressed = 1;
        m_pushed = true;
        UpdateBitmap(false);
        setDown(true);
        repaint();
    }
    event->accept();
}

void CEllipticButton::keyReleaseEvent(QKeyEvent* event)
{
    if (!IsClickKey(event)) {
        QAbstractButton::keyReleaseEvent(event);
        return;
    }
    event->accept();
    // A release with no press seen here, such as a key pressed before the focus arrived, is
    // swallowed without a click. EndPress runs before click() so the button already looks released
    // when the clicked handlers run.
    if (event->isAutoRepeat() || !m_keyDown)
        return;
    EndPress();
    click();
}

void CEllipticButton::EndPress()
{
    m_keyDown = false;
    m_pressed = 0;
    m_pushed = false;
    setDown(false);
    UpdateBitmap(false);
    update();
}

void CEllipticButton::focusOutEvent(QFocusEvent* event)
{
    // A key held while the focus leaves ends without a click.
    if (m_keyDown)
        EndPress();
    QAbstractButton::focusOutEvent(event);
}

void CEllipticButton::changeEvent(QEvent* event)
{
    // Disabling drops any press and clears m_keyDown, so a later key release cannot click and
    // re-enabling does not show the button pushed.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_keyDown = false;
        m_pressed = 0;
        m_pushed = false;
        UpdateBitmap(false);
    }
    QAbstractButton::changeEvent(event);
}

void CEllipticButton::DrawRim(QPainter& painter) const
{
    const int w = width(), h = height();
    painter.save();
    // With antialiasing off, each rim pixel stays one solid point. save and restore hand the
    // window painter back unchanged for the focus ellipse.
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (m_style & BS_FLAT) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawEllipse(QRect(2, 2, w - 5, h - 5));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawEllipse(QRect(1, 1, w - 3, h - 3));
        painter.restore();
        return;
    }
    // A rim of single pixels, lit at the upper left and dark at the lower right.
    const int cx = w / 2, cy = h / 2;
    // Each of the 360 steps draws four points in one grey and four in the other: a falls from 255
    // at i = 0 while b rises from 0, and at i = 180 they meet at 128 and 127.
    for (int i = 0; i < 360; ++i) {
        const double theta = i * 3.141592 / 360 - 0.785398;
        const int a = 255 - (i * 255 / 360);
        painter.setPen(QColor(a, a, a));
        for (double d : {0.0, 0.01963495, 0.0392699, 0.05890485}) {
            const int x = static_cast<int>(std::trunc(std::sin(theta + d) * cx - 1)) + cx;
            const int y = cy - static_cast<int>(std::trunc(std::cos(theta + d) * cy));
            painter.drawPoint(x, y);
        }
        const int b = i * 255 / 360;
        painter.setPen(QColor(b, b, b));
        for (double d : {0.0, -0.01963495, 0.0392699, 0.05890485}) {
            const int x = static_cast<int>(std::trunc((1 - std::sin(theta + d) * cx) - 1)) + cx;
            const int y = cy - static_cast<int>(std::trunc(1 - std::cos(theta + d) * cy));
            painter.drawPoint(x, y);
        }
    }
    painter.restore();
}

void CEllipticButton::DrawFocusEllipse(QPainter& painter) const
{
    const int w = width(), h = height();
    const int n = w + h;
    int lastX = 0, lastY = 0;
    painter.save();
    painter.setPen(Qt::black);
    // n = w + h samples go round an ellipse 4 pixels inside the edge, and a sample is drawn only
    // when its squared distance from the last drawn one exceeds 3, which leaves the ring dotted.
    // For 48 x 48 that is 96 samples on radius 20. The first, at (0, 20), is always drawn because
    // the last point starts at (0, 0).
    for (int i = 0; i < n; ++i) {
        const double angle = i * 6.283184 / n;
        const int x = static_cast<int>(std::trunc(std::sin(angle) * (w / 2 - 4)));
        const int y = static_cast<int>(std::trunc(std::cos(angle) * (h / 2 - 4)));
        const int dx = x - lastX, dy = y - lastY;
        if (dx * dx + dy * dy > 3) {
            painter.drawPoint(w / 2 + x, h / 2 + y);
            lastX = x;
            lastY = y;
        }
    }
    painter.restore();
}

void CEllipticButton::paintEvent(QPaintEvent*)
{
    const int w = width(), h = height();
    uint32_t style = m_style;
    // With no image, the bitmap style is dropped for this paint, so only the text is laid out.
    if ((style & BS_BITMAP) && m_image.isNull())
        style &= ~BS_BITMAP;
    QPainter window(this);
    window.setBackground(ToQColor(m_faceColour));
    const QRect whole(0, 0, w, h);
    bool imageDrawn = false;
    {
        // Image and text go into picture, clipped to the ellipse inset by one pixel. Its scope
        // closes before the rim and focus ring are drawn on window.
        CCustomMemDC picture(&window, &whole, false);
        QPainter& dc = picture.Painter();
        dc.setClipRegion(QRegion(QRect(1, 1, w - 1, h - 1), QRegion::Ellipse));
        QRect imageRect;
        if (style & BS_BITMAP) {
            // Centred in the inset area: w = 48 and a 32-pixel image give x = (48 - 1 - 32) / 2 +
            // 1 = 8.
            imageRect = QRect((w - 1 - m_image.width()) / 2 + 1, (h - 1 - m_image.height()) / 2 + 1, m_image.width(),
                              m_image.height());
            dc.drawImage(imageRect.topLeft(), m_image);
            imageDrawn = true;
        }
        const QString label = text();
        if (!label.isEmpty()) {
            const QFont labelFont = parentWidget() ? parentWidget()->font() : font();
            dc.setFont(labelFont);
            int flags = Qt::AlignHCenter;
            if ((style & BS_CENTER) == BS_RIGHT)
                flags = Qt::AlignRight;
            else if ((style & BS_CENTER) == BS_LEFT)
                flags = Qt::AlignLeft;
            if (style & BS_MULTILINE)
                flags |= Qt::TextWordWrap;
            // Margins of 8 pixels on each side. The height of 1000 only gives room for measuring,
            // and a one-line label is elided in the middle to fit the width.
            QRect textRect(8, 0, w - 16, 1000);
            const QString shown = (style & BS_MULTILINE)
                                      ? label
                                      : dc.fontMetrics().elidedText(label, Qt::ElideMiddle, textRect.width());
            const int textHeight = dc.fontMetrics().boundingRect(textRect, flags, shown).height();
            if ((style & BS_VCENTER) == BS_TOP) {
                textRect.setTop(8);
                textRect.setBottom(h - 8 - 1);
            } else if ((style & BS_VCENTER) == BS_BOTTOM) {
                textRect.setTop(h - textHeight - 8);
                textRect.setBottom(h - 8 - 1);
            } else {
                // Centred: h = 48 and a text 15 pixels high give top 17 and bottom 31, which is 15
                // rows.
                textRect.setTop(h / 2 - textHeight / 2);
                textRect.setBottom(h / 2 + (textHeight + 1) / 2 - 1);
            }
            flags |= Qt::AlignTop;
            // Disabled text is drawn first in the highlight colour on a rectangle grown by a pixel
            // each way, then in grey on top.
            if (!isEnabled()) {
                dc.setPen(ToQColor(GetSysColor(COLOR_3DHILIGHT)));
                dc.drawText(textRect.adjusted(-1, -1, 1, 1), flags | Qt::TextDontClip, shown);
                dc.setPen(ToQColor(GetSysColor(COLOR_GRAYTEXT)));
            } else {
                dc.setPen(ToQColor(GetSysColor(COLOR_BTNTEXT)));
            }
            dc.drawText(textRect, flags | Qt::TextDontClip, shown);
        }
        // Pressed is tested first, so the two-tone image is laid over the normal one only on a
        // disabled button that is not pressed.
        if (m_pressed == 1)
            picture.Shift(1, 1);
        else if (!isEnabled() && imageDrawn)
            dc.drawImage(imageRect.topLeft(), TwoTone(m_image, m_faceColour));
    }
    DrawRim(window);
    if (hasFocus())
        DrawFocusEllipse(window);
}
