/*
 * Tests the program's top-level commands: the help keys and the status line they use, the release
 * check against a loopback HTTP server, feedback mails written as message files, the Results
 * menu's window commands, and the About box. The fixture resets the global theApp, points its
 * settings, data folder and error log into a scratch folder, and installs a WaitingLauncher whose
 * launches the tests read back as argv lists. Teardown clears every hook the fixture or a test may
 * set, then resets the state again. Release checks go through RunCheck, which waits on the
 * Finished signal because the download runs on its own thread.
 */
#include "app/about_box.h"
#include "app/app_commands.h"
#include "app/feedback_mail.h"
#include "app/form_prvx.h"
#include "app/main_commands.h"
#include "app/main_timers.h"
#include "controls/resource_images.h"
#include "controls/status_bar.h"
#include "controls/open_windows.h"
#include "engine/key_state.h"
#include "engine/program_launcher.h"
#include "engine/scan_host.h"
#include "settings/form_settings.h"
#include "engine/prvx_app.h"
#include "platform/programversion.h"
#include "support/info_box_recorder.h"
#include "support/loopback_http_server.h"
#include "support/scratch_folder.h"
#include "support/threaded_boxes.h"
#include "support/waiting_launcher.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

using Argv = std::vector<std::string>;

class AppCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // theApp is global, so whatever an earlier test left in it is cleared before this test
        // sets its own values.
        ResetAppState();
        theApp.m_Settings.m_productName = u"Parvex";
        theApp.m_Settings.m_productVersion = u"1.0.0.0";
        theApp.m_Settings.m_mode = 1;
        theApp.m_Settings.m_iniPath = m_scratch.Text("PRVX.ini");
        // The trailing slash matters because the mail's path is the data folder followed directly
        // by "Feedback.eml". One test later sets "missing/" and expects "missing/Feedback.eml".
        theApp.m_strDataFolder = m_scratch.Text("data") + u"/";
        theApp.m_strErrorsFile = m_scratch.Text("data/Errors.log");
        // The feedback tests expect Feedback.eml to be written into this folder, so it must exist
        // beforehand. The test that sets a folder nobody creates relies on that write failing.
        std::filesystem::create_directories(m_scratch.Native("data"));
        SetProcessLauncher(m_launcher);
        // When this query answers true, the help and release pages go to "xdg-open" as plain
        // launches, which the tests then compare.
        SetWebPageProgramQuery([] { return true; }); // as on a desktop with a browser
    }
    void TearDown() override
    {
        // Hooks are cleared whether or not this test set them. The shift-key query and the store
        // factory are set only by some tests, and the next test must not inherit them.
        SetWebPageProgramQuery(nullptr);
        SetProcessLauncher(nullptr);
        SetShiftKeyQuery(nullptr);
        SetStoreNamespaceFactory(nullptr);
        ResetAppState();
    }
    static std::string Describe(const std::string& version, const std::string& change = "Faster scans.")
    {
        // A release description holds one version and one change text. The servers return it as
        // the reply body, and the check turns it into the box's details.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<XML_DIZ_INFO><Program_Info>"
               "<Program_Version>" + version + "</Program_Version>"
               "<Program_Change_Info>" + change + "</Program_Change_Info></Program_Info></XML_DIZ_INFO>";
    }
    // Runs one check against the address and waits until it has told its answer.
    static void RunCheck(CReleaseCheck& check, const std::u16string& address, bool manual)
    {
        check.m_strDescriptionAddress = address;
        // A 10-second timeout is below RunCheck's 15-second wait, so a check whose address never
        // answers still reports Finished before the spy gives up.
        check.m_nTimeoutSeconds = 10;
        // The spy is attached before the check starts, so a Finished emitted quickly is still
        // counted.
        QSignalSpy finished(&check, &CReleaseCheck::Finished);
        check.CheckForUpdates(manual);
        EXPECT_TRUE(check.IsRunning()); // the download runs on its own thread
        // ASSERT stops the test here when no answer came, instead of checking boxes that were
        // never raised.
        ASSERT_TRUE(finished.wait(15000));
        EXPECT_FALSE(check.IsRunning());
    }

    ScratchFolder m_scratch;
    std::shared_ptr<WaitingLauncher> m_launcher = std::make_shared<WaitingLauncher>();
};

} // namespace

