// What a scan needs of the window it runs in: it runs on the main thread and reaches the
// main window, the clock and the system only through this host. The main window fills it in;
// tools and tests use a host without windows.
#pragma once

#include "text/date_types.h"

#include <cstdint>
#include <string>

// The picture of the status bar's first pane at the end of a scan.
enum ScanStatusIcon : int32_t {
    ScanStatusNone = 0,
    ScanStatusStopped = 219,
    ScanStatusCompleted = 220,
};

class IScanHost {
public:
    // Handles the events waiting for the main window itself (its commands, its timers), one at
    // a time for as long as one is waiting; the stop and pause tests run it.
    virtual void PumpMainWindowEvents() = 0;
    // Handles every event of the main thread that is waiting now (the throttle and the pause
    // wait run it).
    virtual void PumpAllEvents() = 0;

    virtual void SetProgress(int32_t percent) = 0;
    // The status bar's first pane: its text, and its picture when one is given.
    virtual void SetStatusText(const std::u16string& text, ScanStatusIcon icon) = 0;
    // The scan summary: mode 1 the scan starts and mode 3 it ends (both handled at once), mode 2
    // progress (handed to the main thread's queue).
    virtual void UpdateScanSummary(int32_t mode) = 0;
    virtual void PostScanSummary(int32_t mode) = 0;
    // The latching Pause button shown pressed or released.
    virtual void SetPauseButtonPressed(bool pressed) = 0;

    // The local date and time now, to the second.
    virtual COleDateTime Now() = 0;
    // Hours counted by the hour timer since the scan started.
    virtual int32_t ElapsedHours() = 0;
    // Processor load of the whole system in percent (a new sample at most every 100 ms).
    virtual uint16_t GetCpuUsage() = 0;
    // Physical memory in use, in percent.
    virtual int32_t GetMemoryLoad() = 0;
    // Sleeps on a timer, at most 10 seconds; dispatches nothing.
    virtual void Sleep(uint32_t milliseconds) = 0;

protected:
    ~IScanHost() = default;
};
