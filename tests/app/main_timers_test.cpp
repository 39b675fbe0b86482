// The main dialog's timers over a demo store: the weekly schedule on a fake clock, the busy
// pictures of the status bar and the tray icon, the background mode (tray icon, hand-over,
// scans in the background), the mail client's window, the hour counter; and the rest of the
// dialog's handlers: status-bar speed clicks, menu help texts, the filter list's and the
// summary caption's context menus, and what End Session closes and writes.
#include "app/app_commands.h"
#include "app/form_prvx.h"
#include "app/form_prvx_layout.h"
#include "app/handover.h"
#include "app/main_commands.h"
#include "app/main_dialog_entry.h"
#include "app/main_dialog_questions.h"
#include "app/main_scan.h"
#include "app/main_timers.h"
#include "app/main_tray.h"
#include "app/scan_summary.h"
#include "app/weekly_schedule.h"
#include "controls/open_windows.h"
#include "controls/status_bar.h"
#include "controls/window_placement.h"
#include "engine/prvx_app.h"
#include "platform/windowdirectory.h"
#include "tests/app/demo_app_start.h"
#include "support/run_program.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "system/settings_keys.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

std::u16string Text(const std::string& utf8)
{
    return QString::fromStdString(utf8).toStdU16String();
}

// 2026-12-14 is a Monday.
COleDateTime At(int day, int hour, int minute, int second)
{
    return COleDateTime(2026, 12, day, hour, minute, second);
}

STR_WEEKLY_SCHEDULE MondayAt1430()
{
    STR_WEEKLY_SCHEDULE schedule;
    schedule.days[1] = true; // Monday: day of the week 2
    schedule.time = COleDateTime(1899, 12, 30, 14, 30, 0);
    return schedule;
}

TEST(WeeklySchedule, MatchesTheCheckedWeekdayInTheScheduledMinuteOnly)
{
    STR_WEEKLY_SCHEDULE invalid = MondayAt1430();
    invalid.time.SetStatus(COleDateTime::invalid);
    STR_WEEKLY_SCHEDULE sunday;
    sunday.days[0] = true;
    sunday.time = COleDateTime(1899, 12, 30, 6, 5, 0);
    STR_WEEKLY_SCHEDULE datedTime = MondayAt1430();
    datedTime.time = COleDateTime(2001, 3, 7, 14, 30, 59); // the date and seconds do not count
    COleDateTime invalidNow = At(14, 14, 30, 0);
    invalidNow.SetStatus(COleDateTime::invalid);

    const struct {
        const char* what;
        STR_WEEKLY_SCHEDULE schedule;
        COleDateTime now;
        bool matches;
    } cases[] = {
        {"Monday 14:30:40", MondayAt1430(), At(14, 14, 30, 40), true},
        {"Monday 14:30:00", MondayAt1430(), At(14, 14, 30, 0), true},
        {"Monday 14:31:00", MondayAt1430(), At(14, 14, 31, 0), false},
        {"Monday 14:29:59", MondayAt1430(), At(14, 14, 29, 59), false},
        {"Monday 15:30", MondayAt1430(), At(14, 15, 30, 0), false},
        {"Tuesday 14:30", MondayAt1430(), At(15, 14, 30, 10), false},
        {"the next Monday", MondayAt1430(), At(21, 14, 30, 10), true},
        {"an invalid time never", invalid, At(14, 14, 30, 0), false},
        {"an invalid clock never", MondayAt1430(), invalidNow, false},
        {"Sunday is day 1", sunday, At(13, 6, 5, 0), true},
        {"Saturday is not", sunday, At(19, 6, 5, 0), false},
        {"date part ignored", datedTime, At(14, 14, 30, 1), true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(IsScheduledMinute(test.schedule, test.now), test.matches);
    }
}

TEST(WeeklySchedule, StartsAtMostOneScanPerScheduledMinute)
{
    const STR_WEEKLY_SCHEDULE schedule = MondayAt1430();
    CScheduleTicker ticker;
    EXPECT_FALSE(ticker.ShouldStartScan(schedule, At(14, 14, 29, 40), false));
    EXPECT_TRUE(ticker.ShouldStartScan(schedule, At(14, 14, 30, 1), false));
    // A tick that comes early into the same minute, after a short scan: no second scan.
    EXPECT_FALSE(ticker.ShouldStartScan(schedule, At(14, 14, 30, 58), false));
    EXPECT_FALSE(ticker.ShouldStartScan(schedule, At(14, 14, 31, 1), false));
    // A week later, again; but a scan started by hand that runs in the minute takes its place.
    CScheduleTicker busy;
    EXPECT_FALSE(busy.ShouldStartScan(schedule, At(21, 14, 30, 5), true));
    EXPECT_FALSE(busy.ShouldStartScan(schedule, At(21, 14, 30, 50), false));
    EXPECT_TRUE(busy.ShouldStartScan(schedule, At(28, 14, 30, 5), false));
}

TEST(MainTray, BusyPicturesCycleAndTipsAreCut)
{
    int32_t icon = kTrayStillIcon;
    std::vector<int32_t> seen;
    for (int i = 0; i < 15; ++i)
        seen.push_back(icon = NextTrayBusyIcon(icon));
    EXPECT_EQ(seen.front(), 183);
    EXPECT_EQ(seen[13], 196);
    EXPECT_EQ(seen[14], 183) << "14 pictures, then round again";
    EXPECT_EQ(TrayTipText(std::u16string(200, u'x')).size(), 127u);
    EXPECT_EQ(TrayTipText(u"short"), u"short");
}

// The mail client's main window, seen through the window directory.
class FakeClientWindow final : public IWindowDirectory {
public:
    uintptr_t FindTopLevelWindow(const std::u16string& className, const std::u16string*) override
    {
        return className == kClientBrowserClass ? 7 : 0;
    }
    bool SendCloseMessage(uintptr_t) override { return false; }
    bool ShowTopLevelWindow(uintptr_t window, bool show) override
    {
        calls.push_back(window == 7 && show ? "show" : "hide");
        return true;
    }
    std::vector<std::string> calls;
};

class MainTimersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartAppOnDemoStore(m_scratch.Native("root")));
        SetMainDialogQuestion([this](const STR_QUESTION& question) {
            m_questions.push_back(question);
            return 1;
        });
        SetOwnCommandLine({});
        // The offscreen platform has no notification area; most cases here are about one.
        CMainTray::AssumeNotificationArea(true);
    }
    void TearDown() override
    {
        CMainTray::AssumeNotificationArea(std::nullopt);
        SetMainDialogQuestion(nullptr);
        SetOwnCommandLine({});
        SetStartupReleaseCheck(nullptr);
        ResetAppState();
    }

    static std::u16string Status(FormPrvx& dialog) { return dialog.StatusBar()->Pane(0)->text; }

    // The weekly schedule: Mondays at 14:30 (set before the dialog is made).
    static void ScheduleMondayAt1430()
    {
        theApp.m_Settings.SetString(kSectionSettings, u"ScheduledTime", u"14:30:00");
        theApp.ReadSettingsMirror();
        theApp.m_bMonday = true;
    }
    // Call through ASSERT_NO_FATAL_FAILURE.
    static void ShowWithEveryFolderChecked(FormPrvx& dialog)
    {
        ASSERT_TRUE(dialog.IsSetUp());
        dialog.show();
        dialog.OnCommand(ID_CHECK_ALL);
    }
    static const QIcon& StatusIcon(FormPrvx& dialog) { return dialog.StatusBar()->Pane(0)->icon; }

    // Lets the worker of the last scan finish.
    static void WaitForWorker(FormPrvx& dialog)
    {
        QElapsedTimer timer;
        timer.start();
        while (dialog.Scan().IsWorkerRunning() && timer.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::processEvents();
        ASSERT_FALSE(dialog.Scan().IsWorkerRunning());
    }

    // Calls the probe from inside the running scan's event pumping, once.
    static void DuringTheScan(FormPrvx& dialog, std::function<void()> probe)
    {
        auto* timer = new QTimer(&dialog);
        QObject::connect(timer, &QTimer::timeout, &dialog, [timer, probe] {
            if (!theApp.m_bScanning)
                return;
            probe();
            timer->stop();
            timer->deleteLater();
        });
        timer->start(0);
    }

    ScratchFolder m_scratch;
    const ScopedVariable m_root{"PRVX_PLATFORM_ROOT", m_scratch.Native("root")};
    const ScopedVariable m_dataHome{"XDG_DATA_HOME", m_scratch.Native("data")};
    std::vector<STR_QUESTION> m_questions;
};

