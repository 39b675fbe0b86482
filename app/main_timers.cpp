#include "app/main_timers.h"

#include "app/app_commands.h"
#include "app/form_prvx.h"
#include "app/form_prvx_layout.h"
#include "app/handover.h"
#include "app/main_commands.h"
#include "app/main_scan.h"
#include "app/main_tray.h"
#include "app/scan_summary.h"
#include "controls/resource_images.h"
#include "controls/status_bar.h"
#include "engine/error_log.h"
#include "engine/prvx_app.h"
#include "platform/windowdirectory.h"
#include "text/shown_text.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <mutex>
#include <utility>

namespace {

std::mutex g_releaseCheckLock;

StartupReleaseCheck& InstalledReleaseCheck()
{
    static StartupReleaseCheck check;
    return check;
}

// The status bar's busy pictures, one per step 1 to 4.
constexpr uint32_t kFirstBusyIcon = 174;
constexpr uint32_t kPauseIcon = 247;
constexpr int kStatusIconSize = 13;

std::u16string StatusText(const FormPrvx& dialog)
{
    const CStatusBarEx* bar = dialog.StatusBar();
    const STR_STATUS_PANE* pane = bar != nullptr ? bar->Pane(0) : nullptr;
    return pane != nullptr ? pane->text : std::u16string();
}

// The release check of the application's commands, when they are there.
StartupReleaseCheck ApplicationReleaseCheck()
{
    if (AppCommands() == nullptr)
        return {};
    return [](std::function<void()> finished) {
        CAppCommands* commands = AppCommands();
        if (commands == nullptr)
            return finished();
        CReleaseCheck& check = commands->ReleaseCheck();
        // Once, for this check; the connection goes with it.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&check, &CReleaseCheck::Finished, &check, [connection, finished] {
            QObject::disconnect(*connection);
            finished();
        });
        check.CheckForUpdates(false);
    };
}

} // namespace

int MainTimerInterval(int id)
{
    switch (id) {
    case TimerStatusAnimation:
        return 250;
    case TimerTrayAnimation:
        return 150;
    case TimerSchedule:
        return 60000;
    case TimerOwnCommandLine:
        return 1000;
    case TimerClientWindow:
        return 3000;
    case TimerStartupReleaseCheck:
        return 2000;
    case TimerElapsedHours:
        return 3600000;
    case TimerScheduledScanWait:
        return 1000;
    default:
        return 0;
    }
}

void SetStartupReleaseCheck(StartupReleaseCheck check)
{
    std::lock_guard<std::mutex> lock(g_releaseCheckLock);
    InstalledReleaseCheck() = std::move(check);
}

CMainTimers::CMainTimers(FormPrvx& dialog) : QObject(&dialog), m_dialog(dialog)
{
    m_Now = [] { return COleDateTime::GetCurrentTime(); };
}

CMainTimers::~CMainTimers() = default;

void CMainTimers::SetTimer(int id)
{
    const int interval = MainTimerInterval(id);
    if (interval <= 0)
        return;
    QTimer*& timer = m_timers[id];
    if (timer == nullptr) {
        timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("mainTimer%1").arg(id));
        // The schedule's ticks stay a full minute apart; a coarse timer may fire 3 s early.
        if (id == TimerSchedule)
            timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->start(interval);
}

void CMainTimers::KillTimer(int id)
{
    const auto found = m_timers.find(id);
    if (found != m_timers.end())
        found->second->stop();
}

bool CMainTimers::IsTimerActive(int id) const
{
    const auto found = m_timers.find(id);
    return found != m_timers.end() && found->second->isActive();
}

void CMainTimers::StartAfterSetUp()
{
    if (m_dialog.Store() != nullptr)
        SetTimer(TimerClientWindow);
    SetTimer(TimerStatusAnimation);
    SetTimer(TimerSchedule);
    SetTimer(TimerOwnCommandLine);
    if (theApp.m_bStartupCheckUpdates)
        SetTimer(TimerStartupReleaseCheck);
}

