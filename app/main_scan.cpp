/*
 * Runs scans from the main dialog and acts as host for the scan driver and its worker. OnCommand
 * routes the scan and summary commands. OnStartScan builds the scan list from the folder tree,
 * disables the controls and runs the driver's ScanFolders to its end; meanwhile the driver calls
 * back for progress, status, summaries and event pumping, so commands handled during a scan run
 * nested inside that call. The worker's requests reach this object through a queue pumped from the
 * event loop. Summaries page through theApp's scan history by a 1-based shown number, 0 meaning
 * none, and EndSession's ending flag turns later requests into no-ops.
 */
#include "app/main_scan.h"

#include "app/form_prvx.h"
#include "app/form_prvx_layout.h"
#include "app/main_commands.h"
#include "app/main_dialog_questions.h"
#include "app/main_timers.h"
#include "app/scan_summary.h"
#include "controls/dynamic_label.h"
#include "controls/open_windows.h"
#include "controls/press_gate.h"
#include "controls/resource_images.h"
#include "controls/status_bar.h"
#include "engine/prvx_app.h"
#include "engine/store_actions.h"
#include "results/form_results.h"
#include "text/numbers.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QTreeWidget>

#include <algorithm>

namespace {

QString ToQString(std::u16string_view text)
{
    return QStringView(text).toString();
}

// Commands the dialog still carries out while a scan runs.
bool AllowedDuringScan(uint32_t id)
{
    switch (id) {
    // Start stays live because during a scan the same command only raises the stop flag (see
    // OnStartScan).
    case ID_START_SCAN:
    case ID_PAUSE_SCAN:
    case ID_END_SESSION:
    case ID_ALWAYS_ON_TOP:
    case ID_CLEAR_SCAN_HISTORY:
    case ID_CONTINUE_IN_BACKGROUND:
        return true;
    default:
        return false;
    }
}

// How often a running scan's summary is drawn again at most.
constexpr std::chrono::milliseconds kSummaryInterval{100};
// How often a running scan lets the window handle its events at most (about a display's frame).
constexpr std::chrono::milliseconds kPumpInterval{15};

// Switched as one group by EnableControls, together with the filter editor below and the whole
// menu bar.
constexpr uint32_t kOptionButtons[] = {ID_CROSS_FOLDERS, ID_STANDARD_METHOD, ID_LIGHT_METHOD, ID_ACTION_DELETE,
                                       ID_ACTION_MARK,   ID_ACTION_PROMPT,   ID_ACTION_DISPLAY};
constexpr uint32_t kFilterEditor[] = {IDC_FOLDER_TREE,  IDC_FILTER_CRITERIA, IDC_FILTER_CONDITION, IDC_FILTER_VALUE,
                                      IDC_FILTER_LIST,  IDC_MATCH_CASE,      IDC_FILTER_TEXT,      IDC_FILTER_SIZE,
                                      IDC_FILTER_DATE,  IDC_ADD_FILTER,      IDC_UPDATE_FILTER};
// Only disabled for a scan; afterwards the dialog's UpdateFilterCommands decides which of them
// come back, instead of all being enabled.
constexpr uint32_t kFilterSelectionCommands[] = {ID_FILTER_EDIT, ID_FILTER_REMOVE, ID_FILTER_MOVE_UP,
                                                 ID_FILTER_MOVE_DOWN};

} // namespace

bool IsCommandAllowedDuringScan(uint32_t id)
{
    return AllowedDuringScan(id);
}

