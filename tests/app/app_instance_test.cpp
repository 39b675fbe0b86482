// The program's start-up on a demo store, its single instance with the hand-over of the
// command line, and the restart after a reset.
#include "app/app_instance.h"
#include "app/form_prvx.h"
#include "app/main_tray.h"
#include "engine/app_lifecycle.h"
#include "platform/launcher.h"
#include "support/info_box_recorder.h"
#include "support/run_program.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "system/setting_access.h"
#include "text/codepage.h"
#include "tools/esewriter/esewriter.h"
#include "tools/esewriter/storetables.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <QTimer>

#include <filesystem>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Lets the event loop run until the condition holds or a few seconds have passed.
template <typename Condition>
bool ProcessEventsUntil(Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 20000) // generous: a loaded machine starts programs slowly
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

class AppInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAppState();
        std::string output;
        ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {m_scratch.Native("root")}, output), 0) << output;
        fs::create_directories(m_scratch.Native("instance"));
        fs::permissions(m_scratch.Native("instance"), fs::perms::owner_all);
        CMainTray::AssumeNotificationArea(true);
    }
    void TearDown() override
    {
        CMainTray::AssumeNotificationArea(std::nullopt);
        ResetAppState();
    }

    // The demo store's file of the name.
    fs::path DemoFile(const std::string& name) const
    {
        for (const auto& entry : fs::recursive_directory_iterator(m_scratch.Native("root")))
            if (entry.path().filename() == name)
                return entry.path();
        return {};
    }

    STR_APP_HOOKS Hooks(std::function<int()> mainDialog)
    {
        STR_APP_HOOKS hooks;
        hooks.RunMainDialog = std::move(mainDialog);
        hooks.WaitForClient = [] {};
        hooks.InstanceFolder = m_scratch.Native("instance");
        return hooks;
    }

    // Start-up shows one box with the text and ends before the main dialog, writing nothing.
    void ExpectBoxAndEnd(const std::u16string& text)
    {
        int dialogs = 0;
        CAppInstance instance({}, Hooks([&] { return ++dialogs; }));
        EXPECT_FALSE(instance.InitInstance());
        EXPECT_EQ(dialogs, 0);
        ASSERT_EQ(m_boxes.boxes.size(), 1u);
        EXPECT_EQ(m_boxes.boxes[0].Text, text);
        EXPECT_EQ(m_boxes.boxes[0].Caption, u"Parvex");
        EXPECT_FALSE(fs::exists(m_scratch.Native("userdata/Parvex/Headers.lst")));
        EXPECT_EQ(instance.ExitInstance(), 0);
    }

    ScratchFolder m_scratch;
    ScopedVariable m_root{"PRVX_PLATFORM_ROOT", m_scratch.Native("root")};
    ScopedVariable m_data{"XDG_DATA_HOME", m_scratch.Native("userdata")};
    ScopedVariable m_config{"XDG_CONFIG_HOME", m_scratch.Native("config")};
    InfoBoxRecorder m_boxes{0};
};

TEST_F(AppInstanceTest, DemoStoreStartsToTheMainDialogAndWritesTheListsAfterIt)
{
    int dialogs = 0;
    CAppInstance instance({}, Hooks([&] {
        ++dialogs;
        EXPECT_EQ(theApp.m_HeaderNames.size(), 5u);
        EXPECT_FALSE(theApp.m_MailStore.m_folders.empty());
        return 0;
    }));
    EXPECT_FALSE(instance.InitInstance());
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(m_boxes.boxes.empty());
    EXPECT_FALSE(theApp.m_strClientVersion.empty());
    EXPECT_TRUE(fs::exists(m_scratch.Native("userdata/Parvex/Headers.lst")));
    EXPECT_TRUE(fs::exists(m_scratch.Native("userdata/Parvex/Filters.xml")));
    EXPECT_EQ(instance.ExitInstance(), 0);
}

TEST_F(AppInstanceTest, MissingClientShowsItsBoxAndEnds)
{
    ASSERT_TRUE(fs::remove(DemoFile("wlmail.exe")));
    ExpectBoxAndEnd(kClientMissingText);
}

TEST_F(AppInstanceTest, EmptyFolderTableShowsItsBoxAndEnds)
{
    STR_ESE_DATABASE database;
    database.tables = {MakeFoldersTable(), MakeMessagesTable()};
    ASSERT_TRUE(WriteEseDatabase(DemoFile("Mail.MSMessageStore").string(), database));
    ExpectBoxAndEnd(kNotShutDownText);
}

