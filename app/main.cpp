// The program's entry point: the application object's start-up, the main dialog inside it,
// then the end of the process.
#include "app/app_instance.h"
#include "platform/fd_io.h"
#include "text/date_types.h"

#include <QApplication>

#include <csignal>

int main(int argc, char** argv)
{
    FillClosedStandardDescriptors();
    // A pipe or socket whose reader went away fails the write (EPIPE) and ends no process.
    std::signal(SIGPIPE, SIG_IGN);
    ReadLocalTimeZoneOnce();
    QApplication application(argc, argv);
    PrepareApplicationObject();
    CAppInstance instance(ArgumentsAsText(argc, argv));
    instance.InitInstance();
    return instance.ExitInstance();
}
