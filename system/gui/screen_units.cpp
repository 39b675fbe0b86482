/*
 * Returns a paint device's vertical logical dots per inch, falling back to 96.
 */
#include "system/gui/screen_units.h"

int GetDeviceLogPixelsY(const QPaintDevice* device)
{
    return device == nullptr ? 96 : device->logicalDpiY();
}
