/*
 * Wraps a new instance of the application's current style to draw menu pictures at a fixed size.
 * It drops the empty check box of unchecked items without a picture, frames checked or highlighted
 * pictures with a resource image, and keeps items tall enough for their picture. pixelMetric hands
 * menus the picture size, which drawControl and sizeFromContents then read back through the icon's
 * actual size.
 */
#include "controls/menu_picture_style.h"

#include "controls/resource_images.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include <algorithm>

// The base style is created by name because the proxy takes ownership of it, which leaves the
// application's own style object alone.
CMenuPictureStyle::CMenuPictureStyle(int pictureSize)
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), m_pictureSize(pictureSize)
{
}

int CMenuPictureStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // Only menus get the picture size; other widgets keep the base style's metric.
    if (metric == PM_SmallIconSize && qobject_cast<const QMenu*>(widget) != nullptr)
        return m_pictureSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void CMenuPictureStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // An unchecked item without a picture shows nothing in front of its text: no empty box.
    if (element == CE_MenuItem && item != nullptr && item->icon.isNull() && !item->checked &&
        item->checkType != QStyleOptionMenuItem::NotCheckable) {
        // A copy marked NotCheckable, so the base style draws no indicator while the caller's
        // const option stays as it was.
        QStyleOptionMenuItem plain(*item);
        plain.checkType = QStyleOptionMenuItem::NotCheckable;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_MenuItem || item == nullptr || item->icon.isNull() ||
        item->menuItemType == QStyleOptionMenuItem::Separator)
        return;
    const bool checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    const bool highlighted = (item->state & State_Selected) != 0 && (item->state & State_Enabled) != 0 &&
                             item->menuItemType != QStyleOptionMenuItem::SubMenu;
    if (!checked && !highlighted)
        return;
    const QSize picture = item->icon.actualSize(QSize(m_pictureSize, m_pictureSize));
    // The frame is the picture plus 2 pixels, centred in a column at least 20 pixels wide that
    // starts 3 pixels in. For example, a 16x16 picture gets an 18x18 frame.
    const int column = std::max(item->maxIconWidth, 20);
    QRect frame(QPoint(0, 0), picture + QSize(2, 2));
    frame.moveCenter(QRect(item->rect.x() + 3, item->rect.y(), column, item->rect.height()).center());
    // A checked item takes 292 even when it is also highlighted; a highlighted-only item takes
    // 293.
    LoadIconResource(checked ? 292 : 293, frame.width(), frame.height()).paint(painter, frame);
}

QSize CMenuPictureStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                          const QWidget* widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type == CT_MenuItem && item != nullptr && !item->icon.isNull() &&
        item->menuItemType != QStyleOptionMenuItem::Separator) {
        const QSize picture = item->icon.actualSize(QSize(m_pictureSize, m_pictureSize));
        // For example, a 16-pixel picture makes the item at least 20 pixels high.
        size.setHeight(std::max(size.height(), picture.height() + 4));
    }
    return size;
}
