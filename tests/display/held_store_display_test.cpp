// Ctrl+D in the results window while another process holds the store: the status lines of the
// main dialog and of the results window say what the delete waits for and the windows keep
// painting meanwhile; once the holder
// lets go the delete goes on, and the row the store then refuses is told in a box.
#include "app/form_prvx.h"
#include "app/main_scan.h"
#include "app/results_hookup.h"
#include "controls/status_bar.h"
#include "display/demo_store_display_test.h"
#include "display/display_test.h"
#include "display/x_server.h"
#include "results/form_results.h"
#include "support/info_box_recorder.h"
#include "support/results_items.h"
#include "support/store_lock_holder.h"

#include <QTableView>
#include <QTimer>

#include <string>
#include <vector>

namespace {

class HeldStoreDisplayTest : public DemoStoreDisplayTest {
protected:
    void SetUp() override { PRVX_REQUIRE_DISPLAY(); }
    void TearDown() override { CloseWindowsAndReset(); }
};

std::u16string StatusText(const CStatusBarEx* bar)
{
    const STR_STATUS_PANE* pane = bar != nullptr ? bar->Pane(0) : nullptr;
    return pane != nullptr ? pane->text : std::u16string();
}

TEST_F(HeldStoreDisplayTest, ADeleteBesideAHeldStoreSaysWhatItWaitsForAndTheWindowsKeepPainting)
{
    ASSERT_NO_FATAL_FAILURE(StartOnDemoStore());
    FormPrvx dialog;
    ASSERT_TRUE(ShowOnScreen(dialog));
    ASSERT_NE(dialog.Store(), nullptr);
    std::vector<char> directory(4096, '\0');
    ASSERT_EQ(dialog.Store()->GetDirectory(directory.data(), static_cast<uint32_t>(directory.size())), S_OK);
    const std::string store(directory.data());

    // A duplicate in a folder of the store, whose file the store will not find as it was compared.
    STR_RESULTS_INPUT input;
    AddResultsMessage(input, m_scratch, "o.eml", "o.eml", 1, u"Same");
    AddResultsMessage(input, m_scratch, "d.eml", "o.eml", -1, u"Same");
    int32_t inbox = 0;
    for (const STR_STORE_FOLDER& folder : theApp.m_MailStore.m_folders)
        if (folder.name == u"Inbox")
            inbox = folder.folderId;
    ASSERT_NE(inbox, 0);
    for (STR_FILE_ITEM& item : input.Items)
        item.FolderId = inbox;
    HookResultsWindows(dialog);
    dialog.Scan().m_OpenResults(input);
    FormResults* window = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (QWidget* open : OpenWindows())
            if ((window = qobject_cast<FormResults*>(open)) != nullptr)
                return true;
        return false;
    }));
    ASSERT_TRUE(ShowOnScreen(*window));
    window->View()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return window->View()->hasFocus(); }));
    window->SelectRowsForTest({1});

    StoreLockHolder holder(store);
    ASSERT_TRUE(holder.Holding());
    InfoBoxRecorder boxes;
    // Runs while the delete waits (timers keep running): what the status line says, whether the
    // window still paints, then the holder lets go.
    std::u16string told;
    std::u16string toldInResults;
    int paintsWhenTold = 0;
    int paintsWhileWaiting = 0;
    bool released = false;
    QTimer watch;
    WindowPaints paints(*window);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (released)
            return;
        const std::u16string now = StatusText(dialog.StatusBar());
        if (now.rfind(u"Waiting for another program", 0) != 0)
            return;
        if (told.empty()) {
            told = now;
            toldInResults = StatusText(window->findChild<CStatusBarEx*>());
            paintsWhenTold = paints.Count();
            window->update();
            return;
        }
        paintsWhileWaiting = paints.Count() - paintsWhenTold;
        if (paintsWhileWaiting == 0)
            return;
        released = true;
        holder.Release();
    });
    watch.start(50);
    ASSERT_TRUE(PressChord({"Control_L", "d"}));
    ASSERT_TRUE(WaitFor([&] { return !boxes.boxes.empty(); }, 30000)) << "no box after the delete";
    watch.stop();

    EXPECT_EQ(told, u"Waiting for another program to let go of the message store (at most 60 seconds): " +
                        std::u16string(store.begin(), store.end()));
    EXPECT_EQ(toldInResults, told);
    EXPECT_GT(paintsWhileWaiting, 0) << "the window did not paint while the delete waited";
    EXPECT_TRUE(released);
    EXPECT_EQ(StatusText(dialog.StatusBar()), u"Ready.");
    // The results window's line says what the Delete did: the store let it delete nothing.
    EXPECT_EQ(StatusText(window->findChild<CStatusBarEx*>()), ActionResultText(0, false));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].Caption, u"Warning");
    EXPECT_EQ(boxes.boxes[0].Text, RefusedActionsText(1, 1, false));
}

} // namespace
