// The main dialog's periodic work, one timer per id:
//   0  250 ms      the busy picture of the status bar, while a scan runs (stopped while paused)
//   1  150 ms      the busy picture of the tray icon, while the dialog is hidden and a scan runs
//   2  60 s        the weekly schedule, while no scan runs
//   3  1 s, once   the program's own command line handed to the dialog (hides it for "startup")
//   4  3 s         keeps the mail client's main window hidden while the dialog holds the store
//   5  2 s, once   the release check of start-up, when "StartupCheckUpdates" is on
//   6  1 hour      the hour counter of the running scan, when "AutoStopAfterHours" is on
//   7  1 s         a scheduled scan whose minute came while a modal window was open: it starts
//                  when the window has closed within the minute, or is told as skipped
// A dialog whose store could not be opened starts none. A tick calls OnTimer, which tests
// drive directly with their own clock.
#pragma once

#include "app/weekly_schedule.h"

#include <QObject>

#include <functional>
#include <map>

class CMainTray;
class FormPrvx;
class QTimer;

enum MainTimer : int {
    TimerStatusAnimation = 0,
    TimerTrayAnimation = 1,
    TimerSchedule = 2,
    TimerOwnCommandLine = 3,
    TimerClientWindow = 4,
    TimerStartupReleaseCheck = 5,
    TimerElapsedHours = 6,
    TimerScheduledScanWait = 7,
};

// The interval of a timer in milliseconds; 0 for an id that is none of the above.
int MainTimerInterval(int id);

// The release check of start-up: only a newer release says something. It may answer later
// (its download runs off the GUI thread) and calls finished, on the GUI thread, when it has
// ended; the status bar says "Checking for updates now..." until then. Tests install their
// own; without one, timer 5 runs the check of the application's commands (AppCommands()),
// and does nothing when there are none.
using StartupReleaseCheck = std::function<void(std::function<void()> finished)>;
void SetStartupReleaseCheck(StartupReleaseCheck check);

// The mail client's main window, which the dialog keeps hidden while it holds the store.
inline constexpr char16_t kClientBrowserClass[] = u"Outlook Express Browser Class";

// What the status line and "Errors.log" say when a scheduled scan's minute passed while a modal
// window of the program stayed open.
inline constexpr char16_t kScheduledScanSkippedText[] =
    u"The scheduled scan was skipped: a window of the program was open at its time.";

class CMainTimers final : public QObject {
    Q_OBJECT

public:
    explicit CMainTimers(FormPrvx& dialog);
    ~CMainTimers() override;
    Q_DISABLE_COPY_MOVE(CMainTimers)

    // Starts a timer with its interval (again from now when it runs); stops one.
    void SetTimer(int id);
    void KillTimer(int id);
    bool IsTimerActive(int id) const;

    // After a full set-up: 4, 0, 2 and 3, then 5 when "StartupCheckUpdates" is on.
    void StartAfterSetUp();
    // A tick's work.
    void OnTimer(int id);

    // The scan starts: the hour counter from 0, and timer 6 when "AutoStopAfterHours" is on.
    void OnScanStarting();
    void OnScanEnded();
    // Pause stops the status bar's busy picture and shows the pause picture; resuming starts it.
    void OnPauseChanged(bool paused);

    // The clock of the schedule; tests set their own.
    std::function<COleDateTime()> m_Now;

    int32_t m_nAnimFrame = 1;     // 1..4, the status bar's busy picture
    int32_t m_nElapsedHours = 0;  // hours of the running scan

private:
    void AnimateStatusBar();
    void AnimateTray();
    void CheckSchedule();
    void StartScheduledScan();
    void CheckWaitingScheduledScan();
    void TellScheduledScanSkipped();
    void HandOverOwnCommandLine();
    void HideClientWindow();
    void CheckForUpdatesAtStartup();

    FormPrvx& m_dialog;
    CScheduleTicker m_schedule;
    // The moment of the scheduled minute's tick that found a modal window open (invalid when
    // no scheduled scan waits).
    COleDateTime m_scheduledScanWaiting = InvalidMoment();
    static COleDateTime InvalidMoment();
    std::map<int, QTimer*> m_timers;
};
