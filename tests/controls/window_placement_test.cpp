// Window placement by the frame: Stack's client rectangle, and stored positions brought back
// where the title bar can be reached.
#include "controls/window_placement.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, StackPutsTheFrameNotTheClientAreaOnTheWorkArea)
{
    const QRect work(0, 0, 1280, 900);
    EXPECT_EQ(ClientRectForFrame(work, QMargins(1, 20, 1, 1)), QRect(1, 20, 1278, 879));
    EXPECT_EQ(ClientRectForFrame(work, QMargins()), work) << "no window manager, no frame";
    EXPECT_EQ(ClientRectForFrame(QRect(0, 30, 1280, 870), QMargins(2, 22, 2, 2)), QRect(2, 52, 1276, 846))
        << "a panel at the top";
}

TEST(WindowPlacement, StoredPositionsLeavingTheTitleBarOffEveryScreenAreBroughtBack)
{
    const QList<QRect> one{QRect(0, 0, 1280, 900)};
    const QList<QRect> two{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
    struct Case {
        const char* name;
        QRect frame;
        QList<QRect> areas;
        QPoint expected;
    };
    const Case cases[] = {
        {"on the screen", QRect(10, 10, 800, 400), one, QPoint(10, 10)},
        {"stored after Stack with the title bar above the screen", QRect(-1, -20, 1282, 921), one, QPoint(0, 0)},
        {"title bar a little above the top", QRect(100, -5, 800, 400), one, QPoint(100, 0)},
        {"left of the screen with its title bar still reachable", QRect(-600, 100, 800, 400), one, QPoint(-600, 100)},
        {"only a sliver at the right edge", QRect(1250, 100, 800, 400), one, QPoint(480, 100)},
        {"enough of the title bar at the right edge", QRect(1200, 100, 800, 400), one, QPoint(1200, 100)},
        {"title bar at the bottom edge", QRect(100, 890, 800, 400), one, QPoint(100, 500)},
        {"far away, as after a screen was removed", QRect(5000, 3000, 800, 400), one, QPoint(480, 500)},
        {"larger than the screen", QRect(-50, -50, 2000, 1200), one, QPoint(0, 0)},
        {"on the second screen", QRect(1500, 50, 800, 400), two, QPoint(1500, 50)},
        {"above the second screen", QRect(2000, -30, 800, 400), two, QPoint(2000, 0)},
        {"below the shorter first screen", QRect(100, 1030, 600, 300), two, QPoint(100, 724)},
        {"no screens known", QRect(-1, -20, 800, 400), {}, QPoint(-1, -20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReachableFramePosition(c.frame, c.areas), c.expected);
    }
}

TEST(WindowPlacement, AWindowStoredOffTheScreenReopensOnIt)
{
    QWidget window;
    window.resize(400, 300);
    window.move(-1, -20);
    KeepTitleBarOnScreen(window);
    EXPECT_GE(window.frameGeometry().top(), 0);
    EXPECT_GE(window.frameGeometry().left(), 0);
    window.move(30, 40);
    KeepTitleBarOnScreen(window);
    EXPECT_EQ(window.pos(), QPoint(30, 40)) << "a reachable position is kept";
}

} // namespace
