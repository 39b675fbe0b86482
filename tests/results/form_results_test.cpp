// The results window offscreen: its titles and registration, the list and its selection, the
// preview switch, the splitter, the toolbar and its rebuild, Mark and Delete through the host,
// the refusal box for originals and the file check.
#include "controls/open_windows.h"
#include "controls/status_bar.h"
#include "engine/prvx_app.h"
#include "engine/results_commands.h"
#include "engine/toolbars.h"
#include "platform/mshtml/element_helpers.h"
#include "results/form_results.h"
#include "results/preview_pane.h"
#include "results/results_model.h"
#include "support/info_box_recorder.h"
#include "support/results_items.h"
#include "support/scratch_folder.h"
#include "support/scratchroot.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>

namespace {

bool WaitFor(const std::function<bool()>& condition, int milliseconds = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// What the preview shows: the header lines the pane draws, then the text of its page.
std::u16string PreviewText(FormResults& window)
{
    const PreviewPage& page = window.Preview()->Core().Page();
    std::u16string text;
    for (const auto& [label, value] : page.headerLines)
        text += label + u" " + value + u"\r\n";
    const auto& document = page.document;
    return document && document->Body() ? text + GetElementInnerText(document->Body()) : text;
}

class FormResultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAppState();
        theApp.m_Settings.m_productName = u"ParvexResultsWindowTest";
        theApp.m_bDisplayOriginals = true;
        theApp.m_bGroupByOriginals = true;
        theApp.m_FontSizes = {7, 9, 12, 13, 18, 24, 35};
        theApp.m_strResultsFontName = u"Tahoma";
        LoadResultsToolbar(m_scratch.Text("Toolbars.xml"), theApp.m_ToolbarCommands, theApp.m_ToolbarButtons);
        // Two messages that exist, a duplicate and its original.
        m_duplicate = m_scratch.Write("d.eml", "From: a@example.com\r\nSubject: The duplicate\r\n\r\nBody\r\n");
        m_original = m_scratch.Write("o.eml", "From: a@example.com\r\nSubject: The original\r\n\r\nBody\r\n");
    }
    void TearDown() override
    {
        for (QWidget* window : OpenWindows())
            window->close();
        QCoreApplication::processEvents();
        [[maybe_unused]] const bool wiped = theApp.m_Settings.DeleteAll(); // what the test left, if anything
        FormResults::SetRowsDoneApart(kRowsDoneApart);
    }

    // From how many rows on a window works apart, as the program has it.
    static constexpr int32_t kRowsDoneApart = 5000;

    STR_RESULTS_INPUT Input() const
    {
        STR_RESULTS_INPUT input;
        for (int i = 0; i < 2; ++i) {
            STR_FILE_ITEM item;
            item.FilePath = m_scratch.Text(i == 0 ? "d.eml" : "o.eml");
            item.OriginalFilePath = m_scratch.Text("o.eml");
            item.IsDuplicate = i == 0 ? 1 : 0;
            item.DuplicateCount = i == 0 ? 0 : 1;
            item.Subject = i == 0 ? u"The duplicate" : u"The original";
            item.From = u"a@example.com";
            item.FolderName = u"Inbox";
            item.MessageId = 10 + static_cast<uint32_t>(i);
            input.Items.push_back(item);
        }
        input.DuplicatesCount = 1;
        input.OriginalsCount = 1;
        input.Scan.TotalDuplicates = 1;
        return input;
    }

    FormResults* Open(STR_RESULTS_HOST host = {})
    {
        FormResults* window = OpenResultsWindow(Input(), std::move(host));
        QCoreApplication::processEvents();
        return window;
    }

    ScratchPlatformRoot m_root;
    ScratchFolder m_scratch;
    std::string m_duplicate, m_original;
};

// The paint events of one window's widgets while it lives: which widget, and what part of it.
class PaintRecorder final : public QObject {
public:
    explicit PaintRecorder(QWidget* window) : m_window(window) { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }
    PaintRecorder(const PaintRecorder&) = delete;
    PaintRecorder& operator=(const PaintRecorder&) = delete;

    struct Paint {
        QWidget* widget;
        QRect area;
    };
    std::vector<Paint> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->window() == m_window)
                paints.push_back({widget, static_cast<QPaintEvent*>(event)->region().boundingRect()});
        }
        return false;
    }

private:
    QWidget* m_window;
};