TEST_F(MainTimersTest, AFakeClockStartsOneScanPerScheduledMinuteAndNoneOtherwise)
{
    ScheduleMondayAt1430();
    FormPrvx dialog;
    ASSERT_NO_FATAL_FAILURE(ShowWithEveryFolderChecked(dialog));
    int starts = 0;
    bool overviewSkipped = true;
    QObject::connect(&dialog, &FormPrvx::StartScanRequested, &dialog, [&] {
        ++starts;
        overviewSkipped = overviewSkipped && dialog.m_bScheduledStart;
    });
    COleDateTime now;
    dialog.Timers().m_Now = [&now] { return now; };
    const auto tick = [&](const COleDateTime& moment) {
        now = moment;
        dialog.Timers().OnTimer(TimerSchedule);
    };

    tick(At(14, 14, 29, 40));
    EXPECT_EQ(starts, 0);
    tick(At(14, 14, 30, 40));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(theApp.m_nSessionScans, 1) << "the scan ran";
    EXPECT_FALSE(dialog.m_bScheduledStart);
    tick(At(14, 14, 30, 59)); // a short scan ended within its minute
    tick(At(14, 14, 31, 40));
    tick(At(15, 14, 30, 40)); // Tuesday
    EXPECT_EQ(starts, 1);
    WaitForWorker(dialog);
    tick(At(21, 14, 30, 5));
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(overviewSkipped);
    // The settings overview, which extra warnings show before a scan by hand, was never asked.
    for (const STR_QUESTION& question : m_questions)
        EXPECT_NE(question.text, u"Settings Overview:");
    WaitForWorker(dialog);

    // A time that is no time of day is none (the schedule page says so): no minute starts a scan,
    // not the one the program started in either.
    theApp.m_Settings.SetString(kSectionSettings, u"ScheduledTime", u"teatime");
    const COleDateTime started = COleDateTime::GetCurrentTime();
    theApp.ReadSettingsMirror();
    theApp.m_bMonday = theApp.m_bTuesday = theApp.m_bWednesday = theApp.m_bThursday = theApp.m_bFriday =
        theApp.m_bSaturday = theApp.m_bSunday = true;
    EXPECT_NE(theApp.m_ScheduledTime.GetStatus(), COleDateTime::valid);
    tick(COleDateTime(2026, 12, 22, started.GetHour(), started.GetMinute(), 0));
    tick(COleDateTime(2026, 12, 23, started.GetHour(), started.GetMinute(), 30));
    EXPECT_EQ(starts, 2);
}

