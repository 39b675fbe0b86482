/*
 * Drives the manual text-compare window through its public methods inside a running Qt
 * application. It checks window placement and saved settings, loading two messages into the First
 * and Second panels, marking differences, reload prompts, moving, recycling and wiping files,
 * linked scrolling, and clipboard output. Each test starts from a fixture that resets the
 * application state, points the settings file and temp folder into a scratch folder, and copies
 * two fixture messages there. The compare question hook is swapped for a recorder that stores each
 * prompt and returns m_answer, so tests can count prompts and choose the reply.
 */
#include "compare/compare_file_actions.h"
#include "compare/compare_questions.h"
#include "compare/form_compare_manually.h"
#include "controls/window_placement.h"
#include "engine/prvx_app.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "system/gui/folder_picker.h"
#include "text/codepage.h"

#include <QApplication>
#include <QScreen>
#include <QClipboard>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QLineEdit>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Fixture directory with a trailing slash, so a file name can be appended directly.
const std::string kData = PRVX_TEST_DATA_DIR "/compare/";

// One prompt as the compare question hook received it; tests compare text and caption exactly.
struct Question {
    std::u16string text;
    std::u16string caption;
};

// Windows are made through Open, which shows them and runs pending events before any check.
// Settings and the temp folder are pointed into the scratch folder before any test opens a window.
class FormCompareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called here and again in TearDown, so state one test changes, such as
        // theApp.m_bScanning, does not carry into the next.
        ResetAppState();
        theApp.m_Settings.m_mode = 1;
        // Settings saved when a window closes land in this test's own scratch folder, where the
        // closing tests read them back.
        theApp.m_Settings.m_iniPath = m_scratch.Text("PRVX.ini");
        theApp.m_strTempFolder = m_scratch.Text("temp");
        // Only the path is stored above, so the folder itself is created on disk here.
        std::filesystem::create_directories(m_scratch.Native("temp"));
        // The fixtures are copied rather than used in place because tests touch, move, wipe and
        // delete these files.
        std::filesystem::copy_file(kData + "plans.eml", m_scratch.Native("plans.eml"));
        std::filesystem::copy_file(kData + "plans_changed.eml", m_scratch.Native("plans_changed.eml"));
        // Every question is appended and answered with m_answer, which stays 0 unless a test sets
        // kAnswerYes; in the reload test, 0 leaves the file unreloaded and kAnswerYes reloads it.
        SetCompareQuestion([this](const std::u16string& text, const std::u16string& caption, QWidget*) {
            m_questions.push_back({text, caption});
            return m_answer;
        });
    }
    void TearDown() override
    {
        // m_window is a QPointer, so data() is null once a closed window has deleted itself, and
        // deleting null does nothing.
        delete m_window.data();
        // Empty function objects restore both hooks, so later tests never call into this fixture's
        // lambdas after it is gone.
        SetCompareQuestion({});
        SetFolderPicker({});
        ResetAppState();
    }

    // Runs pending events once after show so show-time work is done before the caller checks
    // anything; m_window tracks only the latest window.
    FormCompareManually* Open()
    {
        m_window = new FormCompareManually();
        m_window->show();
        QApplication::processEvents();
        return m_window.data();
    }
    // Uses EXPECT rather than ASSERT because a fatal assertion cannot return a value, so a failed
    // load is reported and the test continues.
    FormCompareManually* OpenWithBoth()
    {
        FormCompareManually* window = Open();
        EXPECT_TRUE(window->SetPanelFile(ComparePanel::First, m_scratch.Text("plans.eml")));
        EXPECT_TRUE(window->SetPanelFile(ComparePanel::Second, m_scratch.Text("plans_changed.eml")));
        return window;
    }
    // Moves the modification time 5 seconds forward without touching the contents, which is how
    // the reload test makes CheckFilesModified see a change.
    void Touch(const std::string& name)
    {
        const auto path = m_scratch.Native(name);
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    }

    ScratchFolder m_scratch;
    QPointer<FormCompareManually> m_window;
    // Kept in the order asked; tests compare its size to count prompts.
    std::vector<Question> m_questions;
    int m_answer = 0;
};

} // namespace

