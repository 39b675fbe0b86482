// The life of the program's process: start-up (the mail client's checks, one instance per
// user, every setting and list loaded), the main dialog, and the end (lists written, and after
// "Reset..." the settings wiped and the program started again).
#pragma once

#include "platform/single_instance.h"
#include "system/command_line_ex.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMailStore;
class QSocketNotifier;

// Receives the command line of a later start (installed by the main dialog); null: the record
// is dropped (the window was only brought forward).
using HandoverReceiver = std::function<void(const COMMANDLINE_HANDOVER&)>;
HandoverReceiver SetHandoverReceiver(HandoverReceiver receiver);

// What the program sets up around its application object before start-up: its name and icon,
// the window services, the runner of the boxes and the Shift key's query; Qt's information
// messages are off, so that a start is quiet unless something fails.
void PrepareApplicationObject();

// The program's start-up up to its main dialog: the fonts, the application's paths, the style's
// measures, the mail client's checks over the store (with waitForClient between tries, half a
// second of events when null), then every setting and list. beforeLoading runs between the
// checks and the loading; false from it ends start-up there. False when start-up ends the
// program (a box has told why, or beforeLoading said so). The program and the demo of its main
// dialog both start through here.
bool StartApplication(CMailStore& store, const std::function<void()>& waitForClient,
                      const std::function<bool()>& beforeLoading = {});

// What start-up calls outside itself; tests replace them.
struct STR_APP_HOOKS {
    std::function<int()> RunMainDialog;           // default: the program's main dialog
    std::function<void()> WaitForClient;          // between tries while the client runs
    CMailStore* MailStore = nullptr;              // default: theApp.m_MailStore
    std::string InstanceFolder;                   // default: GetSingleInstanceFolder()
};

class CAppInstance {
public:
    CAppInstance(std::vector<std::u16string> arguments, STR_APP_HOOKS hooks = {});
    ~CAppInstance();
    CAppInstance(const CAppInstance&) = delete;
    CAppInstance& operator=(const CAppInstance&) = delete;

    // Start-up, the main dialog and the writing of the lists after it. Always false: the
    // process ends through ExitInstance whichever way start-up went.
    bool InitInstance();
    // Releases the single instance and, when a restart was asked for, wipes the settings (for
    // a reset) and starts the program again. The process's exit code.
    int ExitInstance();

    // True when start-up ended because another instance runs (after its hand-over).
    bool HandedOver() const { return m_handedOver; }
    // True when start-up came as far as the main dialog.
    bool RanMainDialog() const { return m_ranMainDialog; }

    // Sends this process's command line to the running instance; false when none listens.
    bool HandOverCommandLine() const;

private:
    void ListenForHandovers();
    void OnHandoverWaiting();

    std::vector<std::u16string> m_arguments;
    STR_APP_HOOKS m_hooks;
    std::string m_folder;
    CSingleInstanceMutex m_mutex;
    CHandoverServer m_server;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_handedOver = false;
    bool m_ranMainDialog = false;
};
