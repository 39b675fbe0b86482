#include "app/app_instance.h"

#include "app/client_errors.h"
#include "app/form_prvx.h"
#include "app/handover.h"
#include "app/main_dialog_entry.h"
#include "controls/program_fonts.h"
#include "controls/resource_images.h"
#include "controls/window_services.h"
#include "engine/app_lifecycle.h"
#include "engine/error_log.h"
#include "engine/info_box.h"
#include "engine/key_state.h"
#include "engine/prvx_app.h"
#include "platform/launcher.h"
#include "platform/platformroot.h"
#include "text/native_path.h"
#include "platform/utf8names.h"
#include "results/form_info_box.h"
#include "system/gui/toolkit_settings.h"
#include "system/path_text.h"
#include "system/sysinfo.h"

#include <QApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include <unistd.h>

namespace {

std::mutex g_receiverLock;

HandoverReceiver& InstalledReceiver()
{
    static HandoverReceiver receiver;
    return receiver;
}

// Lets the windows work for half a second.
void WaitHalfSecond()
{
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
}

int Clamped(int value, int low, int high, int fallback)
{
    return value < low || value > high ? fallback : value;
}

// The running main dialog comes to the front whatever its state: restored when minimised and
// shown again when it was sent to the background (its tray icon then goes).
void BringMainWindowForward()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() != QStringLiteral("Parvex"))
            continue;
        if (auto* dialog = qobject_cast<FormPrvx*>(widget); dialog != nullptr && dialog->IsInBackground())
            dialog->ShowFromTray();
        if (widget->isMinimized())
            widget->showNormal();
        widget->show();
        widget->raise();
        widget->activateWindow();
        return;
    }
}

// What the running instance writes into its lock file for later starts: its process id and its
// platform root, a line each.
std::string HolderText()
{
    return std::to_string(::getpid()) + "\n" + CanonicalPlatformRoot() + "\n";
}

// The lines of a holder's text: the process id, then the platform root (a root may hold any
// byte but NUL and the line feed that ends it).
void ReadHolderText(const std::string& text, std::string& process, std::string& root)
{
    const size_t first = text.find('\n');
    process = text.substr(0, first);
    root.clear();
    if (first == std::string::npos)
        return;
    const size_t second = text.find('\n', first + 1);
    if (second != std::string::npos)
        root = text.substr(first + 1, second - first - 1);
}

// Whether windows can be shown: the application object is made (on some platform), or the
// environment names a platform or a display for it. Without any, making one would end the
// process.
bool WindowsCanBeShown()
{
    if (QCoreApplication::instance() != nullptr)
        return true;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

// A peer that connects to the hand-over socket sends its record at once; one that has not sent
// it all after this long is dropped.
constexpr int kHandoverWaitMs = 2000;
// Connections read at the same time; a further one drops the oldest.
constexpr size_t kMaxPendingHandovers = 16;

} // namespace

struct CAppInstance::STR_PENDING_HANDOVER {
    std::unique_ptr<CHandoverPeer> peer;
    // Deleted later: either may be the sender whose signal is being handled.
    QSocketNotifier* notifier = nullptr;
    QTimer* deadline = nullptr;

    STR_PENDING_HANDOVER() = default;
    STR_PENDING_HANDOVER(const STR_PENDING_HANDOVER&) = delete;
    STR_PENDING_HANDOVER& operator=(const STR_PENDING_HANDOVER&) = delete;
    ~STR_PENDING_HANDOVER()
    {
        if (notifier != nullptr) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        if (deadline != nullptr) {
            deadline->stop();
            deadline->deleteLater();
        }
    }
};

HandoverReceiver SetHandoverReceiver(HandoverReceiver receiver)
{
    std::lock_guard<std::mutex> lock(g_receiverLock);
    return std::exchange(InstalledReceiver(), std::move(receiver));
}

CAppInstance::CAppInstance(std::vector<std::u16string> arguments, STR_APP_HOOKS hooks)
    : m_arguments(std::move(arguments)), m_hooks(std::move(hooks))
{
    // The lock is taken first of all, so that a start while this one runs counts as a second
    // instance even before this one has a window. It belongs to the data folder, which every
    // platform root shares: one program per data folder writes the lists kept there.
    if (m_hooks.InstanceFolder.empty()) {
        InitApplicationPaths(theApp, IsUserAdmin() != 0);
        m_folder = ToNativePath(theApp.m_strDataFolder);
    } else {
        m_folder = m_hooks.InstanceFolder;
    }
    if (m_folder.empty() || !m_mutex.Create(m_folder, HolderText()))
        return;
    // Listening from now on, a start made while this one is still starting finds it: its record
    // waits in the socket until the main dialog takes it.
    if (!m_server.Listen(m_mutex.HandoverAddress()))
        m_listenError = m_server.LastError();
}

