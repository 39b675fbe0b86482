// Windows that only their own buttons close (the duplicate prompt of a "Prompt for Action" scan,
// the settings window) under a window manager (openbox), as a user meets them: the frame offers
// no close box that would do nothing. Openbox keeps a close box on every title bar whatever a
// window asks, so their frame is a border without a title bar; the frame is read back from the
// server, and the window manager's close key (Alt+F4), Escape and a close request leave the
// window open, unanswered.
#include "app/form_prvx.h"
#include "display/demo_store_display_test.h"
#include "display/display_test.h"
#include "results/form_prompt.h"
#include "settings/form_settings.h"
#include "support/results_items.h"

#include <QPointer>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

class NoCloseBoxFrameTest : public DemoStoreDisplayTest {
protected:
    void SetUp() override
    {
        PRVX_REQUIRE_DISPLAY();
        ASSERT_TRUE(m_manager.Start()) << m_manager.Error();
        ASSERT_NO_FATAL_FAILURE(StartOnDemoStore());
    }
    void TearDown() override { CloseWindowsAndReset(); }

    // The whole screen as `xwd -root` takes it, saved as a picture where the variable names a
    // folder.
    static void SaveScreenshot(const std::string& name)
    {
        const char* folder = std::getenv("PRVX_NO_CLOSE_BOX_SHOTS");
        if (folder == nullptr)
            return;
        std::string error;
        const QImage screen = ScreenAreaByXwd(QGuiApplication::primaryScreen()->geometry(), error);
        const QString path = QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromStdString(name) + ".png";
        if (screen.isNull() || !screen.save(path))
            ADD_FAILURE() << "no screenshot in " << path.toStdString() << ": " << error;
    }

    WindowManager m_manager;
};

TEST_F(NoCloseBoxFrameTest, TheFrameDrawsNoCloseBoxAndTheCloseKeysLeaveTheWindowOpen)
{
    FormPrvx dialog;
    ASSERT_TRUE(ShowOnScreen(dialog));
    STR_RESULTS_INPUT input;
    AddResultsMessage(input, m_scratch, "d.eml", "o.eml", -1, u"Plans", "The plans for the week.");
    AddResultsMessage(input, m_scratch, "o.eml", "o.eml", 1, u"Plans", "The plans for the week.");
    std::vector<int32_t> answers;
    int settingsEnded = 0;
    const struct {
        const char* name;
        std::function<QWidget*()> open;
        std::function<bool()> answered;
    } windows[] = {
        {"prompt",
         [&] { return OpenFormPrompt(input.Items.front(), &dialog, [&](int32_t a) { answers.push_back(a); }); },
         [&] { return !answers.empty(); }},
        {"settings",
         [&] {
             auto* settings = new FormSettings(0, &dialog);
             QObject::connect(settings, &QDialog::finished, [&] { ++settingsEnded; });
             settings->show();
             return settings;
         },
         [&] { return settingsEnded > 0; }},
    };
    for (const auto& window : windows) {
        SCOPED_TRACE(window.name);
        QPointer<QWidget> shown = window.open();
        ASSERT_TRUE(ShowOnScreen(*shown));
        const auto id = static_cast<unsigned long>(shown->winId());
        // The window manager has framed it once it tells the frame's size and its actions.
        ASSERT_TRUE(WaitFor([&] { return WindowItems(id, "_NET_FRAME_EXTENTS").size() == 4; }, 20000))
            << "the window manager never framed the window";
        ASSERT_TRUE(WaitFor([&] { return !WindowAtoms(id, "_NET_WM_ALLOWED_ACTIONS").empty(); }, 20000));
        WaitFor([] { return false; }, 300); // the frame's first paint reaches the server
        SaveScreenshot(window.name);

        // The hints ask every window manager for a border, which can be moved and resized, and
        // for no close function.
        const std::vector<unsigned long> hints = WindowItems(id, "_MOTIF_WM_HINTS");
        ASSERT_GE(hints.size(), 3u) << "no Motif hints";
        constexpr unsigned long kFunctions = 1, kDecorations = 2, kResize = 2, kMove = 4, kClose = 32, kBorder = 2;
        EXPECT_EQ(hints[0] & (kFunctions | kDecorations), kFunctions | kDecorations) << "flags " << hints[0];
        EXPECT_EQ(hints[1] & (kResize | kMove | kClose), kResize | kMove) << "functions";
        EXPECT_EQ(hints[2], kBorder) << "decorations";

        // The frame the window manager drew: as thick on top as at the sides, so no title bar
        // with buttons on it; the outermost window over it is the window in that border.
        const std::vector<unsigned long> extents = WindowItems(id, "_NET_FRAME_EXTENTS"); // left, right, top, bottom
        ASSERT_EQ(extents.size(), 4u);
        EXPECT_EQ(extents[2], extents[0]) << "a title bar of " << extents[2] << " pixels";
        const QRect client = ScreenRect(*shown);
        const ScreenWindow frame = TopWindowAt(client.center().x(), client.center().y());
        EXPECT_GE(frame.y, client.top() - static_cast<int>(extents[0])) << "the frame reaches above the window";
        EXPECT_LE(frame.height, client.height() + static_cast<int>(extents[2] + extents[3]));

        // The window manager's close key, Escape, and a close request leave it open.
        ASSERT_TRUE(PressChord({"Alt_L", "F4"}));
        ASSERT_TRUE(PressChord({"Escape"}));
        shown->close();
        WaitFor([] { return false; }, 500);
        ASSERT_FALSE(shown.isNull());
        EXPECT_TRUE(shown->isVisible());
        EXPECT_FALSE(window.answered());
        delete shown.data();
        QApplication::processEvents();
    }
}

} // namespace
