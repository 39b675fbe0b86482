// A program started as the user starts this one: it sets up its environment as the program does
// at its start (the time zone, the preview's engine), then starts the program it is given through
// the launcher and waits for it.
#include "platform/launcher.h"
#include "results/browser_host.h"
#include "text/date_types.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    ReadLocalTimeZoneOnce();
    PreparePreviewEngine();
    return GetProcessLauncher().Launch({argv[1]}, true) ? 0 : 3;
}