// --- Help and the main dialog's keys ---------------------------------------------------------

TEST_F(AppCommandsTest, F1OpensHelpOrSaysItIsMissingAndShiftF1ShowsTheAboutBox)
{
    // The dialog is built without a store: the factory hands back no object and a
    // class-not-registered result.
    SetStoreNamespaceFactory([](IStoreNamespace** store) {
        *store = nullptr;
        return REGDB_E_CLASSNOTREG;
    });
    InfoBoxRecorder boxes;
    FormPrvx dialog;
    CAppCommands commands(&dialog);
    // While it lives, the command object is the one AppCommands() returns, and that is how the
    // dialog's keys reach it.
    EXPECT_EQ(AppCommands(), &commands);
    int abouts = 0;
    // Shift+F1 goes through this hook. The hook counts the call and checks that the About window
    // is shown without a parent.
    commands.m_ShowAbout = [&abouts](QWidget& about) {
        ++abouts;
        EXPECT_EQ(about.parent(), nullptr);
    };
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // The count is taken after the dialog is shown, so only boxes raised by the keys below are
    // counted.
    const size_t before = boxes.boxes.size();

    // With a help path that does not exist, F1 raises exactly one box and launches nothing.
    theApp.m_strHelpFile = m_scratch.Text("no help here");
    QTest::keyClick(&dialog, Qt::Key_F1);
    ASSERT_EQ(boxes.boxes.size(), before + 1);
    EXPECT_EQ(boxes.boxes.back().Text, u"Help file is missing.\r\n\r\nPlease reinstall the program.");

    const std::string page = m_scratch.Write("help/Index.htm", "<html><body>Index</body></html>");
    // The help setting is now a folder. F1 opens its Index.htm, as the first launch below shows.
    theApp.m_strHelpFile = m_scratch.Text("help");
    // The status line tells a scan's result, with its icon.
    const std::u16string result = u"Scan completed. 35 duplicates detected.";
    // The icon is set before F1, so the test can check that it is removed while help opens and
    // then comes back with the same cache key.
    const QIcon resultIcon = LoadIconResource(ScanStatusCompleted, 13, 13);
    dialog.StatusBar()->SetPaneIcon(0, resultIcon);
    dialog.StatusBar()->SetPaneText(0, result);
    QTest::keyClick(&dialog, Qt::Key_F1);
    // At once, before the opener has answered: the busy cursor and a line in the status bar,
    // without the result's icon; both go once the page is handed over, and the result shows
    // again as it was.
    EXPECT_EQ(dialog.StatusBar()->Pane(0)->text, u"Opening the help...");
    EXPECT_TRUE(dialog.StatusBar()->Pane(0)->icon.isNull());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    EXPECT_EQ(m_launcher->WaitForCalls(1), (std::vector<Argv>{{"xdg-open", page}}));
    // The busy cursor goes once the launcher has taken the page. The wait allows up to 10 seconds
    // for that.
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::overrideCursor() == nullptr; }, 10000));
    EXPECT_EQ(dialog.StatusBar()->Pane(0)->text, result);
    EXPECT_EQ(dialog.StatusBar()->Pane(0)->icon.cacheKey(), resultIcon.cacheKey());
    // Release Notes is a page of the same folder.
    const std::string notes = m_scratch.Write("help/PRVX.txt", "Release notes\r\n");
    dialog.Action(ID_RELEASE_NOTES)->trigger();
    EXPECT_EQ(m_launcher->WaitForCalls(2).back(), (Argv{"xdg-open", notes}));

    // Shift+F1 shows the About box and raises no box: the count stays at before + 1.
    QTest::keyClick(&dialog, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(abouts, 1);
    EXPECT_EQ(boxes.boxes.size(), before + 1);
    // The settings window's Help button opens the same help.
    {
        // The Help button is found by its object name because the form does not expose it.
        FormSettings settings(0);
        QPushButton* help = nullptr;
        for (QPushButton* button : settings.findChildren<QPushButton*>())
            if (button->objectName() == QStringLiteral("helpButton"))
                help = button;
        ASSERT_NE(help, nullptr);
        help->click();
        EXPECT_EQ(m_launcher->WaitForCalls(3).back(), (Argv{"xdg-open", page}));
    }
    // The settings window's commands are not handled here.
    EXPECT_FALSE(commands.OnCmdMsg(32807));
    EXPECT_FALSE(commands.OnCmdMsg(32955));
}

