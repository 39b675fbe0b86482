#include "system/gui/window_effects.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <unistd.h>

TEST(WindowEffects, AlphaLevelIsClamped)
{
    QWidget window;
    struct Case { int level, clamped, alpha; };
    for (const Case& c : {Case{0, 1, 25}, Case{-3, 1, 25}, Case{4, 4, 100}, Case{9, 9, 225}, Case{10, 10, 255},
                          Case{12, 10, 255}}) {
        int level = c.level;
        SetWindowAlphaLevel(&window, level);
        EXPECT_EQ(level, c.clamped);
        EXPECT_NEAR(window.windowOpacity(), c.alpha / 255.0, 0.01) << c.level;
    }
    int level = 0;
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
    EXPECT_EQ(AnimateWindowEx(200, AW_HIDE, false, &window), 1); // the flag decides, not the bit
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(AnimateWindowEx(200, 0, false, nullptr), 0);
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
        QWidget::changeEvent(event);
    }
};
} // namespace

TEST(WindowEffects, ThemeChangeReachesWindow)
{
    ThemeWatcher window;
    ApplyThemeProperties(10, true, false, &window);
    EXPECT_EQ(window.changes, 1);
    ApplyThemeProperties(5, false, false, nullptr);
}

TEST(WindowEffects, MainWindowSkipsHiddenAndOwnedWindows)
{
    EXPECT_EQ(FindMainWindowOfProcess(getpid()), nullptr);
    QWidget hidden;
    QWidget owner;
    owner.show();
    QDialog owned(&owner);
    owned.show();
    EXPECT_EQ(FindMainWindowOfProcess(getpid()), &owner);
    EXPECT_EQ(FindMainWindowOfProcess(getpid() + 100000), nullptr);
    EXPECT_FALSE(IsDesktopFocused());

    ActivateWindow(&owner, true);
    QApplication::processEvents();
    if (QApplication::activeWindow()) {
        EXPECT_TRUE(IsOwnProcessForeground(0));
        EXPECT_TRUE(IsOwnProcessForeground(getpid()));
    }
    EXPECT_FALSE(IsOwnProcessForeground(getpid() + 100000));
    owner.showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(IsOwnProcessForeground(0));
    ActivateWindow(&owner, false);
    EXPECT_FALSE(owner.isMinimized());
    ForceForegroundWindow(nullptr);
    ActivateWindow(nullptr, true);
}
