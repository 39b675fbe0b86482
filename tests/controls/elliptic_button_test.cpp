/*
 * Drives the elliptic button with mouse, key, focus and hover events through a fixture that places
 * it at 48 × 48 with three solid 40 × 40 pictures, then checks its state and grabbed drawing. The
 * picture on show is told apart by cache key, which matches only when the button holds the very
 * image the fixture passed. Only points inside the ellipse press or click, and dragging out of it
 * drops the pressed look without leaving the button down or the mouse grabbed.
 */
#include "controls/elliptic_button.h"

#include "controls/system_colours.h"
#include "system/gui/bitmaps.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// A 40 × 40 picture of one colour, smaller than the button, so the grabs can see the face and rims
// around it.
QImage Solid(QColor colour)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

struct ButtonFixture
{
    QWidget owner;
    CEllipticButton* button;
    int clicks = 0;
    QImage normal = Solid(QColor(0, 0, 200)), hover = Solid(QColor(0, 200, 0)), pressed = Solid(QColor(200, 0, 0));

    // The default style is a flat bitmap button; the shaded-rim test passes plain BS_BITMAP
    // instead.
    explicit ButtonFixture(uint32_t style = BS_BITMAP | BS_FLAT)
    {
        owner.resize(100, 100);
        button = new CEllipticButton(&owner, style);
        button->setGeometry(10, 10, 48, 48);
        // The last two bitmaps are left empty; the tests use only normal, hover and pressed.
        button->SetBitmaps(normal, hover, pressed, {}, {});
        QObject::connect(button, &QAbstractButton::clicked, &owner, [this] { ++clicks; });
    }

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        // The changing button is always the left one and BUTTONS gives the held state, so a
        // release passes NoButton; the global position comes from the button's own mapping.
        QMouseEvent event(type, QPointF(at), QPointF(button->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }
    void Key(QEvent::Type type, int key)
    {
        // Space carries its text " ", as a real keyboard press would; the other keys carry none.
        QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(button, &event);
    }
};

} // namespace

TEST(EllipticButton, TheEllipseDecidesWhatIsInside)
{
    // For a 48 × 48 box, the centre and the middle of the left edge are inside, while the corner
    // (0, 0) and (46, 2) near the top-right corner fall outside.
    EXPECT_TRUE(PointInEllipse(48, 48, QPoint(24, 24)));
    EXPECT_TRUE(PointInEllipse(48, 48, QPoint(0, 24)));
    EXPECT_FALSE(PointInEllipse(48, 48, QPoint(0, 0)));
    EXPECT_FALSE(PointInEllipse(48, 48, QPoint(46, 2)));
    // In a box 24 high, y = 24 lies on the bottom edge and counts as outside, and an empty box
    // holds no point.
    EXPECT_FALSE(PointInEllipse(48, 24, QPoint(24, 24)));
    EXPECT_FALSE(PointInEllipse(0, 0, QPoint(0, 0)));
}

TEST(EllipticButton, ClicksInsideTheEllipseButNotOnAReleaseInACorner)
{
    ButtonFixture f;
    f.Mouse(QEvent::MouseButtonPress, QPoint(24, 24), Qt::LeftButton);
    EXPECT_TRUE(f.button->Pushed());
    // While pushed, the button shows the pressed picture.
    EXPECT_EQ(f.button->Image().cacheKey(), f.pressed.cacheKey());
    f.Mouse(QEvent::MouseButtonRelease, QPoint(24, 24), Qt::NoButton);
    EXPECT_EQ(f.clicks, 1);

    f.Mouse(QEvent::MouseButtonPress, QPoint(24, 24), Qt::LeftButton);
    f.Mouse(QEvent::MouseMove, QPoint(2, 2), Qt::LeftButton);
    f.Mouse(QEvent::MouseButtonRelease, QPoint(2, 2), Qt::NoButton);
    EXPECT_EQ(f.clicks, 1) << "a release in a corner does not click";
    // ...and leaves nothing behind: not pushed, not down, the normal picture again.
    EXPECT_FALSE(f.button->Pushed());
    EXPECT_FALSE(f.button->isDown());
    EXPECT_EQ(f.button->Pressed(), 0);
    EXPECT_EQ(f.button->Image().cacheKey(), f.normal.cacheKey());
    // No widget keeps the mouse grab after the corner release.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // (30, 30) lies inside the ellipse, and the failed click before leaves nothing that blocks
    // this one.
    f.Mouse(QEvent::MouseButtonPress, QPoint(30, 30), Qt::LeftButton);
    f.Mouse(QEvent::MouseButtonRelease, QPoint(30, 30), Qt::NoButton);
    EXPECT_EQ(f.clicks, 2) << "the next press clicks as usual";

    f.Mouse(QEvent::MouseButtonPress, QPoint(1, 1), Qt::LeftButton); // outside the ellipse
    EXPECT_FALSE(f.button->Pushed());
}

