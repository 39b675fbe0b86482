// The results window on the screen: after a new sort, chosen with a click on a column header
// with the X pointer, the selected message that the preview shows is scrolled into view.
#include "display/demo_store_display_test.h"
#include "display/display_test.h"
#include "engine/results_commands.h"
#include "engine/toolbars.h"
#include "results/form_results.h"
#include "support/results_items.h"
#include "support/scratch_folder.h"

#include <QHeaderView>
#include <QTableView>


namespace {

class ResultsSortDisplayTest : public DemoStoreDisplayTest {
protected:
    void SetUp() override
    {
        PRVX_REQUIRE_DISPLAY();
        theApp.m_Settings.m_productName = u"ParvexDisplayTest";
        theApp.m_bDisplayOriginals = false;
        theApp.m_FontSizes = {7, 9, 12, 13, 18, 24, 35};
        LoadResultsToolbar(m_scratch.Text("Toolbars.xml"), theApp.m_ToolbarCommands, theApp.m_ToolbarButtons);
    }
    void TearDown() override
    {
        if (m_window != nullptr)
            m_window->close();
        QApplication::processEvents();
        [[maybe_unused]] const bool wiped = theApp.m_Settings.DeleteAll(); // what the test left, if anything
        ResetAppState();
    }

    FormResults* m_window = nullptr;
};

TEST_F(ResultsSortDisplayTest, ANewSortFromTheHeaderScrollsTheSelectedRowIntoView)
{
    m_window = OpenResultsWindow(ManyResultsRows(m_scratch, 60), {});
    ASSERT_TRUE(ShowOnScreen(*m_window));
    QTableView* view = m_window->View();
    ASSERT_EQ(m_window->List().GetFirstSelectedRow(), 0);
    ASSERT_EQ(m_window->List().m_Rows[0].Subject, u"Message 59");
    const auto selectedRowOnScreen = [&] {
        const int32_t row = m_window->List().GetFirstSelectedRow();
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        return row >= 0 && rect.top() >= 0 && rect.bottom() < view->viewport()->height();
    };
    ASSERT_TRUE(selectedRowOnScreen());

    // A click on the Date header (the sort column) turns the order: the selected message goes
    // to the end of the list, and the list follows it.
    QHeaderView* header = view->horizontalHeader();
    const int left = header->sectionViewportPosition(ColumnDate);
    const QPoint date = header->viewport()->mapToGlobal(QPoint(left + header->sectionSize(ColumnDate) / 2, header->height() / 2));
    ASSERT_TRUE(ClickAt(date.x(), date.y()));
    ASSERT_TRUE(WaitFor([&] { return m_window->List().m_nSortOrder == 1; }, 10000)) << "the click did not sort";
    const int32_t row = m_window->List().GetFirstSelectedRow();
    EXPECT_EQ(row, 59);
    EXPECT_EQ(m_window->List().m_Rows[static_cast<size_t>(row)].Subject, u"Message 59");
    EXPECT_TRUE(WaitFor(selectedRowOnScreen, 5000)) << "the selected row is out of view";

    // The server shows the row in the selection's colour.
    WaitFor([] { return false; }, 300);
    const QRect rect = view->visualRect(view->model()->index(row, ColumnFrom));
    const QImage shown = ScreenArea(QRect(view->viewport()->mapToGlobal(rect.topLeft()), rect.size()));
    const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
    int selected = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            selected += QColor(shown.pixel(x, y)) == highlight;
    EXPECT_GT(selected, shown.width() * shown.height() / 3) << "the screen does not show the selected row";
}

// End and Home pressed as X keys select the last and the first message and keep it in view.
TEST_F(ResultsSortDisplayTest, EndAndHomeKeysSelectTheLastAndTheFirstMessage)
{
    m_window = OpenResultsWindow(ManyResultsRows(m_scratch, 60), {});
    ASSERT_TRUE(ShowOnScreen(*m_window));
    QTableView* view = m_window->View();
    view->setFocus();
    ASSERT_TRUE(WaitFor([&] { return view->hasFocus(); }, 10000));
    const auto onScreen = [&](int32_t row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        return rect.top() >= 0 && rect.bottom() < view->viewport()->height();
    };
    const auto selected = [&] { return m_window->List().SelectedRows(); };
    ASSERT_TRUE(PressChord({"End"}));
    EXPECT_TRUE(WaitFor([&] { return selected() == std::vector<int32_t>{59}; }, 10000)) << "End did not select the last row";
    EXPECT_TRUE(WaitFor([&] { return onScreen(59); }, 5000));
    ASSERT_TRUE(PressChord({"Home"}));
    EXPECT_TRUE(WaitFor([&] { return selected() == std::vector<int32_t>{0}; }, 10000)) << "Home did not select the first row";
    EXPECT_TRUE(WaitFor([&] { return onScreen(0); }, 5000));

    // After Select All and Select None no row has the focus: Down selects the first row again.
    ASSERT_TRUE(PressChord({"Control_L", "a"}));
    ASSERT_TRUE(WaitFor([&] { return selected().size() == 60; }, 10000)) << "Ctrl+A did not select every row";
    ASSERT_TRUE(PressChord({"Control_L", "n"}));
    ASSERT_TRUE(WaitFor([&] { return selected().empty(); }, 10000)) << "Ctrl+N did not clear the selection";
    ASSERT_TRUE(PressChord({"Down"}));
    EXPECT_TRUE(WaitFor([&] { return selected() == std::vector<int32_t>{0}; }, 10000)) << "Down selected no row";
    EXPECT_TRUE(onScreen(0));
}

} // namespace
