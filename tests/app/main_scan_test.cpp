// The main dialog's scan over a demo store: Start scans the checked folders with a live summary
// and status text, Pause holds it, a second Start stops it, ending the session during a scan asks
// first and ends the dialog only after the scan has returned; the summary's texts and paging.
#include "app/form_prvx.h"
#include "app/form_prvx_layout.h"
#include "app/main_commands.h"
#include "app/main_dialog_questions.h"
#include "app/main_scan.h"
#include "app/scan_summary.h"
#include "controls/dynamic_label.h"
#include "controls/press_gate.h"
#include "controls/status_bar.h"
#include "engine/prvx_app.h"
#include "results/form_prompt.h"
#include "results/preview_pane.h"
#include "tests/app/demo_app_start.h"
#include "support/run_program.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "text/numbers.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

std::u16string Text(const QString& text)
{
    return text.toStdU16String();
}

class MainScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartAppOnDemoStore(m_scratch.Native("root")));
        SetMainDialogQuestion([this](const STR_QUESTION& question) {
            m_questions.push_back(question);
            return m_answer;
        });
    }
    void TearDown() override
    {
        SetMainDialogQuestion(nullptr);
        ResetAppState();
    }

    static std::u16string SummaryText(FormPrvx& dialog)
    {
        return qobject_cast<CDynamicLabel*>(dialog.Control(IDC_SUMMARY_TEXT))->LabelText();
    }
    static std::u16string Caption(FormPrvx& dialog)
    {
        return Text(qobject_cast<QLabel*>(dialog.Control(IDC_SUMMARY_CAPTION))->text());
    }
    static std::u16string Status(FormPrvx& dialog) { return dialog.StatusBar()->Pane(0)->text; }

    // Shows the dialog, chooses the action and scans every folder, which holds a few duplicates.
    static void ScanAllWith(FormPrvx& dialog, uint32_t command, int32_t action)
    {
        dialog.show();
        dialog.OnCommand(command);
        ASSERT_EQ(dialog.m_nAction, action);
        dialog.OnCommand(ID_CHECK_ALL);
        dialog.OnCommand(ID_START_SCAN);
        ASSERT_GE(theApp.m_CurrentScan.TotalDuplicates, 5);
    }

    // Lets the worker of the last scan finish.
    static void WaitForWorker(FormPrvx& dialog)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (dialog.Scan().IsWorkerRunning() && std::chrono::steady_clock::now() < limit)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::processEvents();
        ASSERT_FALSE(dialog.Scan().IsWorkerRunning());
    }

    ScratchFolder m_scratch;
    const ScopedVariable m_root{"PRVX_PLATFORM_ROOT", m_scratch.Native("root")};
    const ScopedVariable m_dataHome{"XDG_DATA_HOME", m_scratch.Native("data")};
    std::vector<STR_QUESTION> m_questions;
    int m_answer = 1;
};

