// Under a window manager, Stack (Ctrl+F6, pressed through X) puts the window's frame with its
// title bar on the screen's work area, and the compare window reopens there; the results window
// opens with its title bar on the screen and reopens where it was.
#include "app/demo_app_start.h"
#include "app/form_prvx.h"
#include "compare/form_compare_manually.h"
#include "controls/window_placement.h"
#include "display/demo_store_display_test.h"
#include "display/display_test.h"
#include "engine/toolbars.h"
#include "results/form_results.h"
#include "support/results_items.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

#include <QPointer>

namespace {

// The window manager is started before StartOnDemoStore, so every window the tests show afterwards
// is framed by openbox. The WindowManager member's destructor stops openbox after each test.
class StackPlacementTest : public DemoStoreDisplayTest {
protected:
    void SetUp() override
    {
        PRVX_REQUIRE_DISPLAY();
        ASSERT_TRUE(m_manager.Start()) << m_manager.Error();
        ASSERT_NO_FATAL_FAILURE(StartOnDemoStore());
    }
    void TearDown() override { ResetAppState(); }

    // Shows the window, framed by the window manager, presses Ctrl+F6 and checks its frame.
    static void ExpectStackedOnTheWorkArea(QWidget& window)
    {
        ASSERT_TRUE(ShowOnScreen(window));
        // A top frame margin above zero means openbox has framed the window with a title bar;
        // Ctrl+F6 is sent only after that, so Stack acts on a framed window.
        ASSERT_TRUE(WaitFor([&] { return FrameMargins(window).top() > 0; })) << "the window manager framed it";
        ASSERT_TRUE(PressChord({"Control_L", "F6"}));
        // The available geometry leaves out panels. frameGeometry includes the frame, so equality
        // means the title bar and borders lie exactly on the work area.
        const QRect work = window.screen()->availableGeometry();
        // The result of this wait is ignored, so a timeout is reported by the EXPECT_EQ below,
        // with both rectangles printed.
        WaitFor([&] { return window.frameGeometry() == work; }, 10000);
        EXPECT_EQ(window.frameGeometry(), work);
        EXPECT_GT(FrameMargins(window).top(), 0) << "the title bar is kept";
        // The server agrees: the outermost window there, the frame, covers the work area.
        ScreenWindow frame = TopWindowAt(work.left() + 5, work.top() + 5);
        // The point 5 px inside the work area's corner lies within the frame. Each poll reads the
        // topmost root child there again, and the last reading is the one checked below.
        WaitFor([&] {
            frame = TopWindowAt(work.left() + 5, work.top() + 5);
            return QRect(frame.x, frame.y, frame.width, frame.height) == work;
        });
        EXPECT_EQ(QRect(frame.x, frame.y, frame.width, frame.height), work);
    }

    WindowManager m_manager;
};

TEST_F(StackPlacementTest, StackPutsTheMainDialogsTitleBarOnTheScreen)
{
    FormPrvx dialog;
    ExpectStackedOnTheWorkArea(dialog);
}

TEST_F(StackPlacementTest, StackPutsTheCompareWindowsTitleBarOnTheScreenAndItReopensThere)
{
    // The QPointer turns null when the widget is deleted, which lets the test confirm that close
    // destroyed the first window.
    QPointer<FormCompareManually> window = new FormCompareManually();
    ExpectStackedOnTheWorkArea(*window);
    window->close();
    // Flushing the deferred deletes destroys the closed window now, so the window made below is a
    // new object.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window.isNull());

    window = new FormCompareManually();
    ASSERT_TRUE(ShowOnScreen(*window));
    ASSERT_TRUE(WaitFor([&] { return FrameMargins(*window).top() > 0; }));
    const QRect work = window->screen()->availableGeometry();
    // For the reopened window, only its top-left corner is checked against the work area, not its
    // size.
    EXPECT_GE(window->frameGeometry().top(), work.top());
    EXPECT_GE(window->frameGeometry().left(), work.left());
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(StackPlacementTest, TheResultsWindowOpensWithItsTitleBarOnTheScreenAndReopensThere)
{
    // The font sizes and the toolbar read from the scratch folder's Toolbars.xml are in place
    // before any results window is opened.
    theApp.m_FontSizes = {7, 9, 12, 13, 18, 24, 35};
    LoadResultsToolbar(m_scratch.Text("Toolbars.xml"), theApp.m_ToolbarCommands, theApp.m_ToolbarButtons);
    STR_RESULTS_INPUT input;
    AddResultsMessage(input, m_scratch, "o.eml", "o.eml", 1, u"Same");
    AddResultsMessage(input, m_scratch, "d.eml", "o.eml", -1, u"Same");
    // first stays a null QRect until the first opening records its frame; the second opening is
    // compared with it.
    QRect first;
    for (const char* opening : {"first opening", "second opening"}) {
        SCOPED_TRACE(opening);
        QPointer<FormResults> window = OpenResultsWindow(input, {});
        ASSERT_FALSE(window.isNull());
        ASSERT_TRUE(ShowOnScreen(*window));
        ASSERT_TRUE(WaitFor([&] { return FrameMargins(*window).top() > 0; })) << "the window manager framed it";
        const QRect work = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        EXPECT_GE(frame.top(), work.top()) << "the title bar is on the screen";
        EXPECT_GE(frame.left(), work.left());
        if (first.isNull())
            first = frame;
        else
            EXPECT_EQ(frame, first) << "it reopens where it was, not moved by its frame";
        // Closing and flushing the deferred deletes destroys this window before the next pass
        // opens a new one.
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
