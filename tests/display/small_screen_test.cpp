// On a small screen, under a window manager that frames the windows (openbox), each window opens
// inside the work area with its frame, as the server shows it: the duplicate prompt that a bigger
// monitor left larger than this screen, with its four buttons, its only way on, pressed through X;
// the main dialog at its default size, with its status line and its filter list; and the results
// windows after "Stack", one of them maximised before, each frame covering the work area and each
// status bar on the screen; the settings window with its OK and Cancel.
#include "app/app_commands.h"
#include "app/form_prvx.h"
#include "app/form_prvx_layout.h"
#include "controls/status_bar.h"
#include "controls/window_placement.h"
#include "display/demo_store_display_test.h"
#include "display/display_test.h"
#include "engine/toolbars.h"
#include "results/form_prompt.h"
#include "results/form_results.h"
#include "settings/form_settings.h"
#include "support/results_items.h"

#include <QPointer>
#include <QToolButton>

#include <vector>

namespace {

class SmallScreenTest : public DemoStoreDisplayTest {
protected:
    void SetUp() override
    {
        PRVX_REQUIRE_DISPLAY();
        PRVX_REQUIRE_SUITE_SCREEN();
        ASSERT_TRUE(m_manager.Start()) << m_manager.Error();
        ASSERT_NO_FATAL_FAILURE(StartOnDemoStore());
    }
    void TearDown() override { CloseWindowsAndReset(); }

    static QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Waits until the window manager has framed WINDOW and the frame, read back from the server,
    // has settled inside the work area; the frame as the server shows it.
    static QRect SettledFrame(QWidget& window)
    {
        const auto id = static_cast<unsigned long>(window.winId());
        if (!WaitFor([&] { return WindowItems(id, "_NET_FRAME_EXTENTS").size() == 4; }, 20000))
            ADD_FAILURE() << "the window manager never framed the window";
        WaitFor([&] { return WorkArea().contains(ServerFrame(window)); }, 5000);
        WaitFor([] { return false; }, 300); // a last move reaches the server
        return ServerFrame(window);
    }

    // WIDGET lies on the work area, and the server shows the window it belongs to there.
    static void ExpectOnTheScreen(const QWidget& widget, const char* what)
    {
        const QRect shown = ScreenRect(widget);
        EXPECT_TRUE(WorkArea().contains(shown)) << what << " at " << ::testing::PrintToString(shown)
                                                << " outside the work area " << ::testing::PrintToString(WorkArea());
        const ScreenWindow top = TopWindowAt(shown.center().x(), shown.center().y());
        EXPECT_TRUE(QRect(top.x, top.y, top.width, top.height).contains(ScreenRect(*widget.window())))
            << what << ": the server shows another window there";
    }

    void PromptKeptLargerThanTheScreenShowsItsButtons()
    {
        FormPrvx dialog;
        ASSERT_TRUE(ShowOnScreen(dialog));
        // What a prompt enlarged on a bigger monitor leaves in the settings.
        WritePromptGeometry(theApp.m_Settings, {2, 2, 1200, 900});
        STR_RESULTS_INPUT input;
        AddResultsMessage(input, m_scratch, "d.eml", "o.eml", -1, u"Plans", "The plans for the week.");
        AddResultsMessage(input, m_scratch, "o.eml", "o.eml", 1, u"Plans", "The plans for the week.");
        std::vector<int32_t> answers;
        QPointer<FormPrompt> prompt =
            OpenFormPrompt(input.Items.front(), &dialog, [&](int32_t answer) { answers.push_back(answer); });
        ASSERT_TRUE(ShowOnScreen(*prompt));
        const QRect frame = SettledFrame(*prompt);
        EXPECT_TRUE(WorkArea().contains(frame)) << "the prompt's frame " << ::testing::PrintToString(frame)
                                                << " reaches beyond the work area";
        static const char* const kNames[] = {"Delete", "Mark", "Skip", "Add to Results"};
        for (size_t i = 0; i < 4; ++i)
            ExpectOnTheScreen(*prompt->Button(i), kNames[i]);

        // The user presses Skip on the screen, and the prompt answers.
        const QRect skip = ScreenRect(*prompt->Button(2));
        ASSERT_TRUE(ClickAt(skip.center().x(), skip.center().y()));
        ASSERT_TRUE(WaitFor([&] { return !answers.empty(); }, 10000)) << "Skip could not be pressed";
        EXPECT_EQ(answers, std::vector<int32_t>{1});
    }

    void MainDialogByDefaultShowsItsStatusLine()
    {
        FormPrvx dialog;
        ASSERT_TRUE(ShowOnScreen(dialog));
        const QRect frame = SettledFrame(dialog);
        EXPECT_TRUE(WorkArea().contains(frame)) << "the main dialog's frame " << ::testing::PrintToString(frame)
                                                << " reaches beyond the work area";
        ExpectOnTheScreen(*dialog.Control(IDC_STATUS_BAR), "the status line");
        ExpectOnTheScreen(*dialog.Control(ID_START_SCAN), "Start the Scan");
        // The filters keep their rows; the scan summary gave up its height first.
        ExpectOnTheScreen(*dialog.Control(IDC_FILTER_LIST), "the filter list");
        EXPECT_GE(dialog.Control(IDC_FILTER_LIST)->height(), kFilterListLeastHeight);
        // The status line's words are drawn on the screen.
        EXPECT_GT(DarkPixels(ScreenArea(ScreenRect(*dialog.Control(IDC_STATUS_BAR)))), 20);
    }