TEST_F(MainScanTest, StartScansTheCheckedFoldersWithALiveSummary)
{
    FormPrvx dialog;
    ASSERT_TRUE(dialog.IsSetUp());
    dialog.show();
    // Nothing checked: the user is told and nothing is scanned.
    dialog.OnCommand(ID_CLEAR_ALL);
    dialog.OnCommand(ID_START_SCAN);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0].text, u"Please check at least one mailfolder.");
    EXPECT_TRUE(theApp.m_ScanHistory.empty());
    EXPECT_EQ(Caption(dialog), u"Scan Summary");

    dialog.OnCommand(ID_CHECK_ALL);
    // What the dialog shows while the scan runs, seen from inside its event pumping.
    bool seen = false;
    std::u16string liveCaption, liveButton, liveSummary;
    bool optionsEnabled = true, menuEnabled = true, pauseEnabled = false;
    QTimer::singleShot(0, &dialog, [&] {
        seen = theApp.m_bScanning;
        liveCaption = Caption(dialog);
        liveSummary = SummaryText(dialog);
        liveButton = Text(qobject_cast<QToolButton*>(dialog.Control(ID_START_SCAN))->text());
        optionsEnabled = dialog.Control(ID_ACTION_DELETE)->isEnabled();
        menuEnabled = dialog.MenuBar()->actions().front()->isEnabled();
        pauseEnabled = dialog.Control(ID_PAUSE_SCAN)->isEnabled();
        // Commands a scan must not be disturbed by do nothing while it runs.
        dialog.OnCommand(ID_ACTION_DELETE);
        dialog.OnCommand(ID_PREVIOUS_SUMMARY);
    });
    dialog.OnCommand(ID_START_SCAN);
    ASSERT_TRUE(seen);
    EXPECT_EQ(liveCaption, u"Scan Summary (1/1)");
    EXPECT_NE(liveSummary.find(u"Mailfolders Scanned: "), std::u16string::npos);
    EXPECT_EQ(liveButton, u"&Stop the Scan");
    EXPECT_FALSE(optionsEnabled);
    EXPECT_FALSE(menuEnabled);
    EXPECT_TRUE(pauseEnabled);
    EXPECT_EQ(dialog.m_nAction, ActionDisplay);
    // The settings overview was asked first (extra warnings are on by default).
    ASSERT_EQ(m_questions.size(), 2u);
    EXPECT_EQ(m_questions[1].text, u"Settings Overview:");
    EXPECT_EQ(m_questions[1].details.substr(0, 36), u"Scanning Method: \t\t\tStandard\r\nNumber");
    EXPECT_NE(m_questions[1].details.find(u"Action to Perform on Duplicates: \tDisplay Results (Manual action)\r\n"),
              std::u16string::npos);
    EXPECT_EQ(m_questions[1].details.substr(m_questions[1].details.size() - 23), u"\r\n\r\nStart the scan now?");

    // After it: the controls are back, the status tells the result, the summary is complete.
    EXPECT_FALSE(theApp.m_bScanning);
    EXPECT_TRUE(dialog.Control(ID_ACTION_DELETE)->isEnabled());
    EXPECT_FALSE(dialog.Control(ID_PAUSE_SCAN)->isEnabled());
    EXPECT_EQ(Text(qobject_cast<QToolButton*>(dialog.Control(ID_START_SCAN))->text()), u"&Start the Scan");
    EXPECT_EQ(qobject_cast<QProgressBar*>(dialog.Control(IDC_PROGRESS))->value(), 100);
    const STR_SCAN_ITEM& scan = theApp.m_CurrentScan;
    EXPECT_GT(scan.TotalScanned, 0);
    EXPECT_GT(scan.TotalDuplicates, 0);
    EXPECT_EQ(Status(dialog).rfind(u"Scan completed. " + QString::number(scan.TotalDuplicates).toStdU16String() +
                                       u" duplicates detected.",
                                   0),
              0u)
        << QString::fromStdU16String(Status(dialog)).toStdString();
    WaitForWorker(dialog);
    EXPECT_EQ(dialog.Scan().m_nResultsOpened, 1);
    EXPECT_EQ(theApp.m_ScanHistory.size(), 1u);
    EXPECT_EQ(theApp.m_ScanHistory.back().DuplicatesDisplayed, scan.TotalDuplicates);
    EXPECT_EQ(SummaryText(dialog), ScanSummaryText(scan));
    EXPECT_NE(SummaryText(dialog).find(u"Completed: 100%\r\n\r\n"), std::u16string::npos);
}

TEST_F(MainScanTest, PauseHoldsTheScanAndASecondStartStopsIt)
{
    FormPrvx dialog;
    dialog.show();
    dialog.OnCommand(ID_CHECK_ALL);
    int32_t scannedAtPause = -1, scannedLater = -1;
    bool pausePressed = false;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.OnCommand(ID_PAUSE_SCAN);
        pausePressed = qobject_cast<QToolButton*>(dialog.Control(ID_PAUSE_SCAN))->isChecked();
        QTimer::singleShot(60, &dialog, [&] {
            scannedAtPause = theApp.m_CurrentScan.TotalScanned;
            QTimer::singleShot(200, &dialog, [&] {
                scannedLater = theApp.m_CurrentScan.TotalScanned;
                dialog.OnCommand(ID_START_SCAN);  // "Stop the Scan"
                dialog.OnCommand(ID_START_SCAN);  // twice: the scan still ends once
            });
        });
    });
    dialog.OnCommand(ID_START_SCAN);
    EXPECT_TRUE(pausePressed);
    EXPECT_GE(scannedAtPause, 1);
    EXPECT_EQ(scannedLater, scannedAtPause);
    EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, scannedAtPause);
    EXPECT_EQ(Status(dialog).rfind(u"Scan stopped. ", 0), 0u);
    EXPECT_FALSE(qobject_cast<QToolButton*>(dialog.Control(ID_PAUSE_SCAN))->isChecked());
    EXPECT_FALSE(theApp.m_bStop);
    EXPECT_FALSE(theApp.m_bPause);
    WaitForWorker(dialog);
    EXPECT_EQ(theApp.m_ScanHistory.size(), 1u);
}

