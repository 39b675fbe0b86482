/*
 * Checks ResizeBitmap on a 4x4 gradient. Keeping the size copies every pixel, halving averages
 * each 2x2 block, three pixels shrink to two, doubling keeps the corner colour, and a change of
 * aspect ratio or a null input gives a null image while the source stays as it was.
 */
#include "system/gui/bitmap_resize.h"

#include <gtest/gtest.h>

TEST(BitmapResize, PicturesThroughTheBoxFilter)
{
    QImage source(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) source.setPixel(x, y, qRgb(x * 60, y * 60, 255));

    const QImage same = ResizeBitmap(source, 4, 4);
    ASSERT_FALSE(same.isNull());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(same.pixel(x, y), source.pixel(x, y));

    const QImage half = ResizeBitmap(source, 2, 2);
    ASSERT_EQ(half.size(), QSize(2, 2));
    // Pixel (1, 0) of the half image covers source columns 2..3 and rows 0..1. Its reds are 120
    // and 180 in each row, averaging 150; its greens are 0 and 60, averaging 30.
    EXPECT_EQ(qRed(half.pixel(1, 0)), (120 + 180 + 120 + 180) / 4);
    EXPECT_EQ(qGreen(half.pixel(1, 0)), (0 + 0 + 60 + 60) / 4);
    EXPECT_EQ(qBlue(half.pixel(1, 1)), 255);

    QImage row(3, 1, QImage::Format_RGB32);
    row.fill(qRgb(255, 255, 255));
    const QImage two = ResizeBitmap(row, 2, 1);
    // White reduced from three pixels to two gives 254, not 255, so the filter's integer
    // arithmetic loses one step.
    EXPECT_EQ(two.pixel(0, 0), qRgb(254, 254, 254));

    const QImage doubled = ResizeBitmap(source, 8, 8);
    EXPECT_EQ(doubled.pixel(7, 7), source.pixel(3, 3));

    QImage square(20, 20, QImage::Format_RGB32);
    square.fill(Qt::red);
    // A 20x20 image to 10x40 changes the aspect ratio and is refused.
    EXPECT_TRUE(ResizeBitmap(square, 10, 40).isNull());
    EXPECT_TRUE(ResizeBitmap(QImage(), 1, 1).isNull());
    EXPECT_EQ(square.size(), QSize(20, 20));
}
