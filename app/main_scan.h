// The main dialog's scan: "Start the Scan" (and "Stop the Scan"), Pause, the summary pane and its
// paging, and the results worker's requests. The scan runs on the GUI thread and lets events
// through while it runs; every dialog handler that can run then tests theApp.m_bScanning. The
// worker reaches the GUI thread through a queue that wakes the event loop, and the dialog owns
// the worker: ending the session stops it, and destroying this object waits for it.
#pragma once

#include "engine/duplicate_actions.h"
#include "engine/headless_main_window.h"
#include "engine/main_thread_calls.h"
#include "engine/scan_driver.h"
#include "engine/scan_host.h"
#include "engine/store_actions.h"

#include <QObject>
#include <QTimer>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class FormPrvx;

// The dialog's commands that stay usable while a scan runs (stop, pause, end, ...).
bool IsCommandAllowedDuringScan(uint32_t id);

// The status line while the worker acts on duplicates: "Deleting duplicates... 1500 still pending."
std::u16string PendingActionsText(size_t pending, int32_t mode);

// The question when the dialog is closed while the worker has actions pending.
std::u16string PendingActionsQuestion(size_t pending);

class CMainScan final : public QObject, public IScanHost, public IDuplicateActions {
    Q_OBJECT

public:
    // Hooks itself to the dialog's scan commands.
    explicit CMainScan(FormPrvx& dialog);
    ~CMainScan() override;
    Q_DISABLE_COPY_MOVE(CMainScan)

    // "Start the Scan"; while a scan runs, a request to stop it.
    void OnStartScan();
    // From the start of a scan until the button says "Start the Scan" again: the scan and its own
    // end, during which theApp.m_bScanning is already false while events still come.
    bool IsScanUnderWay() const { return m_bScanUnderWay; }
    // The latching Pause button.
    void OnPause();
    // A command the dialog handed on; true when it was one of the scan's.
    bool OnCommand(uint32_t id);

    // The summary pane. Modes 1 to 3 render the current scan (3 also stores it as the last
    // history entry); 0 renders what is on display.
    void OnUpdateScanSummary(int32_t mode);
    void OnPreviousSummary();
    void OnNextSummary();
    void OnFirstSummary();
    void OnLastSummary();
    void OnClearScanHistory();
    void ShowEmptySummary();
    void OnSessionInformation();
    int32_t ShownSummary() const { return m_driver.m_nShownSummary; }

    // The dialog ends: the worker is asked to stop, an open prompt counts as cancelled, and its
    // further requests are refused without touching a window or the store.
    void EndSession();
    // Serves the worker until it is done and joins it.
    void WaitForWorker();
    bool IsWorkerRunning() const;
    // The duplicates the last scan's worker has still to delete, mark or ask about.
    size_t PendingActions() const;
    // The worker stops after the duplicate in hand; the others are left as they are.
    void StopWorkerAfterCurrent();
    // The last scan's worker, when it is done, with the lists it kept (an entry for every message
    // scanned), for them to be let go: nothing reads them once it has finished. Null while it runs.
    std::shared_ptr<cwtResults> TakeFinishedWorker();

    void DisableControlsForScan();
    void EnableControlsAfterScan();

    // Opens the prompt for a duplicate and returns it at once (the GUI thread runs no event loop
    // of its own while the user decides); the prompt hands the user's DuplicateAction to answer.
    // Ending the session closes the prompts still open. m_OpenResults opens the results window.
    // Without them every duplicate to ask about is skipped and the results window is only counted.
    std::function<QWidget*(const STR_FILE_ITEM&, const std::function<void(int32_t)>&)> m_Prompt;
    std::function<void(STR_RESULTS_INPUT)> m_OpenResults;
    int32_t m_nResultsOpened = 0;
    // Tests: called when a scan has just returned, before the controls are enabled again and the
    // button says "Start the Scan" (what a user does in that moment); and each time the running
    // scan asks whether it is to stop or pause (after every message), before it lets the
    // window's events through.
    std::function<void()> m_OnScanReturned;
    std::function<void()> m_OnStopCheck;

    // IScanHost
    void PumpMainWindowEvents() override;
    void PumpAllEvents() override;
    void SetProgress(int32_t percent) override;
    void SetStatusText(const std::u16string& text, ScanStatusIcon icon) override;
    void UpdateScanSummary(int32_t mode) override;
    void PostScanSummary(int32_t mode) override;
    void SetPauseButtonPressed(bool pressed) override;
    COleDateTime Now() override { return m_clock.Now(); }
    // Counted by the dialog's hour timer.
    int32_t ElapsedHours() override;
    uint16_t GetCpuUsage() override { return m_clock.GetCpuUsage(); }
    int32_t GetMemoryLoad() override { return m_clock.GetMemoryLoad(); }
    void Sleep(uint32_t milliseconds) override { m_clock.Sleep(milliseconds); }

    // IDuplicateActions (GUI thread)
    int32_t Prompt(const STR_FILE_ITEM& duplicate) override;
    void BeginPrompt(const STR_FILE_ITEM& duplicate, const std::function<void(int32_t)>& answer) override;
    int32_t DeleteMessage(const STR_FILE_ITEM& item) override;
    int32_t MarkMessage(const STR_FILE_ITEM& item) override;
    void CommitStoreChanges() override;
    void ActionsPending(size_t pending, int32_t mode) override;
    void OpenResults(STR_RESULTS_INPUT input) override;

signals:
    // The worker of the last scan is done (its deletions carried out); queued to the GUI thread.
    void WorkerFinished();

private:
    void OnWorkerFinished();
    void ShowStoredSummary(int32_t number);
    // The oldest (false) or newest (true) stored summary; none while a scan runs.
    void ShowSummaryAtEnd(bool last);
    void RenderSummary(const STR_SCAN_ITEM& scan);
    bool ConfirmSettings();
    void SetScanButton(bool scanning);
    // Pause enabled or not, pressed or not (what is not given stays).
    void SetPauseButton(std::optional<bool> enabled, std::optional<bool> pressed);
    // The option buttons, the paging buttons, the menu bar, the tree and the filter editor.
    void EnableControls(bool enable);
    // What a store action waits for, in the status lines of the dialog and the results windows;
    // empty: the wait is over.
    void ShowStoreWait(const std::u16string& text);

    FormPrvx& m_dialog;
    std::vector<QPointer<QWidget>> m_openPrompts;
    CMainThreadQueue m_queue;
    CHeadlessScanHost m_clock{m_queue};  // the clock, the loads and the sleep
    CScanDriver m_driver{*this, m_queue, *this};
    bool m_bEnding = false;
    std::chrono::steady_clock::time_point m_pendingShown; // when the status line last told the pending actions
    // The deletions and marks wait for a store another program holds with the windows painted
    // and the wait told in the status line.
    STR_STORE_LOCK_WAIT m_lockWait;
    // The running scan's summary is drawn again at most every kSummaryInterval: its counts change
    // with every message, and drawing them each time cost more than scanning the message.
    void OnRunningSummary();
    std::atomic<bool> m_runningSummaryPosted{false};
    std::chrono::steady_clock::time_point m_runningSummaryDrawn;
    QTimer m_runningSummaryTimer; // draws the last counts that came within the interval
    std::chrono::steady_clock::time_point m_lastPump; // when the scan last let the window handle its events
    // From the start of a scan until the button says "Start the Scan" again: the scan's own end
    // lets events through too, and the command meanwhile asks it to stop.
    bool m_bScanUnderWay = false;
};
