// Keypad shortcuts pressed as real X key events (XTest) reach their commands: Ctrl+Num +/-,
// Ctrl+Shift+Num + in the main dialog; Num +/-, Ctrl+Num +/-, Ctrl+Num 8 and Ctrl+Num 6 in the
// results window; Ctrl+Num 2 and Ctrl+Num 8 in the compare window.
#include "app/demo_app_start.h"
#include "app/folder_tree_view.h"
#include "app/form_prvx.h"
#include "app/form_prvx_layout.h"
#include "app/main_commands.h"
#include "compare/compare_questions.h"
#include "compare/form_compare_manually.h"
#include "controls/open_windows.h"
#include "display/demo_store_display_test.h"
#include "display/display_test.h"
#include "engine/results_commands.h"
#include "engine/toolbars.h"
#include "results/form_results.h"
#include "support/scoped_variable.h"
#include "support/results_items.h"
#include "support/scratch_folder.h"

#include <QAction>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>

namespace {

// Checked and unchecked folders of the tree, by folder id.
struct Checks {
    std::vector<int32_t> set;
    std::vector<int32_t> cleared;
};

// Walks the tree depth first, each node before its children. A node in any state other than
// CheckSet or CheckCleared, such as a partly checked parent, goes into neither list.
void Collect(const STR_FOLDER_NODE& node, Checks& checks)
{
    if (node.state == CheckSet)
        checks.set.push_back(node.folderId);
    else if (node.state == CheckCleared)
        checks.cleared.push_back(node.folderId);
    for (const auto& child : node.children)
        Collect(*child, checks);
}

// Built afresh from the dialog's tree on each call, so every wait below reads the state as it
// stands after the key was handled.
Checks ChecksOf(FormPrvx& dialog)
{
    Checks checks;
    for (const auto& root : dialog.FolderTree().Roots())
        Collect(*root, checks);
    return checks;
}

class KeypadKeysTest : public DemoStoreDisplayTest {
protected:
    void SetUp() override { PRVX_REQUIRE_DISPLAY(); }
    void TearDown() override
    {
        CloseWindowsAndReset();
    }

    // Presses the chord; whether DONE came true while the window answered (within a generous
    // limit, as the machine may be loaded).
    static bool PressUntil(const std::vector<std::string>& keys, const std::function<bool()>& done)
    {
        // The && skips the wait when the key could not be sent. Otherwise this is true once DONE
        // holds, tried for up to 10000 ms.
        return PressChord(keys) && WaitFor(done, 10000);
    }
};

TEST_F(KeypadKeysTest, MainDialogChecksAndClearsFoldersFromTheKeypad)
{
    ASSERT_NO_FATAL_FAILURE(StartAppOnDemoStore(m_scratch.Native("root")));
    FormPrvx dialog;
    ASSERT_TRUE(ShowOnScreen(dialog));
    dialog.FolderTreeView()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return dialog.FolderTreeView()->hasFocus(); }));
    // Counts every folder in a definite state before any key is pressed. Once Ctrl+Num + checks
    // everything, the set list must reach this count and the cleared list must be empty.
    const size_t folders = ChecksOf(dialog).set.size() + ChecksOf(dialog).cleared.size();
    ASSERT_GT(folders, 3u);

    EXPECT_TRUE(PressUntil({"Control_L", "KP_Add"}, [&] { return ChecksOf(dialog).set.size() == folders; }))
        << "Ctrl+Num + checks every folder";
    EXPECT_TRUE(PressUntil({"Control_L", "KP_Subtract"}, [&] { return ChecksOf(dialog).cleared.size() == folders; }))
        << "Ctrl+Num - clears every folder";

    // Ctrl+Shift+Num +: the selected folder with its sub-folders, nothing else.
    const STR_FOLDER_NODE* parent = nullptr;
    // Takes the first second-level folder that has sub-folders, searching the roots in order. Only
    // its direct children go into the expected ids below.
    for (const auto& root : dialog.FolderTree().Roots())
        for (const auto& child : root->children)
            if (!parent && !child->children.empty())
                parent = child.get();
    ASSERT_NE(parent, nullptr) << "the demo store has a folder with sub-folders";
    dialog.FolderTreeView()->setCurrentIndex(dialog.FolderTreeModel()->IndexOf(parent));
    std::vector<int32_t> expected{parent->folderId};
    for (const auto& child : parent->children)
        expected.push_back(child->folderId);
    // Sorted because set() sorts its ids too. The tree walk lists them parent first, not in id
    // order.
    std::sort(expected.begin(), expected.end());
    // The top-level node shows "partly", so only the subtree counts as set.
    const auto set = [&] {
        std::vector<int32_t> ids = ChecksOf(dialog).set;
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_TRUE(PressUntil({"Control_L", "Shift_L", "KP_Add"}, [&] { return set() == expected; }))
        << "Ctrl+Shift+Num + checks the selected folder and its sub-folders";
    // Checked again outside the wait, so a mismatch prints both id lists.
    EXPECT_EQ(set(), expected);

    // The menus still show the keypad keys.
    EXPECT_TRUE(dialog.Action(ID_CHECK_ALL)->text().endsWith(QStringLiteral("\tCtrl+Num +")));
}

