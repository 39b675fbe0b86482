/*
 * Hands a command line to the mail client or to its importer. If a top-level window of the peer's
 * class is found and the mode is not kHandOverStart, the line goes to it over the named pipe or as
 * a copy-data record. Otherwise the peer's executable beside this module (or, for the client only,
 * the registered open command) is launched with the line split into arguments. The transport is a
 * process-wide object that tests may replace under a mutex. Its errors go to a replaceable sink
 * or, when none is set, to the standard error stream.
 */
#include "mailclient/mail_client_host.h"

#include "mailclient/registry_values.h"
#include "platform/fd_io.h"
#include "platform/launcher.h"
#include "platform/single_instance.h"
#include "platform/windowdirectory.h"
#include "system/file_tests.h"
#include "system/network_state.h"
#include "system/path_text.h"
#include "text/codepage.h"
#include "text/nocase.h"
#include "text/trim.h"
#include "text/native_path.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>

namespace {

// Holds what differs between the two peers: the window class looked up, the pipe name, and the
// executable name joined to this module's folder. It also holds whether the registered command may
// stand in for a missing executable, the text shown when no executable is found, and whether
// activation also gives the focus.
struct Peer {
    const char16_t* windowClass;
    const char16_t* pipe;
    const char16_t* executable;
    bool registeredFallback;
    const char16_t* notFound;
    bool focus;
};

constexpr Peer kClient{u"TavrinMainWindow", u"\\\\.\\pipe\\TavrinNamedPipe", u"Tavrin.exe", true,
                       u"Tavrin not found. Please reinstall the application.", false};
constexpr Peer kImporter{u"ImportingWitchBox", u"\\\\.\\pipe\\ImpNamedPipe", u"Importer.exe", false,
                         u"Importer not found. Please reinstall the application.", true};
constexpr char16_t kErrorCaption[] = u"Signaling Error";

// Guards g_errorSink. ShowError copies the sink under the lock and calls the copy after releasing
// it, so a sink may itself call SetClientErrorSink.
std::mutex g_errorSinkMutex;
ClientErrorSink g_errorSink;

// Writes the line to the standard error stream. A stream whose reader went away fails the
// write (EPIPE) instead of ending the process: SIGPIPE is held back for the write and dropped.
void WriteToStandardError(const std::string& line)
{
    // SIGPIPE is blocked for the write, so a reader that went away makes the write fail instead of
    // ending the process.
    sigset_t pipeSignal, old;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    sigset_t pending;
    sigemptyset(&pending);
    // A SIGPIPE that was already pending before the write is not this write's to discard, so the
    // drain below runs only when none was pending.
    const bool pendingBefore = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    (void)WriteAll(STDERR_FILENO, line);
    if (!pendingBefore) {
        timespec zero{};
        // With a zero timeout, this takes each pending SIGPIPE raised by the write without
        // waiting, so none is delivered once the old mask comes back.
        while (sigtimedwait(&pipeSignal, nullptr, &zero) > 0) {
        }
    }
    // The caller's signal mask is restored on every path, whether or not the write succeeded.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// The real hand-over: the copy-data record goes to the window's socket in this user's own
// instance folder, the pipe is written with the usual time limit. Windows of other programs
// cannot be raised here, and a headless library has no message box: the error goes to the
// application's error sink, else to the standard error stream ("caption: text").
class SocketHandOver : public IClientHandOver {
public:
    bool SendCopyData(const std::u16string& windowClass, uintptr_t /*window*/, uintptr_t /*owner*/,
                      const std::string& payload) override
    {
        // An empty folder means there is no instance folder to reach, and nothing is sent.
        const std::string folder = GetSingleInstanceFolder();
        if (folder.empty())
            return false;
        // The socket is named after the window class plus ".sock" inside the instance folder. The
        // window and owner handles play no part here.
        return SendHandoverRecord(folder + "/" + WideToNarrow(windowClass, kCodePageUtf8, kCodePageUtf8) + ".sock",
                                  payload);
    }
    bool SendToPipe(const std::u16string& pipeName, const std::u16string& text) override
    {
        return SendToNamedPipe(pipeName, text, kNamedPipeTimeoutMs);
    }
    // Does nothing, although SendTo still calls it whenever activation is asked and a window is
    // found.
    void Activate(uintptr_t /*window*/, bool /*focus*/) override {}
    void ShowError(const std::u16string& text, const std::u16string& caption) override
    {
        ClientErrorSink sink;
        {
            std::lock_guard lock(g_errorSinkMutex);
            sink = g_errorSink;
        }
        if (sink)
            sink(text, caption);
        else
            WriteToStandardError(WideToNarrow(caption + u": " + text, kCodePageUtf8, kCodePageUtf8) + "\n");
    }
};

// Guards g_handOverOverride, which GetClientHandOver reads and SetClientHandOver swaps.
std::mutex g_handOverMutex;
std::shared_ptr<IClientHandOver> g_handOverOverride;

void SendTo(const Peer& peer, const std::u16string& line, int32_t mode, uintptr_t owner, bool activate)
{
    IClientHandOver& handOver = GetClientHandOver();
    IWindowDirectory& windows = GetWindowDirectory();
    const uintptr_t window = windows.FindTopLevelWindow(peer.windowClass, nullptr);
    // kHandOverStart always launches, even when a window exists. Every mode other than pipe or
    // start is treated as a window message.
    if (window != 0 && mode != kHandOverStart) {
        if (mode == kHandOverPipe) {
            handOver.SendToPipe(peer.pipe, line);
        } else {
            STR_CLIENT_COMMAND command;
            // SetText cuts the line to at most 1023 UTF-8 bytes, so a longer line reaches the
            // window shortened.
            command.SetText(line);
            handOver.SendCopyData(peer.windowClass, window, owner, command.Bytes());
        }
    } else {
        std::u16string program, folder;
        GetModulePath(program, folder);
        std::u16string executable = folder + peer.executable;
        // Only the client has the registered fallback; the importer reports not-found as soon as
        // its file beside the module is missing.
        if (!FileExists(executable) && peer.registeredFallback)
            executable = CMailClientHost::GetClientCommand();
        if (FileExists(executable)) {
            // Started with an argument vector and the user's own rights, never elevated.
            std::vector<std::string> argv{ToNativePath(executable)};
            // The line is split into separate arguments after argv[0], the native path of the
            // executable.
            for (std::string& argument : SplitCommandLine(WideToNarrow(line, kCodePageUtf8, kCodePageUtf8)))
                argv.push_back(std::move(argument));
            GetProcessLauncher().Launch(argv, false);
        } else {
            // Reached when neither the module's folder nor, for the client, the registered command
            // gives an existing file.
            handOver.ShowError(peer.notFound, kErrorCaption);
        }
    }
    if (activate) {
        // The window is looked up again, since a process launched above may only now have created
        // one.
        if (const uintptr_t found = windows.FindTopLevelWindow(peer.windowClass, nullptr))
            handOver.Activate(found, peer.focus);
    }
}

} // namespace

// Text over 1023 bytes is cut back while the byte at the cut is a UTF-8 continuation byte
// (10xxxxxx), so the cut falls before a lead byte. For example, a three-byte character at bytes
// 1022 to 1024 moves the cut from 1023 to 1022, leaving 1022 bytes.
void STR_CLIENT_COMMAND::SetText(const std::u16string& line)
{
    std::string bytes = WideToNarrow(line, kCodePageUtf8, kCodePageUtf8);
    if (bytes.size() > kTextBytes - 1) {
        size_t cut = kTextBytes - 1;
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut; // never half a character
        bytes.resize(cut);
    }
    // The field is zeroed first, so with at most 1023 bytes copied it always ends in at least one
    // NUL.
    text.fill('\0');
    bytes.copy(text.data(), bytes.size());
}

std::string STR_CLIENT_COMMAND::Bytes() const
{
    std::string bytes;
    bytes.reserve(kSize);
    // The 16-bit field is written low byte first, then high byte, followed by all 1024 text bytes,
    // NULs included.
    bytes += static_cast<char>(field & 0xFF);
    bytes += static_cast<char>(field >> 8);
    bytes.append(text.data(), text.size());
    return bytes;
}

IClientHandOver& GetClientHandOver()
{
    // The real transport is built once on first use. The lock only covers reading the override
    // pointer.
    static SocketHandOver real;
    std::lock_guard lock(g_handOverMutex);
    return g_handOverOverride ? *g_handOverOverride : real;
}

ClientErrorSink SetClientErrorSink(ClientErrorSink sink)
{
    std::lock_guard lock(g_errorSinkMutex);
    std::swap(g_errorSink, sink);
    return sink;
}

std::shared_ptr<IClientHandOver> SetClientHandOver(std::shared_ptr<IClientHandOver> handOver)
{
    std::lock_guard lock(g_handOverMutex);
    std::swap(g_handOverOverride, handOver);
    // The old override comes back to the caller, so a test can put it back when it is done.
    return handOver;
}

std::u16string CMailClientHost::GetClientCommand()
{
    // Reads the mail client's registered open command from the machine-wide registry; an empty
    // default is returned when it is absent.
    std::u16string command =
        ReadRegistryString(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail\\Tavrin\\shell\\open\\command", u"");
    // Every "%1" placeholder and every quote is removed, and white space is trimmed. A command
    // such as a quoted executable followed by a quoted "%1" therefore reduces to the bare
    // executable path.
    EraseAllW(command, u"%1");
    EraseAllW(command, u"\"");
    return TrimWhiteSpace(command);
}

void CMailClientHost::SendMessageCommand(const std::u16string& path, int32_t kind, int32_t mode)
{
    std::u16string line;
    // An unknown kind gets no switch, so the line is only the quoted path.
    switch (kind) {
    case kMailCommandReply: line = u"-reply="; break;
    case kMailCommandReplyAll: line = u"-ReplyAll="; break;
    case kMailCommandForward: line = u"-forward="; break;
    case kMailCommandRedirect: line = u"-redirect="; break;
    case kMailCommandSendAgain: line = u"-SendAgain="; break;
    case kMailCommandImport: line = u"-import="; break;
    default: break;
    }
    // A quote inside the path is doubled, so that the path stays one argument.
    std::u16string quoted = path;
    // For example, the path a"b becomes "a""b" once quoted.
    ReplaceAllW(quoted, u"\"", u"\"\"");
    line += u"\"" + quoted + u"\"";
    // Sent to the client with no owner window, and with activation afterwards.
    SendToClient(line, mode, 0, true);
}

void CMailClientHost::SendToClient(const std::u16string& line, int32_t mode, uintptr_t owner, bool activate)
{
    SendTo(kClient, line, mode, owner, activate);
}

void CMailClientHost::SendToImporter(const std::u16string& line, int32_t mode, uintptr_t owner, bool activate)
{
    SendTo(kImporter, line, mode, owner, activate);
}
