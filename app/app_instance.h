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

// Shown by a start that finds the program running on another platform root: the running
// program's root follows, then kRunningElsewhereEnd; the details end with this start's root. The
// lines are short, so that the box stays narrow.
inline constexpr char16_t kRunningElsewhereText[] =
    u"The program is already running, on the mail store of another\r\nplatform root:\r\n";
inline constexpr char16_t kRunningElsewhereEnd[] =
    u"\r\n\r\nOnly one runs at a time: both would keep their filters, scan\r\nhistory and folder checks in the "
    u"same data folder. This start\r\nends; the running program goes on as it is.";
inline constexpr char16_t kRunningElsewhereDetails[] =
    u"To work on the store of this platform root, end the running\r\nprogram (Session, End, or Ctrl+W in its "
    u"main window), then\r\nstart the program again. A start on the running program's\r\nplatform root brings "
    u"its window back.\r\nThis platform root: ";
// Shown by a start that finds the program running but cannot hand it its command line: the
// running program's process id follows, then kNotAnsweringEnd.
inline constexpr char16_t kNotAnsweringText[] = u"The program is already running (process ";
inline constexpr char16_t kNotAnsweringEnd[] =
    u"), but it does not\r\ntake the command line of this start, so its window cannot be\r\nbrought back from "
    u"here. This start ends.";
inline constexpr char16_t kNotAnsweringDetails[] =
    u"The running program may still be starting, or be waiting for\r\nthe mail client to end; its error log "
    u"says when later starts\r\ncannot reach it. End it from its own window, or end its process,\r\nthen start "
    u"the program again.\r\nThe data folder: ";
// The error log's entry of a program whose hand-over address could not be made: the reason
// follows the first line.
inline constexpr char16_t kHandoverNotMadeText[] =
    u"Error: Later starts of the program cannot reach this one: its hand-over socket could not be made: ";
inline constexpr char16_t kHandoverNotMadeAction[] =
    u"Undertaken Action: The program runs on; a later start tells that it cannot reach it and ends, and "
    u"cannot bring this program's window back.";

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
    std::string InstanceFolder;                   // default: the data folder
};

class CAppInstance {
public:
    CAppInstance(std::vector<std::u16string> arguments, STR_APP_HOOKS hooks = {});
    ~CAppInstance();
    CAppInstance(const CAppInstance&) = delete;
    CAppInstance& operator=(const CAppInstance&) = delete;

    // A second start, before any window is made: when another program holds the lock, this
    // start's command line goes to it, which needs no display. True when this start is done
    // with: handed over, or refused with its reason on the terminal where no display is named
    // (with one, the reason waits for InitInstance's box).
    bool HandOverBeforeWindows();
    // Start-up, the main dialog and the writing of the lists after it. Always false: the
    // process ends through ExitInstance whichever way start-up went.
    bool InitInstance();
    // Releases the single instance and, when a restart was asked for, wipes the settings (for
    // a reset) and starts the program again. The process's exit code.
    int ExitInstance();

    // True when start-up ended because another instance runs (after its hand-over).
    bool HandedOver() const { return m_handedOver; }
    // True when start-up ended because another instance runs, on another platform root or
    // out of reach: a box has said so, and nothing was handed over.
    bool RefusedSecondStart() const { return m_refusedSecondStart; }
    // True when start-up came as far as the main dialog.
    bool RanMainDialog() const { return m_ranMainDialog; }

    // Sends this process's command line to the running instance; false when none listens.
    bool HandOverCommandLine() const;

private:
    // A connection to the hand-over socket whose record has not all come yet.
    struct STR_PENDING_HANDOVER;

    void ListenForHandovers();
    // Takes the connections that wait, and reads each as its bytes come: the window thread never
    // waits for a peer, and a peer that sends nothing in time is dropped.
    void OnHandoverWaiting();
    void OnHandoverReadable(STR_PENDING_HANDOVER* pending);
    void DropPendingHandover(STR_PENDING_HANDOVER* pending);
    void DeliverHandover(const std::string& bytes);
    // The start-up of a second instance: its command line handed to the running one, or a box
    // that says why not.
    void MeetRunningInstance();
    // Hands the command line over, or keeps the reason why not for the box (once).
    void DecideSecondStart();
    void ShowRefusal();

    std::vector<std::u16string> m_arguments;
    STR_APP_HOOKS m_hooks;
    std::string m_folder;
    CSingleInstanceMutex m_mutex;
    CHandoverServer m_server;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<std::unique_ptr<STR_PENDING_HANDOVER>> m_pendingHandovers;
    std::string m_listenError;
    bool m_secondStartDecided = false;
    std::u16string m_refusalText;
    std::u16string m_refusalDetails;
    bool m_handedOver = false;
    bool m_refusedSecondStart = false;
    bool m_ranMainDialog = false;
};