TEST_F(KeypadKeysTest, ResultsWindowExpandsCollapsesSizesAndMovesFromTheKeypad)
{
    // These settings are in place before the results window opens. The font sizes give Ctrl+Num 8
    // a larger size to step to.
    theApp.m_Settings.m_productName = u"ParvexDisplayTest";
    theApp.m_bDisplayOriginals = true;
    theApp.m_bGroupByOriginals = true;
    theApp.m_FontSizes = {7, 9, 12, 13, 18, 24, 35};
    LoadResultsToolbar(m_scratch.Text("Toolbars.xml"), theApp.m_ToolbarCommands, theApp.m_ToolbarButtons);
    // An original with two duplicates.
    STR_RESULTS_INPUT input;
    AddResultsMessage(input, m_scratch, "o.eml", "o.eml", 2, u"Same");
    AddResultsMessage(input, m_scratch, "d1.eml", "o.eml", -1, u"Same");
    AddResultsMessage(input, m_scratch, "d2.eml", "o.eml", -1, u"Same");
    FormResults* window = OpenResultsWindow(input, {});
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ShowOnScreen(*window));
    QTableView* view = window->View();
    view->setFocus();
    ASSERT_TRUE(WaitFor([&] { return view->hasFocus(); }));
    const auto rows = [&] { return view->model()->rowCount(); };
    // Grouped by originals, the group shows three rows: the original first, then its two
    // duplicates.
    ASSERT_EQ(rows(), 3);
    window->SelectRowsForTest({0});

    // Collapsing leaves only the original's row, so the count drops from 3 to 1.
    EXPECT_TRUE(PressUntil({"KP_Subtract"}, [&] { return rows() == 1; })) << "Num - collapses the selected group";
    EXPECT_TRUE(PressUntil({"KP_Add"}, [&] { return rows() == 3; })) << "Num + expands it again";
    EXPECT_TRUE(PressUntil({"Control_L", "KP_Subtract"}, [&] { return rows() == 1; }))
        << "Ctrl+Num - collapses every group";
    EXPECT_TRUE(PressUntil({"Control_L", "KP_Add"}, [&] { return rows() == 3; })) << "Ctrl+Num + expands every group";

    // The digits with Num Lock on (the server starts with it off).
    ASSERT_TRUE(PressChord({"Num_Lock"}));
    // Taken before the key, so the wait only needs the pixel size to grow, not to reach a given
    // step.
    const int before = QFontInfo(view->font()).pixelSize();
    EXPECT_TRUE(PressUntil({"Control_L", "KP_8"}, [&] { return QFontInfo(view->font()).pixelSize() > before; }))
        << "Ctrl+Num 8 enlarges the text";
    // Row 0 is selected again so that moving to the next message makes row 1 current.
    window->SelectRowsForTest({0});
    EXPECT_TRUE(PressUntil({"Control_L", "KP_6"}, [&] { return view->currentIndex().row() == 1; }))
        << "Ctrl+Num 6 goes to the next message";
    // Num Lock is toggled back off, leaving the server as the next test expects it.
    ASSERT_TRUE(PressChord({"Num_Lock"}));
}

TEST_F(KeypadKeysTest, CompareWindowScrollsBothPanelsFromTheKeypad)
{
    ASSERT_NO_FATAL_FAILURE(StartOnDemoStore());
    std::string message = "Subject: Long\r\n\r\n";
    for (int i = 0; i < 200; ++i)
        message += "line " + std::to_string(i) + "\r\n";
    m_scratch.Write("long1.eml", message);
    m_scratch.Write("long2.eml", message + "tail\r\n");
    // Ctrl+1 and Ctrl+2 choose files; a chooser that only counts keeps the test from waiting
    // on a file dialog.
    int chosen = 0;
    // Returns an empty path and only counts calls. A chord read as Ctrl+2 would show up in chosen.
    SetCompareFileChooser([&](const std::u16string&, const std::u16string&, QWidget*) {
        ++chosen;
        return std::u16string();
    });
    // Held by QPointer so that once close and the deferred delete destroy the window, the pointer
    // becomes null rather than left dangling.
    QPointer<FormCompareManually> window = new FormCompareManually();
    ASSERT_TRUE(window->SetPanelFile(ComparePanel::First, m_scratch.Text("long1.eml")));
    ASSERT_TRUE(window->SetPanelFile(ComparePanel::Second, m_scratch.Text("long2.eml")));
    ASSERT_TRUE(ShowOnScreen(*window));
    QListView* list = window->List(ComparePanel::First);
    list->setFocus();
    ASSERT_TRUE(WaitFor([&] { return list->hasFocus(); }));
    QScrollBar* first = list->verticalScrollBar();
    QScrollBar* second = window->List(ComparePanel::Second)->verticalScrollBar();
    // With 200 lines in each panel there must be room to scroll. Starting at 10 leaves room in
    // both directions.
    ASSERT_GT(first->maximum(), 20);
    first->setValue(10);

    // Not Ctrl+2, which chooses the second file.
    ASSERT_TRUE(PressChord({"Num_Lock"}));
    // Both scroll bars are checked: from 10, one step down must bring the first and the second
    // panel to 11 together.
    EXPECT_TRUE(PressUntil({"Control_L", "KP_2"}, [&] { return first->value() == 11 && second->value() == 11; }))
        << "Ctrl+Num 2 scrolls both panels down";
    // One step back up returns both panels to 10.
    EXPECT_TRUE(PressUntil({"Control_L", "KP_8"}, [&] { return first->value() == 10 && second->value() == 10; }))
        << "Ctrl+Num 8 scrolls both panels up";
    ASSERT_TRUE(PressChord({"Num_Lock"}));
    // Zero calls show that the keypad 2 was not read as the digit key of Ctrl+2.
    EXPECT_EQ(chosen, 0) << "Ctrl+Num 2 is not Ctrl+2";
    window->close();
    // Runs the pending deletion so the window is gone before the chooser is reset.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The chooser's lambda holds chosen by reference, which ends with this test, so it is removed
    // here before any later use.
    SetCompareFileChooser({});
}

} // namespace