    void StackPutsEveryResultsWindowWithItsStatusBarOnTheScreen()
    {
        FormPrvx dialog;
        CAppCommands commands(&dialog);
        ASSERT_TRUE(ShowOnScreen(dialog));
        theApp.m_FontSizes = {7, 9, 12, 13, 18, 24, 35};
        LoadResultsToolbar(m_scratch.Text("Toolbars.xml"), theApp.m_ToolbarCommands, theApp.m_ToolbarButtons);
        STR_RESULTS_INPUT input;
        AddResultsMessage(input, m_scratch, "o.eml", "o.eml", 1, u"Same");
        AddResultsMessage(input, m_scratch, "d.eml", "o.eml", -1, u"Same");
        std::vector<QPointer<FormResults>> windows;
        for (int i = 0; i < 2; ++i) {
            windows.emplace_back(OpenResultsWindow(input, {}));
            ASSERT_FALSE(windows.back().isNull());
            ASSERT_TRUE(ShowOnScreen(*windows.back()));
            SettledFrame(*windows.back());
        }
        // One of them maximised: its frame changes again as Stack restores it.
        windows[0]->showMaximized();
        ASSERT_TRUE(WaitFor([&] { return ServerFrame(*windows[0]).size() == WorkArea().size(); }, 10000));
        dialog.OnCommand(ID_RESULTS_STACK);
        for (size_t i = 0; i < windows.size(); ++i) {
            SCOPED_TRACE(i == 0 ? "first results window" : "second results window");
            FormResults& window = *windows[i];
            // Each comes to the front to be read back.
            ASSERT_TRUE(ShowOnScreen(window));
            WaitFor([&] { return ServerFrame(window) == WorkArea(); }, 10000);
            EXPECT_EQ(ServerFrame(window), WorkArea()) << "the frame covers the work area";
            EXPECT_GT(FrameMargins(window).top(), 0) << "the title bar is kept";
            ExpectOnTheScreen(*window.StatusLine(), "the status bar");
        }
    }

    void SettingsWindowShowsItsButtons()
    {
        FormPrvx dialog;
        ASSERT_TRUE(ShowOnScreen(dialog));
        QPointer<FormSettings> settings = new FormSettings(0, &dialog);
        ASSERT_TRUE(ShowOnScreen(*settings));
        const QRect frame = SettledFrame(*settings);
        EXPECT_TRUE(WorkArea().contains(frame)) << "the settings window's frame " << ::testing::PrintToString(frame)
                                                << " reaches beyond the work area";
        for (const char* name : {"okButton", "cancelButton"}) {
            const QWidget* button = settings->findChild<QWidget*>(QLatin1String(name));
            ASSERT_NE(button, nullptr) << name;
            ExpectOnTheScreen(*button, name);
        }
        delete settings.data();
    }

    WindowManager m_manager;
};

// The screen of a small netbook, and a smaller one than the windows are made for.
class WindowsInsideTheScreenAt800x480 : public SmallScreenTest {};
class WindowsInsideTheScreenAt640x400 : public SmallScreenTest {};

TEST_F(WindowsInsideTheScreenAt800x480, APromptKeptLargerThanTheScreenShowsItsButtons)
{
    PromptKeptLargerThanTheScreenShowsItsButtons();
}

TEST_F(WindowsInsideTheScreenAt800x480, TheMainDialogByDefaultShowsItsStatusLine)
{
    MainDialogByDefaultShowsItsStatusLine();
}

TEST_F(WindowsInsideTheScreenAt800x480, StackPutsEveryResultsWindowWithItsStatusBarOnTheScreen)
{
    StackPutsEveryResultsWindowWithItsStatusBarOnTheScreen();
}

TEST_F(WindowsInsideTheScreenAt640x400, APromptKeptLargerThanTheScreenShowsItsButtons)
{
    PromptKeptLargerThanTheScreenShowsItsButtons();
}

TEST_F(WindowsInsideTheScreenAt640x400, TheMainDialogByDefaultShowsItsStatusLine)
{
    MainDialogByDefaultShowsItsStatusLine();
}

TEST_F(WindowsInsideTheScreenAt640x400, StackPutsEveryResultsWindowWithItsStatusBarOnTheScreen)
{
    StackPutsEveryResultsWindowWithItsStatusBarOnTheScreen();
}


TEST_F(WindowsInsideTheScreenAt640x400, TheSettingsWindowShowsItsButtons)
{
    SettingsWindowShowsItsButtons();
}

} // namespace