TEST(EllipticButton, EnterAndSpaceClickAndNeverStick)
{
    ButtonFixture f;
    // Return, Enter and Space each push on press and click on release: one click per key, three in
    // all.
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        f.Key(QEvent::KeyPress, key);
        EXPECT_TRUE(f.button->Pushed());
        f.Key(QEvent::KeyRelease, key);
        EXPECT_FALSE(f.button->Pushed());
        EXPECT_FALSE(f.button->isDown());
    }
    EXPECT_EQ(f.clicks, 3);

    // The focus leaving while the key is held ends the press without a click.
    f.Key(QEvent::KeyPress, Qt::Key_Space);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(f.button, &out);
    EXPECT_FALSE(f.button->Pushed());
    // The release after the focus loss adds no click, since the press already ended.
    f.Key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(f.clicks, 3);

    f.Key(QEvent::KeyPress, Qt::Key_A); // other keys do nothing here
    EXPECT_FALSE(f.button->Pushed());
}

TEST(EllipticButton, BitmapFollowsHoverAndKeepsTheImageForANullChoice)
{
    ButtonFixture f;
    EXPECT_EQ(f.button->Image().cacheKey(), f.normal.cacheKey());
    QEnterEvent enter(QPointF(24, 24), QPointF(24, 24), QPointF(34, 34));
    QApplication::sendEvent(f.button, &enter);
    EXPECT_TRUE(f.button->Hovered());
    EXPECT_EQ(f.button->Image().cacheKey(), f.hover.cacheKey());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.button, &leave);
    EXPECT_EQ(f.button->Image().cacheKey(), f.normal.cacheKey());

    // With a null hover picture, entering keeps the normal picture on show rather than an empty
    // image.
    f.button->SetBitmaps(f.normal, QImage(), f.pressed, {}, {});
    QApplication::sendEvent(f.button, &enter);
    EXPECT_EQ(f.button->Image().cacheKey(), f.normal.cacheKey());
    // With no colours set, both the face and the first colour are the system button face.
    EXPECT_EQ(f.button->FaceColour(), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(f.button->FirstColour(), GetSysColor(COLOR_BTNFACE));
}

TEST(EllipticButton, FlatGrabShowsTheRingsAndTheCentredPicture)
{
    ButtonFixture f;
    const QImage picture = f.button->grab().toImage();
    EXPECT_EQ(picture.pixelColor(24, 24), QColor(0, 0, 200));
    // Along row 24, column 1 is the black outer ring, column 2 the white inner ring and column 3
    // the face.
    EXPECT_EQ(picture.pixelColor(1, 24), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(2, 24), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(3, 24), ToQColor(GetSysColor(COLOR_BTNFACE))) << "the face between rim and picture";
    // The 40 x 40 picture sits at (4, 4): (47 - 40) / 2 + 1.
    EXPECT_EQ(picture.pixelColor(4, 24), QColor(0, 0, 200));
    // The picture spans rows 4 to 43, so row 43 is its last and row 44 is face again.
    EXPECT_EQ(picture.pixelColor(24, 43), QColor(0, 0, 200));
    EXPECT_EQ(picture.pixelColor(24, 44), ToQColor(GetSysColor(COLOR_BTNFACE)));
}

