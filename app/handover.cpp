/*
 * Keeps the program's own arguments behind a mutex so that they can be turned into a hand-over
 * record at any time. It also handles a record in the main dialog: a startup record hides the
 * dialog, and any other non-null record brings it back from the background.
 */
#include "app/handover.h"

#include "app/form_prvx.h"
#include "app/main_tray.h"
#include "engine/prvx_app.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_commandLineLock;

std::vector<std::u16string>& KeptArguments()
{
    static std::vector<std::u16string> arguments;
    return arguments;
}

} // namespace

void SetOwnCommandLine(std::vector<std::u16string> arguments)
{
    std::lock_guard<std::mutex> lock(g_commandLineLock);
    KeptArguments() = std::move(arguments);
}

COMMANDLINE_HANDOVER OwnCommandLineHandover()
{
    CCommandLineInfoEx commandLine;
    {
        std::lock_guard<std::mutex> lock(g_commandLineLock);
        // Only the parse reads the shared list, so the lock covers just that; the record is built
        // after the lock is released.
        commandLine.ParseCommandLine(KeptArguments());
    }
    return commandLine.BuildHandover();
}

bool FormPrvx::OnCopyData(const COMMANDLINE_HANDOVER* record)
{
    // A startup record during a scan is neither hidden nor shown, and false is returned.
    const bool startup = record != nullptr && record->Startup == 1;
    if (startup && !theApp.m_bScanning) {
        HideToTray();
        return true;
    }
    // A later start of the program brings the dialog back from the background, with or without
    // a notification area.
    if (!startup && record != nullptr && IsInBackground())
        ShowFromTray();
    return false;
}
