/*
 * Gives callers a painter that draws into an off-screen pixmap which the destructor copies to the
 * target painter at one rectangle. Begin picks the rectangle and builds the pixmap and its
 * painter; the two constructors then fill the pixmap with a brush, the target's pixels or its
 * background colour. Painter() returns the off-screen painter when one exists and the target
 * otherwise, so everything keeps working unbuffered when printing or when the rectangle is empty.
 */
#include "controls/custom_mem_dc.h"

#include <QImage>
#include <QPaintDevice>
#include <QWidget>

namespace {

bool IsPrinting(const QPainter* painter)
{
    const QPaintDevice* device = painter->device();
    return device && device->devType() == QInternal::Printer;
}

// What the target keeps beneath the rectangle when the device is a picture; null otherwise.
QImage PixelsOf(QPaintDevice* device)
{
    if (!device)
        return {};
    if (device->devType() == QInternal::Image)
        return *static_cast<QImage*>(device);
    if (device->devType() == QInternal::Pixmap)
        return static_cast<QPixmap*>(device)->toImage();
    return {};
}

} // namespace

// The rectangle is the given one, else the target's clip bounds, else the whole device mapped back
// through the inverse transform so it is in the caller's coordinates.
void CCustomMemDC::Begin(const QRect* rect)
{
    if (rect) {
        m_rect = *rect;
    } else if (m_target->hasClipping()) {
        m_rect = m_target->clipBoundingRect().toAlignedRect();
    } else if (QPaintDevice* device = m_target->device()) {
        m_rect = m_target->transform().inverted().mapRect(QRect(0, 0, device->width(), device->height()));
    }
    // Without an off-screen painter, Painter() falls back to the target.
    if (IsPrinting(m_target) || m_rect.isEmpty())
        return;
    const qreal ratio = m_target->device() ? m_target->device()->devicePixelRatioF() : 1.0;
    // The pixmap is sized in device pixels but carries the ratio, so its logical size equals the
    // rectangle: a 100 by 50 rectangle at ratio 2 gives 200 by 100 pixels.
    m_bitmap = QPixmap(m_rect.size() * ratio);
    m_bitmap.setDevicePixelRatio(ratio);
    m_bitmap.fill(Qt::transparent);
    m_offscreen.emplace(&m_bitmap);
    // Callers draw in target coordinates: with a rectangle at (10, 20), a point drawn there lands
    // on the pixmap's (0, 0).
    m_offscreen->translate(-m_rect.topLeft());
    m_offscreen->setFont(m_target->font());
    m_offscreen->setPen(m_target->pen());
    m_offscreen->setRenderHints(m_target->renderHints());
}

CCustomMemDC::CCustomMemDC(QPainter* target, const QRect* rect) : m_target(target)
{
    Begin(rect);
    QBrush background(Qt::white);
    if (auto* widget = dynamic_cast<QWidget*>(target->device()))
        background = widget->palette().brush(widget->backgroundRole());
    Painter().fillRect(m_rect, background);
}

CCustomMemDC::CCustomMemDC(QPainter* target, const QRect* rect, bool copyBackground) : m_target(target)
{
    Begin(rect);
    Painter().setBackgroundMode(Qt::TransparentMode);
    if (!m_offscreen)
        return;
    if (copyBackground) {
        // Taken from the target's origin, as every caller paints a rectangle that starts there.
        const QImage beneath = PixelsOf(target->device());
        if (!beneath.isNull())
            m_offscreen->drawImage(m_rect.topLeft(), beneath, QRect(QPoint(0, 0), m_rect.size()));
    } else {
        m_offscreen->fillRect(m_rect, target->background().color());
    }
}

void CCustomMemDC::Shift(int dx, int dy)
{
    if (!m_offscreen)
        return;
    // A pixmap cannot be its own draw source, hence the copy; Source mode lets the copy replace
    // the pixels, transparent ones included, instead of blending over them.
    const QPixmap copy = m_bitmap.copy();
    m_offscreen->save();
    m_offscreen->resetTransform();
    m_offscreen->setClipping(false);
    m_offscreen->setCompositionMode(QPainter::CompositionMode_Source);
    m_offscreen->drawPixmap(QPoint(dx, dy), copy);
    m_offscreen->restore();
}

CCustomMemDC::~CCustomMemDC()
{
    if (!m_offscreen)
        return;
    // The painter must end before its pixmap is drawn to the target.
    m_offscreen->end();
    m_offscreen.reset();
    m_target->drawPixmap(m_rect.topLeft(), m_bitmap);
}
