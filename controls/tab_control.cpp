/*
 * Tab bar that paints its own captions. The style draws only the tab shapes, then each icon and
 * caption is placed by PlaceTabCaption and drawn in the font and colour chosen by whether the tab
 * is current. Fonts and colours from SetColors, SetFonts or SetFontStyles are kept in members that
 * each paint reads, and every setter ends with update(). Because the style no longer draws
 * captions, paintEvent also draws the focus frame that the style would have drawn with one.
 */
#include "controls/tab_control.h"

#include "system/gui/bitmaps.h"
#include "text/graphemes.h"

#include <QPaintEvent>
#include <QStyleOptionTab>
#include <QStylePainter>

#include <algorithm>

namespace {

constexpr int kEdgeWidth = 2; // the raised edge of a tab

QFont Styled(QFont font, int weight, bool italic, bool underline)
{
    // Weights are clamped to 1..1000, the range QFont::Weight accepts.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

qreal SizeOf(const QFont& font)
{
    // This lets fonts given in pixels and in points be compared: points become pixels at 96 per
    // inch, so 9 points count as 12 pixels.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

} // namespace

TabCaptionPlace PlaceTabCaption(const QRect& tabRect, bool selected, int edge, const QSize& iconSize, int spaceWidth)
{
    TabCaptionPlace place;
    QRect rect = tabRect;
    // Trace: tab (0,0) 100x24, edge 2, 16x16 icon, space 4: the area starts at y 2, the icon goes
    // at (4,2), and the text starts at x 20.
    rect.setTop(rect.top() + edge);
    if (!iconSize.isEmpty()) {
        rect.setLeft(rect.left() + spaceWidth);
        place.iconAt = rect.topLeft();
        rect.setLeft(rect.left() + iconSize.width());
    }
    // The current tab gets its edge back and is centred vertically; the others keep the edge off
    // their top and sit on the bottom.
    if (selected) {
        rect.setTop(rect.top() - edge);
        place.alignment = Qt::AlignVCenter | Qt::AlignHCenter;
    } else {
        place.alignment = Qt::AlignBottom | Qt::AlignHCenter;
    }
    place.textRect = rect;
    return place;
}

CTabCtrlEx::CTabCtrlEx(QWidget* parent) : QTabBar(parent), m_crBackground(FromQColor(palette().color(QPalette::Button)))
{
    setExpanding(false); // each tab as wide as its caption, not spread over the bar
}

void CTabCtrlEx::SetColors(COLORREF selectedText, COLORREF otherText, COLORREF background)
{
    m_crSelectedText = selectedText;
    m_crOtherText = otherText;
    m_crBackground = background;
    update();
}

void CTabCtrlEx::SetFonts(const QFont& selected, const QFont& other)
{
    m_selectedFont = selected;
    m_otherFont = other;
    // QTabBar sizes its tabs with the widget's font, so the larger of the two by SizeOf is set and
    // either caption fits; on a tie the other-tabs font is used.
    setFont(SizeOf(other) < SizeOf(selected) ? selected : other);
    update();
}

void CTabCtrlEx::SetFontStyles(int selectedWeight, bool selectedItalic, bool selectedUnderline, int otherWeight,
                               bool otherItalic, bool otherUnderline)
{
    const QFont base = font();
    m_selectedFont = Styled(base, selectedWeight, selectedItalic, selectedUnderline);
    m_otherFont = Styled(base, otherWeight, otherItalic, otherUnderline);
    // The style with the higher weight becomes the bar's font for sizing; equal weights use the
    // other-tabs font.
    setFont(otherWeight < selectedWeight ? *m_selectedFont : *m_otherFont);
    update();
}

int CTabCtrlEx::EdgeWidth() const
{
    return kEdgeWidth;
}

QString ShownTabCaption(const QString& caption)
{
    // caption.size() counts UTF-16 units, so the limit is in units. A longer caption is cut to the
    // unit count that GraphemeCutAtMost returns for that limit.
    if (caption.size() <= kTabCaptionLength)
        return caption;
    const std::u16string text = caption.toStdU16String();
    return caption.left(static_cast<qsizetype>(GraphemeCutAtMost(text, static_cast<size_t>(kTabCaptionLength))));
}

TabCaptionPlace CTabCtrlEx::CaptionPlace(int index) const
{
    const bool hasIcon = !tabIcon(index).isNull();
    // The icon size is passed only when the tab has an icon, so a caption without one reserves no
    // room for it. The width of a space in the bar's font pads the icon on its left.
    return PlaceTabCaption(tabRect(index), index == currentIndex(), EdgeWidth(), hasIcon ? iconSize() : QSize(),
                           fontMetrics().horizontalAdvance(QLatin1Char(' ')));
}

void CTabCtrlEx::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.fillRect(rect(), ToQColor(m_crBackground));
    // All shapes are painted before any caption, so no later shape can cover an earlier caption.
    // Text and icon are cleared so the style draws only the shape.
    for (int index = 0; index < count(); ++index) {
        QStyleOptionTab option;
        initStyleOption(&option, index);
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
    }
    for (int index = 0; index < count(); ++index) {
        const bool selected = index == currentIndex();
        const TabCaptionPlace place = CaptionPlace(index);
        const QIcon icon = tabIcon(index);
        if (!icon.isNull()) painter.drawPixmap(place.iconAt, icon.pixmap(iconSize()));
        // Saving and restoring the painter keeps one tab's font and pen from carrying over to the
        // next.
        painter.save();
        const std::optional<QFont>& font = selected ? m_selectedFont : m_otherFont;
        if (font) painter.setFont(*font); // a font never set leaves the bar's own
        painter.setPen(ToQColor(selected ? m_crSelectedText : m_crOtherText));
        painter.drawText(place.textRect, static_cast<int>(place.alignment) | Qt::TextSingleLine,
                         ShownTabCaption(tabText(index)));
        painter.restore();
    }
    // The captions are drawn here rather than by the style, so the style's focus frame, which it
    // draws with a caption, is drawn here too: on the current tab while the bar has the keyboard
    // focus (the style decides whether it shows before a key was pressed).
    if (currentIndex() >= 0) {
        QStyleOptionTab option;
        initStyleOption(&option, currentIndex());
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect frame;
            // This copies only the base QStyleOption part (state, rect, palette and so on) into
            // the focus-frame option.
            frame.QStyleOption::operator=(option);
            // The frame is inset one pixel beyond the style's frame width so that it lies inside
            // the tab's border.
            const int inset = 1 + style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
            frame.rect = option.rect.adjusted(inset, inset, -inset, -inset);
            frame.backgroundColor = ToQColor(m_crBackground);
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
        }
    }
}