// The minute's tick that comes as a scan started by hand winds down (the scan's own end lets
// events through) starts no scan inside it and does not stop it: the scan that ran in the
// scheduled minute takes its place, and ends as completed.
TEST_F(MainTimersTest, TheScheduledMinuteComingAsAScanWindsDownStartsNothing)
{
    ScheduleMondayAt1430();
    FormPrvx dialog;
    ASSERT_NO_FATAL_FAILURE(ShowWithEveryFolderChecked(dialog));
    COleDateTime now = At(14, 14, 30, 10);
    dialog.Timers().m_Now = [&now] { return now; };
    bool ticked = false;
    dialog.Scan().m_OnStopCheck = [&] {
        if (theApp.m_bScanning || ticked)
            return;
        ticked = true;
        dialog.Timers().OnTimer(TimerSchedule);
    };
    dialog.OnCommand(ID_START_SCAN);
    dialog.Scan().m_OnStopCheck = nullptr;
    ASSERT_TRUE(ticked);
    EXPECT_EQ(theApp.m_nSessionScans, 1);
    WaitForWorker(dialog);
    ASSERT_EQ(theApp.m_ScanHistory.size(), 1u);
    EXPECT_EQ(theApp.m_ScanHistory[0].PercentCompleted, 100);
    EXPECT_EQ(Status(dialog).rfind(u"Scan completed. ", 0), 0u) << QString::fromStdU16String(Status(dialog)).toStdString();
    // Its minute is taken: a later tick in it starts nothing either.
    now = At(14, 14, 30, 40);
    dialog.Timers().OnTimer(TimerSchedule);
    EXPECT_EQ(theApp.m_nSessionScans, 1);
}

// A question or another modal window open at the scheduled minute's tick holds the scan back:
// it starts once the window has closed within the minute; when the minute passes with the
// window still open, the status line and "Errors.log" say that it was skipped.
TEST_F(MainTimersTest, AModalWindowOpenInTheScheduledMinuteHoldsItsScanOrItIsToldAsSkipped)
{
    theApp.m_Settings.SetString(kSectionSettings, u"ScheduledTime", u"14:30");
    theApp.ReadSettingsMirror();
    theApp.m_bMonday = true;
    theApp.m_strErrorsFile = m_scratch.Text("Errors.log");
    FormPrvx dialog;
    dialog.show();
    dialog.OnCommand(ID_CHECK_ALL);
    int starts = 0;
    QObject::connect(&dialog, &FormPrvx::StartScanRequested, &dialog, [&] { ++starts; });
    COleDateTime now = At(14, 14, 30, 0);
    dialog.Timers().m_Now = [&now] { return now; };
    {
        QDialog question(&dialog);
        question.setModal(true);
        question.show();
        ASSERT_NE(QApplication::activeModalWidget(), nullptr);
        dialog.Timers().OnTimer(TimerSchedule);
        EXPECT_TRUE(dialog.Timers().IsTimerActive(TimerScheduledScanWait));
        now = At(14, 14, 30, 40);
        dialog.Timers().OnTimer(TimerScheduledScanWait);
        EXPECT_EQ(starts, 0) << "a scan inside the open window";
    }
    now = At(14, 14, 30, 50);
    dialog.Timers().OnTimer(TimerScheduledScanWait);
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(dialog.Timers().IsTimerActive(TimerScheduledScanWait));
    for (const STR_QUESTION& question : m_questions)
        EXPECT_NE(question.text, u"Settings Overview:");
    WaitForWorker(dialog);
    dialog.Timers().OnTimer(TimerSchedule); // the minute's scan has run
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(std::filesystem::exists(m_scratch.Native("Errors.log")));

    // A week later the window stays open past the minute.
    const std::u16string before = Status(dialog);
    now = At(21, 14, 30, 5);
    {
        QDialog question(&dialog);
        question.setModal(true);
        question.show();
        dialog.Timers().OnTimer(TimerSchedule);
        now = At(21, 14, 31, 0);
        dialog.Timers().OnTimer(TimerScheduledScanWait);
        EXPECT_FALSE(dialog.Timers().IsTimerActive(TimerScheduledScanWait));
    }
    dialog.Timers().OnTimer(TimerScheduledScanWait);
    EXPECT_EQ(starts, 1);
    const std::u16string when = TimeOfDayText(At(21, 14, 30, 5)) + u" [" + LocalDateText(At(21, 14, 30, 5)) + u"]";
    EXPECT_EQ(Status(dialog), std::u16string(kScheduledScanSkippedText) + u" (" + when + u")");
    EXPECT_NE(Status(dialog), before);
    EXPECT_TRUE(StatusIcon(dialog).isNull());
    EXPECT_EQ(Text(m_scratch.Read("Errors.log")),
              u"Scheduled scan of " + when + u"\r\nError: " + kScheduledScanSkippedText +
                  u"\r\nUndertaken Action: None; the next scheduled scan starts at its time.\r\n"
                  u"Possible Cause: A window of the program waited for an answer throughout the scheduled minute.\r\n" +
                  std::u16string(30, u'-') + u"\r\n");

    // A scan started by hand while the scheduled one waits takes its place.
    now = At(28, 14, 30, 5);
    {
        QDialog question(&dialog);
        question.setModal(true);
        question.show();
        dialog.Timers().OnTimer(TimerSchedule);
    }
    theApp.m_bScanning = true;
    dialog.Timers().OnTimer(TimerScheduledScanWait);
    theApp.m_bScanning = false;
    EXPECT_FALSE(dialog.Timers().IsTimerActive(TimerScheduledScanWait));
    now = At(28, 14, 31, 5);
    dialog.Timers().OnTimer(TimerScheduledScanWait);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(Text(m_scratch.Read("Errors.log")).find(LocalDateText(At(28, 14, 30, 5))), std::u16string::npos);
}

