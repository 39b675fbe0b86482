/*
 * Checks the bitmap helpers on QImages painted in memory. They cover drawing with a colour key,
 * building a region from the pixels not near a colour, icon and cursor conversion, icons from an
 * image and a mask, colour replacement, alpha, DIB sections, stretched copies and the highlight
 * frame. Each test builds its own images with Filled, so no state passes between tests.
 */
#include "system/gui/bitmaps.h"

#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// An RGB32 image of the given size, painted one colour all over.
QImage Filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(Bitmaps, TransparentDrawingKeepsKeyColourOut)
{
    QImage source = Filled(4, 4, QColor(255, 0, 255));
    source.setPixelColor(1, 1, QColor(10, 20, 30));
    // Transparency matches the key exactly: a pixel off by one step in red is drawn.
    source.setPixelColor(2, 3, QColor(254, 0, 255)); // near the key, so painted
    QImage target = Filled(10, 10, QColor(0, 128, 0));
    {
        QPainter painter(&target);
        // The source is placed with its top-left corner at (3, 2), so source pixel (1, 1) lands on
        // target (4, 3).
        int x = 3, y = 2;
        DrawTransparentBitmap(painter, source, x, y, RGB(255, 0, 255));
    }
    EXPECT_EQ(target.pixelColor(4, 3), QColor(10, 20, 30));
    EXPECT_EQ(target.pixelColor(5, 5), QColor(254, 0, 255));
    // Target points (3, 2), (6, 5) and (4, 4) lie over key-coloured source pixels, and (0, 0) lies
    // outside the source. All four keep the green background.
    for (QPoint p : {QPoint(3, 2), QPoint(6, 5), QPoint(4, 4), QPoint(0, 0)})
        EXPECT_EQ(target.pixelColor(p), QColor(0, 128, 0)) << p.x() << "," << p.y();
}

TEST(Bitmaps, RegionOfBitmap)
{
    for (bool flag : {false, true}) {
        // Both flag values must give the same region. An image made only of the colour gives an
        // empty region, an image with none of it gives the full rectangle, and a null image gives
        // an empty region.
        EXPECT_TRUE(BitmapToRegion(Filled(8, 5, Qt::white), RGB(255, 255, 255), flag).isEmpty());
        EXPECT_EQ(BitmapToRegion(Filled(8, 5, Qt::black), RGB(255, 255, 255), flag), QRegion(0, 0, 8, 5));
        EXPECT_TRUE(BitmapToRegion(QImage(), 0, flag).isEmpty());
    }
    // Light grey 200 matches 183..217 in every channel.
    QImage mixed = Filled(6, 3, QColor(200, 200, 200));
    mixed.setPixelColor(0, 0, QColor(183, 217, 190)); // matches: outside the region
    mixed.setPixelColor(1, 0, QColor(182, 200, 200)); // does not match
    mixed.setPixelColor(5, 2, QColor(200, 218, 200)); // does not match
    const QRegion cleared = BitmapToRegion(mixed, RGB(200, 200, 200), false);
    const QRegion collected = BitmapToRegion(mixed, RGB(200, 200, 200), true);
    // Both flag values must build the same region; it holds just the two pixels outside the
    // tolerance.
    EXPECT_EQ(cleared, collected);
    EXPECT_EQ(collected, QRegion(1, 0, 1, 1).united(QRegion(5, 2, 1, 1)));
    // Black takes 0..16.
    QImage dark = Filled(2, 1, QColor(16, 16, 16));
    dark.setPixelColor(1, 0, QColor(17, 0, 0));
    EXPECT_EQ(BitmapToRegion(dark, RGB(0, 0, 0), false), QRegion(1, 0, 1, 1));
}

TEST(Bitmaps, RegionEqualsUnionOfOtherPixels)
{
    // Blocks, repeated rows and single pixels: the region must equal the pixel-by-pixel union.
    QImage image = Filled(12, 12, Qt::white);
    QRegion expected;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            // The pattern covers a 5x4 block, a one-pixel column five rows high, and scattered
            // pixels where (7x + 3y) mod 11 is 0, such as (0, 0). Together these give runs of
            // repeated rows and single pixels.
            const bool other = (y >= 2 && y < 6 && x >= 3 && x < 8) || (y >= 4 && y < 9 && x == 10) ||
                               ((x * 7 + y * 3) % 11 == 0);
            if (other) {
                image.setPixelColor(x, y, QColor(40, 40, 40));
                expected = expected.united(QRegion(x, y, 1, 1));
            }
        }
    }
    for (bool flag : {false, true}) {
        const QRegion region = BitmapToRegion(image, RGB(255, 255, 255), flag);
        EXPECT_EQ(region, expected) << flag;
        // The xor test checks equality without relying on QRegion's equality operator alone.
        EXPECT_TRUE(region.xored(expected).isEmpty());
    }
}