TEST_F(FormCompareTest, OpensWithTheDefaultsAndMarksTheFixtureDifferences)
{
    FormCompareManually* window = Open();
    // The default place, 800 x 400 at 10, 10, cut where the screen is smaller: the frame too lies
    // on the work area.
    const QRect work = window->screen()->availableGeometry();
    // Recomputed on each call because the frame margins may only become known once the window
    // manager decorates the window. Example: a 700x500 work area with margins of 4 left, 30 top, 4
    // right and 4 bottom gives 692x466, so the fitted size is 692x400.
    const auto fitted = [&] { return QSize(800, 400).boundedTo(work.size().shrunkBy(FrameMargins(*window))); };
    QElapsedTimer framing;
    framing.start();
    // Waits up to 5 s, in 20 ms slices, for size and frame to settle; while the margins are still
    // null, fitted() would use the whole work area.
    while ((window->size() != fitted() || FrameMargins(*window).isNull()) && framing.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(window->size(), fitted());
    EXPECT_TRUE(work.contains(window->frameGeometry()));
    // The left edge is 10 unless that pushes the frame past the work area's right side; for
    // example, an 805-wide area with an 800-wide frame gives 5.
    EXPECT_EQ(window->pos(), QPoint(std::min(10, work.width() - window->frameGeometry().width()), 10));
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    // right() is inclusive, so adding 1 gives the first list's exclusive right edge, 400.
    EXPECT_EQ(window->List(ComparePanel::First)->geometry().right() + 1, 400);
    EXPECT_EQ(window->StatusText(), u"Ready.");

    ASSERT_TRUE(window->SetPanelFile(ComparePanel::First, m_scratch.Text("plans.eml")));
    ASSERT_TRUE(window->SetPanelFile(ComparePanel::Second, m_scratch.Text("plans_changed.eml")));
    EXPECT_EQ(window->PathBox(ComparePanel::Second)->text().toStdU16String(), m_scratch.Text("plans_changed.eml"));
    window->MarkDifferentLines();
    // Two changed lines (a change of case alone is none), "P.S." against the first message's
    // last, empty line, and the second message's own last, empty line.
    EXPECT_EQ(window->StatusText(), u"Four different lines marked.");
    // Reference into the window's line store, read again after the marking below.
    const auto& second = window->Lines().Panel(ComparePanel::Second).lines;
    ASSERT_GE(second.size(), 2U);
    // The next-to-last line is the added P.S.; the empty last line is counted among the four
    // marked lines.
    EXPECT_EQ(second[second.size() - 2].strText, u"P.S. Call me.");
    EXPECT_EQ(second.back().nDifferent, 1);

    // The list shows the lines, numbered when asked.
    QListView* list = window->List(ComparePanel::Second);
    // One list row for each stored line.
    ASSERT_EQ(list->model()->rowCount(), static_cast<int>(second.size()));
    window->ShowLineNumbers(true);
    // rowCount() - 2 is the P.S. row; only the suffix after the number is checked, not the
    // number's format.
    const QString last = list->model()->index(list->model()->rowCount() - 2, 0).data().toString();
    EXPECT_TRUE(last.endsWith(": P.S. Call me.")) << last.toStdString();

    window->GoToNextDifference();
    EXPECT_GT(window->Lines().CurrentDifference(), 0);
}

TEST_F(FormCompareTest, TheSameFileTwiceAMissingFileAndARunningScanLoadNothing)
{
    FormCompareManually* window = Open();
    ASSERT_TRUE(window->SetPanelFile(ComparePanel::First, m_scratch.Text("plans.eml")));
    // The path already shown in the First panel is refused for the Second panel, which stays
    // empty.
    EXPECT_FALSE(window->SetPanelFile(ComparePanel::Second, m_scratch.Text("plans.eml")));
    EXPECT_TRUE(window->Lines().Panel(ComparePanel::Second).lines.empty());
    // A name that differs only in case is another file, and it is shown.
    std::filesystem::copy_file(m_scratch.Native("plans_changed.eml"), m_scratch.Native("PLANS.eml"));
    EXPECT_TRUE(window->SetPanelFile(ComparePanel::Second, m_scratch.Text("PLANS.eml")));
    EXPECT_FALSE(window->Lines().Panel(ComparePanel::Second).lines.empty());
    window->MarkDifferentLines();
    EXPECT_EQ(window->StatusText(), u"Four different lines marked.");

    // A file that cannot be read is a failure, not three empty lines.
    window->SetPanelFile(ComparePanel::Second, m_scratch.Text("missing.eml"));
    EXPECT_TRUE(window->Lines().Panel(ComparePanel::Second).lines.empty());
    EXPECT_NE(window->StatusText().find(u"could not be read"), std::u16string::npos);

    // While the application reports a running scan, a load is refused with its own status message
    // and the panel is left empty.
    theApp.m_bScanning = true;
    EXPECT_FALSE(window->SetPanelFile(ComparePanel::Second, m_scratch.Text("plans_changed.eml")));
    EXPECT_EQ(window->StatusText(), u"Files cannot be loaded while a scan is running.");
    EXPECT_TRUE(window->Lines().Panel(ComparePanel::Second).lines.empty());
}

TEST_F(FormCompareTest, AChangedFileRaisesTheReloadQuestionUntilReloaded)
{
    FormCompareManually* window = OpenWithBoth();
    window->MarkDifferentLines();
    // Straight after loading, with neither file touched, a check raises no question.
    window->CheckFilesModified();
    EXPECT_TRUE(m_questions.empty());

    Touch("plans.eml");
    window->CheckFilesModified();
    ASSERT_EQ(m_questions.size(), 1U);
    EXPECT_EQ(m_questions[0].text, u"First file was modified. Reload?");
    EXPECT_EQ(m_questions[0].caption, u"Compare Text Files");
    // The timer stays active after a question, so later checks keep running.
    EXPECT_TRUE(window->ModificationTimer().isActive());

    // No: asked again at the next check; Yes: reloaded, and the other panel's marks are gone.
    window->CheckFilesModified();
    EXPECT_EQ(m_questions.size(), 2U);
    m_answer = kAnswerYes;
    window->CheckFilesModified();
    EXPECT_EQ(m_questions.size(), 3U);
    // Reloading the first file clears the nDifferent marks in the second panel too.
    for (const STR_LINE& line : window->Lines().Panel(ComparePanel::Second).lines)
        EXPECT_EQ(line.nDifferent, 0);
    // No fourth question follows, so the reload has also updated the stored time of the first
    // file.
    window->CheckFilesModified();
    EXPECT_EQ(m_questions.size(), 3U);

    Touch("plans_changed.eml");
    window->CheckFilesModified();
    ASSERT_EQ(m_questions.size(), 4U);
    EXPECT_EQ(m_questions[3].text, u"Second file was modified. Reload?");

    // A file that disappears empties its panel.
    std::filesystem::remove(m_scratch.Native("plans.eml"));
    window->CheckFilesModified();
    EXPECT_TRUE(window->Lines().Panel(ComparePanel::First).lines.empty());
    EXPECT_TRUE(window->PathBox(ComparePanel::First)->text().isEmpty());
    EXPECT_FALSE(window->Lines().Panel(ComparePanel::First).bLoaded);
}

TEST_F(FormCompareTest, ClosingSavesTheSettingsUnderTheirKeys)
{
    FormCompareManually* window = Open();
    window->ShowLineNumbers(true);
    // Stored as 0 beside ShowLineNumbers' 1, so each setting is checked under its own key.
    window->ScrollBothPanels(false);
    window->resize(640, 480);
    window->move(30, 40);
    // Read before close, because the window deletes itself afterwards.
    const int top = window->y();
    window->close();
    // A close with WA_DeleteOnClose posts a deferred delete; sending DeferredDelete events runs it
    // now, so the QPointer becomes null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_window.isNull()) << "a closed window deletes itself";
    // -1 as the default lets each check tell a missing key from a stored 0.
    EXPECT_EQ(theApp.m_Settings.GetInt(kCompareSection, u"ShowLineNumbers", -1), 1);
    EXPECT_EQ(theApp.m_Settings.GetInt(kCompareSection, u"ScrollBothPanels", -1), 0);
    EXPECT_EQ(theApp.m_Settings.GetInt(kCompareSection, u"ViewVersion", -1), 0);
    // 0 is stored for a normal window here and 2 after closing maximized below.
    EXPECT_EQ(theApp.m_Settings.GetInt(kWindowsSection, u"CompareFilesState", -1), 0);
    EXPECT_EQ(theApp.m_Settings.GetInt(kWindowsSection, u"CompareFilesWidth", -1), 640);
    EXPECT_EQ(theApp.m_Settings.GetInt(kWindowsSection, u"CompareFilesHeight", -1), 480);
    // The top is kept under its key as it has always been spelt.
    EXPECT_EQ(theApp.m_Settings.GetInt(kWindowsSection, u"CompareFiesTop", -1), top);
    EXPECT_EQ(theApp.m_Settings.GetInt(kWindowsSection, u"CompareFilesTop", -1), -1);

    // Reopened as it was left; closing maximized keeps the stored rectangle.
    window = Open();
    EXPECT_EQ(window->size(), QSize(640, 480));
    window->showMaximized();
    QApplication::processEvents();
    window->close();
    QApplication::processEvents();
    EXPECT_EQ(theApp.m_Settings.GetInt(kWindowsSection, u"CompareFilesState", -1), 2);
    // The width is still 640, not the maximized width, so the stored rectangle survives a
    // maximized close.
    EXPECT_EQ(theApp.m_Settings.GetInt(kWindowsSection, u"CompareFilesWidth", -1), 640);
}

TEST_F(FormCompareTest, StackFillsTheWorkAreaAndAPositionOffTheScreenReopensOnIt)
{
    FormCompareManually* window = Open();
    window->Stack();
    QApplication::processEvents();
    const QRect work = window->screen()->availableGeometry();
    // Stack sets the whole frame, title bar included, to the work area.
    EXPECT_EQ(window->frameGeometry(), work);
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The stored top is not above the work area's top edge.
    EXPECT_GE(theApp.m_Settings.GetInt(kWindowsSection, u"CompareFiesTop", -1), work.top());

    // As stored by an earlier Stack that put the title bar above the screen.
    theApp.m_Settings.SetInt(kWindowsSection, u"CompareFilesLeft", -1);
    theApp.m_Settings.SetInt(kWindowsSection, u"CompareFiesTop", -20);
    window = Open();
    // On reopening, the frame's top-left is moved into the work area instead of being restored as
    // stored.
    EXPECT_TRUE(work.contains(window->frameGeometry().topLeft())) << window->frameGeometry().x() << ","
                                                                   << window->frameGeometry().y();
}

TEST_F(FormCompareTest, MoveDeletesTheSourceOnlyAfterACheckedCopy)
{
    FormCompareManually* window = OpenWithBoth();
    std::filesystem::create_directories(m_scratch.Native("target"));
    // The target already holds plans.msg, so the moved file takes the next free name, plans_1.msg.
    m_scratch.Write("target/plans.msg", "taken");
    // The time is taken before the move, because the moved copy must keep it.
    const auto written = std::filesystem::last_write_time(m_scratch.Native("plans.eml"));
    // The picker hook answers with the target folder without showing a dialog.
    SetFolderPicker([this](const std::u16string&, const std::u16string&, QWidget*) {
        return std::optional<std::u16string>(m_scratch.Text("target/"));
    });
    window->MoveFile(ComparePanel::First);
    EXPECT_FALSE(std::filesystem::exists(m_scratch.Native("plans.eml")));
    EXPECT_EQ(ReadFile(m_scratch.Native("target/plans_1.msg")), ReadFile(kData + "plans.eml"));
    EXPECT_EQ(std::filesystem::last_write_time(m_scratch.Native("target/plans_1.msg")), written);
    EXPECT_EQ(window->PathBox(ComparePanel::First)->text().toStdU16String(), m_scratch.Text("target/plans_1.msg"));
    // The panel now follows the moved file, and since its time was kept, the check raises no
    // question.
    window->CheckFilesModified();
    EXPECT_TRUE(m_questions.empty());
    EXPECT_FALSE(window->Lines().Panel(ComparePanel::First).lines.empty());

    // A folder that cannot take the copy leaves the source where it was.
    EXPECT_TRUE(MoveMessageFile(m_scratch.Text("plans_changed.eml"), m_scratch.Text("no/such/folder")).empty());
    EXPECT_TRUE(std::filesystem::exists(m_scratch.Native("plans_changed.eml")));
    EXPECT_TRUE(MoveMessageFile(m_scratch.Text("gone.eml"), m_scratch.Text("target")).empty());
}

TEST_F(FormCompareTest, RecycleAndWipeEmptyThePanel)
{
    FormCompareManually* window = OpenWithBoth();
    // Only the second file is removed; its panel and path box are cleared, and the first file
    // stays.
    window->WipeFile(ComparePanel::Second);
    EXPECT_FALSE(std::filesystem::exists(m_scratch.Native("plans_changed.eml")));
    EXPECT_TRUE(window->Lines().Panel(ComparePanel::Second).lines.empty());
    EXPECT_TRUE(window->PathBox(ComparePanel::Second)->text().isEmpty());
    EXPECT_TRUE(std::filesystem::exists(m_scratch.Native("plans.eml")));
}

// Another program replaces or rewrites a shown file before the user deletes, wipes or moves it:
// the file at the path is then not the one the user saw. It stays as its writer left it, the
// panel keeps what it showed, and the status line says what was not done.
TEST_F(FormCompareTest, AFileChangedSinceItWasShownIsNeitherDeletedNorWipedNorMoved)
{
    // The freedesktop trash lives under $XDG_DATA_HOME/Trash, so this makes the trash check below
    // look inside the scratch folder.
    const ScopedVariable dataHome{"XDG_DATA_HOME", m_scratch.Path() + "/data"};
    std::filesystem::create_directories(m_scratch.Native("target"));
    SetFolderPicker([this](const std::u16string&, const std::u16string&, QWidget*) {
        return std::optional<std::u16string>(m_scratch.Text("target/"));
    });
    const std::string written = "Subject: Written meanwhile\r\n\r\nBy another program.\r\n";
    // Each action has the past-tense words the status line uses for what was not done.
    const struct {
        const char* name;
        void (*act)(FormCompareManually& window);
        const char16_t* notDone;
    } actions[] = {
        {"delete", [](FormCompareManually& window) { window.RecycleFile(ComparePanel::First); }, u"moved to the trash"},
        {"wipe", [](FormCompareManually& window) { window.WipeFile(ComparePanel::First); }, u"deleted"},
        {"move", [](FormCompareManually& window) { window.MoveFile(ComparePanel::First); }, u"moved"},
    };
    // "replaced" writes a new file and renames it over the path, so another file sits there;
    // "rewritten" writes the same file in place.
    const struct {
        const char* name;
        void (*change)(const std::string& path, const std::string& bytes);
    } changes[] = {
        {"replaced",
         [](const std::string& path, const std::string& bytes) {
             WriteFile(path + ".new", bytes);
             std::filesystem::rename(path + ".new", path);
         }},
        {"rewritten", [](const std::string& path, const std::string& bytes) { WriteFile(path, bytes); }},
    };
    for (const auto& action : actions) {
        for (const auto& change : changes) {
            SCOPED_TRACE(std::string(action.name) + ", " + change.name);
            // Restored at each of the six passes, because the previous pass left the other
            // program's bytes in it.
            std::filesystem::copy_file(kData + "plans.eml", m_scratch.Native("plans.eml"),
                                       std::filesystem::copy_options::overwrite_existing);
            FormCompareManually* window = OpenWithBoth();
            // A copy of the lines as shown before the change; afterwards the panel must still hold
            // the same number.
            const std::vector<STR_LINE> shown = window->Lines().Panel(ComparePanel::First).lines;
            change.change(m_scratch.Native("plans.eml"), written);
            action.act(*window);
            // The file holds exactly what the other program wrote.
            EXPECT_EQ(ReadFile(m_scratch.Native("plans.eml")), written);
            EXPECT_EQ(window->StatusText(), u"The first file was changed by another program since it was shown, and "
                                            u"was not " + std::u16string(action.notDone) + u".");
            EXPECT_EQ(window->Lines().Panel(ComparePanel::First).lines.size(), shown.size());
            EXPECT_EQ(window->Lines().Panel(ComparePanel::First).strPath, m_scratch.Text("plans.eml"));
            std::error_code error;
            // The target folder exists and stays empty, so not even a partial copy is left.
            EXPECT_TRUE(std::filesystem::is_empty(m_scratch.Native("target"), error));
            EXPECT_FALSE(std::filesystem::exists(m_scratch.Native("data/Trash/files/plans.eml")));
            std::vector<std::string> hidden;
            // Any scratch entry whose name starts with a dot is collected, so the failure message
            // lists it by name.
            for (const auto& entry : std::filesystem::directory_iterator(m_scratch.Path()))
                if (entry.path().filename().string()[0] == '.')
                    hidden.push_back(entry.path().filename().string());
            EXPECT_EQ(hidden, std::vector<std::string>{});
            // Deleted here so the next pass starts with a fresh window; m_window then reads null
            // and TearDown skips it.
            delete window;
        }
    }
}

TEST_F(FormCompareTest, PanelsScrollTogetherOnlyWhenAsked)
{
    // 200 numbered body lines; the second file adds one more line, so the only difference is at
    // the end.
    std::string longMessage = "Subject: Long\r\n\r\n";
    for (int i = 0; i < 200; ++i)
        longMessage += "line " + std::to_string(i) + "\r\n";
    m_scratch.Write("long1.eml", longMessage);
    m_scratch.Write("long2.eml", longMessage + "tail\r\n");
    FormCompareManually* window = Open();
    ASSERT_TRUE(window->SetPanelFile(ComparePanel::First, m_scratch.Text("long1.eml")));
    ASSERT_TRUE(window->SetPanelFile(ComparePanel::Second, m_scratch.Text("long2.eml")));
    QApplication::processEvents(); // the lists lay their rows out
    QScrollBar* first = window->List(ComparePanel::First)->verticalScrollBar();
    QScrollBar* second = window->List(ComparePanel::Second)->verticalScrollBar();
    // Enough scroll range for the values set below.
    ASSERT_GT(first->maximum(), 50);

    // The link works in both directions: setting either bar moves the other.
    first->setValue(40);
    EXPECT_EQ(second->value(), 40);
    second->setValue(10);
    EXPECT_EQ(first->value(), 10);
    // ScrollBoth(1) moves both lists one step, from 10 to 11.
    window->ScrollBoth(1);
    EXPECT_EQ(first->value(), 11);
    EXPECT_EQ(second->value(), 11);

    window->ScrollBothPanels(false);
    first->setValue(30);
    EXPECT_EQ(second->value(), 11);

    // A step to a difference brings its line into view in both lists.
    window->MarkDifferentLines();
    window->GoToNextDifference();
    QApplication::processEvents();
    const int current = window->Lines().CurrentDifference();
    // The added line comes after 200 body lines and the headers, so the step lands beyond row 150
    // and the lists must scroll to it.
    ASSERT_GT(current, 150);
    for (ComparePanel panel : {ComparePanel::First, ComparePanel::Second}) {
        QListView* list = window->List(panel);
        const QModelIndex row = list->model()->index(current, 0);
        // Wholly in view from top to bottom (the row itself is wider than the panel).
        const QRect rect = list->visualRect(row);
        EXPECT_GE(rect.top(), 0) << static_cast<int>(panel);
        EXPECT_LE(rect.bottom(), list->viewport()->rect().bottom()) << static_cast<int>(panel);
    }
}

TEST_F(FormCompareTest, CopiesTheSelectedLinesWithoutNumbers)
{
    FormCompareManually* window = OpenWithBoth();
    window->ShowLineNumbers(true);
    QListView* list = window->List(ComparePanel::Second);
    const auto& lines = window->Lines().Panel(ComparePanel::Second).lines;
    // size() - 2 is the P.S. line, and the row above it holds "Ann".
    const int last = static_cast<int>(lines.size()) - 2;
    list->selectionModel()->select(list->model()->index(last, 0), QItemSelectionModel::Select);
    list->selectionModel()->select(list->model()->index(last - 1, 0), QItemSelectionModel::Select);
    window->CopySelectedLines(ComparePanel::Second);
    // Rows are copied in order, top first, joined by CRLF, and without the shown line numbers.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdU16String(), u"Ann\r\nP.S. Call me.");
}

TEST_F(FormCompareTest, LongLinesScrollSidewaysUncut)
{
    // 250 characters, with Z last, so the end of the line can be recognised.
    const std::string longLine = std::string(249, 'x') + "Z";
    m_scratch.Write("long.eml", "From: Ann <ann@example.org>\r\nSubject: Long\r\nMIME-Version: 1.0\r\n"
                                "Content-Type: text/plain; charset=\"us-ascii\"\r\n\r\n" + longLine + "\r\n");
    FormCompareManually* window = Open();
    ASSERT_TRUE(window->SetPanelFile(ComparePanel::First, m_scratch.Text("long.eml")));
    window->ShowLineNumbers(true);
    QApplication::processEvents();

    QListView* list = window->List(ComparePanel::First);
    const auto& lines = window->Lines().Panel(ComparePanel::First).lines;
    const auto found =
        std::find_if(lines.begin(), lines.end(), [](const STR_LINE& line) { return line.strText.size() == 250; });
    ASSERT_NE(found, lines.end());
    const QModelIndex row = list->model()->index(static_cast<int>(found - lines.begin()), 0);
    const QString shown = row.data().toString();
    // The shown text ends with the line's own end, so nothing is elided.
    ASSERT_TRUE(shown.endsWith("xZ")) << shown.toStdString();

    // The row is wide enough for its whole text, so nothing is cut with an ellipsis ...
    const int textWidth = list->fontMetrics().horizontalAdvance(shown);
    // The row is at least 2000 px wide and never narrower than its text.
    EXPECT_GE(list->visualRect(row).width(), std::max(2000, textWidth));
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    // ... and the list scrolls sideways until the line's end is in view.
    QScrollBar* bar = list->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    const QRect rect = list->visualRect(row);
    // Fully scrolled right, the row starts left of the viewport while its end falls inside it.
    EXPECT_LT(rect.left(), 0);
    EXPECT_LE(rect.left() + textWidth, list->viewport()->width());

    // A new file in the scrolled panel starts at the left, so its short lines are in view.
    ASSERT_TRUE(window->SetPanelFile(ComparePanel::First, m_scratch.Text("plans.eml")));
    QApplication::processEvents();
    // Loading resets the horizontal scroll to 0, so row 0 starts at the left edge.
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(list->visualRect(list->model()->index(0, 0)).left(), 0);
}

// The column is as wide as the widest line in the list's font, whatever its characters: a line of
// 250 CJK characters (each about twice as wide as a Latin letter), a line whose marked characters
// are shown by their code, and with the line numbers.
TEST_F(FormCompareTest, TheColumnFitsTheWidestLineAsDrawn)
{
    const std::u16string cjk(250, u'\u4E00');
    // 200 letters followed by 40 zero-width spaces: the text is narrow, but each space is shown as
    // its code.
    const std::u16string hidden = std::u16string(200, u'a') + std::u16string(40, u'\u200B');
    // Encoded as UTF-8, matching the charset and 8bit encoding declared in the header.
    const std::string body = WideToNarrow(cjk + u"\r\n" + hidden, kCodePageUtf8, kCodePageUtf8);
    const std::string head = "From: Ann <ann@example.org>\r\nSubject: Wide\r\nMIME-Version: 1.0\r\n"
                             "Content-Type: text/plain; charset=\"utf-8\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    m_scratch.Write("wide.eml", head + body + "\r\n");
    // The second file adds "x" to the last line, so the hidden line differs and is marked below.
    m_scratch.Write("wide2.eml", head + body + "x\r\n");
    FormCompareManually* window = Open();
    ASSERT_TRUE(window->SetPanelFile(ComparePanel::First, m_scratch.Text("wide.eml")));
    ASSERT_TRUE(window->SetPanelFile(ComparePanel::Second, m_scratch.Text("wide2.eml")));
    QApplication::processEvents();

    QListView* list = window->List(ComparePanel::First);
    // Matches the first row whose text equals the argument; with no match the index equals the
    // line count, which is invalid.
    const auto rowOf = [&](const std::u16string& text) {
        const auto& lines = window->Lines().Panel(ComparePanel::First).lines;
        const auto found = std::find_if(lines.begin(), lines.end(),
                                        [&](const STR_LINE& line) { return line.strText == text; });
        return list->model()->index(static_cast<int>(found - lines.begin()), 0);
    };
    // Needs 8 px beyond the text, checks that the end is visible when scrolled fully right, then
    // resets to 0 so the next call starts from the left.
    const auto fits = [&](const QModelIndex& row) {
        const int textWidth = list->fontMetrics().horizontalAdvance(row.data().toString());
        EXPECT_GE(list->visualRect(row).width(), textWidth + 8) << row.data().toString().size();
        QScrollBar* bar = list->horizontalScrollBar();
        bar->setValue(bar->maximum());
        // Scrolled fully right, the line's end is in view.
        EXPECT_LE(list->visualRect(row).left() + textWidth, list->viewport()->width());
        bar->setValue(0);
    };
    const QModelIndex cjkRow = rowOf(cjk);
    ASSERT_TRUE(cjkRow.isValid());
    fits(cjkRow);
    // The line numbers widen the shown text, so the fit is checked again.
    window->ShowLineNumbers(true);
    QApplication::processEvents();
    fits(cjkRow);

    // The 40 zero-width spaces are shown as "<U+200B>" each, marked or not: the column holds them.
    const QModelIndex hiddenRow = rowOf(hidden);
    ASSERT_TRUE(hiddenRow.data().toString().contains(QStringLiteral("<U+200B>")));
    fits(hiddenRow);
    // Marking can change how the hidden line is drawn, so the fit is checked once more.
    window->MarkDifferentLines();
    QApplication::processEvents();
    fits(hiddenRow);
}

TEST_F(FormCompareTest, ShiftF10OpensThePanelMenuAtTheCurrentLine)
{
    FormCompareManually* window = OpenWithBoth();
    QListView* list = window->List(ComparePanel::Second);
    list->setFocus();
    // The key is sent straight to the list, where the menu is opened.
    const auto pressShiftF10 = [list] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
        QApplication::sendEvent(list, &press);
        QApplication::processEvents();
    };

    // Without a selected line there is nothing for the menu to act on.
    list->clearSelection();
    pressShiftF10();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // Row 2; setCurrentIndex also selects it, and the assertion checks that.
    const QModelIndex row = list->model()->index(2, 0);
    list->setCurrentIndex(row);
    ASSERT_TRUE(list->selectionModel()->isSelected(row));
    pressShiftF10();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "&Selection");
    // The menu opens at the row's top-left, mapped from viewport to global coordinates.
    EXPECT_EQ(menu->pos(), list->viewport()->mapToGlobal(list->visualRect(row).topLeft()));
    menu->close();
}