TEST_F(MainTimersTest, NoFolderCheckedLeavesNoScheduledFlagBehind)
{
    theApp.m_Settings.SetString(kSectionSettings, u"ScheduledTime", u"2:05 PM");
    theApp.ReadSettingsMirror();
    theApp.m_bMonday = true;
    FormPrvx dialog;
    dialog.OnCommand(ID_CLEAR_ALL);
    dialog.Timers().m_Now = [] { return At(14, 14, 5, 0); };
    dialog.Timers().OnTimer(TimerSchedule);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0].text, u"Please check at least one mailfolder.");
    EXPECT_FALSE(dialog.m_bScheduledStart);
}

TEST_F(MainTimersTest, TimersStartAfterTheSetUpAndTheReleaseCheckRunsOnce)
{
    {
        FormPrvx dialog;
        for (int id : {TimerClientWindow, TimerStatusAnimation, TimerSchedule, TimerOwnCommandLine})
            EXPECT_TRUE(dialog.Timers().IsTimerActive(id)) << id;
        for (int id : {TimerTrayAnimation, TimerStartupReleaseCheck, TimerElapsedHours})
            EXPECT_FALSE(dialog.Timers().IsTimerActive(id)) << id;
    }
    theApp.m_bStartupCheckUpdates = true;
    FormPrvx dialog;
    ASSERT_TRUE(dialog.Timers().IsTimerActive(TimerStartupReleaseCheck));
    // The check answers later; the status bar says so until then.
    std::function<void()> finish;
    SetStartupReleaseCheck([&](std::function<void()> finished) { finish = std::move(finished); });
    dialog.Timers().OnTimer(TimerStartupReleaseCheck);
    EXPECT_EQ(Status(dialog), u"Checking for updates now...");
    ASSERT_TRUE(finish);
    finish();
    EXPECT_EQ(Status(dialog), u"Ready.");
    EXPECT_FALSE(dialog.Timers().IsTimerActive(TimerStartupReleaseCheck));
}

TEST_F(MainTimersTest, TheStartUpCheckGoesThroughTheApplicationsReleaseCheck)
{
    FormPrvx dialog;
    CAppCommands commands(&dialog);
    // No description to be had: at start-up that says nothing, and the status comes back.
    commands.ReleaseCheck().m_strDescriptionAddress = u"file://" + Text(m_scratch.Native("none/PRVX.xml"));
    dialog.Timers().OnTimer(TimerStartupReleaseCheck);
    EXPECT_EQ(Status(dialog), u"Checking for updates now...");
    QElapsedTimer timer;
    timer.start();
    while (Status(dialog) != u"Ready." && timer.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(Status(dialog), u"Ready.");
    EXPECT_TRUE(m_questions.empty());
}

TEST_F(MainTimersTest, BusyPictureOnlyWhileScanningAndPauseShowsThePausePicture)
{
    FormPrvx dialog;
    dialog.show();
    CMainTimers& timers = dialog.Timers();
    timers.OnTimer(TimerStatusAnimation);
    EXPECT_EQ(timers.m_nAnimFrame, 1) << "no scan, no step";
    EXPECT_TRUE(StatusIcon(dialog).isNull());

    theApp.m_bScanning = true;
    std::vector<int32_t> frames;
    for (int i = 0; i < 5; ++i) {
        timers.OnTimer(TimerStatusAnimation);
        frames.push_back(timers.m_nAnimFrame);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{2, 3, 4, 1, 2}));
    const qint64 busy = StatusIcon(dialog).cacheKey();
    EXPECT_FALSE(StatusIcon(dialog).isNull());

    dialog.OnCommand(ID_PAUSE_SCAN);
    EXPECT_TRUE(theApp.m_bPause);
    EXPECT_FALSE(timers.IsTimerActive(TimerStatusAnimation));
    EXPECT_NE(StatusIcon(dialog).cacheKey(), busy) << "the pause picture";
    dialog.OnCommand(ID_PAUSE_SCAN);
    EXPECT_FALSE(theApp.m_bPause);
    EXPECT_TRUE(timers.IsTimerActive(TimerStatusAnimation));
    theApp.m_bScanning = false;
}

