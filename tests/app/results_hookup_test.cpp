// The main dialog's display-mode scans open their results windows, numbered from 1, and a Delete
// in such a window reaches the store through the dialog.
#include "app/form_prvx.h"
#include "app/form_prvx_layout.h"
#include "app/main_commands.h"
#include "app/main_dialog_questions.h"
#include "app/main_scan.h"
#include "app/results_hookup.h"
#include "controls/open_windows.h"
#include "engine/prvx_app.h"
#include "engine/results_commands.h"
#include "results/form_results.h"
#include "tests/app/demo_app_start.h"
#include "support/run_program.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "system/file_tests.h"

#include <QApplication>
#include <QTableView>

#include <gtest/gtest.h>

#include <chrono>

namespace {

class ResultsHookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartAppOnDemoStore(m_scratch.Native("root")));
        SetMainDialogQuestion([](const STR_QUESTION&) { return 1; });
    }
    void TearDown() override
    {
        CloseResultsWindows();
        QApplication::processEvents();
        SetMainDialogQuestion(nullptr);
        ResetAppState();
    }

    static std::vector<FormResults*> ResultsWindows()
    {
        std::vector<FormResults*> windows;
        for (QWidget* window : OpenWindows()) {
            if (auto* results = qobject_cast<FormResults*>(window))
                windows.push_back(results);
        }
        return windows;
    }

    static void ScanAndWait(FormPrvx& dialog)
    {
        dialog.OnCommand(ID_START_SCAN);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (dialog.Scan().IsWorkerRunning() && std::chrono::steady_clock::now() < limit)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::processEvents();
    }

    ScratchFolder m_scratch;
    const ScopedVariable m_root{"PRVX_PLATFORM_ROOT", m_scratch.Native("root")};
    const ScopedVariable m_dataHome{"XDG_DATA_HOME", m_scratch.Native("data")};
};

TEST_F(ResultsHookupTest, DisplayScansOpenNumberedWindowsWhoseDeleteReachesTheStore)
{
    FormPrvx dialog;
    ASSERT_TRUE(dialog.IsSetUp());
    HookResultsWindows(dialog);
    dialog.OnCommand(ID_CHECK_ALL);
    dialog.OnCommand(ID_ACTION_DISPLAY);
    ScanAndWait(dialog);
    ASSERT_EQ(ResultsWindows().size(), 1u);
    FormResults* first = ResultsWindows()[0];
    EXPECT_TRUE(first->windowTitle().startsWith(QStringLiteral("Results #1 [")));
    const STR_SCAN_ITEM scan = theApp.m_CurrentScan;
    const auto rows = static_cast<int>(first->List().m_Rows.size());
    EXPECT_EQ(rows, first->List().m_nDuplicates + first->List().m_nOriginals);
    EXPECT_EQ(first->List().m_nDuplicates, scan.DuplicatesDisplayed);
    EXPECT_EQ(first->View()->model()->rowCount(), rows);

    // A Delete of the first duplicate moves its file out of the store.
    first->RunCommand(ResultsCmd::NextDuplicate);
    const int32_t row = first->List().GetFirstSelectedRow();
    ASSERT_GE(row, 0);
    const std::u16string path = first->List().m_Rows[static_cast<size_t>(row)].FilePath;
    ASSERT_TRUE(FileExists(path));
    first->RunCommand(ResultsCmd::Delete);
    EXPECT_TRUE(first->List().m_Rows[static_cast<size_t>(row)].IsDeleted);
    EXPECT_FALSE(FileExists(path));
    // The scan's summary counts what the scan's own action did; a deletion by hand in its
    // results window is not one of them.
    EXPECT_EQ(theApp.m_CurrentScan.DuplicatesDeleted, scan.DuplicatesDeleted);
    ASSERT_FALSE(theApp.m_ScanHistory.empty());
    EXPECT_EQ(theApp.m_ScanHistory.back().DuplicatesDeleted, scan.DuplicatesDeleted);

    ScanAndWait(dialog);
    ASSERT_EQ(ResultsWindows().size(), 2u);
    EXPECT_TRUE(ResultsWindows()[1]->windowTitle().startsWith(QStringLiteral("Results #2 [")));

    // The session ends: the windows close.
    CloseResultsWindows();
    QApplication::processEvents();
    EXPECT_TRUE(ResultsWindows().empty());
}

} // namespace