CMainScan::CMainScan(FormPrvx& dialog) : m_dialog(dialog)
{
    // The worker's requests wake the event loop; they run whenever the GUI thread handles events.
    m_queue.SetWakeUp([this] {
        // A queued call to this object runs PumpPending on the GUI thread, whichever thread called
        // the wake-up.
        QMetaObject::invokeMethod(this, [this] { m_queue.PumpPending(); }, Qt::QueuedConnection);
    });
    // The driver reports its worker's end here; the tree refresh and a pending close follow in
    // OnWorkerFinished.
    m_driver.m_OnWorkerFinished = [this] { OnWorkerFinished(); };
    // Single-shot: OnRunningSummary arms it once for what is left of the interval, so a burst of
    // posts ends in one late redraw with the final counts.
    m_runningSummaryTimer.setSingleShot(true);
    connect(&m_runningSummaryTimer, &QTimer::timeout, this, [this] {
        // Recorded before drawing, so the next OnRunningSummary measures its interval from this
        // draw.
        m_runningSummaryDrawn = std::chrono::steady_clock::now();
        OnUpdateScanSummary(2);
    });
    // While another program holds the store, the windows keep painting and the status line
    // says what the action waits for (the results windows' status lines too: a Delete there
    // waits the same way); the user's input waits until the action is done or refused, as
    // during a run of actions.
    m_lockWait.Waiting = [this](const std::u16string& text) { ShowStoreWait(text); };
    m_lockWait.Ended = [this] { ShowStoreWait(std::u16string()); };
    // Waits out the pause while paint, timer and posted events still run; clicks and keys stay
    // queued until it returns.
    m_lockWait.Pause = [](std::chrono::milliseconds pause) {
        QEventLoop loop;
        QTimer::singleShot(pause, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    };
}

// Stop is asked for and prompts are dropped first, so the wait that follows is only for the worker
// to wind down.
CMainScan::~CMainScan()
{
    EndSession();
    WaitForWorker();
}

bool CMainScan::IsWorkerRunning() const
{
    // No worker and a finished worker both count as not running.
    return m_driver.m_pResults && !m_driver.m_pResults->IsFinished();
}

size_t CMainScan::PendingActions() const
{
    return IsWorkerRunning() ? m_driver.m_pResults->PendingActions() : 0;
}

void CMainScan::StopWorkerAfterCurrent()
{
    if (m_driver.m_pResults)
        m_driver.m_pResults->Stop();
}

std::shared_ptr<cwtResults> CMainScan::TakeFinishedWorker()
{
    // Moving out leaves m_pResults empty, so IsWorkerRunning and WaitForWorker see no worker
    // afterwards; a worker still running stays in place and null is returned.
    if (m_driver.m_pResults && m_driver.m_pResults->IsFinished())
        return std::move(m_driver.m_pResults);
    return nullptr;
}

// With ActionDelete and 3 pending this gives "Deleting duplicates... 3 still pending."; any mode
// other than delete or mark gets the general wording.
std::u16string PendingActionsText(size_t pending, int32_t mode)
{
    const std::u16string doing = mode == ActionDelete ? u"Deleting duplicates... "
                                 : mode == ActionMark ? u"Marking duplicates as read... "
                                                      : u"Handling duplicates... ";
    return doing + ULongToText(static_cast<unsigned long>(pending)) + u" still pending.";
}

void CMainScan::EndSession()
{
    // Set first, so requests the worker has already queued (deletions, marks, prompts, results
    // windows) return at once and summaries are no longer drawn.
    m_bEnding = true;
    if (m_driver.m_pResults)
        m_driver.m_pResults->Stop();
    // An open prompt counts as cancelled: it goes with the session.
    for (const QPointer<QWidget>& prompt : m_openPrompts) {
        // The QPointer is null for a prompt that has already deleted itself; deleteLater leaves
        // the deletion to the event loop.
        if (prompt) {
            prompt->hide();
            prompt->deleteLater();
        }
    }
    m_openPrompts.clear();
}

void CMainScan::WaitForWorker()
{
    // The callback pumps m_queue, so the worker's requests are still answered on this thread while
    // it blocks.
    if (m_driver.m_pResults)
        m_driver.m_pResults->WaitUntilDone([this] { m_queue.WaitAndPump(10); });
}

std::u16string PendingActionsQuestion(size_t pending)
{
    return u"Duplicates are still being handled: " + ULongToText(static_cast<unsigned long>(pending)) +
           u" still pending.\r\n\r\nFinish them before exiting, or stop after the current one and leave the "
           u"rest as they are?";
}

void CMainScan::OnWorkerFinished()
{
    // The worker's deletions are all carried out now: the tree shows the new message counts.
    if (!m_bEnding && !theApp.m_bScanning && theApp.m_CurrentScan.DuplicatesDeleted > 0)
        m_dialog.OnCommand(ID_REFRESH_FOLDERS);
    // Posted, so the close comes only after WorkerFinished is emitted and this call has returned.
    if (m_dialog.m_bEndAfterWorker)
        QMetaObject::invokeMethod(&m_dialog, [dialog = &m_dialog] { dialog->close(); }, Qt::QueuedConnection);
    emit WorkerFinished();
}

bool CMainScan::OnCommand(uint32_t id)
{
    // True only for the eight scan and summary commands handled here; false tells the caller the
    // id was not taken.
    switch (id) {
    case ID_START_SCAN:
        OnStartScan();
        return true;
    case ID_PAUSE_SCAN:
        OnPause();
        return true;
    case ID_PREVIOUS_SUMMARY:
        OnPreviousSummary();
        return true;
    case ID_NEXT_SUMMARY:
        OnNextSummary();
        return true;
    case ID_FIRST_SUMMARY:
        OnFirstSummary();
        return true;
    case ID_LAST_SUMMARY:
        OnLastSummary();
        return true;
    case ID_CLEAR_SCAN_HISTORY:
        OnClearScanHistory();
        return true;
    case ID_SESSION_INFORMATION:
        OnSessionInformation();
        return true;
    default:
        return false;
    }
}

// --- Start the Scan ------------------------------------------------------------------------

bool CMainScan::ConfirmSettings()
{
    const auto yesNo = [](bool value) { return std::u16string(value ? u"Yes" : u"No"); };
    std::u16string action;
    switch (m_dialog.m_nAction) {
    case ActionDelete:
        action = u"Delete";
        break;
    case ActionMark:
        action = u"Mark (As specified via settings category: 'Duplicates Marking')";
        break;
    case ActionPrompt:
        action = u"Prompt";
        break;
    default:
        action = u"Display Results (Manual action)";
        break;
    }
    // Shown as On when any of the three auto-stop switches is set or the hour limit is not zero.
    const bool autoStop = theApp.m_bAutoStopCountDuplicates || theApp.m_bAutoStopCountScanned ||
                          theApp.m_bAutoStopTime || theApp.m_nAutoStopAfterHours != 0;
    STR_QUESTION question;
    question.text = u"Settings Overview:";
    // Each label carries tabs, so that the values line up in one column of the details text.
    question.details =
        u"Scanning Method: " + std::u16string(theApp.m_nMethod == 1 ? u"\t\t\tLight" : u"\t\t\tStandard") + u"\r\n" +
        u"Number of checked folders: \t\t" + QString::number(m_driver.m_ScanList.size()).toStdU16String() +
        u"\r\n" + u"Cross-Folders Comparison: \t\t" +
        yesNo(theApp.m_bCrossFoldersComparison) + u"\r\n" + u"Filters Suspended: \t\t\t" +
        yesNo(theApp.m_bFiltersSuspended) + u"\r\n" + u"Action to Perform on Duplicates: \t" + action + u"\r\n" +
        u"Auto-Stop Scanning: \t\t" + (autoStop ? u"On" : u"Off") + u"\r\n" + u"Scanning Speed: \t\t\t" +
        theApp.GetScanningSpeedName() + u"\r\n\r\n" + u"Start the scan now?";
    question.caption = theApp.m_Settings.m_productName;
    question.button1 = u"&Start";
    question.button2 = u"&Cancel";
    question.icon1 = 129;
    question.icon2 = theApp.m_nMethod == 1 ? 204 : 203;
    question.parent = &m_dialog;
    // The second button, Escape included, gives 0 and cancels the start.
    return AskMainDialogQuestion(question) != 0;
}

void CMainScan::SetScanButton(bool scanning)
{
    // Kept beside theApp.m_bScanning: OnStartScan takes a press as Stop while either flag is set,
    // and this one stays set until the button has been turned back after the scan.
    m_bScanUnderWay = scanning;
    if (auto* button = qobject_cast<QAbstractButton*>(m_dialog.Control(ID_START_SCAN))) {
        button->setText(scanning ? QStringLiteral("&Stop the Scan") : QStringLiteral("&Start the Scan"));
        button->setIcon(LoadIconResource(scanning ? 246 : 245, 16, 16));
        // Drawn now, and only then the moment taken from which a press means what it says.
        button->repaint();
        PressMeaningChanged(*button);
    }
}

void CMainScan::OnStartScan()
{
    // Nested inside the running scan's event pumping: it only raises the stop flag, and the outer
    // OnStartScan call, still inside ScanFolders, winds the scan down.
    if (m_bScanUnderWay || theApp.m_bScanning) {
        theApp.m_bStop = true;
        return;
    }
    // A session that is ending starts no new scan.
    if (m_bEnding)
        return;
    // Both are cleared first, so nothing from the last scan remains in what BuildScanList hands
    // back.
    m_driver.m_ScanList.clear();
    m_driver.m_nTotalMessages = 0;
    m_dialog.FolderTree().BuildScanList(m_driver.m_ScanList, m_driver.m_nTotalMessages);
    if (m_driver.m_ScanList.empty()) {
        STR_QUESTION question;
        question.text = u"Please check at least one mailfolder.";
        question.caption = theApp.m_Settings.m_productName;
        question.icon1 = 129;
        question.parent = &m_dialog;
        AskMainDialogQuestion(question);
        return;
    }
    // A scheduled start never asks; with extra warnings on, Cancel in the overview returns before
    // any state has changed.
    if (theApp.m_bDisplayExtraWarnings && !m_dialog.m_bScheduledStart && !ConfirmSettings())
        return;

    // Stop and pause are cleared before the run, so a flag left from the last scan cannot end or
    // hold this one at once.
    m_dialog.Timers().OnScanStarting();
    theApp.m_MailStore.CloseMessageWindows();
    theApp.m_bScanning = true;
    theApp.m_bStop = false;
    theApp.m_bPause = false;
    ++theApp.m_nSessionScans;
    DisableControlsForScan();
    SetScanButton(true);
    // The colour is a COLORREF with red in the low byte, then green, then blue: 0x00FF8000 gives
    // red 0, green 128, blue 255 for the bar's highlight.
    if (auto* progress = qobject_cast<QProgressBar*>(m_dialog.Control(IDC_PROGRESS))) {
        QPalette palette = progress->palette();
        const COLORREF colour = theApp.m_crProgressBar;
        palette.setColor(QPalette::Highlight, QColor(static_cast<int>(colour & 0xFF),
                                                     static_cast<int>((colour >> 8) & 0xFF),
                                                     static_cast<int>((colour >> 16) & 0xFF)));
        progress->setPalette(palette);
    }

    if (theApp.m_bScanInTheBackground)
        m_dialog.HideToTray();

    m_driver.m_pStore = m_dialog.Store();
    m_driver.m_nAction = m_dialog.m_nAction;
    // Returns only when the scan has ended; until then the driver calls back into this object, and
    // commands handled in its event pumps run nested inside this call.
    m_driver.ScanFolders();
    // Cleared right after the scan, so m_OnScanReturned and the steps below see no scan running.
    theApp.m_bScanning = false;
    if (m_OnScanReturned)
        m_OnScanReturned();

    if (theApp.m_bScanInTheBackground)
        m_dialog.ShowFromTray();
    m_dialog.Timers().OnScanEnded();

    // Cleared again, so a stop that ended this scan does not carry into the next.
    theApp.m_bStop = false;
    theApp.m_bPause = false;
    m_dialog.m_bScheduledStart = false;
    EnableControlsAfterScan();
    // Only unchecks Pause; EnableControlsAfterScan has already disabled it.
    SetPauseButton(std::nullopt, false);
    // Presses made until now were meant for the scan, however late they come (see
    // controls/press_gate.h).
    SetScanButton(false);
    // The tree is reloaded when the worker is done with its deletions (OnWorkerFinished), not
    // here: the worker has only just been handed its duplicates.
    if (m_dialog.m_bEndAfterScan)
        QMetaObject::invokeMethod(&m_dialog, [dialog = &m_dialog] { dialog->close(); }, Qt::QueuedConnection);
}

// An empty argument keeps that state as it is, so enabled and checked are changed independently.
void CMainScan::SetPauseButton(std::optional<bool> enabled, std::optional<bool> pressed)
{
    auto* pause = qobject_cast<QAbstractButton*>(m_dialog.Control(ID_PAUSE_SCAN));
    if (pause == nullptr)
        return;
    if (enabled)
        pause->setEnabled(*enabled);
    if (pressed)
        pause->setChecked(*pressed);
    // Pause turns into Resume and back: a press on its way meant the other.
    PressMeaningChanged(*pause);
}

void CMainScan::OnPause()
{
    // Outside a scan the button is only unchecked again.
    if (!theApp.m_bScanning) {
        SetPauseButton(std::nullopt, false);
        return;
    }
    // The flag toggles, and both the button and the timers are set from it, which keeps all three
    // in step.
    theApp.m_bPause = !theApp.m_bPause;
    SetPauseButton(std::nullopt, theApp.m_bPause);
    m_dialog.Timers().OnPauseChanged(theApp.m_bPause);
}

void CMainScan::DisableControlsForScan()
{
    // Pause is the exception to the group: it is enabled only while scanning.
    EnableControls(false);
    for (uint32_t id : kFilterSelectionCommands)
        if (QAction* action = m_dialog.Action(id))
            action->setEnabled(false);
    SetPauseButton(true, std::nullopt);
}

void CMainScan::EnableControlsAfterScan()
{
    EnableControls(true);
    m_dialog.UpdateFilterCommands();
    SetPauseButton(false, std::nullopt);
}

void CMainScan::EnableControls(bool enable)
{
    for (uint32_t id : kOptionButtons)
        if (QWidget* control = m_dialog.Control(id))
            control->setEnabled(enable);
    for (uint32_t id : {ID_PREVIOUS_SUMMARY, ID_NEXT_SUMMARY})
        if (QWidget* control = m_dialog.Control(id))
            control->setEnabled(enable);
    // Every top-level menu is switched, which greys out the whole menu bar for the scan.
    if (QMenuBar* menuBar = m_dialog.MenuBar())
        for (QAction* menu : menuBar->actions())
            menu->setEnabled(enable);
    for (uint32_t id : kFilterEditor)
        if (QWidget* control = m_dialog.Control(id))
            control->setEnabled(enable);
}

// --- Scan host -----------------------------------------------------------------------------

void CMainScan::PumpMainWindowEvents()
{
    // Runs on every call, before the throttle below, so it is not skipped when events are not
    // pumped.
    if (m_OnStopCheck)
        m_OnStopCheck();
    // The scan asks after every message whether it is to stop or pause; the window's events are
    // handled at most every kPumpInterval, which keeps it responsive at a fraction of the cost.
    const auto now = std::chrono::steady_clock::now();
    // Calls 5 ms and 12 ms after the last pump return at once; one 16 ms after it pumps and
    // restarts the count.
    if (now - m_lastPump < kPumpInterval)
        return;
    m_lastPump = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CMainScan::PumpAllEvents()
{
    // Unthrottled, for callers that need every pending event handled now.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CMainScan::SetProgress(int32_t percent)
{
    if (auto* progress = qobject_cast<QProgressBar*>(m_dialog.Control(IDC_PROGRESS)))
        progress->setValue(percent);
}

void CMainScan::ShowStoreWait(const std::u16string& text)
{
    // An empty text means the wait has ended and shows "Ready."; during a scan the main status
    // line is left to the scan, while results windows always get the text.
    const std::u16string shown = text.empty() ? std::u16string(u"Ready.") : text;
    if (!text.empty() || !theApp.m_bScanning)
        SetStatusText(shown, ScanStatusNone);
    for (QWidget* window : OpenWindows()) {
        if (auto* results = qobject_cast<FormResults*>(window))
            results->SetStatusText(shown);
    }
}

void CMainScan::SetStatusText(const std::u16string& text, ScanStatusIcon icon)
{
    CStatusBarEx* statusBar = m_dialog.StatusBar();
    if (statusBar == nullptr)
        return;
    // With ScanStatusNone the pane keeps its current icon, and only the text changes.
    if (icon != ScanStatusNone)
        statusBar->SetPaneIcon(0, LoadIconResource(static_cast<uint32_t>(icon), 13, 13));
    statusBar->SetPaneText(0, text);
}

void CMainScan::UpdateScanSummary(int32_t mode)
{
    // Mode 3 reaches the clock as 0; only OnUpdateScanSummary sees the 3 that stores the finished
    // summary.
    m_clock.UpdateScanSummary(mode == 3 ? 0 : mode); // the scan's start for the hour count
    OnUpdateScanSummary(mode);
}

void CMainScan::PostScanSummary(int32_t mode)
{
    // Every mode but the running one gets its own queued call, so none of those updates is lost.
    if (mode != 2) {
        QMetaObject::invokeMethod(this, [this, mode] { OnUpdateScanSummary(mode); }, Qt::QueuedConnection);
        return;
    }
    // A running scan posts after every message: one post waits at a time.
    if (m_runningSummaryPosted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_runningSummaryPosted = false;
            OnRunningSummary();
        },
        Qt::QueuedConnection);
}

void CMainScan::OnRunningSummary()
{
    const auto now = std::chrono::steady_clock::now();
    const auto since = now - m_runningSummaryDrawn;
    // Drawn 40 ms ago: the timer is armed for 60 ms and this call returns; later calls within
    // those 60 ms find it active and add nothing.
    if (since < kSummaryInterval) {
        if (!m_runningSummaryTimer.isActive())
            m_runningSummaryTimer.start(
                std::chrono::ceil<std::chrono::milliseconds>(kSummaryInterval - since));
        return;
    }
    // Drawing now makes an armed catch-up redraw redundant.
    m_runningSummaryTimer.stop();
    m_runningSummaryDrawn = now;
    OnUpdateScanSummary(2);
}

int32_t CMainScan::ElapsedHours()
{
    return m_dialog.Timers().m_nElapsedHours;
}

void CMainScan::SetPauseButtonPressed(bool pressed)
{
    SetPauseButton(std::nullopt, pressed);
}

// --- Worker's requests ---------------------------------------------------------------------

int32_t CMainScan::Prompt(const STR_FILE_ITEM&)
{
    // The dialog never waits for the user here: its prompt answers through BeginPrompt.
    return ActionPrompt; // skipped
}

void CMainScan::BeginPrompt(const STR_FILE_ITEM& duplicate, const std::function<void(int32_t)>& answer)
{
    // With no prompt function installed, or the session ending, the duplicate is answered at once
    // as skipped.
    if (m_bEnding || !m_Prompt) {
        answer(ActionPrompt); // skipped
        return;
    }
    // Only the prompts still open are kept.
    std::erase_if(m_openPrompts, [](const QPointer<QWidget>& prompt) { return prompt.isNull(); });
    if (QWidget* prompt = m_Prompt(duplicate, answer))
        m_openPrompts.emplace_back(prompt);
}

// After EndSession nothing is deleted and 0 is returned in place of the store call's result.
int32_t CMainScan::DeleteMessage(const STR_FILE_ITEM& item)
{
    if (m_bEnding)
        return 0;
    // m_lockWait lets the store call pause and report while another program holds the store (see
    // the constructor).
    return OnDeleteMessage(m_dialog.Store(), item, theApp.m_strErrorsFile, &m_lockWait);
}

int32_t CMainScan::MarkMessage(const STR_FILE_ITEM& item)
{
    if (m_bEnding)
        return 0;
    return OnMarkMessage(m_dialog.Store(), item, theApp.m_strErrorsFile, &m_lockWait);
}

void CMainScan::ActionsPending(size_t pending, int32_t mode)
{
    // A few times a second, and the last one always: the scan's own status line is not
    // overwritten while it runs.
    constexpr auto kPendingInterval = std::chrono::milliseconds(250);
    const auto now = std::chrono::steady_clock::now();
    // Calls 100 ms apart while 5 remain show only every third; the call with 0 pending always
    // shows, unless a scan is running.
    if (theApp.m_bScanning || (pending != 0 && now - m_pendingShown < kPendingInterval))
        return;
    m_pendingShown = now;
    SetStatusText(PendingActionsText(pending, mode), ScanStatusNone);
}

void CMainScan::CommitStoreChanges()
{
    ::CommitStoreChanges(m_dialog.Store(), theApp.m_strErrorsFile, &m_lockWait);
}

void CMainScan::OpenResults(STR_RESULTS_INPUT input)
{
    if (m_bEnding)
        return;
    // Counted even when no opener is installed.
    ++m_nResultsOpened;
    if (m_OpenResults)
        m_OpenResults(std::move(input));
}

// --- Summary -------------------------------------------------------------------------------

void CMainScan::RenderSummary(const STR_SCAN_ITEM& scan)
{
    // The caption numbers the shown entry against the history size; the text is drawn from the
    // record passed in.
    if (auto* caption = qobject_cast<QLabel*>(m_dialog.Control(IDC_SUMMARY_CAPTION)))
        caption->setText(ToQString(ScanSummaryCaption(m_driver.m_nShownSummary, theApp.m_ScanHistory.size())));
    if (auto* text = qobject_cast<CDynamicLabel*>(m_dialog.Control(IDC_SUMMARY_TEXT)))
        text->SetLabelText(ScanSummaryText(scan), true);
}

void CMainScan::OnUpdateScanSummary(int32_t mode)
{
    // Stored even while ending, so the history keeps the finished scan; only the drawing is
    // skipped.
    if (mode == 3)
        StoreFinishedScanSummary();
    if (m_bEnding)
        return;
    // A stored summary paged to stays on display, from its own copy, when the last scan's worker
    // reports; the last entry is the current record's.
    const int32_t shown = m_driver.m_nShownSummary;
    // With 4 stored and entry 2 shown, index 1 is drawn; with entry 4 (the last) or 0 shown, the
    // current record is drawn, so the last entry follows the worker's counts.
    if (shown >= 1 && shown < static_cast<int32_t>(theApp.m_ScanHistory.size()))
        RenderSummary(theApp.m_ScanHistory[static_cast<size_t>(shown - 1)]);
    else
        RenderSummary(theApp.m_CurrentScan);
}

// Callers keep number within 1 to the history size; outside that range the index below would not
// exist.
void CMainScan::ShowStoredSummary(int32_t number)
{
    m_driver.m_nShownSummary = number;
    const size_t stored = theApp.m_ScanHistory.size();
    // The last entry belongs to the last scan, whose worker may still count into the current
    // record: it is shown from that record. Any other entry is shown from its own copy and never
    // reaches the record.
    if (number == static_cast<int32_t>(stored) && IsWorkerRunning())
        RenderSummary(theApp.m_CurrentScan);
    else
        RenderSummary(theApp.m_ScanHistory[static_cast<size_t>(number - 1)]);
}

void CMainScan::OnPreviousSummary()
{
    if (theApp.m_bScanning || theApp.m_ScanHistory.empty())
        return;
    const int32_t stored = static_cast<int32_t>(theApp.m_ScanHistory.size());
    // Showing 3 of 5 moves to 2; showing 1 stays at 1; showing 0, or a number beyond the history,
    // moves to 1.
    int32_t number = m_driver.m_nShownSummary - 1;
    if (number < 1 || m_driver.m_nShownSummary > stored)
        number = 1;
    ShowStoredSummary(number);
}

void CMainScan::OnNextSummary()
{
    if (theApp.m_bScanning || theApp.m_ScanHistory.empty())
        return;
    const int32_t stored = static_cast<int32_t>(theApp.m_ScanHistory.size());
    // Showing 3 of 5 moves to 4; showing 5 stays at 5; showing 0 moves to the last.
    int32_t number = m_driver.m_nShownSummary + 1;
    if (number > stored || m_driver.m_nShownSummary < 1)
        number = stored;
    ShowStoredSummary(number);
}

void CMainScan::OnFirstSummary()
{
    ShowSummaryAtEnd(false);
}

void CMainScan::OnLastSummary()
{
    ShowSummaryAtEnd(true);
}

void CMainScan::ShowSummaryAtEnd(bool last)
{
    if (theApp.m_bScanning)
        return;
    // With nothing stored the summary is blanked, and the shown number becomes 0, which paging
    // treats as none.
    if (theApp.m_ScanHistory.empty()) {
        m_driver.m_nShownSummary = 0;
        ShowEmptySummary();
        return;
    }
    ShowStoredSummary(last ? static_cast<int32_t>(theApp.m_ScanHistory.size()) : 1);
}

void CMainScan::OnClearScanHistory()
{
    // Allowed during a scan; with 0 shown, the next running summary is drawn from the current
    // record.
    m_driver.m_nShownSummary = 0;
    theApp.m_ScanHistory.clear();
    ShowEmptySummary();
}

void CMainScan::ShowEmptySummary()
{
    if (auto* caption = qobject_cast<QLabel*>(m_dialog.Control(IDC_SUMMARY_CAPTION)))
        caption->setText(QStringLiteral("Scan Summary"));
    if (auto* text = qobject_cast<CDynamicLabel*>(m_dialog.Control(IDC_SUMMARY_TEXT)))
        text->SetLabelText(u"", true);
}

void CMainScan::OnSessionInformation()
{
    // Copied into the struct that SessionInformationText formats; the box has one button, so its
    // answer is ignored.
    STR_SESSION_COUNTERS session;
    session.started = theApp.m_SessionStart;
    session.scans = theApp.m_nSessionScans;
    session.scanned = theApp.m_nSessionScanned;
    session.scannedBytes = theApp.m_dSessionScannedBytes;
    session.duplicates = theApp.m_nSessionDuplicates;
    session.duplicateBytes = theApp.m_dSessionDuplicateBytes;
    STR_QUESTION question;
    question.text = u"Session Information:";
    question.details = SessionInformationText(session);
    question.caption = theApp.m_Settings.m_productName;
    question.button1 = u"&OK";
    question.icon1 = 129;
    question.parent = &m_dialog;
    AskMainDialogQuestion(question);
}