// The scans after the first of a run start from the record the last one ended: while one runs,
// its time line has its own start and no end, in the pane and in the history's new entry.
TEST_F(MainScanTest, ALaterScanOfTheRunShowsNoEndUntilItHasOne)
{
    FormPrvx dialog;
    ASSERT_NO_FATAL_FAILURE(ScanAllWith(dialog, ID_ACTION_MARK, ActionMark));
    WaitForWorker(dialog);
    ASSERT_TRUE(HasScanEnded(theApp.m_CurrentScan));
    ASSERT_NE(SummaryText(dialog).find(u"] - "), std::u16string::npos) << "the ended scan shows its end";

    std::u16string liveSummary;
    bool ended = true;
    bool storedEnded = true;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.OnCommand(ID_PAUSE_SCAN);
        liveSummary = SummaryText(dialog);
        ended = HasScanEnded(theApp.m_CurrentScan);
        storedEnded = HasScanEnded(theApp.m_ScanHistory.back());
        dialog.OnCommand(ID_PAUSE_SCAN);
    });
    dialog.OnCommand(ID_START_SCAN);
    ASSERT_FALSE(liveSummary.empty()) << "the scan never ran";
    const std::u16string timeLine = liveSummary.substr(0, liveSummary.find(u"\r\n"));
    EXPECT_EQ(timeLine, u"Time: " + TimeOfDayText(theApp.m_CurrentScan.ScanStarted) + u" [" +
                            LocalDateText(theApp.m_CurrentScan.ScanStarted) + u"]");
    EXPECT_FALSE(ended);
    EXPECT_FALSE(storedEnded);
    // Its own end once it has one.
    WaitForWorker(dialog);
    EXPECT_TRUE(HasScanEnded(theApp.m_CurrentScan));
    EXPECT_GE(theApp.m_CurrentScan.ScanEnded.GetDate(), theApp.m_CurrentScan.ScanStarted.GetDate());
    EXPECT_EQ(theApp.m_ScanHistory.size(), 2u);
    EXPECT_EQ(SummaryText(dialog), ScanSummaryText(theApp.m_CurrentScan));
}

TEST_F(MainScanTest, EndingDuringAScanAsksAndEndsOnlyAfterTheScanReturned)
{
    FormPrvx dialog;
    dialog.show();
    dialog.OnCommand(ID_CHECK_ALL);
    bool stillOpen = false;
    QTimer::singleShot(0, &dialog, [&] {
        m_answer = 0;
        dialog.OnCommand(ID_END_SESSION);  // "No": the scan goes on
        m_answer = 1;
        dialog.OnCommand(ID_END_SESSION);  // "Yes": it stops
        stillOpen = dialog.isVisible() && dialog.Store() != nullptr;
    });
    dialog.OnCommand(ID_START_SCAN);
    // The settings overview (extra warnings are on by default), then the question twice.
    ASSERT_EQ(m_questions.size(), 3u);
    EXPECT_EQ(m_questions[0].text, u"Settings Overview:");
    EXPECT_EQ(m_questions[1].text, u"Scan is currently in progress.\r\n\r\nDo you want to halt the scan and exit?");
    EXPECT_EQ(m_questions[2].text, m_questions[1].text);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(Status(dialog).rfind(u"Scan stopped. ", 0), 0u);
    // The dialog ends once the scan has returned, then the store is given back.
    QApplication::processEvents();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Store(), nullptr);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The dialog's prompt that waits for an answer; null when none does.
FormPrompt* OpenPrompt(FormPrvx& dialog)
{
    for (FormPrompt* prompt : dialog.findChildren<FormPrompt*>())
        if (prompt->isVisible() && prompt->Answer() < 0)
            return prompt;
    return nullptr;
}

