// The main window's part in a scan for a program without windows (the scan tool, tests): a scan
// host over a main-thread queue, the system's clock and loads, and duplicate actions that delete
// and mark through the store interface, keep the summary in the history and count the results
// windows instead of showing them.
#pragma once

#include "engine/duplicate_actions.h"
#include "engine/main_thread_calls.h"
#include "engine/scan_host.h"
#include "engine/store_actions.h"
#include "platform/storecom/storecom.h"
#include "system/cpu_usage.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CHeadlessScanHost final : public IScanHost {
public:
    // stopSignal, when given, is a request to stop from outside (an interrupt): the stop test
    // hands it to the scan.
    explicit CHeadlessScanHost(CMainThreadQueue& queue, const std::atomic<bool>* stopSignal = nullptr);

    void PumpMainWindowEvents() override;
    void PumpAllEvents() override;
    void SetProgress(int32_t percent) override { m_nProgress = percent; }
    void SetStatusText(const std::u16string& text, ScanStatusIcon icon) override;
    void UpdateScanSummary(int32_t mode) override;
    void PostScanSummary(int32_t mode) override;
    void SetPauseButtonPressed(bool pressed) override;
    COleDateTime Now() override;
    int32_t ElapsedHours() override;
    uint16_t GetCpuUsage() override { return m_bIdleProcessors ? 0 : m_CpuUsage.GetCpuUsage(); }
    // Measured at most every 100 ms, like the processor load.
    int32_t GetMemoryLoad() override;
    void Sleep(uint32_t milliseconds) override;

    int32_t m_nProgress = 0;
    std::u16string m_strStatusText;
    ScanStatusIcon m_StatusIcon = ScanStatusNone;
    bool m_bPausePressed = false;
    std::function<void(bool)> m_OnPauseButton;  // told when the Pause button changes
    bool m_bIdleProcessors = false;              // the processor load reads 0 (a timing tool's scan)

private:
    CMainThreadQueue& m_queue;
    const std::atomic<bool>* m_pStopSignal;
    CCpuUsage m_CpuUsage;
    std::chrono::steady_clock::time_point m_ScanStart;
    std::chrono::steady_clock::time_point m_MemorySampled;
    int32_t m_nMemoryLoad = -1;
};

class CHeadlessDuplicateActions final : public IDuplicateActions {
public:
    // store: the store interface the deletions and marks go through (may be null).
    explicit CHeadlessDuplicateActions(IStoreNamespace* store) : m_pStore(store) {}

    // Nobody can be asked: every duplicate is skipped.
    int32_t Prompt(const STR_FILE_ITEM& duplicate) override;
    int32_t DeleteMessage(const STR_FILE_ITEM& item) override;
    int32_t MarkMessage(const STR_FILE_ITEM& item) override;
    void CommitStoreChanges() override;
    // Mode 3 keeps the current scan's record as the last history entry.
    void UpdateScanSummary(int32_t mode) override;
    // Counts the windows and their rows.
    void OpenResults(STR_RESULTS_INPUT input) override;

    int32_t m_nResultsOpened = 0;
    size_t m_nResultRows = 0;
    // How the deletions and marks wait for the store's lock (a tool tells its user here).
    STR_STORE_LOCK_WAIT m_LockWait;

private:
    IStoreNamespace* m_pStore;
};

// What the summary's mode 3 does with the history: the current scan's record replaces the last
// entry (the one the scan appended at its start); nothing when the history is empty.
void StoreFinishedScanSummary();