// --- Release check --------------------------------------------------------------------------

TEST_F(AppCommandsTest, ReleaseCheckOnDemandTellsEachOfItsThreeAnswers)
{
    InfoBoxRecorder boxes(0);
    CReleaseCheck check;

    LoopbackHttpServer newer(Describe("1.2.0"), true);
    // Button 1 is "&Download". Choosing it hands the download page to the launcher.
    boxes.answers = {1}; // "&Download"
    RunCheck(check, newer.Url(), true);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].Text, u"New release is available now!");
    EXPECT_EQ(boxes.boxes[0].Details, u"New Features (Version 1.2.0):\r\n\r\nFaster scans.");
    EXPECT_EQ(boxes.boxes[0].Caption, u"Parvex");
    EXPECT_EQ(boxes.boxes[0].Button1, u"&Download");
    EXPECT_EQ(boxes.boxes[0].Button2, u"&Cancel");
    EXPECT_EQ(boxes.boxes[0].Kind, 1);
    EXPECT_EQ(boxes.boxes[0].Icon1, kProgramIconId);
    EXPECT_EQ(m_launcher->WaitForCalls(1), (std::vector<Argv>{{"xdg-open", "https://parvex.example/download/"}}));
    // "&Cancel" opens nothing.
    RunCheck(check, newer.Url(), true);
    EXPECT_EQ(boxes.boxes.size(), 2u);
    // CallsAfterAWhile waits before reading the calls, so a late launch from the second box would
    // still be seen. There must be none.
    EXPECT_EQ(m_launcher->CallsAfterAWhile().size(), 1u);

    // The description gives 1.0.0 and the program is 1.0.0.0. This counts as no newer release, and
    // the box shows both versions as "1.0".
    LoopbackHttpServer same(Describe("1.0.0"), true);
    RunCheck(check, same.Url(), true);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[2].Text, u"There are no new updates available.\r\n\r\nYou have build: 1.0\r\nLatest build: 1.0"
                                   u"\r\n\r\nYou have the latest build of Parvex.");
    EXPECT_EQ(boxes.boxes[2].Kind, 0);
    EXPECT_EQ(boxes.boxes[2].Icon1, kUpdateIconId);

    // A 404 reply is treated as no description at all, which gives the "no information" box.
    LoopbackHttpServer::Response missing;
    missing.status = 404;
    LoopbackHttpServer notFound(missing);
    RunCheck(check, notFound.Url(), true);
    ASSERT_EQ(boxes.boxes.size(), 4u);
    EXPECT_EQ(boxes.boxes[3].Text, u"There is no information available regarding the new release.\r\n\r\n"
                                   u"Please check again at some other time.");
    EXPECT_EQ(boxes.boxes[3].Icon1, kUpdateIconId);
}

// A reply that announces a newer release with megabytes of version or change text (broken, or
// hostile) gets a box with the start of it, which opens at once, not one laid out for minutes.
TEST_F(AppCommandsTest, ReleaseCheckShowsOnlyTheStartOfAHugeDescription)
{
    InfoBoxRecorder boxes(0);
    CReleaseCheck check;
    // The text is 3 MiB, far larger than the details a box may hold, so the check has to cut it.
    const std::string huge(3 * 1024 * 1024, 'x');
    const struct {
        std::string version, change;
        std::u16string start;
    } rows[] = {
        {"1.2.0", huge, u"New Features (Version 1.2.0):\r\n\r\nxxx"},
        {"1.2.0" + huge, "Faster scans.", u"New Features (Version 1.2.0xxx"},
        // A cut that would part a surrogate pair leaves the pair out whole.
        {"1.2.0", std::string(kMaxReleaseDetails - 34, 'x') + "\xF0\x9F\x98\x80" + huge,
         u"New Features (Version 1.2.0):\r\n\r\nxxx"},
    };
    for (const auto& row : rows) {
        LoopbackHttpServer newer(Describe(row.version, row.change), true);
        const size_t before = boxes.boxes.size();
        RunCheck(check, newer.Url(), true);
        ASSERT_EQ(boxes.boxes.size(), before + 1);
        const std::u16string& details = boxes.boxes.back().Details;
        EXPECT_EQ(boxes.boxes.back().Text, u"New release is available now!");
        EXPECT_EQ(details.rfind(row.start, 0), 0u);
        // The length may differ from the limit by one either way: the ellipsis adds a unit, and
        // leaving out a whole surrogate pair removes one.
        EXPECT_LE(details.size(), kMaxReleaseDetails + 1);
        EXPECT_GE(details.size(), kMaxReleaseDetails - 1);
        EXPECT_EQ(details.back(), u'\u2026');
        // The unit before the ellipsis must not be a high surrogate (D800–DBFF), or the cut text
        // would end in half a character.
        EXPECT_FALSE(details[details.size() - 2] >= 0xD800 && details[details.size() - 2] <= 0xDBFF);
    }
}

