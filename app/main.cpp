// The program's entry point: the application object's start-up, the main dialog inside it,
// then the end of the process.
#include "app/app_instance.h"
#include "app/client_errors.h"
#include "controls/resource_images.h"
#include "controls/window_services.h"
#include "engine/info_box.h"
#include "engine/key_state.h"
#include "results/form_info_box.h"
#include "text/date_types.h"

#include <QApplication>

#include <csignal>

int main(int argc, char** argv)
{
    // A pipe or socket whose reader went away fails the write (EPIPE) and ends no process.
    std::signal(SIGPIPE, SIG_IGN);
    ReadLocalTimeZoneOnce();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parvex"));
    QApplication::setWindowIcon(LoadIconResource(kProgramIconId, 0, 0));
    InstallWindowServices();
    SetInfoBoxRunner(RunFormInfoBox);
    InstallClientErrorSink();
    SetShiftKeyQuery([] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); });
    CAppInstance instance(ArgumentsAsText(argc, argv));
    instance.InitInstance();
    return instance.ExitInstance();
}
