#pragma once
// Dots per inch of a paint device (a window, an image, a printer).

#include <QPaintDevice>

// The device's vertical dots per inch; 96 without a device.
int GetDeviceLogPixelsY(const QPaintDevice* device);
