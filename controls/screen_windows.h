// Every window of the program on an X display as screen readers see it.
//
// Qt gives each X window a private colormap of the screen's own visual. The pixels on the
// screen are right, but a program that reads the screen window by window through each window's
// colormap (a screenshot of the whole screen with `xwd -root`, for one) reads a window that
// was mapped over another, such as the message box over the main dialog, as a black rectangle.
// Windows of the default visual need no colormap of their own: the filter installed here hands
// each new X window of that visual the screen's default colormap before it is first shown.
// Windows of another visual (those that draw a web view through OpenGL) share one colormap per
// visual, so that such a reader takes one of them lying wholly within another of the same
// visual, a results window opened where an open one stands, for the lower one, which it cannot
// see, and reads it black: each gets a colormap of its own instead, freed with its X window.
// Qt also makes a window's X window anew by itself while it shows it, without telling: a
// tooltip the first time it shows, and a window whose "stay on top" switch changed. Such a
// window gets the screen's colormap when it is first exposed, before anything is drawn in it.
#pragma once

// Installs the filter on the running application, once; does nothing off X11.
void InstallScreenColormaps();