CAppInstance::~CAppInstance()
{
    m_pendingHandovers.clear();
    m_notifier.reset();
    m_server.Close();
    m_mutex.Release();
}

void PrepareApplicationObject()
{
    // Qt and its web engine tell their set-up as information (the sandbox, the kind of OpenGL);
    // the terminal hears only of what fails. QT_LOGGING_RULES still turns it on.
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    QApplication::setApplicationName(QStringLiteral("Parvex"));
    KeepToolkitSettingsPrivate();
    QApplication::setWindowIcon(LoadIconResource(kProgramIconId, 0, 0));
    InstallWindowServices();
    SetInfoBoxRunner(RunFormInfoBox);
    InstallClientErrorSink();
    SetShiftKeyQuery([] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); });
}

bool StartApplication(CMailStore& store, const std::function<void()>& waitForClient,
                      const std::function<bool()>& beforeLoading)
{
    LoadProgramFonts();
    if (!InitApplicationPaths(theApp, IsUserAdmin() != 0))
        return false;

    if (QStyle* style = QApplication::style()) {
        theApp.m_nScrollBarWidth = style->pixelMetric(QStyle::PM_ScrollBarExtent);
        theApp.m_nSmallIconSize = Clamped(style->pixelMetric(QStyle::PM_SmallIconSize), 16, 26, 16);
        theApp.m_nLargeIconSize = Clamped(style->pixelMetric(QStyle::PM_LargeIconSize), 32, 64, 32);
    }
    theApp.m_strFontName = u"Tahoma";
    theApp.m_FontSizes = {7, 9, 12, 13, 18, 24, 35};

    if (!CheckMailClient(theApp, store, waitForClient ? waitForClient : WaitHalfSecond))
        return false;
    if (beforeLoading && !beforeLoading())
        return false;
    LoadSettingsAndLists(theApp);
    return true;
}

bool CAppInstance::InitInstance()
{
    if (HandOverBeforeWindows())
        return false;
    CMailStore& store = m_hooks.MailStore ? *m_hooks.MailStore : theApp.m_MailStore;
    const bool started = StartApplication(store, m_hooks.WaitForClient, [this] {
        if (m_mutex.IsAlreadyRunning()) {
            MeetRunningInstance();
            return false;
        }
        ListenForHandovers();
        return true;
    });
    if (!started)
        return false;
    SetOwnCommandLine(m_arguments); // the main dialog hands it to itself

    m_ranMainDialog = true;
    if (m_hooks.RunMainDialog)
        m_hooks.RunMainDialog();
    else
        RunMainDialog();

    SaveListsAtExit(theApp);
    return false;
}

int CAppInstance::ExitInstance()
{
    // The new instance must find the lock free and the socket gone.
    m_pendingHandovers.clear();
    m_notifier.reset();
    m_server.Close();
    m_mutex.Release();
    if (theApp.m_bRestart) {
        if (theApp.m_bReset)
            ResetSettings(theApp);
        // A program whose path the system cannot give (deeper than its limit) starts as itself.
        GetProcessLauncher().Launch({ToNativePath(theApp.m_strModulePath.empty() ? std::u16string(kRunningProgramFile)
                                                                                 : theApp.m_strModulePath)},
                                    false);
    }
    return 0;
}

bool CAppInstance::HandOverCommandLine() const
{
    CCommandLineInfoEx commandLine;
    commandLine.ParseCommandLine(m_arguments);
    const std::string& address = m_mutex.HandoverAddress();
    if (address.empty())
        return false;
    // A program that has just taken the lock listens a moment later.
    const std::string record = SerializeHandover(commandLine.BuildHandover());
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (SendHandoverRecord(address, record))
            return true;
        ::usleep(100 * 1000);
    }
    return false;
}

