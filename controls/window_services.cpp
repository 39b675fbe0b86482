/*
 * Installs the screen colormaps first, then the keypad shortcuts.
 */
#include "controls/window_services.h"

#include "controls/keypad_shortcuts.h"
#include "controls/screen_windows.h"

void InstallWindowServices()
{
    InstallScreenColormaps();
    InstallKeypadShortcuts();
}