TEST_F(AppCommandsTest, ReleaseCheckAtStartUpTellsOnlyOfANewerRelease)
{
    InfoBoxRecorder boxes(0);
    CReleaseCheck check;
    LoopbackHttpServer same(Describe("1.0.0.7"), true);
    RunCheck(check, same.Url(), false);
    RunCheck(check, u"http://127.0.0.1:1/release.xml", false);
    EXPECT_TRUE(boxes.boxes.empty());
    LoopbackHttpServer newer(Describe("1.0.1"), true);
    RunCheck(check, newer.Url(), false);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].Text, u"New release is available now!");
    // The box was raised, but nothing was launched after it.
    EXPECT_TRUE(m_launcher->CallsAfterAWhile().empty());
}

TEST_F(AppCommandsTest, ReleaseCheckNeverHoldsTheWindow)
{
    InfoBoxRecorder boxes(0);
    // A server that never answers: the command returns at once and events keep flowing.
    LoopbackHttpServer silent("", false);
    // The check is held in a unique_ptr, so the test can destroy it while its download is still
    // waiting.
    auto check = std::make_unique<CReleaseCheck>();
    check->m_strDescriptionAddress = silent.Url();
    check->CheckForUpdates(false);
    bool timerRan = false;
    // A 10 ms timer firing within the 100 ms wait shows that the event loop kept running while the
    // request hung.
    QTimer::singleShot(10, [&timerRan] { timerRan = true; });
    QTest::qWait(100);
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(check->IsRunning());
    // Closing the program gives the download up: no answer comes afterwards.
    check.reset();
    QTest::qWait(50);
    EXPECT_TRUE(boxes.boxes.empty());

    // A manual check asked for while the start-up check runs makes that one tell its answer.
    LoopbackHttpServer::Response missing;
    missing.status = 404;
    LoopbackHttpServer notFound(missing);
    CReleaseCheck second;
    second.m_strDescriptionAddress = notFound.Url();
    QSignalSpy finished(&second, &CReleaseCheck::Finished);
    // The start-up check on its own would keep quiet about a 404. Asking for a manual check while
    // it runs makes the same run report its answer: one Finished signal and the "no information"
    // box.
    second.CheckForUpdates(false);
    second.CheckForUpdates(true);
    ASSERT_TRUE(finished.wait(15000));
    EXPECT_EQ(finished.count(), 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].Icon1, kUpdateIconId);
}

