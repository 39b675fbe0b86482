/*
 * Tests for window effects: translucency set from a clamped level, show and hide animations
 * planned from flag bits and run on a real widget, theme change delivery, and finding and
 * activating the process's main window. PlanWindowAnimation is tested on its own against exact
 * start and end frames. AnimateWindowEx is then checked on a widget while a 5 ms timer samples its
 * opacity and width, which shows the animation runs during the call and leaves the widget as it
 * found it.
 */
#include "system/gui/window_effects.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <vector>

TEST(WindowEffects, AlphaLevelIsClamped)
{
    QWidget window;
    struct Case { int level, clamped, alpha; };
    // Levels are clamped to 1–10 and written back through the reference. Alpha is 25 per level (4
    // gives 100, 9 gives 225), except that 10 gives the full 255 rather than 250.
    for (const Case& c : {Case{0, 1, 25}, Case{-3, 1, 25}, Case{4, 4, 100}, Case{9, 9, 225}, Case{10, 10, 255},
                          Case{12, 10, 255}}) {
        int level = c.level;
        SetWindowAlphaLevel(&window, level);
        EXPECT_EQ(level, c.clamped);
        EXPECT_NEAR(window.windowOpacity(), c.alpha / 255.0, 0.01) << c.level;
    }
    int level = 0;
    // A null window still has its level clamped.
    SetWindowAlphaLevel(nullptr, level);
    EXPECT_EQ(level, 1);
}

TEST(WindowEffects, AnimateShowsAndHides)
{
    QWidget window;
    EXPECT_EQ(AnimateWindowEx(200, 0x80000, false, &window), 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(AnimateWindowEx(200, 0x80000 | AW_HIDE, true, &window), 1);
    EXPECT_FALSE(window.isVisible());
    // The boolean argument decides showing or hiding, whatever the AW_HIDE bit says.
    EXPECT_EQ(AnimateWindowEx(200, AW_HIDE, false, &window), 1); // the flag decides, not the bit
    EXPECT_TRUE(window.isVisible());
    // A null window returns 0.
    EXPECT_EQ(AnimateWindowEx(200, 0, false, nullptr), 0);
}

TEST(WindowEffects, FlagsChooseTheAnimation)
{
    // The frame is 100,50 to 139,69. Slides grow from or shrink to a strip one pixel wide or tall
    // along the frame's edges.
    const QRect frame(100, 50, 40, 20); // right 139, bottom 69
    using Kind = STR_WINDOW_ANIMATION::Kind;
    struct Case {
        const char* name;
        uint32_t flags;
        Kind kind;
        QRect from, to;
    };
    const Case cases[] = {
        {"no effect", AW_SLIDE, Kind::None, {}, {}},
        {"both ways at once", AW_HOR_POSITIVE | AW_HOR_NEGATIVE, Kind::None, {}, {}},
        {"show left to right", AW_HOR_POSITIVE, Kind::Frame, QRect(100, 50, 1, 20), frame},
        {"hide left to right", AW_HOR_POSITIVE | AW_HIDE, Kind::Frame, frame, QRect(139, 50, 1, 20)},
        {"show right to left", AW_HOR_NEGATIVE | AW_SLIDE, Kind::Frame, QRect(139, 50, 1, 20), frame},
        {"hide bottom to top", AW_VER_NEGATIVE | AW_HIDE, Kind::Frame, frame, QRect(100, 50, 40, 1)},
        {"show top to bottom", AW_VER_POSITIVE, Kind::Frame, QRect(100, 50, 40, 1), frame},
        {"show diagonally", AW_HOR_NEGATIVE | AW_VER_POSITIVE, Kind::Frame, QRect(139, 50, 1, 1), frame},
        {"centre wins over directions", AW_CENTER | AW_HOR_POSITIVE, Kind::Frame, QRect(frame.center(), QSize(1, 1)),
         frame},
        {"fade wins over the rest", AW_BLEND | AW_CENTER, Kind::Opacity, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const STR_WINDOW_ANIMATION plan = PlanWindowAnimation(c.flags, frame, 0.8);
        EXPECT_EQ(plan.kind, c.kind);
        if (c.kind == Kind::Frame) {
            EXPECT_EQ(plan.fromFrame, c.from);
            EXPECT_EQ(plan.toFrame, c.to);
        }
    }
    // A fade runs between 0 and the opacity passed in (0.8 here), not 1; hiding reverses the two.
    const STR_WINDOW_ANIMATION fadeIn = PlanWindowAnimation(AW_BLEND, frame, 0.8);
    EXPECT_DOUBLE_EQ(fadeIn.fromOpacity, 0);
    EXPECT_DOUBLE_EQ(fadeIn.toOpacity, 0.8);
    const STR_WINDOW_ANIMATION fadeOut = PlanWindowAnimation(AW_BLEND | AW_HIDE, frame, 0.8);
    EXPECT_DOUBLE_EQ(fadeOut.fromOpacity, 0.8);
    EXPECT_DOUBLE_EQ(fadeOut.toOpacity, 0);
}

// The window passes through the animation's steps while the call runs, and ends as it was.
TEST(WindowEffects, AnimationRunsForItsDurationAndLeavesTheWindowAsItWas)
{
    QWidget window;
    window.setGeometry(100, 50, 200, 120);
    const QRect frame = window.geometry();
    std::vector<qreal> opacities;
    std::vector<int> widths;
    // The timer only fires if AnimateWindowEx runs the event loop while animating, so the samples
    // show intermediate states.
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        opacities.push_back(window.windowOpacity());
        widths.push_back(window.geometry().width());
    });
    sampler.start(5);

    EXPECT_EQ(AnimateWindowEx(150, AW_BLEND | AW_ACTIVATE, false, &window), 1);
    EXPECT_TRUE(window.isVisible());
    // After the fade the window ends fully opaque.
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
    EXPECT_TRUE(std::any_of(opacities.begin(), opacities.end(), [](qreal o) { return o > 0.05 && o < 0.95; }));

    widths.clear();
    EXPECT_EQ(AnimateWindowEx(150, AW_HOR_POSITIVE | AW_SLIDE, true, &window), 1);
    EXPECT_FALSE(window.isVisible());
    // The slide changes the geometry while running but restores the original frame once hidden.
    EXPECT_EQ(window.geometry(), frame);
    EXPECT_TRUE(std::any_of(widths.begin(), widths.end(), [](int w) { return w > 1 && w < 200; }));

    // A window already in the state asked for, or no duration: no animation.
    opacities.clear();
    // The window is already hidden, so hiding it again returns 1 without animating. A zero
    // duration shows it at once.
    EXPECT_EQ(AnimateWindowEx(150, AW_BLEND, true, &window), 1);
    EXPECT_EQ(AnimateWindowEx(0, AW_BLEND, false, &window), 1);
    EXPECT_TRUE(window.isVisible());
    // No sample was taken, so neither call ran the event loop.
    EXPECT_TRUE(opacities.empty());
}