TEST(Bitmaps, IconSizesAndCursor)
{
    // Width and height start at 1, so the test shows a null icon sets them to 0 and still returns
    // true.
    unsigned short width = 1, height = 1;
    EXPECT_TRUE(GetIconSize(QIcon(), width, height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    const QIcon large = CreateSolidColourIcon(32, 32, 255, 0, 0);
    EXPECT_TRUE(GetIconSize(large, width, height));
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    const QCursor fallback(Qt::WaitCursor);
    // The 16x16 icon yields the fallback cursor. Only the 32x32 one becomes a bitmap cursor, with
    // its hot spot at (15, 15).
    EXPECT_EQ(IconToCursor(CreateSolidColourIcon(16, 16, 0, 0, 255), fallback).shape(), Qt::WaitCursor);
    const QCursor made = IconToCursor(large, fallback);
    EXPECT_EQ(made.shape(), Qt::BitmapCursor);
    EXPECT_EQ(made.hotSpot(), QPoint(15, 15));
    const QImage back = IconToBitmap(large);
    EXPECT_EQ(back.size(), QSize(32, 32));
    EXPECT_EQ(back.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_FALSE(GetBitmapSize(QImage(), width, height));
}

TEST(Bitmaps, IconFromBitmapsUsesMask)
{
    EXPECT_TRUE(CreateIconFromBitmaps(QImage(), QImage()).isNull());
    QImage mask = Filled(4, 4, Qt::black);
    // A white mask pixel makes that icon pixel fully transparent; black mask pixels keep the image
    // colour.
    mask.setPixelColor(0, 0, Qt::white);
    const QImage drawn = IconToBitmap(CreateIconFromBitmaps(Filled(4, 4, Qt::blue), mask));
    EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(drawn.pixelColor(1, 1), QColor(Qt::blue));
}

TEST(Bitmaps, ColourReplacementAlphaAndSections)
{
    QImage source = Filled(3, 1, QColor(1, 2, 3));
    source.setPixelColor(2, 0, QColor(9, 9, 9));
    // Only exact matches of the old colour change, and the result is 32 bits deep.
    const QImage replaced = ReplaceBitmapColour(source, RGB(1, 2, 3), RGB(200, 100, 50));
    EXPECT_EQ(replaced.depth(), 32);
    EXPECT_EQ(replaced.pixelColor(0, 0), QColor(200, 100, 50));
    EXPECT_EQ(replaced.pixelColor(2, 0), QColor(9, 9, 9));
    EXPECT_TRUE(ReplaceBitmapColour(QImage(), 0, 0).isNull());

    QImage withAlpha = source;
    // Every pixel takes the given alpha and keeps its colour; a null image fails.
    EXPECT_TRUE(SetBitmapAlpha(withAlpha, 77));
    EXPECT_EQ(withAlpha.pixelColor(2, 0), QColor(9, 9, 9, 77));
    QImage none;
    EXPECT_FALSE(SetBitmapAlpha(none, 1));

    int width = 5, height = 2, red = 10, green = 20, blue = 30, alpha = 40;
    short bits = 32;
    bool fill = true;
    // At 32 bits the first pixel is stored in memory as blue, green, red, alpha, using the given
    // values.
    const QImage section = CreateDibSection(width, height, red, green, blue, bits, fill, alpha);
    ASSERT_EQ(section.size(), QSize(5, 2));
    const uchar* bytes = section.constBits();
    EXPECT_EQ(bytes[0], 30); // blue, green, red, alpha in memory
    EXPECT_EQ(bytes[1], 20);
    EXPECT_EQ(bytes[2], 10);
    EXPECT_EQ(bytes[3], 40);
    bits = 24;
    // At 24 bits the first pixel reads black even though fill is true.
    EXPECT_EQ(CreateDibSection(width, height, red, green, blue, bits, fill, alpha).pixelColor(0, 0),
              QColor(0, 0, 0));

    EXPECT_EQ(StretchBitmapCopy(source, 30, 7).size(), QSize(30, 7));
    EXPECT_EQ(GetBrushColour(QBrush(QColor(1, 2, 3))), RGB(1, 2, 3));
}

TEST(Bitmaps, HighlightFrameInsideEdges)
{
    QImage window = Filled(20, 10, Qt::white);
    {
        QPainter painter(&window);
        // The frame is drawn two pixels in from each edge: (2, 2) and (17, 7) are red, while the
        // outer ring and the centre stay white.
        DrawHighlightFrame(painter, window.size(), RGB(255, 0, 0));
    }
    EXPECT_EQ(window.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(window.pixelColor(17, 7), QColor(Qt::red));
    EXPECT_EQ(window.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(window.pixelColor(18, 8), QColor(Qt::white));
    EXPECT_EQ(window.pixelColor(10, 5), QColor(Qt::white));
}

} // namespace