TEST_F(MainTimersTest, TrayIconHidesShowsAndAnimatesWithTheStatusText)
{
    FormPrvx dialog;
    dialog.show();
    CMainTray& tray = dialog.Tray();
    dialog.OnCommand(ID_CONTINUE_IN_BACKGROUND);
    EXPECT_TRUE(dialog.isHidden());
    EXPECT_TRUE(tray.IsAdded());
    EXPECT_EQ(tray.m_nTrayIcon, kTrayStillIcon);
    EXPECT_EQ(tray.Tip(), u"Parvex");
    EXPECT_TRUE(dialog.Timers().IsTimerActive(TimerTrayAnimation));

    // Without a scan the still picture and the product name stay.
    dialog.Timers().OnTimer(TimerTrayAnimation);
    EXPECT_EQ(tray.m_nTrayIcon, kTrayStillIcon);
    EXPECT_EQ(tray.Tip(), u"Parvex");
    // During a scan the picture steps and the tip follows the status text.
    theApp.m_bScanning = true;
    dialog.StatusBar()->SetPaneText(0, u"Scanning folders for duplicates... 3 duplicates found so far.");
    dialog.Timers().OnTimer(TimerTrayAnimation);
    EXPECT_EQ(tray.m_nTrayIcon, 183);
    EXPECT_EQ(tray.Tip(), u"Scanning folders for duplicates... 3 duplicates found so far.");
    theApp.m_bScanning = false;

    // Hiding again while hidden sets the still picture again and stays hidden.
    dialog.HideToTray();
    EXPECT_EQ(tray.m_nTrayIcon, kTrayStillIcon);
    EXPECT_TRUE(dialog.isHidden());

    // A click on the icon brings the dialog back.
    emit tray.Clicked();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(tray.IsAdded());
    EXPECT_FALSE(dialog.Timers().IsTimerActive(TimerTrayAnimation));
}

// On a desktop without a notification area there would be no icon to click: the background is a
// minimised window, and bringing it back from the task bar, or a later start, ends it.
TEST_F(MainTimersTest, WithoutANotificationAreaTheBackgroundIsAMinimisedWindow)
{
    CMainTray::AssumeNotificationArea(false);
    enum class Back { TaskBar, LaterStart, EndOfABackgroundScan };
    for (const Back back : {Back::TaskBar, Back::LaterStart, Back::EndOfABackgroundScan}) {
        const int row = static_cast<int>(back);
        FormPrvx dialog;
        dialog.show();
        dialog.OnCommand(ID_CONTINUE_IN_BACKGROUND);
        EXPECT_TRUE(dialog.isVisible()) << row;
        EXPECT_TRUE(dialog.isMinimized()) << row;
        EXPECT_TRUE(dialog.IsInBackground()) << row;
        EXPECT_TRUE(dialog.Timers().IsTimerActive(TimerTrayAnimation)) << row;
        switch (back) {
        case Back::TaskBar:
            dialog.setWindowState(dialog.windowState() & ~Qt::WindowMinimized);
            break;
        case Back::LaterStart: {
            COMMANDLINE_HANDOVER record{};
            EXPECT_FALSE(dialog.OnCopyData(&record)) << row;
            break;
        }
        case Back::EndOfABackgroundScan:
            dialog.ShowFromTray();
            break;
        }
        EXPECT_TRUE(dialog.isVisible()) << row;
        EXPECT_FALSE(dialog.isMinimized()) << row;
        EXPECT_FALSE(dialog.IsInBackground()) << row;
        EXPECT_FALSE(dialog.Tray().IsAdded()) << row;
        EXPECT_FALSE(dialog.Timers().IsTimerActive(TimerTrayAnimation)) << row;
    }
}

// Started with "/startup" on a desktop without a notification area: the dialog's own command line
// minimises it and does not then ask for it to be activated, which would restore it.
TEST_F(MainTimersTest, WithoutANotificationAreaTheStartupStartStaysMinimised)
{
    CMainTray::AssumeNotificationArea(false);
    SetOwnCommandLine({u"/startup"});
    FormPrvx dialog;
    dialog.show();
    QWidget other; // where the user works meanwhile
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    dialog.Timers().OnTimer(TimerOwnCommandLine);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isMinimized());
    EXPECT_TRUE(dialog.IsInBackground());
    EXPECT_NE(QApplication::activeWindow(), &dialog);
}

TEST_F(MainTimersTest, TheMainDialogRunsOnWhileHiddenAndEndsWhenClosed)
{
    const auto mainDialog = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<FormPrvx*>(widget))
                return dialog;
        return static_cast<FormPrvx*>(nullptr);
    };
    bool hid = false, ranOnHidden = false;
    QTimer::singleShot(100, [&] {
        if (FormPrvx* dialog = mainDialog()) {
            dialog->HideToTray();
            hid = dialog->isHidden();
        }
    });
    QTimer::singleShot(400, [&] {
        if (FormPrvx* dialog = mainDialog()) {
            ranOnHidden = dialog->isHidden();
            dialog->ShowFromTray();
            dialog->close();
        }
    });
    EXPECT_EQ(RunMainDialog(), QDialog::Accepted);
    EXPECT_TRUE(hid);
    EXPECT_TRUE(ranOnHidden) << "hiding to the notification area does not end the dialog";
}