TEST(EllipticButton, ShadedRimIsLightAtTheUpperLeftAndDarkAtTheLowerRight)
{
    ButtonFixture f(BS_BITMAP);
    const QImage picture = f.button->grab().toImage();
    // Without BS_FLAT the rim is shaded: near-white (lightness at least 240) at the upper left and
    // near-black (at most 15) at the lower right.
    EXPECT_GE(picture.pixelColor(7, 8).lightness(), 240);
    EXPECT_LE(picture.pixelColor(40, 39).lightness(), 15);
}

TEST(EllipticButton, PressedPictureShiftsByOnePixelAndDisabledTurnsGrey)
{
    ButtonFixture f;
    QImage marked = Solid(QColor(200, 0, 0));
    // The single black pixel at picture (20, 20) shows where the picture is drawn: (24, 24) in the
    // button when not pressed.
    marked.setPixelColor(20, 20, QColor(Qt::black));
    f.button->SetBitmaps(f.normal, f.hover, marked, {}, {});
    f.Mouse(QEvent::MouseButtonPress, QPoint(24, 24), Qt::LeftButton);
    const QImage down = f.button->grab().toImage();
    EXPECT_EQ(down.pixelColor(25, 25), QColor(Qt::black)) << "(4 + 20, 4 + 20) moved by one";
    // The pressed picture's red now covers (24, 24), since its black pixel moved to (25, 25).
    EXPECT_EQ(down.pixelColor(24, 24), QColor(200, 0, 0));
    f.Mouse(QEvent::MouseButtonRelease, QPoint(24, 24), Qt::NoButton);

    // Disabled, the drawing turns grey and the light ground becomes the face.
    QImage drawing = Solid(QColor(Qt::white));
    // The blue pixel lands at button (24, 24), while button (20, 20) shows picture pixel (16, 16)
    // from the white ground.
    drawing.setPixelColor(20, 20, QColor(0, 0, 200));
    f.button->SetBitmaps(drawing, {}, {}, {}, {});
    f.button->setEnabled(false);
    const QImage greyed = f.button->grab().toImage();
    EXPECT_EQ(greyed.pixelColor(24, 24), ToQColor(GetSysColor(COLOR_GRAYTEXT)));
    EXPECT_EQ(greyed.pixelColor(20, 20), ToQColor(GetSysColor(COLOR_BTNFACE)));
}

TEST(EllipticButton, DraggingAcrossTheEdgeShiftsThePictureOnlyWhileInside)
{
    ButtonFixture f;
    QImage marked = Solid(QColor(200, 0, 0));
    marked.setPixelColor(20, 20, QColor(Qt::black));
    f.button->SetBitmaps(f.normal, f.hover, marked, {}, {});
    f.Mouse(QEvent::MouseButtonPress, QPoint(24, 24), Qt::LeftButton);
    f.Mouse(QEvent::MouseMove, QPoint(3, 3), Qt::LeftButton); // a corner: outside the ellipse
    // Pressed() reads 1 only while the pointer is inside the ellipse, and the picture shifts with
    // it: unshifted here, so the black pixel is back at (24, 24).
    EXPECT_EQ(f.button->Pressed(), 0);
    EXPECT_EQ(f.button->grab().toImage().pixelColor(24, 24), QColor(Qt::black)) << "not shifted";
    f.Mouse(QEvent::MouseMove, QPoint(20, 20), Qt::LeftButton);
    EXPECT_EQ(f.button->Pressed(), 1);
    EXPECT_EQ(f.button->grab().toImage().pixelColor(25, 25), QColor(Qt::black));
    f.Mouse(QEvent::MouseMove, QPoint(80, 80), Qt::LeftButton); // off the button
    EXPECT_EQ(f.button->Pressed(), 0);
    f.Mouse(QEvent::MouseButtonRelease, QPoint(80, 80), Qt::NoButton);
    // Releasing off the button gives no click and leaves the button up.
    EXPECT_EQ(f.clicks, 0);
    EXPECT_FALSE(f.button->isDown());
}
