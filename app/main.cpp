// The program's entry point: the application object's start-up, the main dialog inside it,
// then the end of the process.
#include "app/app_instance.h"
#include "text/date_types.h"

#include <QApplication>

int main(int argc, char** argv)
{
    ReadLocalTimeZoneOnce();
    QApplication application(argc, argv);
    PrepareApplicationObject();
    CAppInstance instance(ArgumentsAsText(argc, argv));
    instance.InitInstance();
    return instance.ExitInstance();
}