// What the status line tells while a Mark or Delete runs changes several times a second: each
// change repaints the part of the line it changed, the first pane, and nothing else of the window
// (not the counts' pane, the list, the preview or the toolbar), whatever the text's width.
TEST_F(FormResultsTest, AStatusLineChangeRepaintsItsPaneOnly)
{
    FormResults* window = Open();
    window->resize(800, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    CStatusBarEx* status = window->StatusLine();
    const auto settle = [] {
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    };
    settle();
    const QRect pane = status->Pane(0)->itemRect;
    ASSERT_FALSE(pane.isEmpty());
    const struct {
        const char* what;
        std::function<void()> change;
    } rows[] = {
        {"a count", [&] { status->SetPaneText(0, u"Deleting messages... 12 of 72769."); }},
        {"the next count", [&] { status->SetPaneText(0, u"Deleting messages... 13 of 72769."); }},
        {"a longer text", [&] { status->SetPaneText(0, u"Marking messages as read... 12345 of 72769, and more."); }},
        {"a shorter one", [&] { status->SetPaneText(0, u"Ready."); }},
        {"an icon", [&] { status->SetPaneIcon(0, window->windowIcon()); }},
        {"no icon", [&] { status->SetPaneIcon(0, QIcon()); }},
        {"through the window", [&] { window->SetStatusText(u"Deleting messages... 14 of 72769."); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PaintRecorder recorder(window);
        row.change();
        settle();
        ASSERT_FALSE(recorder.paints.empty()) << "nothing was repainted";
        for (const PaintRecorder::Paint& paint : recorder.paints) {
            EXPECT_EQ(paint.widget, status) << paint.widget->metaObject()->className() << " "
                                            << paint.widget->objectName().toStdString() << " was repainted";
            EXPECT_TRUE(pane.contains(paint.area))
                << "the line was repainted at " << paint.area.x() << "," << paint.area.y() << " "
                << paint.area.width() << "x" << paint.area.height();
        }
    }
}

TEST_F(FormResultsTest, WindowsAreNumberedAndRegistered)
{
    FormResults* first = Open();
    FormResults* second = Open();
    EXPECT_TRUE(first->windowTitle().startsWith(QStringLiteral("Results #1 [")));
    EXPECT_TRUE(second->windowTitle().startsWith(QStringLiteral("Results #2 [")));
    EXPECT_EQ(OpenWindows().size(), 2u);
    first->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(OpenWindows().size(), 1u);
    // The number counts windows since the start, not open ones.
    EXPECT_TRUE(Open()->windowTitle().startsWith(QStringLiteral("Results #3 [")));
}

TEST_F(FormResultsTest, RowsGroupedUnderTheirOriginalWithTheFirstRowSelected)
{
    FormResults* window = Open();
    QTableView* view = window->View();
    ASSERT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(view->model()->index(0, 2).data().toString(), QStringLiteral("    The original"));
    EXPECT_EQ(view->model()->index(1, 2).data().toString(), QStringLiteral("    The duplicate"));
    EXPECT_EQ(window->List().SelectedRows(), std::vector<int32_t>{0});
    EXPECT_EQ(window->StatusLine()->Pane(1)->text, u"Duplicates: 1. Originals: 1. Selected: 1.");
    EXPECT_TRUE(window->Action(ResultsCmd::CollapseAll)->isEnabled());
}

TEST_F(FormResultsTest, PreviewFollowsOneTwoOrNoSelectedRows)
{
    FormResults* window = Open();
    EXPECT_TRUE(WaitFor([&] { return PreviewText(*window).find(u"The original") != std::u16string::npos; }));
    window->SelectRowsForTest({0, 1});
    EXPECT_TRUE(WaitFor([&] { return PreviewText(*window).find(u"Scan Summary") != std::u16string::npos; }));
    window->SelectRowsForTest({1});
    EXPECT_TRUE(WaitFor([&] { return PreviewText(*window).find(u"The duplicate") != std::u16string::npos; }));
    window->SelectRowsForTest({});
    EXPECT_TRUE(WaitFor([&] { return PreviewText(*window).find(u"Scan Summary") != std::u16string::npos; }));
    EXPECT_FALSE(window->Action(ResultsCmd::Delete)->isEnabled());
}

TEST_F(FormResultsTest, PreviewSwitchAndSplitterAreStoredAtOnce)
{
    FormResults* window = Open();
    window->resize(800, 600);
    QCoreApplication::processEvents();
    const int top = window->SplitterTop();
    window->OnSplitterMoved(-30, 1085);
    EXPECT_EQ(theApp.m_Settings.GetInt(u"Results", u"SplitterTop", 0), top - 30);
    window->OnSplitterMoved(50, 99); // another bar: nothing
    EXPECT_EQ(theApp.m_Settings.GetInt(u"Results", u"SplitterTop", 0), top - 30);

    const int listHeight = window->View()->height();
    window->RunCommand(ResultsCmd::PreviewPane);
    EXPECT_FALSE(window->IsPreviewShown());
    EXPECT_FALSE(window->Action(ResultsCmd::PreviewPane)->isChecked());
    EXPECT_EQ(theApp.m_Settings.GetInt(u"Results", u"ShowPreviewPane", 1), 0);
    EXPECT_GT(window->View()->height(), listHeight);
    window->ShowMenuHelp(ResultsCmd::PreviewPane);
    EXPECT_EQ(window->StatusLine()->Pane(0)->text, u"Check to turn on the Preview Pane.");
    window->ShowMenuHelp(ResultsCmd::TextLarge);
    EXPECT_EQ(window->StatusLine()->Pane(0)->text, u"Ready.");

    // The next window opens without the preview.
    FormResults* next = Open();
    EXPECT_FALSE(next->IsPreviewShown());
    next->RunCommand(ResultsCmd::PreviewPane);
    EXPECT_EQ(theApp.m_Settings.GetInt(u"Results", u"ShowPreviewPane", 0), 1);
}

TEST_F(FormResultsTest, DefaultToolbarAndItsRebuild)
{
    FormResults* window = Open();
    const auto& buttons = window->ToolbarButtons();
    ASSERT_EQ(buttons.size(), 9u);
    EXPECT_EQ(buttons[0]->toolTip(), QStringLiteral("Delete Selected Message(s) [Ctrl+D]"));
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Delete"));
    EXPECT_FALSE(buttons[2]->isEnabled()); // a separator
    EXPECT_TRUE(buttons[8]->text().isEmpty()); // the Preview Pane without its caption
    EXPECT_TRUE(buttons[8]->isChecked());
    EXPECT_TRUE(buttons[0]->isEnabled()); // row 0 is selected

    // The settings page applies a new toolbar: the rebuilt buttons show the window's state.
    std::vector<STR_TOOLBAR_BUTTON> chosen;
    STR_TOOLBAR_BUTTON button;
    for (const int32_t id : {32799, 32829, 32959}) {
        ASSERT_GE(FindToolbarCommand(id, theApp.m_ToolbarCommands, button), 0);
        chosen.push_back(button);
    }
    window->SelectRowsForTest({});
    EXPECT_TRUE(ApplyToolbarButtons(m_scratch.Text("Toolbars.xml"), chosen, theApp.m_ToolbarButtons,
                                    theApp.m_ToolbarsRead, theApp.m_strErrorsFile));
    PostToOpenWindows(UiUpdateToolbarEvent());
    QCoreApplication::processEvents();
    const auto& rebuilt = window->ToolbarButtons();
    ASSERT_EQ(rebuilt.size(), 3u);
    EXPECT_TRUE(rebuilt[0]->isChecked());  // grid lines are on
    EXPECT_FALSE(rebuilt[1]->isEnabled()); // Mark: nothing selected
    EXPECT_EQ(rebuilt[2]->toolTip(), QStringLiteral("Increase [Ctrl+[Num 8]]"));
    EXPECT_EQ(rebuilt[0]->geometry().left(), 0);
    EXPECT_EQ(rebuilt[1]->geometry().left(), rebuilt[0]->geometry().right() + 1);

    // No buttons: the list starts at the top.
    theApp.m_ToolbarButtons.clear();
    window->OnUpdateToolbar(true);
    EXPECT_EQ(window->View()->geometry().top(), 0);
}

TEST_F(FormResultsTest, DeleteActsOnTheSelectedRowsThroughTheHost)
{
    std::vector<uint32_t> deleted;
    int closed = 0;
    STR_RESULTS_HOST host;
    host.DeleteMessage = [&](const STR_FILE_ITEM& item) {
        deleted.push_back(item.MessageId);
        return 1;
    };
    host.CloseMessageWindows = [&] { ++closed; };
    theApp.m_bAllowMarkOriginals = true;
    FormResults* window = Open(host);
    window->RunCommand(ResultsCmd::SelectAll);
    EXPECT_EQ(window->List().SelectedCount(), 2);
    // The toolbar button's help shows with its icon; once the command is done, the line says how
    // many messages it deleted, without the icon.
    window->ShowMenuHelp(ResultsCmd::Delete);
    EXPECT_FALSE(window->StatusLine()->Pane(0)->icon.isNull());
    window->RunCommand(ResultsCmd::Delete);
    EXPECT_EQ(deleted, (std::vector<uint32_t>{11, 10}));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(window->StatusLine()->Pane(0)->text, u"2 messages deleted.");
    EXPECT_TRUE(window->StatusLine()->Pane(0)->icon.isNull());
    EXPECT_TRUE(window->View()->model()->index(0, 0).data(Qt::FontRole).value<QFont>().strikeOut());
    // A second Delete of the same rows sends no request: deleted rows are skipped.
    window->RunCommand(ResultsCmd::Delete);
    EXPECT_EQ(deleted.size(), 2u);
    EXPECT_EQ(window->StatusLine()->Pane(0)->text, u"No message deleted.");
}

TEST_F(FormResultsTest, OriginalsGetTheRefusalBox)
{
    InfoBoxRecorder boxes;
    int marks = 0;
    STR_RESULTS_HOST host;
    host.MarkMessage = [&](const STR_FILE_ITEM&) { return ++marks, 1; };
    theApp.m_bAllowMarkOriginals = false;
    FormResults* window = Open(host);
    window->RunCommand(ResultsCmd::Mark); // row 0, the original
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].Caption, u"Warning");
    EXPECT_NE(boxes.boxes[0].Text.find(u"Marking of originals is disabled."), std::u16string::npos);
    EXPECT_EQ(marks, 0);
    window->RunCommand(ResultsCmd::NextDuplicate);
    ASSERT_EQ(window->List().SelectedRows(), std::vector<int32_t>{1});
    EXPECT_EQ(window->View()->currentIndex().row(), 1);
    window->RunCommand(ResultsCmd::Mark);
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(window->List().m_Rows[1].IsRead, 1);
}

TEST_F(FormResultsTest, CollapsedGroupsAndTheFileCheck)
{
    FormResults* window = Open();
    window->RunCommand(ResultsCmd::CollapseAll);
    EXPECT_EQ(window->View()->model()->rowCount(), 1);
    window->RunCommand(ResultsCmd::ExpandAll);
    EXPECT_EQ(window->View()->model()->rowCount(), 2);
    std::remove(m_duplicate.c_str());
    window->RecheckFiles();
    EXPECT_TRUE(window->List().m_Rows[1].IsDeleted);
    EXPECT_FALSE(window->List().m_Rows[0].IsDeleted);
}

TEST_F(FormResultsTest, ClosingStoresTheWindowsSettings)
{
    theApp.m_Settings.SetInt(u"Results", u"ColumnWidthStatus", 90);
    FormResults* window = Open();
    EXPECT_EQ(window->View()->horizontalHeader()->sectionSize(0), 200);
    window->View()->horizontalHeader()->resizeSection(1, 123); // the user drags From wider
    window->RunCommand(ResultsCmd::ShowSize);                  // Size 5, Status 6
    window->RunCommand(ResultsCmd::ShowSize);                  // hidden again: its width is written
    EXPECT_EQ(theApp.m_Settings.GetInt(u"Results", u"ColumnWidthSize", 0), 70);
    EXPECT_EQ(window->View()->horizontalHeader()->sectionSize(5), 90);
    window->RunCommand(ResultsCmd::SortFrom);
    window->RunCommand(ResultsCmd::SortDescending);
    window->RunCommand(ResultsCmd::GridLines);
    window->RunCommand(ResultsCmd::TextLarge);
    EXPECT_TRUE(window->Action(ResultsCmd::TextLarge)->isChecked());
    EXPECT_FALSE(window->Action(ResultsCmd::TextMedium)->isChecked());
    window->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(theApp.m_Settings.GetInt(u"Results", u"SortKey", 0), 1);
    EXPECT_EQ(theApp.m_Settings.GetInt(u"Results", u"SortOrder", 0), 1);
    EXPECT_EQ(theApp.m_Settings.GetInt(u"Results", u"ViewGridLines", 1), 0);
    EXPECT_EQ(theApp.m_Settings.GetInt(u"Results", u"TextSize", 0), 3);
    EXPECT_EQ(theApp.m_Settings.GetInt(u"Results", u"ColumnWidthMailfolder", 0), 200);
    EXPECT_EQ(theApp.m_Settings.GetInt(u"Results", u"ColumnWidthFrom", 0), 123);
    EXPECT_EQ(theApp.m_Settings.GetInt(u"Results", u"ColumnWidthStatus", 0), 90);
}

TEST_F(FormResultsTest, KeysHeaderClicksAndTheGroupMark)
{
    FormResults* window = Open();
    struct Case {
        int32_t id;
        QKeySequence key;
    };
    const Case keys[] = {
        {ResultsCmd::ExpandAll, QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))},
        {ResultsCmd::CollapseSelected, QKeySequence(QKeyCombination(Qt::KeypadModifier, Qt::Key_Minus))},
        {ResultsCmd::PreviousMessage, QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_4))},
        {ResultsCmd::NextOriginal, QKeySequence(Qt::CTRL | Qt::Key_Right)},
        {ResultsCmd::Close, QKeySequence(Qt::CTRL | Qt::Key_W)},
        {ResultsCmd::PreviewPane, QKeySequence(Qt::Key_F7)},
        {ResultsCmd::ToggleHighlight, QKeySequence(Qt::CTRL | Qt::Key_F2)},
        {ResultsCmd::Stack, QKeySequence(Qt::CTRL | Qt::Key_F6)},
    };
    for (const Case& c : keys)
        EXPECT_EQ(window->Action(c.id)->shortcut(), c.key) << c.id;
    EXPECT_EQ(window->Action(ResultsCmd::GridLines)->shortcut(), QKeySequence());
    // A menu item that has no state shows no check after it ran.
    window->Action(ResultsCmd::AlignColumns)->trigger();
    EXPECT_FALSE(window->Action(ResultsCmd::AlignColumns)->isChecked());
    window->Action(ResultsCmd::GridLines)->trigger();
    EXPECT_FALSE(window->Action(ResultsCmd::GridLines)->isChecked());

    // A header click sorts by that column; a second click on it flips the direction.
    auto* header = window->View()->horizontalHeader();
    emit header->sectionClicked(1);
    EXPECT_EQ(window->List().m_nSortKey, ColumnFrom);
    EXPECT_EQ(window->List().m_nSortOrder, 0);
    EXPECT_TRUE(window->Action(ResultsCmd::SortFrom)->isChecked());
    emit header->sectionClicked(1);
    EXPECT_EQ(window->List().m_nSortOrder, 1);
    EXPECT_TRUE(window->Action(ResultsCmd::SortDescending)->isChecked());

    // A click on the original's group mark collapses its group; beside the mark it does nothing.
    window->resize(800, 600);
    QCoreApplication::processEvents();
    QWidget* viewport = window->View()->viewport();
    const QRect cell = window->View()->visualRect(window->View()->model()->index(0, 0));
    const auto click = [&](int x) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, cell.center().y()), viewport->mapToGlobal(QPointF(x, cell.center().y())),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, cell.center().y()),
                            viewport->mapToGlobal(QPointF(x, cell.center().y())), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QApplication::sendEvent(viewport, &release);
    };
    click(cell.left() + 60);
    EXPECT_EQ(window->View()->model()->rowCount(), 2);
    click(cell.left() + 6);
    EXPECT_EQ(window->View()->model()->rowCount(), 1);
    click(cell.left() + 6);
    EXPECT_EQ(window->View()->model()->rowCount(), 2);
}