FormPrompt* WaitForPrompt(FormPrvx& dialog)
{
    QElapsedTimer timer;
    timer.start();
    while (OpenPrompt(dialog) == nullptr && dialog.Scan().IsWorkerRunning() && timer.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Answered prompts delete themselves when the event loop is back; the test has none.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return OpenPrompt(dialog);
}

bool ShowsMessage(cwbPreviewPaneClass* pane, const std::u16string& path)
{
    const PreviewPage expected = MakeMessagePreviewPage(path, theApp.m_strTempFolder);
    return pane->IsNavigationComplete() && pane->Core().Page().headerLines == expected.headerLines &&
           PreviewPageMarkup(pane->Core().Page()) == PreviewPageMarkup(expected);
}

TEST_F(MainScanTest, PromptModeAsksAboutEachDuplicateAndEachButtonMovesItsCounter)
{
    FormPrvx dialog;
    ASSERT_NO_FATAL_FAILURE(ScanAllWith(dialog, ID_ACTION_PROMPT, ActionPrompt));
    const STR_SCAN_ITEM& scan = theApp.m_CurrentScan;
    const int32_t total = scan.TotalDuplicates;

    struct Step {
        size_t button;
        int32_t STR_SCAN_ITEM::*counter; // the counter the answer moves besides the handled count
    } steps[] = {
        {0, &STR_SCAN_ITEM::DuplicatesDeleted},
        {1, &STR_SCAN_ITEM::DuplicatesMarked},
        {2, nullptr},
        {3, &STR_SCAN_ITEM::DuplicatesDisplayed},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button);
        FormPrompt* prompt = WaitForPrompt(dialog);
        ASSERT_NE(prompt, nullptr);
        // Modal to the main dialog, which goes on with its own event loop meanwhile.
        EXPECT_EQ(prompt->parentWidget(), &dialog);
        EXPECT_EQ(prompt->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(dialog.isVisible());
        const std::u16string duplicatePath = prompt->Record().FilePath.Raw();
        const std::u16string originalPath = prompt->Record().OriginalFilePath.Raw();
        EXPECT_NE(duplicatePath, originalPath);
        QElapsedTimer timer;
        timer.start();
        while (!(ShowsMessage(prompt->DuplicatePreview(), duplicatePath) &&
                 ShowsMessage(prompt->OriginalPreview(), originalPath)) &&
               timer.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(ShowsMessage(prompt->DuplicatePreview(), duplicatePath));
        EXPECT_TRUE(ShowsMessage(prompt->OriginalPreview(), originalPath));

        const STR_SCAN_ITEM before = scan;
        prompt->Button(step.button)->click();
        timer.restart();
        while (scan.DuplicatesHandled == before.DuplicatesHandled && timer.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(scan.DuplicatesHandled, before.DuplicatesHandled + 1);
        for (int32_t STR_SCAN_ITEM::*counter : {&STR_SCAN_ITEM::DuplicatesDeleted, &STR_SCAN_ITEM::DuplicatesMarked,
                                                &STR_SCAN_ITEM::DuplicatesDisplayed})
            EXPECT_EQ(scan.*counter, before.*counter + (counter == step.counter ? 1 : 0));
    }

    // A scan started while a prompt is open (as the weekly schedule starts one) waits for the
    // last scan's prompts, which stay usable meanwhile: the user skips the rest, and then the new
    // scan runs.
    ASSERT_NE(WaitForPrompt(dialog), nullptr);
    int32_t skipped = 0;
    QTimer skipper;
    QObject::connect(&skipper, &QTimer::timeout, &dialog, [&] {
        FormPrompt* prompt = OpenPrompt(dialog);
        if (prompt != nullptr && skipped < total - 4) {
            prompt->Button(2)->click();
            ++skipped;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    skipper.start(5);
    dialog.OnCommand(ID_START_SCAN);
    skipper.stop();
    EXPECT_EQ(skipped, total - 4);
    ASSERT_EQ(theApp.m_ScanHistory.size(), 2u);
    const STR_SCAN_ITEM& first = theApp.m_ScanHistory.front();
    EXPECT_EQ(first.DuplicatesHandled, total);
    EXPECT_EQ(first.DuplicatesDeleted, 1);
    EXPECT_EQ(first.DuplicatesMarked, 1);
    EXPECT_EQ(first.DuplicatesDisplayed, 1);
    EXPECT_GT(theApp.m_ScanHistory.back().TotalScanned, 0);
    // One results window for the duplicate added to the results.
    EXPECT_EQ(dialog.Scan().m_nResultsOpened, 1);
    // The new scan asks too, also while the dialog is hidden to the notification area; ending
    // the session closes the open prompt, and the worker stops waiting for its answer.
    FormPrompt* prompt = WaitForPrompt(dialog);
    ASSERT_NE(prompt, nullptr);
    dialog.hide();
    EXPECT_TRUE(prompt->isVisible());
    const STR_SCAN_ITEM second = theApp.m_CurrentScan;
    dialog.Scan().EndSession();
    EXPECT_FALSE(prompt->isVisible());
    dialog.Scan().WaitForWorker();
    EXPECT_FALSE(dialog.Scan().IsWorkerRunning());
    EXPECT_EQ(theApp.m_CurrentScan.DuplicatesHandled, second.DuplicatesHandled);
}

TEST_F(MainScanTest, PagingShowsStoredSummariesFromTheirCopies)
{
    STR_SCAN_ITEM first, second, third;
    first.TotalScanned = 11;
    second.TotalScanned = 22;
    second.ComparisonMethod = 1;
    third.TotalScanned = 33;
    third.ComparisonMethod = 7;
    theApp.m_ScanHistory = {first, second, third};
    FormPrvx dialog;
    // The newest stored summary is on display at the start.
    EXPECT_EQ(dialog.Scan().ShownSummary(), 3);
    EXPECT_EQ(Caption(dialog), u"Scan Summary (3/3)");
    EXPECT_NE(SummaryText(dialog).find(u"Comparison Method: Standard\r\n"), std::u16string::npos);
    dialog.OnCommand(ID_NEXT_SUMMARY);  // the last stays the last
    EXPECT_EQ(Caption(dialog), u"Scan Summary (3/3)");
    dialog.OnCommand(ID_PREVIOUS_SUMMARY);
    EXPECT_EQ(Caption(dialog), u"Scan Summary (2/3)");
    EXPECT_EQ(SummaryText(dialog), ScanSummaryText(second));
    // Paging never writes into the current record (a worker may still count into it).
    EXPECT_EQ(theApp.m_CurrentScan.TotalScanned, 0);
    dialog.OnCommand(ID_FIRST_SUMMARY);
    dialog.OnCommand(ID_PREVIOUS_SUMMARY);  // the first stays the first
    EXPECT_EQ(Caption(dialog), u"Scan Summary (1/3)");
    // A worker that reports its end meanwhile stores its record as the last entry and leaves
    // the page on display.
    theApp.m_CurrentScan.TotalScanned = 44;
    dialog.Scan().OnUpdateScanSummary(3);
    EXPECT_EQ(theApp.m_ScanHistory.back().TotalScanned, 44);
    EXPECT_EQ(theApp.m_ScanHistory.front().TotalScanned, 11);
    EXPECT_EQ(SummaryText(dialog), ScanSummaryText(first));
    // Refused while a scan runs; Clear is not.
    theApp.m_bScanning = true;
    dialog.Scan().OnLastSummary();
    EXPECT_EQ(Caption(dialog), u"Scan Summary (1/3)");
    dialog.Scan().OnClearScanHistory();
    theApp.m_bScanning = false;
    EXPECT_TRUE(theApp.m_ScanHistory.empty());
    EXPECT_EQ(Caption(dialog), u"Scan Summary");
    EXPECT_EQ(SummaryText(dialog), u"");
    dialog.OnCommand(ID_NEXT_SUMMARY);
    EXPECT_EQ(Caption(dialog), u"Scan Summary");
}

// A running scan posts its summary after every message; the dialog draws it again at most every
// 100 ms (drawing it for each message cost more than scanning the message), and the last counts
// reach the screen once the messages stop coming.
TEST_F(MainScanTest, ARunningScansSummaryIsDrawnAtMostTenTimesASecondAndEndsWithTheLastCounts)
{
    FormPrvx dialog;
    dialog.show();
    QApplication::processEvents();
    int drawn = 0;
    int posted = 0;
    std::u16string shown = SummaryText(dialog);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 350) {
        ++theApp.m_CurrentScan.TotalScanned;
        dialog.Scan().PostScanSummary(2);
        ++posted;
        QApplication::processEvents();
        if (SummaryText(dialog) != shown) {
            shown = SummaryText(dialog);
            ++drawn;
        }
    }
    const qint64 elapsed = clock.elapsed();
    ASSERT_GT(posted, 20);
    EXPECT_GE(drawn, 2) << "the summary shows the counts while the scan runs";
    EXPECT_LE(drawn, 2 + elapsed / 100) << posted << " posts in " << elapsed << " ms";

    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < limit)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(SummaryText(dialog), ScanSummaryText(theApp.m_CurrentScan));
}

// The scan asks after every message whether it is to stop; the window handles its events about
// once a display frame (15 ms), not for every message, and still at least once.
TEST_F(MainScanTest, AScanLetsTheWindowHandleItsEventsAboutOncePerFrameNotPerMessage)
{
    FormPrvx dialog;
    dialog.show();
    dialog.OnCommand(ID_ACTION_MARK);
    dialog.OnCommand(ID_CHECK_ALL);
    theApp.m_nCpuThreshold = 100; // no pauses for the machine's load: they handle events too
    int turns = 0;
    QTimer ticker; // fires at every turn of event handling
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start(0);
    QApplication::processEvents();
    turns = 0;
    QElapsedTimer clock;
    clock.start();
    dialog.OnCommand(ID_START_SCAN);
    const qint64 elapsed = clock.elapsed();
    ticker.stop();
    ASSERT_GE(theApp.m_CurrentScan.TotalScanned, 100);
    EXPECT_GE(turns, 1);
    EXPECT_LE(turns, 3 + elapsed / 15) << theApp.m_CurrentScan.TotalScanned << " messages in " << elapsed << " ms";
    WaitForWorker(dialog);
}

TEST(ScanSummaryText, LinesAndSizes)
{
    STR_SCAN_ITEM scan;
    scan.PercentCompleted = 42;
    scan.DuplicatesMarked = 1;
    scan.DuplicatesDeleted = 2;
    scan.DuplicatesDisplayed = 3;
    scan.TotalDuplicates = 4;
    scan.SpaceByDuplicates = 1536;
    scan.TotalOriginals = 5;
    scan.SpaceByOriginals = 0;
    scan.TotalScanned = 6;
    scan.TotalIgnored = 7;
    scan.TotalFilteredOut = 8;
    scan.MailfoldersScanned = 9;
    scan.CFC = 1;
    const std::u16string text = ScanSummaryText(scan);
    const std::u16string tail = u"Completed: 42%\r\n\r\n"
                                u"Comparison Method: Standard\r\n\r\n"
                                u"Duplicates Marked / Deleted / Displayed: 1 / 2 / 3\r\n\r\n"
                                u"Duplicates Count / Occupied Space: 4 / 1.5 KB [1536 bytes]\r\n\r\n"
                                u"Originals Count / Occupied Space: 5 / Zero bytes\r\n\r\n"
                                u"Messages Scanned / Ignored / Filtered Out: 6 / 7 / 8\r\n\r\n"
                                u"Mailfolders Scanned: 9 [Cross-Folders Comparison: On]";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.rfind(u"Time: ", 0), 0u);
    EXPECT_EQ(ScanSummaryCaption(2, 3), u"Scan Summary (2/3)");

    // The time line: the end only once the scan has one (never the zero date of a running scan).
    scan.ScanStarted = COleDateTime(2026, 12, 14, 2, 2, 29);
    const struct {
        const char* what;
        COleDateTime ended;
        std::u16string line;
    } times[] = {
        {"running", COleDateTime(), u"Time: " + TimeOfDayText(scan.ScanStarted) + u" [" +
                                        LocalDateText(scan.ScanStarted) + u"]\r\n\r\n"},
        {"ended", COleDateTime(2026, 12, 14, 2, 2, 34),
         u"Time: " + TimeOfDayText(scan.ScanStarted) + u" [" + LocalDateText(scan.ScanStarted) + u"] - " +
             TimeOfDayText(COleDateTime(2026, 12, 14, 2, 2, 34)) + u" [" +
             LocalDateText(COleDateTime(2026, 12, 14, 2, 2, 34)) + u"]\r\n\r\n"},
    };
    for (const auto& time : times) {
        SCOPED_TRACE(time.what);
        scan.ScanEnded = time.ended;
        const std::u16string summary = ScanSummaryText(scan);
        EXPECT_EQ(summary.substr(0, summary.find(u"Completed:")), time.line);
        EXPECT_EQ(summary.find(u"1899"), std::u16string::npos);
    }

    STR_SESSION_COUNTERS session;
    session.scans = 2;
    session.scanned = 10;
    session.scannedBytes = 2048;
    session.duplicates = 1;
    session.duplicateBytes = 1024;
    const std::u16string info = SessionInformationText(session);
    EXPECT_NE(info.find(u"\r\nNumber of scans: 2\r\nTotal number of messages scanned: 10 [2 KB [2048 bytes]]\r\n"
                        u"Total number of duplicates found: 1 [1024 bytes]"),
              std::u16string::npos)
        << QString::fromStdU16String(info).toStdString();
}

} // namespace

// Closing while the worker still marks the scan's duplicates: the user is asked, with the number
// pending, and nothing is dropped unasked: "Finish" marks every one before the dialog ends,
// "Stop" ends after the one in hand and leaves the rest as they are, counted as not handled.
// Either way the status line ends with the counts of the summary.
class MainScanClosingTest : public MainScanTest, public ::testing::WithParamInterface<int> {};

TEST_P(MainScanClosingTest, ClosingWithPendingActionsAsksAndDropsNothingUnasked)
{
    const bool finish = GetParam() == 1;
    FormPrvx dialog;
    ASSERT_NO_FATAL_FAILURE(ScanAllWith(dialog, ID_ACTION_MARK, ActionMark));
    const STR_SCAN_ITEM& scan = theApp.m_CurrentScan;
    const int32_t total = scan.TotalDuplicates;
    // The worker waits for the GUI thread to mark each duplicate. The scan's own end may have
    // let it mark a first few; from here on this thread runs no events, so the worker stands
    // still with the rest pending.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (dialog.Scan().PendingActions() == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int32_t markedBefore = scan.DuplicatesMarked;
    ASSERT_LT(markedBefore, total);
    const size_t pending = static_cast<size_t>(total - markedBefore);
    while (dialog.Scan().PendingActions() != pending && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(dialog.Scan().PendingActions(), pending);

    m_questions.clear();
    m_answer = finish ? 1 : 0;
    dialog.close();
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0].text, PendingActionsQuestion(pending));
    EXPECT_EQ(m_questions[0].button1, u"&Finish");
    EXPECT_EQ(m_questions[0].button2, u"&Stop");
    // The dialog waits for the worker, then ends by itself.
    EXPECT_TRUE(dialog.isVisible());
    QElapsedTimer timer;
    timer.start();
    while (dialog.isVisible() && timer.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_questions.size(), 1u);
    if (finish) {
        EXPECT_EQ(scan.DuplicatesMarked, total);
        EXPECT_EQ(scan.DuplicatesHandled, total);
    } else {
        // Stopped after the one in hand (the worker was waiting for it): the rest are untouched.
        EXPECT_EQ(scan.DuplicatesMarked, markedBefore + 1);
        EXPECT_EQ(scan.DuplicatesHandled, markedBefore + 1);
    }
    const std::u16string counts = u"Marked: " + IntToText(scan.DuplicatesMarked) + u". Deleted: 0. Displayed: 0.";
    EXPECT_EQ(Status(dialog).rfind(u"Scan completed. ", 0), 0u);
    EXPECT_NE(Status(dialog).find(counts), std::u16string::npos);
    // The summary stored in the history tells the same counts.
    ASSERT_FALSE(theApp.m_ScanHistory.empty());
    EXPECT_EQ(theApp.m_ScanHistory.back().DuplicatesMarked, scan.DuplicatesMarked);
}

INSTANTIATE_TEST_SUITE_P(FinishOrStop, MainScanClosingTest, ::testing::Values(1, 0));

// Presses of the scan button at each moment of a scan's end, as a user's double-click on "Stop
// the Scan" makes them, with the settings' overview turned off; each press stamped with the time
// it was made, on a clock the test keeps. The second press of the double-click never starts a
// scan (a Delete scan least of all), however late it is handled; a press made while the button
// said "Stop the Scan" and handled after the scan ended by itself starts none either; only a
// press made well after the button said "Start the Scan" again does.
uint32_t g_pressClock = 0;

class ScanButtonPressTest : public MainScanTest, public ::testing::WithParamInterface<int32_t> {
protected:
    void TearDown() override
    {
        SetPressClockForTests(nullptr);
        MainScanTest::TearDown();
    }
};

TEST_P(ScanButtonPressTest, APressMeantAsStopNeverStartsAScan)
{
    const int32_t action = GetParam();
    enum class Second { None, DuringTheScan, QueuedAtTheEnd, HeldDownThroughTheEnd, RightAfterTheEnd, WellAfterTheEnd };
    enum class First { None, WhileTheScanRuns, AsTheScanWindsDown };
    struct Case {
        const char* what;
        First first; // the first press "Stop the Scan"; without it the scan ends by itself
        Second second;
        int scans;
    };
    constexpr First kNone = First::None, kRuns = First::WhileTheScanRuns, kWindsDown = First::AsTheScanWindsDown;
    const Case cases[] = {
        {"both presses while the scan runs", kRuns, Second::DuringTheScan, 1},
        {"the second press waiting as the scan ends", kRuns, Second::QueuedAtTheEnd, 1},
        {"the second press held down through the end", kRuns, Second::HeldDownThroughTheEnd, 1},
        {"the second press right after the end", kRuns, Second::RightAfterTheEnd, 1},
        {"a press handled in the scan's own end, which lets events through", kWindsDown, Second::None, 1},
        {"a press made during the scan, waiting as it ends by itself", kNone, Second::QueuedAtTheEnd, 1},
        {"a press right after the scan ended by itself", kNone, Second::RightAfterTheEnd, 1},
        {"a deliberate press well after the end", kRuns, Second::WellAfterTheEnd, 2},
    };
    // The moments of the story: the dialog is set up, the Start press, the button says "Stop
    // the Scan", the first press while the scan runs, the button says "Start the Scan" again.
    constexpr uint32_t kSetUp = 10000, kStart = 11000, kStopShown = 11050, kFirst = 12000, kEnd = 12300;
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on a store of its own: the Delete scans empty theirs of duplicates.
        const std::string root = m_scratch.Native("root-" + std::to_string(++number));
        const ScopedVariable platformRoot{"PRVX_PLATFORM_ROOT", root};
        ASSERT_NO_FATAL_FAILURE(StartAppOnDemoStore(root));
        theApp.m_bDisplayExtraWarnings = false;
        g_pressClock = kSetUp;
        SetPressClockForTests([] { return g_pressClock; });
        FormPrvx dialog;
        ASSERT_TRUE(dialog.IsSetUp());
        dialog.show();
        dialog.OnCommand(action == ActionDelete ? ID_ACTION_DELETE : ID_ACTION_DISPLAY);
        dialog.OnCommand(ID_CHECK_ALL);
        dialog.Scan().m_OpenResults = [](const STR_RESULTS_INPUT&) {};
        auto* button = qobject_cast<QToolButton*>(dialog.Control(ID_START_SCAN));
        ASSERT_NE(button, nullptr);
        const QPointF middle = QRectF(button->rect()).center();
        const auto event = [&](QEvent::Type type, uint32_t made) {
            auto* mouse = new QMouseEvent(type, middle, button->mapToGlobal(middle), Qt::LeftButton,
                                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                          Qt::NoModifier);
            mouse->setTimestamp(made);
            return std::unique_ptr<QMouseEvent>(mouse);
        };
        const auto send = [&](QEvent::Type type, uint32_t made) { QCoreApplication::sendEvent(button, event(type, made).get()); };
        const auto post = [&](QEvent::Type type, uint32_t made) {
            QCoreApplication::postEvent(button, event(type, made).release());
        };
        const auto click = [&](uint32_t made) {
            send(QEvent::MouseButtonPress, made);
            send(QEvent::MouseButtonRelease, made + 60);
        };
        bool firstSent = false;
        dialog.Scan().m_OnStopCheck = [&] {
            // The scan ends as it began: it asks after the stop once more when it no longer counts
            // as running, and lets events through then too.
            const bool windingDown = !theApp.m_bScanning;
            if (c.first == kNone || firstSent || windingDown != (c.first == kWindsDown))
                return;
            firstSent = true;
            g_pressClock = kFirst + 10;
            click(kFirst); // "Stop the Scan"
            if (c.second == Second::DuringTheScan)
                click(kFirst + 150);
            if (c.second == Second::HeldDownThroughTheEnd)
                send(QEvent::MouseButtonPress, kFirst + 150);
        };
        dialog.Scan().m_OnScanReturned = [&] {
            if (c.second == Second::QueuedAtTheEnd) {
                // Made while the button still said "Stop the Scan", handled once it says "Start".
                post(QEvent::MouseButtonPress, kFirst + 150);
                post(QEvent::MouseButtonRelease, kFirst + 210);
            } else if (c.second == Second::HeldDownThroughTheEnd) {
                post(QEvent::MouseButtonRelease, kEnd + 50);
            }
            g_pressClock = kEnd;
        };
        g_pressClock = kStopShown;
        click(kStart); // "Start the Scan"
        dialog.Scan().m_OnStopCheck = nullptr;
        dialog.Scan().m_OnScanReturned = nullptr;
        ASSERT_EQ(theApp.m_nSessionScans, 1);
        EXPECT_EQ(button->text(), QStringLiteral("&Start the Scan"));
        QCoreApplication::processEvents();
        g_pressClock = kEnd + 2000;
        if (c.second == Second::RightAfterTheEnd)
            click(c.first != kNone ? kFirst + 350 : kEnd + 200);
        if (c.second == Second::WellAfterTheEnd)
            click(kEnd + 1000);
        QCoreApplication::processEvents();
        EXPECT_EQ(theApp.m_nSessionScans, c.scans);
        EXPECT_FALSE(theApp.m_bScanning);
        ASSERT_NO_FATAL_FAILURE(WaitForWorker(dialog));
        EXPECT_EQ(theApp.m_ScanHistory.size(), static_cast<size_t>(c.scans));
        // Every scan kept has its own start and end.
        for (const STR_SCAN_ITEM& scan : theApp.m_ScanHistory)
            EXPECT_TRUE(HasScanEnded(scan));
    }
}