void CMainTimers::OnTimer(int id)
{
    switch (id) {
    case TimerStatusAnimation:
        AnimateStatusBar();
        return;
    case TimerTrayAnimation:
        AnimateTray();
        return;
    case TimerSchedule:
        CheckSchedule();
        return;
    case TimerOwnCommandLine:
        HandOverOwnCommandLine();
        return;
    case TimerClientWindow:
        HideClientWindow();
        return;
    case TimerStartupReleaseCheck:
        CheckForUpdatesAtStartup();
        return;
    case TimerElapsedHours:
        ++m_nElapsedHours;
        return;
    case TimerScheduledScanWait:
        CheckWaitingScheduledScan();
        return;
    default:
        return;
    }
}

void CMainTimers::AnimateStatusBar()
{
    if (!theApp.m_bScanning)
        return;
    if (++m_nAnimFrame >= 5)
        m_nAnimFrame = 1;
    if (CStatusBarEx* bar = m_dialog.StatusBar())
        bar->SetPaneIcon(0, LoadIconResource(kFirstBusyIcon + static_cast<uint32_t>(m_nAnimFrame - 1),
                                             kStatusIconSize, kStatusIconSize));
}

void CMainTimers::AnimateTray()
{
    if (!theApp.m_bScanning)
        return;
    CMainTray& tray = m_dialog.Tray();
    tray.m_nTrayIcon = NextTrayBusyIcon(tray.m_nTrayIcon);
    tray.UpdateTrayIcon(StatusText(m_dialog));
}

COleDateTime CMainTimers::InvalidMoment()
{
    COleDateTime moment;
    moment.SetStatus(COleDateTime::invalid);
    return moment;
}

void CMainTimers::CheckSchedule()
{
    const COleDateTime now = m_Now();
    // The scan's own end lets events through: the minute's tick may come then, and the scan that
    // ran takes the minute's place as a running one does.
    if (!m_schedule.ShouldStartScan(ReadWeeklySchedule(theApp), now,
                                    theApp.m_bScanning || m_dialog.Scan().IsScanUnderWay()))
        return;
    // A question or another modal window that is open (the settings overview of a start by
    // hand, the settings dialog) would have the scan run inside it: the scan waits until the
    // window has closed, within its minute.
    if (QApplication::activeModalWidget() != nullptr) {
        m_scheduledScanWaiting = now;
        SetTimer(TimerScheduledScanWait);
        return;
    }
    StartScheduledScan();
}

void CMainTimers::StartScheduledScan()
{
    m_dialog.m_bScheduledStart = true;
    m_dialog.OnCommand(ID_START_SCAN);
    // Also when the command returned without a scan (no folder checked): a later start by hand
    // shows its settings overview again.
    m_dialog.m_bScheduledStart = false;
}

void CMainTimers::CheckWaitingScheduledScan()
{
    const COleDateTime& since = m_scheduledScanWaiting;
    if (since.GetStatus() != COleDateTime::valid) {
        KillTimer(TimerScheduledScanWait);
        return;
    }
    const COleDateTime now = m_Now();
    const bool sameMinute = now.GetStatus() == COleDateTime::valid && now.GetYear() == since.GetYear() &&
                            now.GetMonth() == since.GetMonth() && now.GetDay() == since.GetDay() &&
                            now.GetHour() == since.GetHour() && now.GetMinute() == since.GetMinute();
    // A scan started by hand meanwhile takes the scheduled one's place.
    if (theApp.m_bScanning || m_dialog.Scan().IsScanUnderWay()) {
        KillTimer(TimerScheduledScanWait);
        m_scheduledScanWaiting = InvalidMoment();
        return;
    }
    if (!sameMinute) {
        KillTimer(TimerScheduledScanWait);
        TellScheduledScanSkipped();
        m_scheduledScanWaiting = InvalidMoment();
        return;
    }
    if (QApplication::activeModalWidget() != nullptr)
        return;
    KillTimer(TimerScheduledScanWait);
    m_scheduledScanWaiting = InvalidMoment();
    StartScheduledScan();
}

