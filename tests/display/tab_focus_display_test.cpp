// The Results tabs of the settings window on the screen: once the keyboard brings the focus to the
// tab bar (Tab pressed through X, as a user does), the current tab shows the style's focus frame,
// and the frame goes when the focus moves on.
#include "controls/tab_control.h"
#include "display/window_display_test.h"
#include "engine/prvx_app.h"
#include "settings/form_settings.h"
#include "settings/page_protocol.h"

namespace {

using TabFocusDisplayTest = WindowDisplayTest<FormSettings>;

// Pixels that differ between two pictures of one size.
int DifferentPixels(const QImage& first, const QImage& second)
{
    int different = 0;
    for (int row = 0; row < std::min(first.height(), second.height()); ++row)
        for (int column = 0; column < std::min(first.width(), second.width()); ++column)
            different += first.pixel(column, row) != second.pixel(column, row);
    return different;
}

TEST_F(TabFocusDisplayTest, TheFocusedTabBarShowsTheFocusFrameOnTheCurrentTab)
{
    m_window = new FormSettings(CategoryResults);
    ASSERT_TRUE(ShowOnScreen(*m_window));
    CTabCtrlEx* tabs = m_window->ResultsTabs();
    ASSERT_TRUE(tabs->isVisible());
    const QRect current(tabs->mapToGlobal(tabs->tabRect(tabs->currentIndex()).topLeft()),
                        tabs->tabRect(tabs->currentIndex()).size());
    WaitFor([] { return false; }, 200);
    const QImage before = ScreenArea(current);

    // Tab, as often as it takes, brings the focus to the tab bar.
    for (int press = 0; press < 30 && QApplication::focusWidget() != tabs; ++press) {
        QWidget* was = QApplication::focusWidget();
        ASSERT_TRUE(PressChord({"Tab"}));
        WaitFor([&] { return QApplication::focusWidget() != was; }, 2000);
    }
    ASSERT_EQ(QApplication::focusWidget(), tabs) << "Tab never reached the tab bar";
    WaitFor([] { return false; }, 300);
    const QImage focused = ScreenArea(current);

    // One more Tab moves the focus on, and the frame goes.
    ASSERT_TRUE(PressChord({"Tab"}));
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != tabs; }, 2000));
    WaitFor([] { return false; }, 300);
    const QImage after = ScreenArea(current);

    if (const char* folder = std::getenv("PRVX_DISPLAY_SHOTS")) {
        const QString base = QString::fromUtf8(folder);
        focused.scaled(focused.width() * 4, focused.height() * 4).save(base + "/tab_focused.png");
        after.scaled(after.width() * 4, after.height() * 4).save(base + "/tab_unfocused.png");
        ScreenArea(ScreenRect(*m_window)).save(base + "/tab_window.png");
    }
    // A frame around the caption: a few dozen pixels at least.
    EXPECT_GT(DifferentPixels(before, focused), 20) << "the focused tab looks as it did without the focus";
    EXPECT_EQ(DifferentPixels(before, after), 0) << "the tab did not look as before once the focus left";
}

} // namespace
