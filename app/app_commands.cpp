#include "app/app_commands.h"

#include "app/about_box.h"
#include "app/feedback_mail.h"
#include "app/form_prvx.h"
#include "app/main_commands.h"
#include "controls/open_windows.h"
#include "controls/status_bar.h"
#include "engine/prvx_app.h"
#include "settings/form_settings.h"

#include <QTimer>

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
    }
    g_appCommands = this;
}

CAppCommands::~CAppCommands()
{
    if (m_bHooked) {
        FormSettings::SetHelpHandler(nullptr);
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
