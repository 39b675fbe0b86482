/*
 * Paints a label's text and optional icon in its own font and colours, and turns mouse clicks into
 * queued command signals. Each setter stores its value and repaints only when asked; paintEvent
 * recomputes the layout every time from the stored offsets and font height and keeps it for
 * LastLayout. A font is needed before text is drawn in it, so SetLabelText creates a default one
 * if no font has been set.
 */
#include "controls/dynamic_label.h"

#include "controls/program_fonts.h"
#include "controls/system_colours.h"
#include "system/gui/bitmaps.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <cmath>
#include <cstdlib>

// Example: with no icon, a rectangle 30 high and a 13 pixel font, half is 8 and the text moves
// down 7; a rectangle 14 high gives half 0 and no move.
LabelLayout ComputeLabelLayout(const QRect& rect, const QSize& iconSize, int iconTop, int iconLeft, int fontHeight,
                               bool autoCentre, int storedOffset)
{
    LabelLayout layout;
    layout.text = rect;
    if (!iconSize.isEmpty()) {
        layout.icon = QRect(rect.left() + iconLeft, rect.top() + iconTop, iconSize.width(), iconSize.height());
        // The text's left edge depends on the icon's left offset as well as its width.
        layout.text.setLeft(layout.icon.left() + iconSize.width() + 2);
    }
    layout.offset = storedOffset;
    if (autoCentre && fontHeight < rect.height()) {
        const int half = (rect.height() - fontHeight) / 2;
        layout.offset = half > 0 ? half - 1 : 0;
    }
    if (layout.offset != 0)
        layout.text.setTop(layout.text.top() + layout.offset);
    return layout;
}

CDynamicLabel::CDynamicLabel(QWidget* parent) : QWidget(parent), m_backColour(GetSysColor(COLOR_BTNFACE))
{
    // paintEvent fills the whole rectangle itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CDynamicLabel::~CDynamicLabel() = default;

void CDynamicLabel::SetLabelFontPoints(int points, bool bold, bool italic, bool underline, bool strikeOut,
                                       const QString& face)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
    // Rounded to the nearest pixel, halves away from zero.
    const int pixels = static_cast<int>(std::lround(static_cast<double>(points) * dpi / 72.0));
    SetLabelFont(std::abs(pixels), bold, italic, underline, strikeOut, face);
}

void CDynamicLabel::SetLabelFont(int pixels, bool bold, bool italic, bool underline, bool strikeOut,
                                 const QString& face)
{
    // The positive height is kept for vertical centring, whatever sign the caller passed.
    m_fontHeight = std::abs(pixels);
    m_font = MakeProgramFont(-std::abs(pixels), bold ? 700 : 400, italic, underline, strikeOut, face);
}

void CDynamicLabel::SetLabelText(const std::u16string& text, bool repaint)
{
    if (!m_font)
        SetLabelFont(13, false, false, false, false, QStringLiteral("Tahoma"));
    m_text = text;
    if (repaint)
        update();
}

void CDynamicLabel::SetTextOffset(int pixels, bool repaint)
{
    m_textOffset = pixels;
    // Nothing in this class turns automatic centring back on afterwards.
    m_autoCentre = false;
    if (repaint)
        update();
}

void CDynamicLabel::SetAlignment(Alignment alignment, bool repaint)
{
    // These setters return early on an unchanged value, so no repaint follows even when one is
    // requested.
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    if (repaint)
        update();
}

void CDynamicLabel::SetTextColor(COLORREF colour, bool repaint)
{
    if (colour == m_textColour)
        return;
    m_textColour = colour;
    if (repaint)
        update();
}

void CDynamicLabel::SetBkColor(COLORREF colour, bool repaint)
{
    if (colour == m_backColour)
        return;
    m_backColour = colour;
    if (repaint)
        update();
}

void CDynamicLabel::SetLabelIcon(const QIcon& icon, bool repaint)
{
    if (icon.cacheKey() == m_icon.cacheKey())
        return;
    m_icon = icon;
    // The size is zeroed first so a stale size is not used if GetIconSize fills in nothing.
    m_iconWidth = 0;
    m_iconHeight = 0;
    GetIconSize(icon, m_iconWidth, m_iconHeight);
    if (repaint)
        update();
}

void CDynamicLabel::SetIconOffsets(int top, int left, bool repaint)
{
    if (top == m_iconTop && left == m_iconLeft)
        return;
    m_iconTop = top;
    m_iconLeft = left;
    if (repaint)
        update();
}

void CDynamicLabel::SetLabelCursor(const std::optional<QCursor>& cursor, bool repaint)
{
    m_cursor = cursor;
    if (cursor)
        setCursor(*cursor);
    else
        unsetCursor();
    if (repaint)
        update();
}

void CDynamicLabel::SetTooltipText(const std::u16string& text)
{
    if (m_hasTooltip)
        return;
    m_hasTooltip = true;
    QString tip = QString::fromStdU16String(text);
    tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setToolTip(tip);
}

void CDynamicLabel::SetClickCommand(bool notify, uint32_t commandId)
{
    m_clickNotify = notify;
    m_clickCommand = commandId;
}

void CDynamicLabel::SetNotifyCommand(uint32_t commandId)
{
    m_notifyCommand = commandId;
}

void CDynamicLabel::Post(uint32_t commandId)
{
    // The queued call makes the signal arrive after the mouse handler has returned, so the
    // receiver may change or delete the label safely.
    QMetaObject::invokeMethod(this, [this, commandId] { emit CommandPosted(commandId); }, Qt::QueuedConnection);
}

void CDynamicLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_clickNotify)
        Post(m_clickCommand);
    QWidget::mousePressEvent(event);
}

void CDynamicLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // The release is checked against the label's own rectangle, so a press that is dragged off the
    // label and released outside posts nothing.
    if (event->button() == Qt::LeftButton && m_notifyCommand != 0 && rect().contains(event->position().toPoint()))
        Post(m_notifyCommand);
    QWidget::mouseReleaseEvent(event);
}

void CDynamicLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();
    // Without an icon an empty size is passed, which keeps the text at the rectangle's left edge.
    m_layout = ComputeLabelLayout(area, m_icon.isNull() ? QSize() : QSize(m_iconWidth, m_iconHeight), m_iconTop,
                                  m_iconLeft, m_fontHeight, m_autoCentre, m_textOffset);
    if (m_font)
        painter.setFont(*m_font);
    painter.fillRect(area, ToQColor(m_backColour));
    painter.setPen(ToQColor(m_textColour));
    if (!m_text.empty()) {
        // TextDontClip lets wrapped lines run below the text rectangle rather than be cut off.
        int flags = Qt::TextWordWrap | Qt::TextDontClip | Qt::AlignTop;
        flags |= m_alignment == AlignCentre ? Qt::AlignHCenter : m_alignment == AlignRight ? Qt::AlignRight : Qt::AlignLeft;
        QString text = QString::fromStdU16String(m_text);
        // Turning CR LF into a single line feed gives one line break per pair.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        painter.drawText(m_layout.text, flags, text);
    }
    // The icon is painted after the text, so it lies on top wherever the two overlap.
    if (!m_icon.isNull())
        m_icon.paint(&painter, m_layout.icon);
}
