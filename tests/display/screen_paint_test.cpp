// Every top-level window of the program (main dialog, settings, compare, about box, results
// window with its preview, prompt), and the message box over another window, reaches the screen: the window's area read back from the server is not one flat colour, and a screenshot
// of the whole screen with `xwd -root` shows the same.
#include "app/about_box.h"
#include "app/demo_app_start.h"
#include "app/form_prvx.h"
#include "compare/form_compare_manually.h"
#include "controls/x11_colormap.h"
#include "display/demo_store_display_test.h"
#include "display/display_test.h"
#include "engine/toolbars.h"
#include "results/form_info_box.h"
#include "results/form_prompt.h"
#include "results/form_results.h"
#include "settings/form_settings.h"
#include "support/scoped_variable.h"
#include "support/results_items.h"
#include "support/scratch_folder.h"

#include <QLabel>
#include <QPointer>

#include <functional>

namespace {

void* XDisplay()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

class ScreenPaintTest : public DemoStoreDisplayTest {
protected:
    void SetUp() override
    {
        PRVX_REQUIRE_DISPLAY();
        ASSERT_NO_FATAL_FAILURE(StartOnDemoStore());
    }
    void TearDown() override { ResetAppState(); }

    // The window's frame on the screen reads as a drawn window, by the server and by xwd.
    static void ExpectPainted(QWidget& window)
    {
        const QRect area = window.frameGeometry();
        EXPECT_GT(DistinctColours(ScreenArea(area)), 8) << "the server shows a flat area";
        std::string error;
        const QImage shot = ScreenAreaByXwd(area, error);
        ASSERT_FALSE(shot.isNull()) << error;
        EXPECT_GT(DistinctColours(shot), 8) << "xwd -root reads a flat area";
        // A window of the screen's own visual shares the screen's colormap.
        const auto id = static_cast<unsigned long>(window.winId());
        if (HasDefaultVisual(XDisplay(), id)) {
            EXPECT_TRUE(HasDefaultColormap(XDisplay(), id));
        }
    }

    // A duplicate and its original, for the results window with its preview.
    STR_RESULTS_INPUT ResultsInput()
    {
        theApp.m_FontSizes = {7, 9, 12, 13, 18, 24, 35};
        LoadResultsToolbar(m_scratch.Text("Toolbars.xml"), theApp.m_ToolbarCommands, theApp.m_ToolbarButtons);
        STR_RESULTS_INPUT input;
        AddResultsMessage(input, m_scratch, "d.eml", "o.eml", -1, u"Plans", "The plans for the week.");
        AddResultsMessage(input, m_scratch, "o.eml", "o.eml", 1, u"Plans", "The plans for the week.");
        return input;
    }
};

TEST_F(ScreenPaintTest, EveryWindowShownOverTheMainDialogReachesTheScreen)
{
    FormPrvx dialog;
    ASSERT_TRUE(dialog.IsSetUp());
    ASSERT_TRUE(ShowOnScreen(dialog));
    {
        SCOPED_TRACE("main dialog");
        ExpectPainted(dialog);
    }
    STR_INFO_BOX question;
    question.Text = u"Please check at least one mailfolder.";
    question.Kind = 1;
    const std::pair<const char*, std::function<QWidget*()>> windows[] = {
        {"settings", [&] { return new FormSettings(0, &dialog); }},
        {"compare window", [] { return new FormCompareManually(); }},
        {"about box", [&] { return new FormAbout(&dialog); }},
        {"results window", [&] { return OpenResultsWindow(ResultsInput(), {}); }},
        {"prompt", [&] { return new FormPrompt(ResultsInput().Items.front(), &dialog); }},
        {"message box", [&] { return new FormInfoBox(question, &dialog); }},
    };
    for (const auto& [name, make] : windows) {
        SCOPED_TRACE(name);
        QPointer<QWidget> window = make();
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // Wholly over the main dialog, as a box over its owner.
        window->move(dialog.frameGeometry().topLeft() + QPoint(20, 20));
        ASSERT_TRUE(ShowOnScreen(*window));
        ASSERT_TRUE(dialog.frameGeometry().intersects(window->frameGeometry()));
        ExpectPainted(*window);
        delete window.data();
        QApplication::processEvents();
    }
}

TEST_F(ScreenPaintTest, TheMessageBoxTextCanBeReadOnTheScreen)
{
    FormPrvx dialog;
    ASSERT_TRUE(ShowOnScreen(dialog));
    QPointer<QWidget> results = OpenResultsWindow(ResultsInput(), {});
    const std::pair<const char*, QWidget*> owners[] = {{"over the main dialog", &dialog},
                                                       {"over the results window", results.data()}};
    for (const auto& [name, owner] : owners) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(ShowOnScreen(*owner));
        STR_INFO_BOX box;
        box.Text = u"Please check at least one mailfolder.";
        FormInfoBox info(box, owner);
        info.move(owner->frameGeometry().topLeft() + QPoint(40, 40));
        ASSERT_TRUE(ShowOnScreen(info));
        const QRect text = ScreenRect(*info.TextLabel());
        ASSERT_TRUE(owner->frameGeometry().contains(text.topLeft())) << "the box lies over its owner";
        // Black strokes of the text on the box's light face, by the server and in a screenshot.
        const int area = text.width() * text.height();
        WaitFor([&] { return DarkPixels(ScreenArea(text)) > 50; });
        const QImage shown = ScreenArea(text);
        EXPECT_GT(DarkPixels(shown), 50);
        EXPECT_LT(DarkPixels(shown), area / 2);
        std::string error;
        const QImage shot = ScreenAreaByXwd(text, error);
        ASSERT_FALSE(shot.isNull()) << error;
        EXPECT_GT(DarkPixels(shot), 50);
        EXPECT_LT(DarkPixels(shot), area / 2) << "xwd -root reads the text as a dark block";
    }
    delete results.data();
}

} // namespace