TEST_F(AppInstanceTest, SecondStartHandsItsCommandLineToTheFirst)
{
    fs::create_directories(m_scratch.Native("mail/box"));
    std::vector<COMMANDLINE_HANDOVER> received;
    SetHandoverReceiver([&received](const COMMANDLINE_HANDOVER& record) { received.push_back(record); });
    bool secondHandedOver = false;
    int secondDialogs = 0;
    CAppInstance first({}, Hooks([&] {
        CAppInstance second({u"/startup", m_scratch.Text("mail/box")}, Hooks([&] { return ++secondDialogs; }));
        second.InitInstance();
        secondHandedOver = second.HandedOver();
        second.ExitInstance();
        ProcessEventsUntil([&] { return !received.empty(); });
        return 0;
    }));
    first.InitInstance();
    first.ExitInstance();
    SetHandoverReceiver({});
    EXPECT_TRUE(secondHandedOver);
    EXPECT_EQ(secondDialogs, 0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Startup, 1);
    EXPECT_EQ(received[0].Root, 0);
    EXPECT_EQ(received[0].Text, m_scratch.Text("mail/box") + u"\r\n");
}

// One program per data folder: every platform root shares it. A second start on the running
// program's root, however it is spelt, hands its command line over; one on another root shows a
// box that names the running program's root and this one's, and hands nothing over.
TEST_F(AppInstanceTest, SecondStartOnAnyRootMeetsTheProgramOfTheDataFolder)
{
    std::string output;
    ASSERT_EQ(RunProgram(BuiltToolPath("prvx-demo"), {m_scratch.Native("other root")}, output), 0) << output;
    fs::create_directory_symlink(m_scratch.Native("root"), m_scratch.Native("link to root"));
    const struct {
        const char* what;
        std::string root;
        bool handsOver;
    } rows[] = {
        {"the same root", m_scratch.Native("root"), true},
        {"the same root with a trailing slash", m_scratch.Native("root") + "/", true},
        {"the same root through a link", m_scratch.Native("link to root"), true},
        {"the same root through \"..\"", m_scratch.Native("other root/../root"), true},
        {"another root", m_scratch.Native("other root"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        m_boxes.boxes.clear();
        std::vector<COMMANDLINE_HANDOVER> received;
        SetHandoverReceiver([&received](const COMMANDLINE_HANDOVER& record) { received.push_back(record); });
        bool handedOver = false, refused = false;
        int secondDialogs = 0;
        STR_APP_HOOKS firstHooks = Hooks([&] {
            ScopedVariable root("PRVX_PLATFORM_ROOT", row.root);
            STR_APP_HOOKS secondHooks = Hooks([&] { return ++secondDialogs; });
            secondHooks.InstanceFolder.clear();
            CAppInstance second({u"/startup"}, secondHooks);
            second.InitInstance();
            handedOver = second.HandedOver();
            refused = second.RefusedSecondStart();
            second.ExitInstance();
            ProcessEventsUntil([&] { return !received.empty() || !row.handsOver; });
            return 0;
        });
        firstHooks.InstanceFolder.clear(); // the data folder's, where every start looks
        CAppInstance first({}, firstHooks);
        first.InitInstance();
        first.ExitInstance();
        SetHandoverReceiver({});
        EXPECT_EQ(secondDialogs, 0) << "a second program ran";
        EXPECT_EQ(handedOver, row.handsOver);
        EXPECT_EQ(refused, !row.handsOver);
        EXPECT_EQ(received.size(), row.handsOver ? 1u : 0u);
        if (row.handsOver) {
            EXPECT_TRUE(m_boxes.boxes.empty());
            continue;
        }
        ASSERT_EQ(m_boxes.boxes.size(), 1u);
        const std::u16string running = m_scratch.Text("root");
        EXPECT_EQ(m_boxes.boxes[0].Text, kRunningElsewhereText + running + kRunningElsewhereEnd);
        EXPECT_EQ(m_boxes.boxes[0].Details, kRunningElsewhereDetails + m_scratch.Text("other root"));
    }
}

// A running program that does not take the hand-over (it has not made its socket, or another
// listener holds its address): a later start says so instead of ending without a word, and the
// program that could not make its socket notes it in its error log.
TEST_F(AppInstanceTest, SecondStartThatCannotHandOverSaysSo)
{
    const std::string dataFolder = m_scratch.Native("userdata/Parvex");
    fs::create_directories(dataFolder);
    std::string address;
    {
        CSingleInstanceMutex lock;
        ASSERT_TRUE(lock.Create(dataFolder));
        address = lock.HandoverAddress();
    }
    // A listener that is not the program holds the address the program's lock file gives.
    CHandoverServer squatter;
    ASSERT_TRUE(squatter.Listen(address));
    bool firstRan = false;
    STR_APP_HOOKS firstHooks = Hooks([&] {
        firstRan = true;
        return 0;
    });
    firstHooks.InstanceFolder.clear();
    CAppInstance first({}, firstHooks);
    first.InitInstance();
    first.ExitInstance();
    EXPECT_TRUE(firstRan);
    const std::string log = m_scratch.Read("userdata/Parvex/Errors.log");
    EXPECT_NE(log.find(WideToNarrow(kHandoverNotMadeText, kCodePageUtf8, kCodePageUtf8)), std::string::npos) << log;
    squatter.Close();

    // A program that holds the lock and listens nowhere.
    CSingleInstanceMutex holder;
    ASSERT_TRUE(holder.Create(dataFolder, "4242\n" + fs::canonical(m_scratch.Native("root")).string() + "\n"));
    int secondDialogs = 0;
    STR_APP_HOOKS secondHooks = Hooks([&] { return ++secondDialogs; });
    secondHooks.InstanceFolder.clear();
    CAppInstance second({}, secondHooks);
    second.InitInstance();
    second.ExitInstance();
    EXPECT_EQ(secondDialogs, 0);
    EXPECT_FALSE(second.HandedOver());
    EXPECT_TRUE(second.RefusedSecondStart());
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].Text, kNotAnsweringText + std::u16string(u"4242") + kNotAnsweringEnd);
}