TEST_F(MainTimersTest, HandOverRecordsHideOnlyForStartupWithoutAScan)
{
    FormPrvx dialog;
    dialog.show();
    COMMANDLINE_HANDOVER plain;
    plain.Text = u"/some/folder\r\n";
    EXPECT_FALSE(dialog.OnCopyData(&plain));
    EXPECT_FALSE(dialog.OnCopyData(nullptr));
    EXPECT_TRUE(dialog.isVisible());
    COMMANDLINE_HANDOVER startup;
    startup.Startup = 1;
    theApp.m_bScanning = true;
    EXPECT_FALSE(dialog.OnCopyData(&startup));
    EXPECT_TRUE(dialog.isVisible());
    theApp.m_bScanning = false;
    EXPECT_TRUE(dialog.OnCopyData(&startup));
    EXPECT_TRUE(dialog.isHidden());
    EXPECT_TRUE(dialog.Tray().IsAdded());
    // A later plain start brings the dialog back, whether or not there is a notification area.
    EXPECT_FALSE(dialog.OnCopyData(&plain));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.Tray().IsAdded());
}

// A later "/startup" start that arrives before the dialog's own command line (the program was
// started by hand a moment earlier): the own command line does not bring the dialog back.
TEST_F(MainTimersTest, AnEarlierStartupHandOverKeepsTheDialogHiddenAfterItsOwnCommandLine)
{
    SetOwnCommandLine({});
    FormPrvx dialog;
    dialog.show();
    COMMANDLINE_HANDOVER startup;
    startup.Startup = 1;
    ASSERT_TRUE(dialog.OnCopyData(&startup));
    ASSERT_TRUE(dialog.isHidden());
    dialog.Timers().OnTimer(TimerOwnCommandLine);
    EXPECT_TRUE(dialog.isHidden());
    EXPECT_TRUE(dialog.Tray().IsAdded());
    EXPECT_FALSE(dialog.Timers().IsTimerActive(TimerOwnCommandLine));
}

TEST_F(MainTimersTest, StartedWithStartupTheDialogHidesAboutASecondAfterItOpened)
{
    SetOwnCommandLine({u"/startup"});
    QElapsedTimer timer;
    timer.start();
    FormPrvx dialog;
    dialog.show();
    while (dialog.isVisible() && timer.elapsed() < 20000) // generous: a loaded machine
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(dialog.isHidden());
    EXPECT_GE(timer.elapsed(), 900);
    EXPECT_TRUE(dialog.Tray().IsAdded());
    EXPECT_EQ(dialog.Tray().Tip(), u"Parvex");
    EXPECT_FALSE(dialog.Timers().IsTimerActive(TimerOwnCommandLine)) << "it runs once";
}

TEST_F(MainTimersTest, ABackgroundScanHidesTheDialogAndCountsHours)
{
    theApp.m_bScanInTheBackground = true;
    theApp.m_nAutoStopAfterHours = 1;
    theApp.m_bDisplayExtraWarnings = false;
    FormPrvx dialog;
    dialog.show();
    dialog.OnCommand(ID_CHECK_ALL);
    dialog.Timers().m_nElapsedHours = 5;
    bool hidden = false, trayIcon = false, hourTimer = false, trayTimer = false;
    int32_t hours = -1;
    DuringTheScan(dialog, [&] {
        hidden = dialog.isHidden();
        trayIcon = dialog.Tray().IsAdded();
        trayTimer = dialog.Timers().IsTimerActive(TimerTrayAnimation);
        hourTimer = dialog.Timers().IsTimerActive(TimerElapsedHours);
        hours = dialog.Scan().ElapsedHours();
    });
    dialog.OnCommand(ID_START_SCAN);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(trayIcon);
    EXPECT_TRUE(trayTimer);
    EXPECT_TRUE(hourTimer);
    EXPECT_EQ(hours, 0) << "the counter starts from 0 with each scan";
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.Tray().IsAdded());
    EXPECT_FALSE(dialog.Timers().IsTimerActive(TimerElapsedHours));
    dialog.Timers().OnTimer(TimerElapsedHours);
    EXPECT_EQ(dialog.Scan().ElapsedHours(), 1);
    WaitForWorker(dialog);
}

TEST_F(MainTimersTest, TheClientWindowIsHiddenWhileTheStoreIsHeldAndShownWhenItIsReleased)
{
    auto windows = std::make_shared<FakeClientWindow>();
    const std::shared_ptr<IWindowDirectory> previous = SetWindowDirectory(windows);
    {
        FormPrvx dialog;
        dialog.show();
        dialog.Timers().OnTimer(TimerClientWindow);
        EXPECT_EQ(windows->calls, (std::vector<std::string>{"hide"}));
        dialog.close();
        EXPECT_EQ(windows->calls, (std::vector<std::string>{"hide", "show"}));
        EXPECT_FALSE(dialog.Timers().IsTimerActive(TimerClientWindow));
        EXPECT_FALSE(dialog.Timers().IsTimerActive(TimerStatusAnimation));
    }
    SetWindowDirectory(previous);
}

