#include "app/app_commands.h"

#include "app/about_box.h"
#include "app/feedback_mail.h"
#include "app/form_prvx.h"
#include "app/main_commands.h"
#include "controls/open_windows.h"
#include "controls/status_bar.h"
#include "engine/program_launcher.h"
#include "engine/prvx_app.h"
#include "settings/form_settings.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <utility>

namespace {

// The window-list command of each "Results" menu item.
struct STR_WINDOWS_COMMAND {
    uint32_t id;
    uint16_t command;
};
constexpr STR_WINDOWS_COMMAND kWindowsCommands[] = {
    {ID_RESULTS_REFRESH, 11}, {ID_RESULTS_RESTORE, 2}, {ID_RESULTS_MINIMIZE, 1},
    {ID_RESULTS_MAXIMIZE, 3}, {ID_RESULTS_STACK, 4},   {ID_RESULTS_CLOSE, 0},
};

CAppCommands* g_appCommands = nullptr;

// While help is being opened: the busy cursor and a line in the status bar. The desktop's opener
// can take seconds before a page shows; the signs go when the page is handed over or its failure
// is told, or after a while at the latest (a browser the opener waits for).
constexpr char16_t kOpeningHelpText[] = u"Opening the help...";
constexpr int kHelpSignsLimitMs = 8000;
bool g_helpSignsShown = false;
int g_helpOpenings = 0; // tells the limit's timer whether a later opening took over
// What the status line showed before the sign (a scan's result with its icon, say): it shows
// that again when the sign goes.
std::u16string g_textBeforeHelpSigns;
QIcon g_iconBeforeHelpSigns;

void EndHelpSigns(const QPointer<FormPrvx>& dialog)
{
    if (!g_helpSignsShown)
        return;
    g_helpSignsShown = false;
    QApplication::restoreOverrideCursor();
    const std::u16string text = std::exchange(g_textBeforeHelpSigns, std::u16string());
    const QIcon icon = std::exchange(g_iconBeforeHelpSigns, QIcon());
    CStatusBarEx* bar = dialog ? dialog->StatusBar() : nullptr;
    // Something the program said meanwhile stays.
    if (bar == nullptr || bar->Pane(0) == nullptr || bar->Pane(0)->text != kOpeningHelpText)
        return;
    bar->SetPaneIcon(0, icon);
    bar->SetPaneText(0, text);
}

void ShowHelpSigns(const QPointer<FormPrvx>& dialog, bool opening)
{
    if (!opening) {
        EndHelpSigns(dialog);
        return;
    }
    CStatusBarEx* bar = dialog ? dialog->StatusBar() : nullptr;
    if (!g_helpSignsShown) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        const STR_STATUS_PANE* pane = bar != nullptr ? bar->Pane(0) : nullptr;
        g_textBeforeHelpSigns = pane != nullptr ? pane->text : std::u16string(kIdleStatusText);
        g_iconBeforeHelpSigns = pane != nullptr ? pane->icon : QIcon();
    }
    g_helpSignsShown = true;
    if (bar != nullptr) {
        bar->SetPaneIcon(0, QIcon());
        bar->SetPaneText(0, kOpeningHelpText);
    }
    const int generation = ++g_helpOpenings;
    QTimer::singleShot(kHelpSignsLimitMs, QApplication::instance(), [dialog, generation] {
        if (generation == g_helpOpenings)
            EndHelpSigns(dialog);
    });
}


} // namespace

CAppCommands* AppCommands()
{
    return g_appCommands;
}

CAppCommands::CAppCommands(FormPrvx* dialog, QObject* parent) : QObject(parent)
{
    if (dialog != nullptr) {
        m_dialog = dialog;
        m_bHooked = true;
        connect(dialog, &FormPrvx::CommandRequested, this, [this](uint32_t id) { OnCmdMsg(id); });
        // The settings window's Help button opens the same help as F1.
        FormSettings::SetHelpHandler([](const std::u16string& topic) { theApp.ShowHelp(topic); });
        SetHelpOpeningObserver([window = QPointer<FormPrvx>(dialog)](bool opening) {
            QCoreApplication* application = QCoreApplication::instance();
            if (application == nullptr)
                return;
            if (QThread::currentThread() == application->thread())
                ShowHelpSigns(window, opening);
            else
                QMetaObject::invokeMethod(application, [window, opening] { ShowHelpSigns(window, opening); },
                                          Qt::QueuedConnection);
        });
    }
    g_appCommands = this;
}

CAppCommands::~CAppCommands()
{
    if (m_bHooked) {
        FormSettings::SetHelpHandler(nullptr);
        SetHelpOpeningObserver(nullptr);
        EndHelpSigns(m_dialog);
    }
    if (g_appCommands == this)
        g_appCommands = nullptr;
}

bool CAppCommands::OnCmdMsg(uint32_t id)
{
    switch (id) {
    case ID_ABOUT:
        ShowAbout();
        return true;
    case ID_HELP_TOPICS:
        theApp.ShowHelp(kHelpIndexTopic);
        return true;
    case ID_RELEASE_NOTES:
        theApp.ShowHelp(kReleaseNotesTopic);
        return true;
    case ID_CHECK_FOR_UPDATES:
        CheckForUpdates(true);
        return true;
    case ID_SUGGEST_FEATURE:
        SendFeedback(FeedbackKind::NewIdeas);
        return true;
    case ID_REPORT_BUG:
        SendFeedback(FeedbackKind::BugReport);
        return true;
    case ID_WRITE_TESTIMONIAL:
        SendFeedback(FeedbackKind::Testimonial);
        return true;
    default:
        break;
    }
    for (const STR_WINDOWS_COMMAND& command : kWindowsCommands) {
        if (command.id == id) {
            ApplyToWindows(command.command);
            return true;
        }
    }
    return false;
}

void CAppCommands::ShowAbout()
{
    // Modal and without parent, as a box of the whole program.
    FormAbout about;
    if (m_ShowAbout)
        m_ShowAbout(about);
    else
        about.exec();
}
