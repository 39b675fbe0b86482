// The style of the program's menus with pictures: pictures at a fixed size, a checked item's
// picture framed by picture 292 and a highlighted one's by 293 (not for an item that opens a
// submenu), each frame 2 pixels larger than the picture; an item is as high as its picture and
// 4 pixels more. An item without a picture shows a check mark only while checked, never an
// empty box.
#pragma once

#include <QProxyStyle>

class CMenuPictureStyle final : public QProxyStyle
{
  public:
    explicit CMenuPictureStyle(int pictureSize);

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override;

  private:
    int m_pictureSize;
};