// Home and End select the first and the last row, as in a list; Shift extends the selection,
// Ctrl moves the focus only. The focus keeps its column.
TEST_F(FormResultsTest, HomeEndLeftAndRightMoveAsInAList)
{
    FormResults* window = Open();
    QTableView* view = window->View();
    ASSERT_EQ(view->model()->rowCount(), 2);
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 1));
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<int32_t> selected;
        int focus;
    } cases[] = {
        {"End", Qt::Key_End, Qt::NoModifier, {1}, 1},
        {"Home", Qt::Key_Home, Qt::NoModifier, {0}, 0},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier, {0, 1}, 1},
        {"Home again", Qt::Key_Home, Qt::NoModifier, {0}, 0},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, {0}, 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        QTest::keyClick(view, test.key, test.modifiers);
        EXPECT_EQ(window->List().SelectedRows(), test.selected);
        EXPECT_EQ(view->currentIndex().row(), test.focus);
        EXPECT_EQ(view->currentIndex().column(), 1);
    }

    // Left and Right scroll a list wider than the window sideways; the focus keeps its cell. (The
    // window keeps its minimum size, so one column is made wider than the window instead.)
    view->horizontalHeader()->resizeSection(1, view->viewport()->width() * 2);
    QCoreApplication::processEvents();
    QScrollBar* bar = view->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    const QModelIndex focus = view->currentIndex();
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(view->currentIndex(), focus);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(view->currentIndex(), focus);
    EXPECT_EQ(window->List().SelectedRows(), std::vector<int32_t>{0});
}

