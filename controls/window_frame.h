// The frame a window manager draws around a top-level window.
#pragma once

class QWidget;

// Asks the window manager for a frame that holds only the window's title: no window menu, no
// minimise, maximise or close box. Qt's window flags alone leave every function of the frame on
// under most X window managers. Call it before the window is first shown; nothing happens off X11.
void UseTitleOnlyFrame(QWidget& window);
