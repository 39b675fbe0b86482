// The program's entry point: the application object's start-up, the main dialog inside it,
// then the end of the process.
#include "app/app_instance.h"
#include "platform/fd_io.h"
#include "system/command_line_ex.h"
#include "system/command_usage.h"
#include "text/date_types.h"

#include <QApplication>

#include <csignal>

int main(int argc, char** argv)
{
    FillClosedStandardDescriptors();
    // Options are checked before anything else (a display above all) is needed.
    constexpr char kUsage[] = "usage: prvx [/startup]\n"
                              "  /startup  (or -startup) the start made by the autostart entry\n";
    const std::vector<std::u16string> arguments = ArgumentsAsText(argc, argv);
    if (AsksForUsage(argc, argv))
        return PrintUsage(kUsage, true);
    for (const std::u16string& argument : arguments)
        if (IsUnknownDashOption(argument))
            return PrintUsage(kUsage, false);
    // A pipe or socket whose reader went away fails the write (EPIPE) and ends no process.
    std::signal(SIGPIPE, SIG_IGN);
    ReadLocalTimeZoneOnce();
    // One program per data folder: a later start hands its command line to the running one
    // before it makes any window, so that it needs no display (a start from a text console).
    CAppInstance instance(arguments);
    if (instance.HandOverBeforeWindows())
        return instance.ExitInstance();
    QApplication application(argc, argv);
    PrepareApplicationObject();
    instance.InitInstance();
    return instance.ExitInstance();
}