TEST_F(FormResultsTest, AfterSelectAllAndNoneAnArrowKeySelectsFromTheFirstMessage)
{
    FormResults* window = Open();
    QTableView* view = window->View();
    ASSERT_EQ(view->model()->rowCount(), 2);
    view->setFocus();
    const struct {
        const char* what;
        int32_t before;
        Qt::Key key;
        std::vector<int32_t> selected;
    } cases[] = {
        {"All, None, Down", ResultsCmd::SelectAll, Qt::Key_Down, {0}},
        {"All, None, Up", ResultsCmd::SelectAll, Qt::Key_Up, {0}},
        {"Highlighted (none), None, Down", ResultsCmd::SelectHighlighted, Qt::Key_Down, {0}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        view->setCurrentIndex(view->model()->index(0, 0));
        window->RunCommand(test.before);
        window->RunCommand(ResultsCmd::SelectNone);
        ASSERT_TRUE(window->List().SelectedRows().empty());
        QTest::keyClick(view, test.key);
        EXPECT_EQ(window->List().SelectedRows(), test.selected);
        EXPECT_EQ(view->currentIndex().row(), 0);
    }
}

TEST_F(FormResultsTest, RefreshFromTheWindowListRedisplaysWithoutSorting)
{
    theApp.m_bGroupByOriginals = false;
    FormResults* window = Open();
    ASSERT_EQ(window->List().m_Rows[0].IsDuplicate, 1); // the worker's order, equal dates
    window->List().m_Rows[0].IsHighlighted = true;
    window->List().m_nSortKey = ColumnSubject; // a sort by subject, descending, would swap the rows
    window->List().m_nSortOrder = 1;
    ApplyToWindows(11);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->View()->model()->index(0, 2).data().toString(), QStringLiteral("    The duplicate"));
    EXPECT_EQ(window->View()->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    EXPECT_EQ(window->View()->model()->index(0, 0).data().toString(), QStringLiteral("Inbox")); // not grouped
    window->RunCommand(ResultsCmd::SortDescending);
    EXPECT_EQ(window->View()->model()->index(0, 2).data().toString(), QStringLiteral("    The original"));
}


// After a new sort the selected message, which the preview shows, is scrolled into view.
TEST_F(FormResultsTest, ANewSortScrollsTheSelectedRowIntoView)
{
    theApp.m_bGroupByOriginals = false;
    FormResults* window = OpenResultsWindow(ManyResultsRows(m_scratch, 60), {});
    window->resize(800, 600);
    QCoreApplication::processEvents();
    QTableView* view = window->View();
    const auto rowShown = [view](int row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        return rect.top() >= 0 && rect.bottom() < view->viewport()->height();
    };
    // By date ascending the last message comes first; the first row is selected.
    ASSERT_EQ(window->List().m_nSortKey, ColumnDate);
    ASSERT_EQ(window->List().SelectedRows(), std::vector<int32_t>{0});
    ASSERT_EQ(window->List().m_Rows[0].Subject, u"Message 59");
    ASSERT_FALSE(rowShown(59));
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    const int sideways = view->horizontalScrollBar()->value();

    struct Step {
        const char* what;
        std::function<void()> sort;
    } const steps[] = {
        {"the Descending command", [window] { window->RunCommand(ResultsCmd::SortDescending); }},
        {"a click on the sort column's header", [view] { emit view->horizontalHeader()->sectionClicked(ColumnDate); }},
        {"the Subject command", [window] { window->RunCommand(ResultsCmd::SortSubject); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.sort();
        QCoreApplication::processEvents();
        const int32_t row = window->List().GetFirstSelectedRow();
        ASSERT_GE(row, 0);
        EXPECT_EQ(window->List().m_Rows[static_cast<size_t>(row)].Subject, u"Message 59");
        EXPECT_TRUE(rowShown(row)) << "row " << row << " is out of view";
        EXPECT_EQ(view->horizontalScrollBar()->value(), sideways) << "the columns moved sideways";
    }
}

// Where the settings hold no width, the columns open as wide as their values; stored widths are
// kept.
TEST_F(FormResultsTest, ColumnsWithoutStoredWidthsOpenWideEnoughForTheirValues)
{
    theApp.m_bGroupByOriginals = false;
    FormResults* window = OpenResultsWindow(ManyResultsRows(m_scratch, 3), {});
    QCoreApplication::processEvents();
    QTableView* view = window->View();
    const QFontMetrics metrics(view->model()->index(0, ColumnDate).data(Qt::FontRole).value<QFont>());
    const int dateWidth = metrics.horizontalAdvance(QStringLiteral("8/22/2002 10:15:33 AM"));
    EXPECT_GT(dateWidth, 80) << "the test's date needs more than the default width";
    EXPECT_GE(view->horizontalHeader()->sectionSize(ColumnDate), dateWidth + 6);
    EXPECT_EQ(view->horizontalHeader()->sectionSize(ColumnMailfolder), 200) << "never narrower than the default";
    EXPECT_LE(view->horizontalHeader()->length(), view->viewport()->width()) << "the columns open within the list";
    window->close();
    QCoreApplication::processEvents();

    theApp.m_Settings.SetInt(u"Results", u"ColumnWidthDate", 50);
    window = OpenResultsWindow(ManyResultsRows(m_scratch, 3), {});
    QCoreApplication::processEvents();
    EXPECT_EQ(window->View()->horizontalHeader()->sectionSize(ColumnDate), 50);
}

// At every text size the Subject's text starts right of the 16-pixel read-state picture: the
// pixels that change with the subject's text all lie beyond it.
TEST_F(FormResultsTest, TheSubjectStartsRightOfItsPictureAtEveryTextSize)
{
    theApp.m_bGroupByOriginals = false;
    FormResults* window = Open();
    window->resize(800, 600);
    window->RunCommand(ResultsCmd::SelectNone);
    QCoreApplication::processEvents();
    QTableView* view = window->View();
    const int32_t sizes[] = {ResultsCmd::TextVerySmall, ResultsCmd::TextSmall, ResultsCmd::TextMedium,
                             ResultsCmd::TextLarge, ResultsCmd::TextVeryLarge};
    for (const int32_t size : sizes) {
        SCOPED_TRACE(size);
        window->RunCommand(size);
        window->List().m_Rows[0].Subject = u"WWWW";
        view->viewport()->repaint();
        const QImage with = view->viewport()->grab().toImage();
        window->List().m_Rows[0].Subject.clear();
        view->viewport()->repaint();
        const QImage without = view->viewport()->grab().toImage();
        const QRect cell = view->visualRect(view->model()->index(0, ColumnSubject));
        int firstText = -1;
        for (int x = cell.left(); x <= cell.right() && firstText < 0; ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                if (with.pixel(x, y) != without.pixel(x, y)) {
                    firstText = x;
                    break;
                }
        ASSERT_GE(firstText, 0) << "no subject text drawn";
        EXPECT_GE(firstText - cell.left(), kReadIconLeft + kReadIconSize) << "the text starts under the picture";
    }
}

} // namespace

namespace {

// The subjects of the rows shown, in order.
std::vector<std::u16string> Subjects(FormResults& window)
{
    std::vector<std::u16string> subjects;
    for (const STR_FILE_ITEM& row : window.List().m_Rows)
        subjects.push_back(row.Subject.Raw());
    return subjects;
}

std::vector<std::u16string> SubjectsFrom(int first, int step, int count)
{
    std::vector<std::u16string> subjects;
    for (int i = 0; i < count; ++i) {
        char subject[32];
        std::snprintf(subject, sizeof subject, "Message %02d", first + i * step);
        subjects.emplace_back(subject, subject + std::char_traits<char>::length(subject));
    }
    return subjects;
}

} // namespace

// A long list sorts on another thread: the window goes on meanwhile, a newer sort takes the place
// of one still running, and the rows show sorted with the first of them selected; the minute's
// file check looks at the files apart too.
TEST_F(FormResultsTest, ALongListSortsAndChecksItsFilesApart)
{
    ASSERT_EQ(kRowsDoneApart, FormResults::RowsDoneApart());
    FormResults::SetRowsDoneApart(2); // these 60 rows are a long list
    theApp.m_bGroupByOriginals = false;
    FormResults* window = OpenResultsWindow(ManyResultsRows(m_scratch, 60), {});
    ASSERT_TRUE(window->IsWorkingApart());
    ASSERT_TRUE(WaitFor([window] { return !window->IsWorkingApart(); }));
    QCoreApplication::processEvents();
    // By date the last message comes first, and it is selected once the rows stand sorted.
    EXPECT_EQ(Subjects(*window), SubjectsFrom(59, -1, 60));
    EXPECT_EQ(window->View()->model()->rowCount(), 60);
    EXPECT_EQ(window->List().SelectedRows(), std::vector<int32_t>{0});

    // Three sorts asked for at once: the last one's order stands.
    window->RunCommand(ResultsCmd::SortSubject);
    window->RunCommand(ResultsCmd::SortDescending);
    window->RunCommand(ResultsCmd::SortAscending);
    ASSERT_TRUE(WaitFor([window] { return !window->IsWorkingApart(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Subjects(*window), SubjectsFrom(0, 1, 60));
    // The selection followed its message.
    ASSERT_EQ(window->List().SelectedRows(), std::vector<int32_t>{59});

    // A file removed outside the program: its row is struck through once the check's answer came.
    const std::u16string path = window->List().m_Rows[3].FilePath.Raw();
    std::remove(std::string(path.begin(), path.end()).c_str());
    window->RecheckFiles();
    EXPECT_TRUE(window->IsWorkingApart());
    ASSERT_TRUE(WaitFor([window] { return !window->IsWorkingApart(); }));
    QCoreApplication::processEvents();
    for (const STR_FILE_ITEM& row : window->List().m_Rows)
        EXPECT_EQ(row.IsDeleted, row.FilePath == path) << std::string(row.FilePath.Raw().begin(), row.FilePath.Raw().end());
}

// The window keeps its selection in the list, one flag a row; the clicks and keys of a user select
// rows as the toolkit's own list view does over its own selection: the same rows and the same
// current row after each of thousands of generated clicks (plain, with Ctrl, Shift or both, right
// clicks) and keys (arrows and pages with Shift or Ctrl, Ctrl+Space), from one seed.
TEST_F(FormResultsTest, ClicksAndKeysSelectAsTheToolkitsListViewDoes)
{
    theApp.m_bGroupByOriginals = false;
    constexpr int kRows = 40;
    FormResults* window = OpenResultsWindow(ManyResultsRows(m_scratch, kRows), {});
    window->resize(800, 600);
    window->show();
    QCoreApplication::processEvents();
    QTableView* view = window->View();

    // The reference: the toolkit's table view over a model of as many rows and columns, of the
    // same size, rows and font, with the same first row selected.
    QStandardItemModel model(kRows, view->model()->columnCount());
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            model.setItem(row, column, new QStandardItem(view->model()->index(row, column).data().toString()));
    QTableView reference;
    reference.setModel(&model);
    reference.setSelectionBehavior(QAbstractItemView::SelectRows);
    reference.setSelectionMode(QAbstractItemView::ExtendedSelection);
    reference.setEditTriggers(QAbstractItemView::NoEditTriggers);
    reference.setTabKeyNavigation(false);
    reference.verticalHeader()->hide();
    reference.verticalHeader()->setDefaultSectionSize(view->verticalHeader()->defaultSectionSize());
    reference.setFont(view->font());
    reference.horizontalHeader()->setFixedHeight(view->horizontalHeader()->height());
    for (int column = 0; column < model.columnCount(); ++column)
        reference.setColumnWidth(column, view->columnWidth(column));
    reference.resize(view->size());
    reference.show();
    reference.selectionModel()->setCurrentIndex(model.index(0, 0), QItemSelectionModel::ClearAndSelect |
                                                                       QItemSelectionModel::Rows);
    view->setCurrentIndex(view->model()->index(0, 0));
    QCoreApplication::processEvents();
    ASSERT_EQ(reference.viewport()->size(), view->viewport()->size());

    const auto referenceRows = [&reference] {
        std::vector<int32_t> rows;
        for (const QModelIndex& index : reference.selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ControlModifier, Qt::ShiftModifier,
                                               Qt::ControlModifier | Qt::ShiftModifier};
    const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Space};
    std::mt19937 random(2024);
    for (int step = 0; step < 1500; ++step) {
        std::string what;
        const Qt::KeyboardModifiers mods = modifiers[random() % 4];
        if (random() % 3 != 0) {
            const int row = static_cast<int>(random() % kRows);
            const Qt::MouseButton button = random() % 6 == 0 ? Qt::RightButton : Qt::LeftButton;
            what = "click on row " + std::to_string(row) + (button == Qt::RightButton ? " (right)" : "");
            // The row is brought into view in both, then clicked where it is drawn.
            view->scrollTo(view->model()->index(row, 1));
            reference.scrollTo(model.index(row, 1));
            QTest::mouseClick(view->viewport(), button, mods, view->visualRect(view->model()->index(row, 1)).center());
            QTest::mouseClick(reference.viewport(), button, mods, reference.visualRect(model.index(row, 1)).center());
        } else {
            const Qt::Key key = keys[random() % 5];
            const Qt::KeyboardModifiers keyMods = key == Qt::Key_Space ? Qt::ControlModifier : mods & ~Qt::ControlModifier;
            what = "key " + std::to_string(key);
            QTest::keyClick(view, key, keyMods);
            QTest::keyClick(&reference, key, keyMods);
        }
        what += " with modifiers " + std::to_string(static_cast<int>(mods));
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close(); // the list's context menu of a right click
        QCoreApplication::processEvents();
        ASSERT_EQ(window->List().SelectedRows(), referenceRows()) << "step " << step << ": " << what;
        ASSERT_EQ(view->currentIndex().row(), reference.currentIndex().row()) << "step " << step << ": " << what;
    }
}

// The rows of the list's selection are drawn selected, as the toolkit's view draws its own.
TEST_F(FormResultsTest, SelectedRowsAreDrawnSelected)
{
    theApp.m_bGroupByOriginals = false;
    FormResults* window = OpenResultsWindow(ManyResultsRows(m_scratch, 6), {});
    window->resize(800, 600);
    window->show();
    QCoreApplication::processEvents();
    window->RunCommand(ResultsCmd::SelectNone);
    window->SelectRowsForTest({1, 3});
    QCoreApplication::processEvents();
    QTableView* view = window->View();
    const QImage picture = view->viewport()->grab().toImage();
    // A spot of the To column (empty in these rows), away from the grid.
    const auto spot = [view](int row) { return view->visualRect(view->model()->index(row, 3)).center(); };
    const QRgb selected = picture.pixel(spot(1));
    const QRgb plain = picture.pixel(spot(0));
    EXPECT_NE(selected, plain);
    EXPECT_EQ(picture.pixel(spot(3)), selected);
    EXPECT_EQ(picture.pixel(spot(2)), plain);
    EXPECT_EQ(picture.pixel(spot(4)), plain);
    // The style's selected row, drawn by the toolkit's view with the window's palette.
    QStandardItemModel model(2, 5);
    QTableView reference;
    reference.setModel(&model);
    reference.setPalette(view->palette());
    reference.setSelectionBehavior(QAbstractItemView::SelectRows);
    reference.resize(400, 200);
    reference.show();
    reference.selectRow(1);
    QCoreApplication::processEvents();
    const QImage drawn = reference.viewport()->grab().toImage();
    EXPECT_EQ(drawn.pixel(reference.visualRect(model.index(1, 3)).center()), selected);
}
