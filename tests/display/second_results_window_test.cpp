// A results window opened while another one is open at the same place and size (every results
// window opens where the last one was left: scan, look, scan again) reaches the screen at once:
// its list and its preview are drawn, not left black, by the server and in a screenshot.
#include "display/demo_store_display_test.h"
#include "display/display_test.h"
#include "engine/toolbars.h"
#include "results/form_results.h"
#include "results/preview_pane.h"
#include "support/results_items.h"
#include "support/scratch_folder.h"

#include <QPointer>
#include <QTableView>

namespace {

// The share of pure black pixels in an image.
double BlackShare(const QImage& image)
{
    if (image.isNull() || image.width() * image.height() == 0)
        return 1.0;
    qint64 black = 0;
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column)
            black += (image.pixel(column, row) & 0xffffff) == 0;
    return static_cast<double>(black) / (static_cast<double>(image.width()) * image.height());
}

class SecondResultsWindowTest : public DemoStoreDisplayTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        PRVX_REQUIRE_DISPLAY();
        if (GetParam()) {
            ASSERT_TRUE(m_manager.Start()) << m_manager.Error();
        }
        ASSERT_NO_FATAL_FAILURE(StartOnDemoStore());
        theApp.m_FontSizes = {7, 9, 12, 13, 18, 24, 35};
        LoadResultsToolbar(m_scratch.Text("Toolbars.xml"), theApp.m_ToolbarCommands, theApp.m_ToolbarButtons);
    }
    void TearDown() override { CloseWindowsAndReset(); }

    STR_RESULTS_INPUT ResultsInput(const std::string& prefix)
    {
        STR_RESULTS_INPUT input;
        for (int i = 0; i < 6; ++i) {
            const std::string original = prefix + "o" + std::to_string(i) + ".eml";
            AddResultsMessage(input, m_scratch, prefix + "d" + std::to_string(i) + ".eml", original, -1,
                              u"Plans " + QString::number(i).toStdU16String(), "The plans for the week.");
            AddResultsMessage(input, m_scratch, original, original, 1,
                              u"Plans " + QString::number(i).toStdU16String(), "The plans for the week.");
        }
        return input;
    }

    // What the server shows of the window's client area, its list and its preview, read within
    // a second of the window being shown.
    static void ExpectDrawn(FormResults& window)
    {
        const QRect client(window.mapToGlobal(QPoint(0, 0)), window.size());
        const QRect list = ScreenRect(*window.View()->viewport());
        const QRect preview = ScreenRect(*window.Preview());
        const auto drawn = [&] {
            return BlackShare(ScreenArea(client)) < 0.2 && BlackShare(ScreenArea(list)) < 0.05 &&
                   BlackShare(ScreenArea(preview)) < 0.5;
        };
        WaitFor(drawn, 1000);
        EXPECT_LT(BlackShare(ScreenArea(client)), 0.2) << "client area " << testing::PrintToString(client);
        EXPECT_LT(BlackShare(ScreenArea(list)), 0.05) << "list " << testing::PrintToString(list);
        EXPECT_LT(BlackShare(ScreenArea(preview)), 0.5) << "preview " << testing::PrintToString(preview);
        // The list's rows: dark text on a light ground.
        EXPECT_GT(DarkPixels(ScreenArea(list)), 50);
        std::string error;
        const QImage shot = ScreenAreaByXwd(client, error);
        ASSERT_FALSE(shot.isNull()) << error;
        EXPECT_LT(BlackShare(shot), 0.2) << "xwd -root reads the window black";
    }

    WindowManager m_manager;
};

TEST_P(SecondResultsWindowTest, AResultsWindowOpenedOverAnOpenOneIsDrawnAtOnce)
{
    QPointer<FormResults> first = OpenResultsWindow(ResultsInput("a"), {});
    ASSERT_TRUE(ShowOnScreen(*first));
    {
        SCOPED_TRACE("the first window");
        ExpectDrawn(*first);
    }
    const QRect before = first->frameGeometry();
    QPointer<FormResults> later = OpenResultsWindow(ResultsInput("b"), {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(later.data(), 20000));
    WaitFor([&] { return QApplication::activeWindow() == later.data(); }, 3000);
    // It stands exactly over the first one, as a user's next scan opens it.
    ASSERT_EQ(later->frameGeometry(), before);
    {
        SCOPED_TRACE("the window opened over it");
        ExpectDrawn(*later);
    }
    // A key moves its selection, and the screen shows the window still drawn.
    ASSERT_TRUE(PressChord({"Down"}));
    ASSERT_TRUE(WaitFor([&] { return later->List().GetFirstSelectedRow() == 1; }, 5000));
    {
        SCOPED_TRACE("after a key");
        ExpectDrawn(*later);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SecondResultsWindowTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& shown) {
                             return shown.param ? "UnderAWindowManager" : "WithoutAWindowManager";
                         });

} // namespace