INSTANTIATE_TEST_SUITE_P(DisplayOrDelete, ScanButtonPressTest, ::testing::Values(ActionDisplay, ActionDelete));

// A scan started while the last scan's worker is still deleting keeps each history entry its
// own: the first carries its end and its deletions, the second its own start, end and counts.
TEST_F(MainScanTest, AScanStartedWhileTheLastWorkerStillDeletesKeepsEachEntryItsOwn)
{
    theApp.m_bDisplayExtraWarnings = false;
    FormPrvx dialog;
    ASSERT_NO_FATAL_FAILURE(ScanAllWith(dialog, ID_ACTION_DELETE, ActionDelete));
    const int32_t duplicates = theApp.m_CurrentScan.TotalDuplicates;
    // The worker waits for the window's thread to carry out its deletions; the next scan is
    // asked for before it could.
    ASSERT_TRUE(dialog.Scan().IsWorkerRunning());
    dialog.OnCommand(ID_START_SCAN);
    ASSERT_NO_FATAL_FAILURE(WaitForWorker(dialog));
    ASSERT_EQ(theApp.m_ScanHistory.size(), 2u);
    const STR_SCAN_ITEM& first = theApp.m_ScanHistory[0];
    const STR_SCAN_ITEM& second = theApp.m_ScanHistory[1];
    EXPECT_TRUE(HasScanEnded(first));
    EXPECT_EQ(first.DuplicatesDeleted, duplicates);
    EXPECT_EQ(first.PercentCompleted, 100);
    EXPECT_TRUE(HasScanEnded(second));
    EXPECT_GE(second.ScanStarted.GetDate(), first.ScanEnded.GetDate());
    EXPECT_GE(second.ScanEnded.GetDate(), second.ScanStarted.GetDate());
    EXPECT_EQ(second.DuplicatesDeleted, 0) << "the first scan's deletions were counted into the second";
    EXPECT_EQ(second.PercentCompleted, 100);
    EXPECT_GT(second.TotalScanned, 1);
}
