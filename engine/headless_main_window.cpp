/*
 * Runs a scan's host and duplicate actions with no window. Pumping the main-thread queue also
 * turns an outside stop request into theApp.m_bStop. Status, progress and the Pause button are
 * kept in fields. The scan clock runs from construction or from summary mode 1, and the memory
 * load is cached between samples. Deletions, marks and commits go to the store-action functions
 * with the errors file and the lock-wait settings. Summary mode 3 copies the current scan into the
 * last history entry.
 */
#include "engine/headless_main_window.h"

#include "engine/prvx_app.h"
#include "engine/store_actions.h"
#include "system/sysinfo.h"
#include "system/waits.h"

CHeadlessScanHost::CHeadlessScanHost(CMainThreadQueue& queue, const std::atomic<bool>* stopSignal)
    : m_queue(queue), m_pStopSignal(stopSignal), m_ScanStart(std::chrono::steady_clock::now())
{
}

void CHeadlessScanHost::PumpMainWindowEvents()
{
    // The outside request only ever sets the stop flag, never clears it, and is read before queued
    // calls run.
    if (m_pStopSignal != nullptr && m_pStopSignal->load())
        theApp.m_bStop = true;
    m_queue.PumpPending();
}

void CHeadlessScanHost::PumpAllEvents()
{
    PumpMainWindowEvents();
}

void CHeadlessScanHost::SetStatusText(const std::u16string& text, ScanStatusIcon icon)
{
    m_strStatusText = text;
    // ScanStatusNone changes the text but keeps the previous icon.
    if (icon != ScanStatusNone)
        m_StatusIcon = icon;
}

void CHeadlessScanHost::SetPauseButtonPressed(bool pressed)
{
    m_bPausePressed = pressed;
    if (m_OnPauseButton)
        m_OnPauseButton(pressed);
}

void CHeadlessScanHost::UpdateScanSummary(int32_t mode)
{
    // Mode 1 restarts the clock and mode 3 stores the summary; other modes do nothing.
    if (mode == 1)
        m_ScanStart = std::chrono::steady_clock::now();
    if (mode == 3)
        StoreFinishedScanSummary();
}

void CHeadlessScanHost::PostScanSummary(int32_t)
{
    // Nothing shows the summary while the scan runs.
}

COleDateTime CHeadlessScanHost::Now()
{
    return COleDateTime::GetCurrentTime();
}

int32_t CHeadlessScanHost::ElapsedHours()
{
    // Whole hours, truncated: e.g. 119 minutes give 1.
    return static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::hours>(std::chrono::steady_clock::now() - m_ScanStart).count());
}

int32_t CHeadlessScanHost::GetMemoryLoad()
{
    const auto now = std::chrono::steady_clock::now();
    // The starting value of -1 forces a first measurement.
    if (m_nMemoryLoad < 0 || now - m_MemorySampled >= std::chrono::milliseconds(100)) {
        m_nMemoryLoad = ::GetMemoryLoad();
        m_MemorySampled = now;
    }
    return m_nMemoryLoad;
}

void CHeadlessScanHost::Sleep(uint32_t milliseconds)
{
    WaitableTimerSleep(milliseconds, 10);
}

int32_t CHeadlessDuplicateActions::Prompt(const STR_FILE_ITEM&)
{
    // ActionPrompt is the answer for every duplicate.
    return ActionPrompt;
}

int32_t CHeadlessDuplicateActions::DeleteMessage(const STR_FILE_ITEM& item)
{
    return OnDeleteMessage(m_pStore, item, theApp.m_strErrorsFile, &m_LockWait);
}

int32_t CHeadlessDuplicateActions::MarkMessage(const STR_FILE_ITEM& item)
{
    return OnMarkMessage(m_pStore, item, theApp.m_strErrorsFile, &m_LockWait);
}

void CHeadlessDuplicateActions::CommitStoreChanges()
{
    ::CommitStoreChanges(m_pStore, theApp.m_strErrorsFile, &m_LockWait);
}

void CHeadlessDuplicateActions::OpenResults(STR_RESULTS_INPUT input)
{
    // The results are counted, not shown.
    ++m_nResultsOpened;
    m_nResultRows += input.Items.size();
}

void CHeadlessDuplicateActions::UpdateScanSummary(int32_t mode)
{
    if (mode == 3)
        StoreFinishedScanSummary();
}

void StoreFinishedScanSummary()
{
    // The scan appended its entry at its start; an empty history is left empty.
    if (!theApp.m_ScanHistory.empty())
        theApp.m_ScanHistory.back() = theApp.m_CurrentScan;
}