TEST_F(MainTimersTest, EndSessionClosesTheOtherWindowsAndKeepsAMaximisedWindowsPlacement)
{
    const CAppSettings& settings = theApp.m_Settings;
    settings.SetInt(kSectionWindows, u"MainLeft", 40);
    settings.SetInt(kSectionWindows, u"MainTop", 30);
    settings.SetInt(kSectionWindows, u"MainWidth", 800);
    settings.SetInt(kSectionWindows, u"MainHight", 600);
    FormPrvx dialog;
    dialog.show();
    dialog.setGeometry(120, 110, 900, 700); // moved by the user, then maximised
    dialog.showMaximized();
    ASSERT_TRUE(dialog.isMaximized());
    QWidget results;
    results.show();
    AddOpenWindow(&results);
    ASSERT_EQ(OpenWindows().size(), 1u);
    EXPECT_TRUE(dialog.close());
    EXPECT_FALSE(results.isVisible()) << "the results and compare windows are closed";
    EXPECT_EQ(settings.GetInt(kSectionWindows, u"MainState", -1), 2);
    EXPECT_EQ(settings.GetInt(kSectionWindows, u"MainLeft", -1), 40);
    EXPECT_EQ(settings.GetInt(kSectionWindows, u"MainTop", -1), 30);
    EXPECT_EQ(settings.GetInt(kSectionWindows, u"MainWidth", -1), 800);
    EXPECT_EQ(settings.GetInt(kSectionWindows, u"MainHight", -1), 600);
}