TEST_F(AppCommandsTest, TheStartUpCheckShowsItsStatusTextUntilItHasEnded)
{
    SetStoreNamespaceFactory([](IStoreNamespace** store) {
        *store = nullptr;
        return REGDB_E_CLASSNOTREG;
    });
    InfoBoxRecorder boxes(0);
    FormPrvx dialog;
    // A unique_ptr lets the test remove the commands later while the dialog and its timers live
    // on.
    auto commands = std::make_unique<CAppCommands>(&dialog);
    const auto status = [&dialog] { return dialog.StatusBar()->Pane(0)->text; };

    LoopbackHttpServer::Response missing;
    missing.status = 404;
    LoopbackHttpServer notFound(missing);
    commands->ReleaseCheck().m_strDescriptionAddress = notFound.Url();
    QSignalSpy finished(&commands->ReleaseCheck(), &CReleaseCheck::Finished);
    // The timer handler is called directly rather than waiting for the real timer to fire.
    dialog.Timers().OnTimer(TimerStartupReleaseCheck);
    EXPECT_TRUE(commands->ReleaseCheck().IsRunning());
    ASSERT_TRUE(finished.wait(15000));
    // After the 404 answer the status line is back to "Ready." and no box was raised, because this
    // is the start-up check.
    EXPECT_EQ(status(), u"Ready.");
    EXPECT_TRUE(boxes.boxes.empty());

    // While the server keeps silent, the text stays.
    LoopbackHttpServer silent("", false);
    commands->ReleaseCheck().m_strDescriptionAddress = silent.Url();
    dialog.Timers().OnTimer(TimerStartupReleaseCheck);
    QTest::qWait(100);
    EXPECT_EQ(status(), u"Checking for updates now...");
    // The commands gone, the timer checks nothing.
    commands.reset();
    // The status text is reset first, so any new check started by the timer would show up as a
    // change.
    dialog.StatusBar()->SetPaneText(0, u"Ready.");
    dialog.Timers().OnTimer(TimerStartupReleaseCheck);
    QTest::qWait(50);
    EXPECT_EQ(status(), u"Ready.");
}

// --- Feedback mails -------------------------------------------------------------------------

TEST_F(AppCommandsTest, FeedbackMailsAreWrittenAsMessageFilesAndOpened)
{
    CAppCommands commands;
    const std::string file = m_scratch.Native("data/Feedback.eml");
    // The From and Date headers are empty and "X-Unsent: 1" is set, so the mail program opens the
    // file as a draft to send. An empty line ends the head.
    const std::string head = "From: \r\nSubject: New Ideas [Parvex/1.0.0.0]\r\nTo: support@parvex.example\r\n"
                             "Content-Type: text/plain; charset=utf-8\r\nMIME-Version: 1.0\r\nDate: \r\nX-Unsent: 1\r\n";
    ASSERT_TRUE(commands.OnCmdMsg(ID_SUGGEST_FEATURE));
    // The New Ideas body is just one empty line, so the file is the head followed by two CR LF.
    EXPECT_EQ(m_scratch.Read("data/Feedback.eml"), head + "\r\n\r\n");
    EXPECT_EQ(m_launcher->WaitForCalls(1), (std::vector<Argv>{{"xdg-open", file}}));

    ASSERT_TRUE(commands.OnCmdMsg(ID_WRITE_TESTIMONIAL));
    const std::string testimonial = "From: \r\nSubject: Testimonial [Parvex/1.0.0.0]\r\nTo: ";
    EXPECT_EQ(m_scratch.Read("data/Feedback.eml").rfind(testimonial, 0), 0u);

    // The bug report replaces it and carries the report (the error log included).
    m_scratch.Write("data/Errors.log", "Inbox\nmessage.eml\rError: cannot read\r\nEntw\xC3\xBCrfe\r\n");
    ASSERT_TRUE(commands.OnCmdMsg(ID_REPORT_BUG));
    const std::string bug = m_scratch.Read("data/Feedback.eml");
    const std::string bugHead = "From: \r\nSubject: Bug Report [Parvex/1.0.0.0]\r\n";
    EXPECT_EQ(bug.rfind(bugHead, 0), 0u);
    const std::string body = "X-Unsent: 1\r\n\r\nPlease describe the problem:\r\n\r\n\r\nCan you consistently duplicate "
                             "the problem? If so, please list the exact steps to reproduce the problem:\r\n\r\n\r\n";
    EXPECT_NE(bug.find(body), std::string::npos);
    EXPECT_NE(bug.find("Filters ========================="), std::string::npos);
    EXPECT_NE(bug.find("Error: cannot read"), std::string::npos);
    // The report's text other than ASCII (a path, a time with a narrow no-break space) is written
    // in UTF-8, which the header names.
    EXPECT_NE(bug.find("Entw\xC3\xBCrfe\r\n"), std::string::npos);
    // The first Content-Type header in the mail must be the one that names UTF-8.
    EXPECT_EQ(bug.find("Content-Type: text/plain; charset=utf-8\r\n"), bug.find("Content-Type:"));
    // Every line ends with CR LF, also those that came with a lone LF or CR.
    EXPECT_NE(bug.find("Inbox\r\nmessage.eml\r\nError: cannot read\r\n"), std::string::npos);
    // Together with the check above it, equal counts of LF and CR show that no line ending was
    // left as a lone LF or CR.
    EXPECT_EQ(std::count(bug.begin(), bug.end(), '\n'), std::count(bug.begin(), bug.end(), '\r'));
    // Each of the three commands wrote the file and opened it, so there are three launches.
    EXPECT_EQ(m_launcher->WaitForCalls(3).size(), 3u);
}

