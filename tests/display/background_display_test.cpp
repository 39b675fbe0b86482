// The background mode under a window manager on a desktop without a notification area: the main
// dialog goes to the background as a minimised window, stays there, and a later start brings it
// back.
#include "app/form_prvx.h"
#include "app/handover.h"
#include "app/main_tray.h"
#include "display/demo_store_display_test.h"
#include "display/display_test.h"
#include "system/command_line_ex.h"

#include <QWindow>

namespace {

constexpr unsigned long kNormalState = 1, kIconicState = 3;

// The ICCCM state the window manager gives the dialog's window; 0 when it gives none.
unsigned long ManagedState(const QWidget& window)
{
    const std::vector<unsigned long> state = WindowItems(window.windowHandle()->winId(), "WM_STATE");
    return state.empty() ? 0 : state[0];
}

class BackgroundDisplayTest : public DemoStoreDisplayTest {
protected:
    void SetUp() override
    {
        PRVX_REQUIRE_DISPLAY();
        ASSERT_TRUE(m_manager.Start()) << m_manager.Error();
        ASSERT_NO_FATAL_FAILURE(StartOnDemoStore());
        CMainTray::AssumeNotificationArea(false);
    }
    void TearDown() override
    {
        CMainTray::AssumeNotificationArea(std::nullopt);
        SetOwnCommandLine({});
        ResetAppState();
    }

    WindowManager m_manager;
};

TEST_F(BackgroundDisplayTest, TheDialogStaysMinimisedInTheBackgroundUntilALaterStart)
{
    enum class Way { StartedWithStartup, SessionMenuByKeys };
    for (const Way way : {Way::StartedWithStartup, Way::SessionMenuByKeys}) {
        const bool startup = way == Way::StartedWithStartup;
        SCOPED_TRACE(startup ? "started with /startup" : "Continue from the Background, by keys");
        SetOwnCommandLine(startup ? std::vector<std::u16string>{u"/startup"} : std::vector<std::u16string>{});
        FormPrvx dialog;
        ASSERT_TRUE(dialog.IsSetUp());
        ASSERT_TRUE(ShowOnScreen(dialog));
        if (!startup) {
            ASSERT_TRUE(PressChord({"Alt_L", "e"}));
            ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 10000)) << "no menu";
            ASSERT_TRUE(PressChord({"b"}));
        }
        ASSERT_TRUE(WaitFor([&] { return dialog.IsInBackground(); }, 10000)) << "never went to the background";
        // The dialog's own command line has been handed over (a second after it opened) and the
        // window manager has had its time.
        WaitFor([] { return false; }, 1500);
        EXPECT_TRUE(dialog.IsInBackground());
        EXPECT_TRUE(dialog.isMinimized());
        EXPECT_EQ(ManagedState(dialog), kIconicState) << "the window manager shows the dialog";

        // A later start of the program hands over its command line and brings the dialog back.
        const COMMANDLINE_HANDOVER later{};
        dialog.OnCopyData(&later);
        EXPECT_TRUE(WaitFor([&] { return ManagedState(dialog) == kNormalState; }, 10000));
        EXPECT_FALSE(dialog.IsInBackground());
        EXPECT_FALSE(dialog.isMinimized());
        dialog.close();
        QApplication::processEvents();
    }
}

} // namespace