TEST_F(MainTimersTest, AlwaysOnTopAndStackWorkOnTheWindowAndTheFlagIsStored)
{
    FormPrvx dialog;
    dialog.show();
    dialog.OnCommand(ID_ALWAYS_ON_TOP);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(dialog.Action(ID_ALWAYS_ON_TOP)->isChecked());
    EXPECT_TRUE(dialog.isVisible()) << "changing the flag keeps the window on the screen";

    dialog.showMaximized();
    dialog.OnCommand(ID_STACK);
    EXPECT_FALSE(dialog.isMaximized());
    // Once the window is on the screen with its frame, the frame, not the client area, covers the
    // work area.
    const QRect work = dialog.screen()->availableGeometry();
    const auto client = [&] { return work.marginsRemoved(FrameMargins(dialog)).size().boundedTo(dialog.maximumSize()); };
    QElapsedTimer framing;
    framing.start();
    while ((dialog.geometry().size() != client() || FrameMargins(dialog).isNull()) && framing.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(dialog.geometry().size(), client());
    EXPECT_EQ(dialog.frameGeometry().topLeft(), work.topLeft());

    EXPECT_TRUE(dialog.close());
    EXPECT_TRUE(theApp.m_Settings.GetBool(kSectionWindows, u"MainAlwaysOnTop", false));
    FormPrvx again;
    EXPECT_TRUE(again.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    again.OnCommand(ID_ALWAYS_ON_TOP);
    EXPECT_FALSE(again.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(again.Action(ID_ALWAYS_ON_TOP)->isChecked());
}

TEST_F(MainTimersTest, StatusPaneClicksChangeTheSpeedAndTheProgressColour)
{
    FormPrvx dialog;
    dialog.show();
    auto* progress = qobject_cast<QProgressBar*>(dialog.Control(IDC_PROGRESS));
    const int stored = theApp.m_Settings.GetInt(kSectionSettings, u"ScanningSpeed", -1);
    theApp.m_bScanning = true;
    theApp.m_nScanningSpeed = 2;
    theApp.ApplyScanningSpeed();
    const QColor normal = progress->palette().color(QPalette::Highlight);
    emit dialog.StatusBar()->PaneCommandSent(2 | (0x204u << 16)); // right button
    EXPECT_EQ(theApp.m_nScanningSpeed, 3);
    const QColor fast = progress->palette().color(QPalette::Highlight);
    EXPECT_EQ(fast, QColor(255, 0, 0));
    EXPECT_NE(fast, normal);
    emit dialog.StatusBar()->PaneCommandSent(2 | (0x201u << 16)); // left button
    emit dialog.StatusBar()->PaneCommandSent(2 | (0x201u << 16));
    EXPECT_EQ(theApp.m_nScanningSpeed, 1);
    EXPECT_EQ(progress->palette().color(QPalette::Highlight), QColor(255, 0, 255));
    theApp.m_bScanning = false;
    // Only the mirror changes; nothing is written.
    EXPECT_EQ(theApp.m_Settings.GetInt(kSectionSettings, u"ScanningSpeed", -1), stored);
}

TEST_F(MainTimersTest, HoveringAMenuItemShowsItsHelpText)
{
    FormPrvx dialog;
    dialog.show();
    QMenu* session = qobject_cast<QMenu*>(dialog.MenuBar()->actions().front()->menu());
    ASSERT_NE(session, nullptr);
    session->popup(dialog.mapToGlobal(QPoint(10, 10)));
    session->setActiveAction(dialog.Action(ID_CONTINUE_IN_BACKGROUND));
    EXPECT_EQ(Status(dialog), u"Run from the System Tray.");
    EXPECT_FALSE(StatusIcon(dialog).isNull());
    // A command without a help text: the idle text and no picture.
    dialog.Action(ID_STACK)->hover();
    EXPECT_EQ(Status(dialog), u"Ready. For Help, press F1.");
    EXPECT_TRUE(StatusIcon(dialog).isNull());
    // The cross-folder help follows the switch.
    theApp.m_bCrossFoldersComparison = true;
    dialog.Action(ID_CROSS_FOLDERS)->hover();
    EXPECT_EQ(Status(dialog), u"Uncheck to compare only messages from the same folder(s).");
    // A submenu's own item and any item during a scan leave the text as it is.
    for (QAction* action : session->actions())
        if (action->menu() != nullptr)
            session->setActiveAction(action);
    EXPECT_EQ(Status(dialog), u"Uncheck to compare only messages from the same folder(s).");
    theApp.m_bScanning = true;
    dialog.Action(ID_END_SESSION)->hover();
    EXPECT_EQ(Status(dialog), u"Uncheck to compare only messages from the same folder(s).");
    theApp.m_bScanning = false;
    // The main-menu button's own End Session item.
    dialog.MainMenuPopup()->actions().back()->hover();
    EXPECT_EQ(Status(dialog), u"End the session.");
    session->close();
}

// A menu's help is for the open menu: when the menu closes, the status line shows again what it
// showed before (a long help text would otherwise stay, cut at the window's edge); what the
// program says while the menu is open stays.
TEST_F(MainTimersTest, AMenuHelpTextLeavesWhenTheMenuCloses)
{
    FormPrvx dialog;
    dialog.show();
    QMenu* folders = dialog.FoldersMenu();
    ASSERT_NE(folders, nullptr);
    const std::u16string before = Status(dialog);
    ASSERT_EQ(before, u"Ready. For Help, press F1.");
    folders->popup(dialog.mapToGlobal(QPoint(10, 10)));
    folders->setActiveAction(dialog.Action(ID_REFRESH_FOLDERS));
    EXPECT_NE(Status(dialog).find(u"Hold down Shift key"), std::u16string::npos);
    EXPECT_FALSE(StatusIcon(dialog).isNull());
    folders->hide();
    EXPECT_EQ(Status(dialog), before);
    EXPECT_TRUE(StatusIcon(dialog).isNull());

    // Closing a submenu while its menu stays open keeps the help.
    QMenu* view = qobject_cast<QMenu*>(dialog.MenuBar()->actions().at(1)->menu());
    ASSERT_NE(view, nullptr);
    QMenu* submenu = nullptr;
    for (QAction* action : view->actions())
        if (action->menu() != nullptr)
            submenu = action->menu();
    ASSERT_NE(submenu, nullptr);
    view->popup(dialog.mapToGlobal(QPoint(10, 10)));
    submenu->popup(dialog.mapToGlobal(QPoint(60, 10)));
    submenu->setActiveAction(dialog.Action(ID_PREVIOUS_SUMMARY));
    EXPECT_EQ(Status(dialog), u"Display previous Scan Summary.");
    submenu->hide();
    EXPECT_EQ(Status(dialog), u"Display previous Scan Summary.");
    // A text the program shows while the menu is open stays after it.
    dialog.StatusBar()->SetPaneText(0, u"Scan stopped.");
    view->hide();
    EXPECT_EQ(Status(dialog), u"Scan stopped.");
}

TEST_F(MainTimersTest, FilterListAndSummaryCaptionOpenTheirPopups)
{
    FormPrvx dialog;
    dialog.show();
    std::vector<std::pair<QString, QPoint>> opened;
    dialog.m_OpenPopup = [&](QMenu* menu, const QPoint& pos) { opened.emplace_back(menu->title(), pos); };
    QTreeWidget* list = dialog.FilterList();
    const auto request = [](QWidget* target, QContextMenuEvent::Reason reason) {
        QContextMenuEvent event(reason, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &event);
    };

    // By the mouse, at the cursor.
    request(list->viewport(), QContextMenuEvent::Mouse);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, QStringLiteral("Selected"));
    EXPECT_EQ(opened[0].second, list->viewport()->mapToGlobal(QPoint(5, 5)));
    // From the keyboard only with a selected row, at its top-left corner.
    request(list, QContextMenuEvent::Keyboard);
    EXPECT_EQ(opened.size(), 1u);
    STR_FILTER_ITEM filter;
    filter.Criteria = FilterSubject;
    filter.TextField = u"offer";
    theApp.m_Filters.push_back(filter);
    theApp.m_Filters.push_back(filter);
    dialog.OnUpdateFiltersList();
    list->topLevelItem(1)->setSelected(true);
    request(list, QContextMenuEvent::Keyboard);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].second, list->viewport()->mapToGlobal(list->visualItemRect(list->topLevelItem(1)).topLeft()));

    // The summary caption's right button opens "Scan Summary".
    request(dialog.Control(IDC_SUMMARY_CAPTION), QContextMenuEvent::Mouse);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2].first, QStringLiteral("Scan Summary"));

    // Nothing while a scan runs.
    theApp.m_bScanning = true;
    request(list->viewport(), QContextMenuEvent::Mouse);
    request(dialog.Control(IDC_SUMMARY_CAPTION), QContextMenuEvent::Mouse);
    theApp.m_bScanning = false;
    EXPECT_EQ(opened.size(), 3u);
}

} // namespace
