/*
 * Checks that CCustomMemDC gives a painter onto an off-screen picture of a rectangle of the
 * target, started from the target's pixels or the painter's background colour. It also checks that
 * the picture is copied back only when the object goes out of scope, and only inside that
 * rectangle. Without a rectangle, the painter's clip box is used; Shift offsets the picture when
 * it is copied.
 */
#include "controls/custom_mem_dc.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A 40x30 RGB32 image filled with one colour, so each pixel check can tell drawn from untouched.
QImage Canvas(QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(CustomMemDC, ThePictureReachesTheTargetOnlyAtTheEndAndOnlyInsideTheRectangle)
{
    QImage target = Canvas(Qt::white);
    QPainter painter(&target);
    // Covers x 10 to 29 and y 5 to 14.
    const QRect area(10, 5, 20, 10);
    {
        CCustomMemDC dc(&painter, &area, false);
        EXPECT_TRUE(dc.OffScreen());
        dc->fillRect(QRect(0, 0, 40, 30), Qt::red); // wider than the rectangle
        // Still white while the object is alive: the drawing happens only off-screen.
        EXPECT_EQ(target.pixelColor(15, 8), QColor(Qt::white)) << "not copied yet";
    }
    painter.end();
    // Corners (10,5) and (29,14) are red; (9,5), (30,14) and (15,15) lie just outside and stay
    // white.
    EXPECT_EQ(target.pixelColor(10, 5), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(29, 14), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(9, 5), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(30, 14), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(15, 15), QColor(Qt::white));
}

TEST(CustomMemDC, StartsFromTheTargetsPixelsOrItsBackgroundColour)
{
    const QRect area(0, 0, 40, 30);
    QImage target = Canvas(Qt::blue);
    {
        QPainter painter(&target);
        // true starts from the target's pixels, so an empty pass leaves blue.
        CCustomMemDC dc(&painter, &area, true); // draws nothing: what lay beneath stays
    }
    EXPECT_EQ(target.pixelColor(20, 20), QColor(Qt::blue));
    {
        QPainter painter(&target);
        painter.setBackground(QColor(Qt::green));
        // false starts from the background colour, so green replaces blue even with nothing drawn.
        CCustomMemDC dc(&painter, &area, false);
    }
    EXPECT_EQ(target.pixelColor(20, 20), QColor(Qt::green));
}

TEST(CustomMemDC, WithoutARectangleTheClipBoxIsPainted)
{
    QImage target = Canvas(Qt::white);
    QPainter painter(&target);
    painter.setClipRect(QRect(0, 0, 10, 10));
    {
        CCustomMemDC dc(&painter, nullptr, false);
        // The clip box stands in for the missing rectangle.
        EXPECT_EQ(dc.Rect(), QRect(0, 0, 10, 10));
        // Clipping is turned off so the fill covers the whole picture, yet only the 10x10 clip box
        // reaches the target.
        dc->setClipping(false);
        dc->fillRect(QRect(0, 0, 40, 30), Qt::black);
    }
    painter.end();
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(20, 20), QColor(Qt::white));
}

TEST(CustomMemDC, ShiftMovesThePictureRightAndDown)
{
    QImage target = Canvas(Qt::white);
    const QRect area(0, 0, 40, 30);
    {
        QPainter painter(&target);
        CCustomMemDC dc(&painter, &area, true);
        dc->fillRect(QRect(10, 10, 1, 1), Qt::black);
        // The black pixel drawn at (10,10) lands on (11,11), and (10,10) keeps white.
        dc.Shift(1, 1);
    }
    EXPECT_EQ(target.pixelColor(11, 11), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(10, 10), QColor(Qt::white));
}