namespace {
class ThemeWatcher : public QWidget
{
public:
    int changes = 0;

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ThemeChange) ++changes;
        // Forwards to the base class so default theme handling still runs after counting.
        QWidget::changeEvent(event);
    }
};
} // namespace

TEST(WindowEffects, ThemeChangeReachesWindow)
{
    ThemeWatcher window;
    // Exactly one ThemeChange must reach the given window; the null call below must be tolerated.
    ApplyThemeProperties(10, true, false, &window);
    EXPECT_EQ(window.changes, 1);
    ApplyThemeProperties(5, false, false, nullptr);
}

TEST(WindowEffects, MainWindowSkipsHiddenAndOwnedWindows)
{
    // With no shown window the process has no main window.
    EXPECT_EQ(FindMainWindowOfProcess(getpid()), nullptr);
    QWidget hidden;
    QWidget owner;
    owner.show();
    QDialog owned(&owner);
    owned.show();
    // The never-shown widget and the dialog owned by owner are skipped, leaving owner.
    EXPECT_EQ(FindMainWindowOfProcess(getpid()), &owner);
    // A process id other than this one finds nothing.
    EXPECT_EQ(FindMainWindowOfProcess(getpid() + 100000), nullptr);
    EXPECT_FALSE(IsDesktopFocused());

    ActivateWindow(&owner, true);
    QApplication::processEvents();
    // Activation depends on the platform, so the foreground checks run only when a window became
    // active. Id 0 counts as this process.
    if (QApplication::activeWindow()) {
        EXPECT_TRUE(IsOwnProcessForeground(0));
        EXPECT_TRUE(IsOwnProcessForeground(getpid()));
    }
    EXPECT_FALSE(IsOwnProcessForeground(getpid() + 100000));
    owner.showMinimized();
    QApplication::processEvents();
    // A minimized window does not count as foreground.
    EXPECT_FALSE(IsOwnProcessForeground(0));
    // Activating with false still restores the minimized window.
    ActivateWindow(&owner, false);
    EXPECT_FALSE(owner.isMinimized());
    // Null windows must be accepted by both calls.
    ForceForegroundWindow(nullptr);
    ActivateWindow(nullptr, true);
}