// With a notification area the dialog's icon stays clickable, yet a second start must still
// bring the dialog back itself, as it does with a minimised one.
TEST_F(AppInstanceTest, SecondStartBringsTheDialogBackFromTheBackground)
{
    for (const bool minimised : {false, true}) {
        int received = 0;
        bool visible = false;
        bool trayGone = false;
        bool restored = false;
        CAppInstance first({}, Hooks([&] {
            FormPrvx dialog;
            // Only the record is taken here: the window must come forward before any receiver.
            SetHandoverReceiver([&received](const COMMANDLINE_HANDOVER&) { ++received; });
            dialog.show();
            if (minimised)
                dialog.showMinimized();
            else
                dialog.HideToTray();
            CAppInstance second({}, Hooks([] { return 0; }));
            second.InitInstance();
            second.ExitInstance();
            ProcessEventsUntil([&] { return received > 0; });
            visible = dialog.isVisible();
            trayGone = !dialog.Tray().IsAdded();
            restored = !dialog.isMinimized();
            dialog.close();
            return 0;
        }));
        first.InitInstance();
        first.ExitInstance();
        SetHandoverReceiver({});
        EXPECT_EQ(received, 1) << minimised;
        EXPECT_TRUE(visible) << minimised;
        EXPECT_TRUE(trayGone) << minimised;
        EXPECT_TRUE(restored) << minimised;
    }
}

// Records the start of a program and whether the single instance was free at that moment.
class RecordingLauncher : public IProcessLauncher {
public:
    explicit RecordingLauncher(std::string folder) : m_folder(std::move(folder)) {}
    bool Launch(const std::vector<std::string>& argv, bool wait) override
    {
        CSingleInstanceMutex probe;
        lockFree = probe.Create(m_folder);
        socketGone = !SendHandoverRecord(probe.HandoverAddress(), "?");
        launches.push_back(argv);
        waited = wait;
        return true;
    }
    std::vector<std::vector<std::string>> launches;
    bool lockFree = false;
    bool socketGone = false;
    bool waited = true;

private:
    std::string m_folder;
};

TEST_F(AppInstanceTest, ResetRestartsWithDefaultsAfterReleasingTheInstance)
{
    auto launcher = std::make_shared<RecordingLauncher>(m_scratch.Native("instance"));
    auto previous = SetProcessLauncher(launcher);
    const std::u16string config = m_scratch.Text("program/PRVX.cfg");
    fs::create_directories(m_scratch.Native("program"));
    m_scratch.Write("program/PRVX.cfg", "[Settings]\r\nPortableMode=1\r\nAllUsers=2\r\n");
    CAppInstance instance({}, Hooks([&] {
        CSingleInstanceMutex probe;
        EXPECT_FALSE(probe.Create(m_scratch.Native("instance")));
        EXPECT_TRUE(SendHandoverRecord(probe.HandoverAddress(), "?")) << "nobody listens";
        theApp.m_strConfigFile = config; // not the test program's folder
        theApp.m_HeaderNames = {u"Subject"};
        theApp.m_AttachmentNames = {u"a.txt"};
        theApp.m_bRestart = true;
        theApp.m_bReset = true;
        return 0;
    }));
    instance.InitInstance();
    ASSERT_TRUE(fs::exists(m_scratch.Native("userdata/Parvex/Headers.lst")));
    instance.ExitInstance();
    SetProcessLauncher(previous);

    ASSERT_EQ(launcher->launches.size(), 1u);
    EXPECT_EQ(launcher->launches[0], std::vector<std::string>{fs::read_symlink("/proc/self/exe").string()});
    EXPECT_FALSE(launcher->waited);
    EXPECT_TRUE(launcher->lockFree);
    EXPECT_TRUE(launcher->socketGone);
    EXPECT_FALSE(fs::exists(m_scratch.Native("userdata/Parvex/Headers.lst")));
    EXPECT_FALSE(fs::exists(m_scratch.Native("userdata/Parvex/Attachments.lst")));
    for (const char16_t* key : {kBootstrapPortableMode, kBootstrapAllUsers, kBootstrapPortableConfigFiles})
        EXPECT_EQ(ReadIniInt(kBootstrapSection, key, -1, config), 0);
}