TEST_F(AppCommandsTest, WithShiftTheBugReportGoesToTheClipboardAndMailToTheMailProgram)
{
    CAppCommands commands;
    SetShiftKeyQuery([] { return true; });
    m_scratch.Write("data/Errors.log", "Error: cannot read\r\n");
    // The clipboard is cleared first, so the text read back can only come from this bug report.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(commands.OnCmdMsg(ID_REPORT_BUG));
    const QString report = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(report.contains(QStringLiteral("Filters =========================")));
    // With Shift the report names the error log instead of holding it.
    EXPECT_TRUE(report.contains(QStringLiteral("Attach Files: ") + QString::fromStdString(m_scratch.Native("data/Errors.log"))));
    // With Shift, no file is written and no program is started for the report.
    EXPECT_FALSE(std::filesystem::exists(m_scratch.Native("data/Feedback.eml")));
    EXPECT_TRUE(m_launcher->CallsAfterAWhile().empty());

    ASSERT_TRUE(commands.OnCmdMsg(ID_SUGGEST_FEATURE));
    // The mail goes to xdg-email as subject, body and recipient arguments, with the recipient
    // written as a quoted display name and an address.
    EXPECT_EQ(m_launcher->WaitForCalls(1),
              (std::vector<Argv>{{"xdg-email", "--utf8", "--subject", "New Ideas [Parvex/1.0.0.0]", "--body", "\r\n",
                                  "\"Parvex Support\" <support@parvex.example>"}}));
    EXPECT_FALSE(std::filesystem::exists(m_scratch.Native("data/Feedback.eml")));
}

// Without a program for mail files the mail is still written, and the program's box says where.
TEST_F(AppCommandsTest, AFeedbackMailNoProgramOpensIsToldWithItsPath)
{
    // Boxes are waited for by count here. The second wait below gives 300 ms for an extra box that
    // must not come.
    ThreadedBoxes boxes;
    // With a failing launcher the mail is still written, but opening it fails. The box names the
    // written file.
    m_launcher->SetFailing(true);
    SendFeedback(FeedbackKind::NewIdeas);
    const std::vector<STR_INFO_BOX> shown = boxes.WaitFor(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text.rfind(u"The feedback mail could not be opened.", 0), 0u);
    EXPECT_EQ(shown[0].Details, m_scratch.Text("data/Feedback.eml"));
    EXPECT_EQ(shown[0].Caption, u"Parvex");
    EXPECT_TRUE(std::filesystem::is_regular_file(m_scratch.Native("data/Feedback.eml")));
    // Opened, it raises no box.
    m_launcher->SetFailing(false);
    SendFeedback(FeedbackKind::Testimonial);
    EXPECT_EQ(m_launcher->WaitForCalls(2).size(), 2u);
    EXPECT_EQ(boxes.WaitFor(2, std::chrono::milliseconds(300)).size(), 1u);
}

TEST_F(AppCommandsTest, AFeedbackMailThatCannotBeWrittenOpensNothingAndSaysWhere)
{
    ThreadedBoxes boxes;
    // "Feedback.eml" is a folder here: it cannot be replaced, and an older mail is not shown.
    std::filesystem::create_directories(m_scratch.Native("data/Feedback.eml"));
    SendFeedback(FeedbackKind::Testimonial);
    // A data folder that does not exist makes the second write fail for a different reason. The
    // box then names that folder's path.
    theApp.m_strDataFolder = m_scratch.Text("missing") + u"/";
    SendFeedback(FeedbackKind::NewIdeas);
    EXPECT_TRUE(m_launcher->CallsAfterAWhile().empty());
    EXPECT_TRUE(std::filesystem::is_directory(m_scratch.Native("data/Feedback.eml")));
    // Each time one box says so and names the file it could not write.
    const std::vector<STR_INFO_BOX> shown = boxes.WaitFor(2);
    ASSERT_EQ(shown.size(), 2u);
    for (const STR_INFO_BOX& box : shown) {
        EXPECT_EQ(box.Text.rfind(u"The feedback mail could not be written, so no mail was opened.", 0), 0u);
        EXPECT_EQ(box.Caption, u"Parvex");
    }
    EXPECT_EQ(shown[0].Details, m_scratch.Text("data/Feedback.eml"));
    EXPECT_EQ(shown[1].Details, m_scratch.Text("missing/Feedback.eml"));
}