void CAppInstance::DecideSecondStart()
{
    if (m_secondStartDecided)
        return;
    m_secondStartDecided = true;
    std::string process, runningRoot;
    ReadHolderText(m_mutex.HolderText(), process, runningRoot);
    const std::string ownRoot = CanonicalPlatformRoot();
    // A program on another platform root works on another store: this start's command line means
    // nothing to it, and bringing its window forward would show another store as if it were this
    // one's.
    if (!runningRoot.empty() && runningRoot != ownRoot) {
        m_refusalText = kRunningElsewhereText + FromNativePath(runningRoot) + kRunningElsewhereEnd;
        m_refusalDetails = kRunningElsewhereDetails + FromNativePath(ownRoot);
        return;
    }
    if (HandOverCommandLine()) {
        m_handedOver = true;
        return;
    }
    m_refusalText = kNotAnsweringText + FromNativePath(process.empty() ? std::string("?") : process) + kNotAnsweringEnd;
    m_refusalDetails = kNotAnsweringDetails + theApp.m_strDataFolder;
}

void CAppInstance::ShowRefusal()
{
    m_refusedSecondStart = true;
    theApp.ShowStartupBox(m_refusalText, m_refusalDetails);
}

bool CAppInstance::HandOverBeforeWindows()
{
    if (!m_mutex.IsAlreadyRunning())
        return false;
    DecideSecondStart();
    if (m_handedOver)
        return true;
    if (WindowsCanBeShown())
        return false;
    ShowRefusal(); // without a window to show it in, the reason goes to the terminal
    return true;
}

void CAppInstance::MeetRunningInstance()
{
    DecideSecondStart();
    if (!m_handedOver)
        ShowRefusal();
}

void CAppInstance::ListenForHandovers()
{
    if (!m_listenError.empty()) {
        AppendErrorLogEntry(theApp.m_strErrorsFile, {FromNativePath(m_folder), kHandoverNotMadeText +
                                                         FromNativePath(m_listenError) + u".",
                                                     kHandoverNotMadeAction});
        m_listenError.clear();
    }
    if (m_server.Fd() < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_server.Fd(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { OnHandoverWaiting(); });
}

void CAppInstance::OnHandoverWaiting()
{
    while (std::unique_ptr<CHandoverPeer> peer = m_server.AcceptPeer(kHandoverRecordSize)) {
        const CHandoverPeer::State state = peer->ReadAvailable();
        if (state == CHandoverPeer::State::Complete) {
            DeliverHandover(peer->Record());
            continue;
        }
        if (state == CHandoverPeer::State::Failed)
            continue;
        if (m_pendingHandovers.size() >= kMaxPendingHandovers)
            m_pendingHandovers.erase(m_pendingHandovers.begin());
        auto pending = std::make_unique<STR_PENDING_HANDOVER>();
        STR_PENDING_HANDOVER* const raw = pending.get();
        pending->notifier = new QSocketNotifier(static_cast<qintptr>(peer->Fd()), QSocketNotifier::Read);
        QObject::connect(pending->notifier, &QSocketNotifier::activated, [this, raw] { OnHandoverReadable(raw); });
        pending->deadline = new QTimer;
        pending->deadline->setSingleShot(true);
        QObject::connect(pending->deadline, &QTimer::timeout, [this, raw] { DropPendingHandover(raw); });
        pending->deadline->start(kHandoverWaitMs);
        pending->peer = std::move(peer);
        m_pendingHandovers.push_back(std::move(pending));
    }
}

void CAppInstance::OnHandoverReadable(STR_PENDING_HANDOVER* pending)
{
    const auto found = std::find_if(m_pendingHandovers.begin(), m_pendingHandovers.end(),
                                    [pending](const auto& entry) { return entry.get() == pending; });
    if (found == m_pendingHandovers.end())
        return;
    const CHandoverPeer::State state = pending->peer->ReadAvailable();
    if (state == CHandoverPeer::State::Reading)
        return;
    const std::string record = pending->peer->Record();
    // Gone before the record is handed on: the receiver may let other events run meanwhile.
    m_pendingHandovers.erase(found);
    if (state == CHandoverPeer::State::Complete)
        DeliverHandover(record);
}

void CAppInstance::DropPendingHandover(STR_PENDING_HANDOVER* pending)
{
    std::erase_if(m_pendingHandovers, [pending](const auto& entry) { return entry.get() == pending; });
}

void CAppInstance::DeliverHandover(const std::string& bytes)
{
    COMMANDLINE_HANDOVER record;
    if (!ParseHandover(bytes, record))
        return;
    BringMainWindowForward();
    HandoverReceiver receiver;
    {
        std::lock_guard<std::mutex> lock(g_receiverLock);
        receiver = InstalledReceiver();
    }
    if (receiver)
        receiver(record);
}
