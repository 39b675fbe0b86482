// The commands of the main menu that concern the program as a whole: the About box, help and
// release notes, the release check, the three feedback mails, and the commands that act on
// all open results and compare windows at once. The main dialog hands every command it does
// not carry out itself to this object last (FormPrvx::CommandRequested).
#pragma once

#include "app/release_check.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

class FormPrvx;
class QWidget;

// Commands handled here (the rest of the "&Help" menu's ids are in main_commands.h).
enum AppCommand : uint32_t {
    ID_RELEASE_NOTES = 32826,
    ID_CHECK_FOR_UPDATES = 32795,
    ID_SUGGEST_FEATURE = 32817,
    ID_REPORT_BUG = 32818,
    ID_WRITE_TESTIMONIAL = 32819,
    ID_RESULTS_REFRESH = 32849,
    ID_RESULTS_CLOSE = 32850,
    ID_RESULTS_MINIMIZE = 32851,
    ID_RESULTS_RESTORE = 32852,
    ID_RESULTS_MAXIMIZE = 32853,
    ID_RESULTS_STACK = 33005,
};

// The help pages of the menu's commands.
inline constexpr char16_t kHelpIndexTopic[] = u"Index.htm";
inline constexpr char16_t kReleaseNotesTopic[] = u"PRVX.txt";

class CAppCommands final : public QObject {
    Q_OBJECT

public:
    // Listens to the dialog's commands when one is given, and is the check of its start-up
    // release-check timer.
    explicit CAppCommands(FormPrvx* dialog = nullptr, QObject* parent = nullptr);
    ~CAppCommands() override;
    Q_DISABLE_COPY_MOVE(CAppCommands)

    // Carries out an application command; false for any other id (the settings window's
    // commands among them), which is left to others.
    bool OnCmdMsg(uint32_t id);

    // "Check for Updates..." (manual) or the check after start-up.
    void CheckForUpdates(bool manual) { m_releaseCheck.CheckForUpdates(manual); }
    CReleaseCheck& ReleaseCheck() { return m_releaseCheck; }

    // Shows the About box; tests install their own way of showing it.
    std::function<void(QWidget& about)> m_ShowAbout;

private:
    void ShowAbout();
    // The check after start-up. The timer shows "Checking for updates now..." and "Ready." around
    // the call, which returns as soon as the download has started: the text is shown again while
    // it runs and "Ready." comes back when it has ended.

    QPointer<FormPrvx> m_dialog;
    bool m_bHooked = false; // the timer's check and the settings window's Help are ours
    CReleaseCheck m_releaseCheck;
};

// The program's application commands while the main dialog is open (the latest made); null
// otherwise. The start-up release check goes through them.
CAppCommands* AppCommands();
