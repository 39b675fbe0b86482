// Windows the program maps late, after start-up: a button's tooltip, and the main dialog that Qt
// makes anew when "Always on Top" is switched from its menu with the keyboard. Each
// gets the screen's colormap, so a screenshot of the whole screen (`xwd -root`) reads them as
// the server shows them, not as black bars.
#include "app/form_prvx.h"
#include "app/form_prvx_layout.h"
#include "app/main_commands.h"
#include "display/demo_store_display_test.h"
#include "display/display_test.h"

#include <QAction>
#include <QToolTip>
#include <QWindow>

namespace {

// Counts the expose events of a window that come for another X window than the one it had.
struct ExposeCounter : QObject {
    ExposeCounter(QWindow& window) : window(window), before(window.winId()) { window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Expose && window.winId() != before;
        return false;
    }
    QWindow& window;
    const WId before;
    int count = 0;
};

class LateWindowsTest : public DemoStoreDisplayTest {
protected:
    void SetUp() override
    {
        PRVX_REQUIRE_DISPLAY();
        ASSERT_TRUE(m_manager.Start()) << m_manager.Error();
        ASSERT_NO_FATAL_FAILURE(StartOnDemoStore());
    }
    void TearDown() override
    {
        MovePointer(1200, 900);
        WaitFor([] { return !QToolTip::isVisible(); }, 5000);
        ResetAppState();
    }

    WindowManager m_manager;
};

// Every window of the program the server shows now, with the screen's own visual, uses the
// screen's colormap.
void ExpectScreenColormaps()
{
    int shown = 0;
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle() == nullptr || !window->isExposed())
            continue;
        ++shown;
        const WindowColormap map = ColormapOf(static_cast<unsigned long>(window->winId()));
        if (map.defaultVisual) {
            EXPECT_EQ(map.colormap, map.screenDefault) << window->objectName().toStdString();
        }
    }
    EXPECT_GT(shown, 0);
}

// The tooltip's widget while one is shown; null otherwise.
QWidget* ShownTooltip()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowType() == Qt::ToolTip && widget->isVisible())
            return widget;
    return nullptr;
}

// The tooltip once it shows and has drawn itself; null when none shows.
QWidget* WaitForTooltip()
{
    QWidget* tip = nullptr;
    WaitFor([&] { return (tip = ShownTooltip()) != nullptr && tip->windowHandle()->isExposed(); }, 10000);
    // The tooltip's first paint reaches the server.
    if (tip != nullptr)
        WaitFor([&] { return DarkPixels(ScreenArea(ScreenRect(*tip))) > 20; }, 5000);
    return tip;
}

// Shows the widget's tooltip where pointing at it shows it, with the X pointer over it; the
// tooltip once it has drawn itself.
QWidget* ShowTooltipOf(const QWidget& widget)
{
    const QPoint centre = widget.mapToGlobal(widget.rect().center());
    MovePointer(centre.x(), centre.y());
    QToolTip::showText(centre, widget.toolTip(), const_cast<QWidget*>(&widget));
    return WaitForTooltip();
}

// The tooltip's text reads on the screen, by the server and in a screenshot of the whole screen.
void ExpectTooltipReadable(const QWidget& tip)
{
    const QRect area = ScreenRect(tip);
    const int pixels = area.width() * area.height();
    const QImage shown = ScreenArea(area);
    EXPECT_GT(DarkPixels(shown), 20) << "the server shows no text";
    std::string error;
    const QImage shot = ScreenAreaByXwd(area, error);
    ASSERT_FALSE(shot.isNull()) << error;
    EXPECT_GT(DarkPixels(shot), 20) << "xwd -root reads no text";
    EXPECT_LT(DarkPixels(shot), pixels / 2) << "xwd -root reads the tooltip as a dark bar";
}

TEST_F(LateWindowsTest, ATooltipAndTheMainDialogAfterAlwaysOnTopUseTheScreensColormap)
{
    FormPrvx dialog;
    ASSERT_TRUE(dialog.IsSetUp());
    ASSERT_TRUE(ShowOnScreen(dialog));
    QWidget* button = dialog.Control(IDC_COMPARE_BUTTON);
    ASSERT_NE(button, nullptr);
    {
        SCOPED_TRACE("a tooltip over the main dialog");
        QWidget* tip = ShowTooltipOf(*button);
        ASSERT_NE(tip, nullptr) << "no tooltip";
        ExpectScreenColormaps();
        ExpectTooltipReadable(*tip);
    }
    MovePointer(1200, 900);
    ASSERT_TRUE(WaitFor([] { return ShownTooltip() == nullptr; }, 10000));

    // Always on Top, from the View menu with the keyboard: Qt makes the dialog's X window anew.
    // (The dialog's window, not the widget's cached id, which Qt does not update then.)
    const WId before = dialog.windowHandle()->winId();
    ExposeCounter exposes(*dialog.windowHandle());
    ASSERT_TRUE(dialog.isActiveWindow());
    ASSERT_TRUE(PressChord({"Alt_L", "v"}));
    ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 10000)) << "no View menu";
    ASSERT_TRUE(PressChord({"Down"}));
    ASSERT_TRUE(PressChord({"Return"}));
    ASSERT_TRUE(WaitFor([&] { return dialog.windowHandle()->winId() != before; }, 10000));
    EXPECT_TRUE(dialog.Action(ID_ALWAYS_ON_TOP)->isChecked());
    // The new X window is exposed and drawn; the server kept the old one's pixels meanwhile.
    ASSERT_TRUE(WaitFor([&] { return exposes.count > 0; }, 10000)) << "the new window was never exposed";
    WaitFor([&] { return dialog.isActiveWindow(); }, 5000);
    WaitFor([] { return false; }, 300);
    EXPECT_NE(dialog.windowHandle()->winId(), before) << "the dialog kept its X window: nothing made anew to check";
    {
        SCOPED_TRACE("the main dialog after Always on Top");
        ExpectScreenColormaps();
        std::string error;
        const QImage shot = ScreenAreaByXwd(dialog.frameGeometry(), error);
        ASSERT_FALSE(shot.isNull()) << error;
        EXPECT_GT(DistinctColours(shot), 8) << "xwd -root reads a flat area";
    }
    {
        SCOPED_TRACE("a tooltip over the main dialog on top");
        QWidget* tip = ShowTooltipOf(*button);
        ASSERT_NE(tip, nullptr) << "no tooltip";
        ExpectScreenColormaps();
        ExpectTooltipReadable(*tip);
    }
}

} // namespace