void CMainTimers::TellScheduledScanSkipped()
{
    const COleDateTime& since = m_scheduledScanWaiting;
    const std::u16string when = TimeOfDayText(since) + u" [" + LocalDateText(since) + u"]";
    // On the screen each locale text is set apart, so that the line keeps its order.
    const std::u16string shownWhen =
        OwnTextInLine(TimeOfDayText(since)) + u" [" + OwnTextInLine(LocalDateText(since)) + u"]";
    const std::u16string text = kScheduledScanSkippedText;
    if (CStatusBarEx* bar = m_dialog.StatusBar()) {
        bar->SetPaneIcon(0, QIcon());
        bar->SetPaneText(0, text + u" (" + shownWhen + u")");
    }
    AppendErrorLogEntry(theApp.m_strErrorsFile,
                        {u"Scheduled scan of " + when, u"Error: " + text,
                         u"Undertaken Action: None; the next scheduled scan starts at its time.",
                         u"Possible Cause: A window of the program waited for an answer throughout the scheduled "
                         u"minute."});
}

void CMainTimers::HandOverOwnCommandLine()
{
    KillTimer(TimerOwnCommandLine);
    const COMMANDLINE_HANDOVER record = OwnCommandLineHandover();
    // The program's own command line is no later start: when a later "/startup" start has
    // already sent the dialog to the background, a plain own command line leaves it there
    // instead of bringing it back.
    if (record.Startup == 1 || !(m_dialog.isHidden() || m_dialog.IsInBackground()))
        m_dialog.OnCopyData(&record);
    // A dialog in the background stays there: on a desktop without a notification area it is a
    // minimised window, which the window manager would restore to activate it.
    if (m_dialog.isVisible() && !m_dialog.IsInBackground()) {
        m_dialog.raise();
        m_dialog.activateWindow();
    }
}

void CMainTimers::HideClientWindow()
{
    IWindowDirectory& windows = GetWindowDirectory();
    if (const uintptr_t window = windows.FindTopLevelWindow(kClientBrowserClass, nullptr))
        windows.ShowTopLevelWindow(window, false);
}

void CMainTimers::CheckForUpdatesAtStartup()
{
    KillTimer(TimerStartupReleaseCheck);
    StartupReleaseCheck check;
    {
        std::lock_guard<std::mutex> lock(g_releaseCheckLock);
        check = InstalledReleaseCheck();
    }
    if (!check)
        check = ApplicationReleaseCheck();
    if (!check)
        return;
    static constexpr char16_t kCheckingText[] = u"Checking for updates now...";
    QPointer<CStatusBarEx> bar = m_dialog.StatusBar();
    if (bar != nullptr)
        bar->SetPaneText(0, kCheckingText);
    // The dialog may have ended before a late answer; and only the check's own text gives way,
    // whatever came meanwhile (a scan, a menu's help) stays.
    check([bar] {
        if (bar != nullptr && bar->Pane(0) != nullptr && bar->Pane(0)->text == kCheckingText)
            bar->SetPaneText(0, u"Ready.");
    });
}

void CMainTimers::OnScanStarting()
{
    m_nElapsedHours = 0;
    if (theApp.m_nAutoStopAfterHours == 1)
        SetTimer(TimerElapsedHours);
}

void CMainTimers::OnScanEnded()
{
    KillTimer(TimerElapsedHours);
}

void CMainTimers::OnPauseChanged(bool paused)
{
    if (!paused) {
        SetTimer(TimerStatusAnimation);
        return;
    }
    KillTimer(TimerStatusAnimation);
    if (CStatusBarEx* bar = m_dialog.StatusBar())
        bar->SetPaneIcon(0, LoadIconResource(kPauseIcon, kStatusIconSize, kStatusIconSize));
}

// --- The dialog's background mode ----------------------------------------------------------

void FormPrvx::HideToTray()
{
    m_pTray->AddTrayIcon(theApp.m_Settings.m_productName);
    m_pTimers->SetTimer(TimerTrayAnimation);
    if (CMainTray::HasNotificationArea())
        hide();
    else
        showMinimized();
}

void FormPrvx::ShowFromTray()
{
    m_pTimers->KillTimer(TimerTrayAnimation);
    m_pTray->RemoveTrayIcon();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

bool FormPrvx::IsInBackground() const
{
    return m_pTray->IsAdded() && (isHidden() || isMinimized());
}

void FormPrvx::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Without a notification area the background is a minimised window: brought back from the
    // task bar, it leaves the background as a click on the icon would.
    if (event->type() == QEvent::WindowStateChange && m_pTray->IsAdded() && isVisible() && !isMinimized())
        ShowFromTray();
}
