// Window placement by the frame: a stored or default place is fitted wholly into the work area of
// the screen the window opens on, never below the window's minimum unless the area is smaller.
#include "controls/window_placement.h"
#include "support/test_seed.h"
#include "support/xorshift_random.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>

// Lets gtest print a place as left,top widthxheight in failed expectations and in PrintToString,
// instead of as raw bytes.
void PrintTo(const STR_WINDOW_PLACE& place, std::ostream* out)
{
    *out << place.Left << "," << place.Top << " " << place.Width << "x" << place.Height;
}

inline void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace {

// The frame rectangle of a place whose frame has the margins FRAME.
QRect FrameOf(const STR_WINDOW_PLACE& place, const QMargins& frame)
{
    // Left and Top are the frame's corner, while Width and Height are the client size, so the
    // frame grows by the margins: an 800x400 place with kTitleBar gives an 802x423 frame.
    return {place.Left, place.Top, place.Width + frame.left() + frame.right(),
            place.Height + frame.top() + frame.bottom()};
}

const QMargins kNoFrame;
const QMargins kTitleBar(1, 22, 1, 1); // a title bar and thin borders
const QMargins kBorder(1, 1, 1, 1);    // the prompt's and the settings window's frame

TEST(WindowPlacement, StoredPlacesAreFittedIntoTheWorkAreaTheyOpenOn)
{
    const QList<QRect> one{QRect(0, 0, 1280, 900)};
    const QList<QRect> two{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
    const QList<QRect> small{QRect(0, 0, 800, 480)};
    const QList<QRect> tiny{QRect(0, 0, 640, 400)};
    const QList<QRect> panel{QRect(0, 30, 1280, 870)};               // a panel along the top
    // The second monitor has a negative origin, which checks fitting with negative coordinates: a
    // frame already inside it is kept as stored.
    const QList<QRect> offset{QRect(0, 0, 1366, 768), QRect(-1024, -200, 1024, 738)}; // a monitor left and above
    // INT_MAX and INT_MIN stand for damaged stored values, for which the table expects the whole
    // area or the minimum rather than overflowed results.
    constexpr int kMax = INT_MAX;
    constexpr int kMin = INT_MIN;
    struct Case {
        const char* name;
        STR_WINDOW_PLACE stored;
        QSize minimum;
        QMargins frame;
        QList<QRect> areas;
        STR_WINDOW_PLACE expected;
    };
    // Sample traces: a sliver at 1250 is pulled left to 1280-800=480. A minimised place ends at
    // the bottom-right, at 1280-600=680 and 900-500=400. Across both screens, 280 pixels lie on
    // the first and 520 on the second, so the place moves onto the second at 1280. A place below
    // the 1024-high first screen and on neither goes to area 0 at 1024-300=724.
    const Case cases[] = {
        {"on the screen", {10, 10, 800, 400}, {300, 400}, kNoFrame, one, {10, 10, 800, 400}},
        {"stored after Stack with the title bar above the screen", {-1, -20, 1282, 921}, {}, kNoFrame, one,
         {0, 0, 1280, 900}},
        {"title bar a little above the top", {100, -5, 800, 400}, {}, kNoFrame, one, {100, 0, 800, 400}},
        {"partly left of the screen", {-600, 100, 800, 400}, {}, kNoFrame, one, {0, 100, 800, 400}},
        {"only a sliver at the right edge", {1250, 100, 800, 400}, {}, kNoFrame, one, {480, 100, 800, 400}},
        {"partly off the right edge", {1200, 100, 800, 400}, {}, kNoFrame, one, {480, 100, 800, 400}},
        {"title bar at the bottom edge", {100, 890, 800, 400}, {}, kNoFrame, one, {100, 500, 800, 400}},
        {"far away, as after a screen was removed", {5000, 3000, 800, 400}, {}, kNoFrame, one, {480, 500, 800, 400}},
        {"where a minimised window was kept", {32000, 32000, 600, 500}, {400, 400}, kNoFrame, one,
         {680, 400, 600, 500}},
        {"larger than the screen", {-50, -50, 2000, 1200}, {}, kNoFrame, one, {0, 0, 1280, 900}},
        {"larger than the screen and than the largest size", {10, 10, 9000, 2000}, {400, 400}, kNoFrame, one,
         {0, 0, 1280, 900}},
        {"below the smallest size", {10, 10, 100, 50}, {400, 400}, kNoFrame, one, {10, 10, 400, 400}},
        {"below the smallest size and far off", {32000, 32000, 100, 50}, {300, 400}, kNoFrame, one,
         {980, 500, 300, 400}},
        {"on the second screen", {1500, 50, 800, 400}, {}, kNoFrame, two, {1500, 50, 800, 400}},
        {"above the second screen", {2000, -30, 800, 400}, {}, kNoFrame, two, {2000, 0, 800, 400}},
        {"across both screens, mostly on the second", {1000, 50, 800, 400}, {}, kNoFrame, two,
         {1280, 50, 800, 400}},
        {"below the shorter first screen, on neither", {100, 1030, 600, 300}, {}, kNoFrame, two,
         {100, 724, 600, 300}},
        {"on the monitor left of and above the first", {-900, -150, 700, 500}, {}, kTitleBar, offset,
         {-900, -150, 700, 500}},
        {"larger than the monitor left of the first", {-1000, -190, 1200, 900}, {}, kTitleBar, offset,
         {-1024, -200, 1022, 715}},
        {"under a panel", {100, 10, 800, 400}, {}, kTitleBar, panel, {100, 30, 800, 400}},
        {"as high as the screen under a panel", {0, 0, 800, 900}, {}, kTitleBar, panel, {0, 30, 800, 847}},
        {"the prompt enlarged on a bigger monitor", {2, 2, 1200, 900}, {400, 400}, kBorder, {QRect(0, 0, 800, 600)},
         {0, 0, 798, 598}},
        {"the main dialog by default on a small screen", {10, 10, 700, 500}, {700, 500}, kTitleBar, small,
         {10, 0, 700, 457}},
        {"Stack's place on a small screen", {0, 0, 800, 480}, {300, 400}, kTitleBar, small, {0, 0, 798, 457}},
        {"the prompt's smallest size on a smaller screen", {100, 100, 600, 500}, {400, 400}, kTitleBar, tiny,
         {38, 0, 600, 377}},
        {"a minimum wider and higher than the screen", {0, 0, 100, 100}, {700, 500}, kTitleBar, tiny,
         {0, 0, 638, 377}},
        {"a frame larger than the area", {5, 5, 300, 300}, {300, 300}, kFrameAllowance, {QRect(0, 0, 10, 10)},
         {0, 0, 1, 1}},
        {"a damaged store's largest corner and size", {kMax, kMax, kMax, kMax}, {300, 400}, kNoFrame, one,
         {0, 0, 1280, 900}},
        {"a damaged store's largest corner and width", {kMax, 5, kMax, 500}, {300, 400}, kNoFrame, one,
         {0, 5, 1280, 500}},
        {"a damaged store's smallest corner, negative sizes", {kMin, kMin, -5, kMin}, {300, 400}, kNoFrame, one,
         {0, 0, 300, 400}},
        {"no screens known", {-1, -20, 800, 400}, {400, 400}, kNoFrame, {}, {-1, -20, 800, 400}},
    };
    // Frames shrink the client: on the 640x400 area with kTitleBar, the client is at most
    // 640-2=638 wide and 400-23=377 high, even under a 700x500 minimum. A 600-wide client is moved
    // to 640-602=38. With no areas at all, the stored place comes back unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case names area 0 as the preferred screen.
        EXPECT_EQ(FitToWorkArea(c.stored, c.minimum, c.frame, c.areas, 0), c.expected);
    }
    // A place on no screen goes on the preferred one, the screen of the window it belongs to.
    EXPECT_EQ(FitToWorkArea({5000, 3000, 800, 400}, {}, kNoFrame, two, 1), (STR_WINDOW_PLACE{2400, 680, 800, 400}));
    EXPECT_EQ(FitToWorkArea({5000, 3000, 800, 400}, {}, kNoFrame, two, 7), (STR_WINDOW_PLACE{480, 624, 800, 400}))
        << "a preferred screen that is gone";
}

// Generated places, sizes, frames and screens: the frame lies wholly in one work area, the size
// keeps the minimum where the area has room for it, and a place that fits stays as it is.
TEST(WindowPlacement, EveryFittedFrameLiesInsideAWorkArea)
{
    // TestSeed gets a variable name and a fixed fallback seed. The trace attaches the seed used to
    // every failure, so the same cases can be drawn again.
    const std::uint32_t seed = TestSeed("PRVX_PLACEMENT_SEED", 20261215);
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    CXorShiftRandom random(seed);
    const std::vector<QList<QRect>> screens = {
        {QRect(0, 0, 800, 480)},
        {QRect(0, 0, 640, 400)},
        {QRect(0, 0, 800, 600)},
        {QRect(0, 0, 1024, 768)},
        {QRect(0, 0, 1366, 768)},
        {QRect(0, 27, 1920, 1053)},
        {QRect(0, 0, 1366, 768), QRect(1366, 0, 1920, 1080)},
        {QRect(0, 0, 1920, 1080), QRect(-1280, 300, 1280, 1024)},
        {QRect(0, 0, 300, 200)},
    };
    const std::vector<QMargins> frames = {kNoFrame, kTitleBar, kBorder, kFrameAllowance, QMargins(4, 30, 4, 4)};
    // Case 0 takes a raw value of any size, as a damaged store may hold. Case 1 takes the
    // minimised-window spot. The rest are small values shifted by -2000, so negatives occur.
    const auto coordinate = [&random]() -> int {
        switch (random.Below(6)) {
        case 0: return static_cast<int>(random.Next()); // anything a damaged store holds
        case 1: return 32000;                           // where a minimised window was kept
        default: return static_cast<int>(random.Below(5000)) - 2000;
        }
    };
    // Sizes also include raw values and negatives, which the fitting has to raise to the minimum
    // or to at least 1.
    const auto size = [&random]() -> int {
        switch (random.Below(6)) {
        case 0: return static_cast<int>(random.Next());
        case 1: return -static_cast<int>(random.Below(2000));
        default: return static_cast<int>(random.Below(4000));
        }
    };
    for (int i = 0; i < 20000; ++i) {
        const QList<QRect>& areas = random.Pick(screens);
        const QMargins frame = random.Pick(frames);
        const STR_WINDOW_PLACE stored{coordinate(), coordinate(), size(), size()};
        const QSize minimum(static_cast<int>(random.Below(1000)), static_cast<int>(random.Below(800)));
        const STR_WINDOW_PLACE place = FitToWorkArea(stored, minimum, frame, areas, 0);
        SCOPED_TRACE(::testing::Message() << "case " << i << ": stored " << ::testing::PrintToString(stored)
                                          << ", minimum " << minimum.width() << "x" << minimum.height());
        const QRect shown = FrameOf(place, frame);
        // The area checked is the one that wholly holds the frame, else the first one the frame
        // touches. A frame overlapping areas without fitting any of them is then caught by the
        // contains assertion.
        const QRect* area = nullptr;
        for (const QRect& candidate : areas)
            if (candidate.contains(shown) || (candidate.intersects(shown) && area == nullptr))
                area = &candidate;
        ASSERT_NE(area, nullptr) << "the frame " << ::testing::PrintToString(shown) << " is on no screen";
        // Room is the area less the frame margins, never under 1x1. This matches the 1x1 result
        // expected when kFrameAllowance exceeds a 10x10 area.
        const QSize room = area->size().shrunkBy(frame).expandedTo(QSize(1, 1));
        ASSERT_TRUE(area->contains(shown)) << "the frame " << ::testing::PrintToString(shown) << " reaches beyond "
                                           << ::testing::PrintToString(*area);
        ASSERT_LE(place.Width, room.width());
        ASSERT_LE(place.Height, room.height());
        // The minimum binds only up to the room, so a 700 minimum on a 640-wide title-bar area may
        // drop to 638.
        ASSERT_GE(place.Width, std::min(minimum.width(), room.width()));
        ASSERT_GE(place.Height, std::min(minimum.height(), room.height()));
        // Only stored values well inside the int range are judged as fitting. The && chain stops
        // before FrameOf, whose addition of margins to a huge width could overflow.
        const auto small = [](int value) { return value > -100000 && value < 100000; };
        const bool fits = small(stored.Left) && small(stored.Top) && stored.Width >= std::max(minimum.width(), 1) &&
                          stored.Height >= std::max(minimum.height(), 1) && small(stored.Width) &&
                          small(stored.Height) && area->contains(FrameOf(stored, frame));
        // A stored place already inside an area, and at or above the minimum, must come back
        // unchanged.
        if (fits) {
            ASSERT_EQ(place, stored) << "a place that fits is kept";
        }
    }
}

TEST(WindowPlacement, TheMinimumGivesWayToASmallerWorkArea)
{
    // The minimum shrinks only on the axis the area lacks: 480-23=457 high, 640-2=638 wide and
    // 400-23=377 high, and with kBorder 400-2=398 high.
    EXPECT_EQ(MinimumForWorkArea({700, 500}, kTitleBar, QRect(0, 0, 1280, 1024)), QSize(700, 500));
    EXPECT_EQ(MinimumForWorkArea({700, 500}, kTitleBar, QRect(0, 0, 800, 480)), QSize(700, 457));
    EXPECT_EQ(MinimumForWorkArea({700, 500}, kTitleBar, QRect(0, 0, 640, 400)), QSize(638, 377));
    EXPECT_EQ(MinimumForWorkArea({400, 400}, kBorder, QRect(0, 0, 640, 400)), QSize(400, 398));
}

TEST(WindowPlacement, AWindowStoredOffTheScreenOpensInsideItAndStackFillsTheWorkArea)
{
    QWidget window;
    // A corner above and left of the work area moves to its top-left, while the size is kept
    // because it fits.
    PlaceOnWorkArea(window, {-1, -20, 400, 300}, {100, 100});
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window.pos(), work.topLeft());
    EXPECT_EQ(window.size(), QSize(400, 300));
    PlaceOnWorkArea(window, {30, 40, 400, 300}, {100, 100});
    EXPECT_EQ(window.pos(), QPoint(30, 40)) << "a place inside the screen is kept";
    // A place larger than the screen, with an even larger minimum, is cut to the work area less
    // kFrameAllowance. The widget's minimum size is lowered to that same size.
    PlaceOnWorkArea(window, {30, 40, 5000, 5000}, {4000, 4000});
    EXPECT_EQ(window.size(), work.size().shrunkBy(kFrameAllowance))
        << "before the window manager has framed it, room is kept for a frame";
    EXPECT_EQ(window.minimumSize(), window.size()) << "the minimum gives way to the screen";

    window.show();
    window.setWindowState(Qt::WindowMaximized);
    // StackOnWorkArea leaves the maximised state before filling the work area.
    StackOnWorkArea(window);
    EXPECT_FALSE(window.isMaximized());
    // Once the window is on the screen with its frame, the frame, not the client area, covers the
    // work area.
    QElapsedTimer timer;
    timer.start();
    // The frame geometry is known only after the platform has framed the shown window, so events
    // are pumped for up to 5 seconds until it equals the work area.
    while (window.frameGeometry() != work && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(window.frameGeometry(), work);
    // The frame-covers-area check means something only if the window really has non-empty frame
    // margins.
    EXPECT_FALSE(FrameMargins(window).isNull()) << "the platform gives the window a frame";
}

} // namespace