// --- Window list ----------------------------------------------------------------------------

TEST_F(AppCommandsTest, ResultsMenuCommandsActOnEveryOpenWindow)
{
    CAppCommands commands;
    // Nothing open: nothing happens.
    for (uint32_t id : {ID_RESULTS_REFRESH, ID_RESULTS_RESTORE, ID_RESULTS_MINIMIZE, ID_RESULTS_MAXIMIZE,
                        ID_RESULTS_STACK, ID_RESULTS_CLOSE})
        EXPECT_TRUE(commands.OnCmdMsg(id));
    QWidget first, second;
    for (QWidget* window : {&first, &second}) {
        window->show();
        AddOpenWindow(window);
    }
    commands.OnCmdMsg(ID_RESULTS_MINIMIZE);
    EXPECT_TRUE(first.isMinimized());
    EXPECT_TRUE(second.isMinimized());
    commands.OnCmdMsg(ID_RESULTS_CLOSE);
    EXPECT_FALSE(first.isVisible());
    EXPECT_FALSE(second.isVisible());
    // The stack-allocated windows are taken off the list, so the list holds no pointers to them
    // after the test ends.
    RemoveOpenWindow(&first);
    RemoveOpenWindow(&second);
}

// --- About box ------------------------------------------------------------------------------

TEST_F(AppCommandsTest, AboutBoxShowsTheVersionOnTwoLinesAndTheCopyright)
{
    // An edition of "*" is left out of the text. Any other edition follows the version after " *
    // ".
    EXPECT_EQ(AboutVersionText(u"1.0.0.0", u"*", u"Summer 2019"), u"Version: 1.0.0.0\r\nSummer 2019");
    EXPECT_EQ(AboutVersionText(u"2.1", u"Beta", u"Summer 2019"), u"Version: 2.1 * Beta\r\nSummer 2019");

    FormAbout about;
    EXPECT_EQ(about.VersionText(), u"Version: 1.0.0.0\r\nSummer 2019");
    EXPECT_EQ(about.NoticeText(), kProgramCopyright);
    // The 500 × 270 box centres its 80-pixel button at x 250: 210 + 40 = 250 = 500 / 2.
    EXPECT_EQ(about.size(), QSize(500, 270));
    EXPECT_EQ(about.CloseButton()->geometry(), QRect(210, 192, 80, 30));
    EXPECT_EQ(about.CloseButton()->toolTip(), QStringLiteral("Close About-Box"));
    const STR_ABOUT_LAYOUT layout = AboutBoxLayout(QRect(0, 0, 500, 270));
    // The 64-pixel icon is centred too: 218 + 32 = 250. The title and notice are inset 4 pixels on
    // each side: 4 + 492 + 4 = 500.
    EXPECT_EQ(layout.Icon, QRect(218, 120, 64, 64));
    EXPECT_EQ(layout.Title, QRect(4, 12, 492, 32));
    EXPECT_EQ(layout.Notice, QRect(4, 234, 492, 32));
    // The notice lies below the button.
    EXPECT_GT(layout.Notice.top(), layout.Close.bottom());
}

TEST_F(AppCommandsTest, EnterDoesNotCloseTheAboutBoxButEscapeAndTheButtonDo)
{
    FormAbout about;
    about.open();
    QApplication::setActiveWindow(&about);
    about.CloseButton()->setFocus();
    // Neither Return on the box nor Enter on the focused button closes it.
    QTest::keyClick(&about, Qt::Key_Return);
    QTest::keyClick(about.CloseButton(), Qt::Key_Enter);
    EXPECT_TRUE(about.isVisible());
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());

    // The box is reopened so that the button's click can be tested on its own.
    about.open();
    about.CloseButton()->click();
    EXPECT_FALSE(about.isVisible());
}