TEST_F(AppInstanceTest, RestartWithoutResetKeepsTheSettings)
{
    auto launcher = std::make_shared<RecordingLauncher>(m_scratch.Native("instance"));
    auto previous = SetProcessLauncher(launcher);
    CAppInstance instance({}, Hooks([&] {
        theApp.m_bRestart = true;
        return 0;
    }));
    instance.InitInstance();
    instance.ExitInstance();
    SetProcessLauncher(previous);
    EXPECT_EQ(launcher->launches.size(), 1u);
    EXPECT_TRUE(fs::exists(m_scratch.Native("userdata/Parvex/Headers.lst")));
}

// The program itself, started a second time with "/startup", ends at once; the running dialog
// receives the record and goes to the background. The second start needs no display for it: one
// from a text console, where no display is named, hands over all the same.
TEST_F(AppInstanceTest, SecondProgramEndsAndTheRunningDialogGoesToTheBackground)
{
    const std::string program = (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "prvx").string();
    ASSERT_TRUE(fs::exists(program));
    for (const bool display : {true, false}) {
        SCOPED_TRACE(display ? "the platform of the running program" : "no display named");
        bool hidden = false;
        bool trayIcon = false;
        STR_APP_HOOKS hooks = Hooks([&] {
            FormPrvx dialog;
            dialog.show();
            std::string output;
            {
                std::optional<ScopedVariable> noPlatform, noX, noWayland;
                if (!display) {
                    noPlatform.emplace("QT_QPA_PLATFORM", nullptr);
                    noX.emplace("DISPLAY", nullptr);
                    noWayland.emplace("WAYLAND_DISPLAY", nullptr);
                }
                EXPECT_EQ(RunProgram(program, {"/startup"}, output, true), 0) << output;
            }
            hidden = ProcessEventsUntil([&] { return dialog.isHidden(); });
            trayIcon = dialog.Tray().IsAdded();
            dialog.close();
            return 0;
        });
        hooks.InstanceFolder.clear(); // the program's own, where the second start looks
        CAppInstance instance({}, hooks);
        instance.InitInstance();
        instance.ExitInstance();
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(trayIcon);
    }
}

// Whether the other end has closed the connection.
bool ClosedByPeer(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&entry, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// A connection to the hand-over socket that sends nothing holds nothing: while it waits, the
// window thread's timers run on and a later start's record is taken; the silent one is dropped
// in the end.
TEST_F(AppInstanceTest, SilentConnectionToTheHandoverSocketHoldsNothing)
{
    std::vector<COMMANDLINE_HANDOVER> received;
    SetHandoverReceiver([&received](const COMMANDLINE_HANDOVER& record) { received.push_back(record); });
    bool openWhenReceived = false;
    int ticksWhileOpen = 0;
    bool dropped = false;
    CAppInstance first({}, Hooks([&] {
        CSingleInstanceMutex probe;
        EXPECT_FALSE(probe.Create(m_scratch.Native("instance")));
        const CLocalSocketAddress address(probe.HandoverAddress());
        const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::connect(silent, address.Get(), address.Length()), 0);
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            if (!received.empty() && !ClosedByPeer(silent))
                ++ticksWhileOpen;
        });
        heartbeat.start(10);
        // A later start, after the silent connection.
        CCommandLineInfoEx commandLine;
        commandLine.ParseCommandLine({u"/startup"});
        EXPECT_TRUE(SendHandoverRecord(probe.HandoverAddress(), SerializeHandover(commandLine.BuildHandover())));
        ProcessEventsUntil([&] { return !received.empty(); });
        openWhenReceived = !ClosedByPeer(silent);
        ProcessEventsUntil([&] { return ticksWhileOpen >= 3 || ClosedByPeer(silent); });
        dropped = ProcessEventsUntil([&] { return ClosedByPeer(silent); });
        ::close(silent);
        return 0;
    }));
    first.InitInstance();
    first.ExitInstance();
    SetHandoverReceiver({});
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Startup, 1);
    EXPECT_TRUE(openWhenReceived) << "the record waited for the silent connection";
    EXPECT_GE(ticksWhileOpen, 3) << "the timers waited for the silent connection";
    EXPECT_TRUE(dropped) << "the silent connection is kept for ever";
}

} // namespace
