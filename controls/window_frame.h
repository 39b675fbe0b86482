// The frame a window manager draws around a top-level window.
#pragma once

class QWidget;

// Asks the window manager for a frame that holds only the window's title: no window menu, no
// minimise, maximise or close box. Qt's window flags alone leave every function of the frame on
// under most X window managers. Call it before the window is first shown; nothing happens off X11.
void UseTitleOnlyFrame(QWidget& window);

// Asks the window manager for a frame of a border only, without a title bar: for a window that
// no frame control may close, also under window managers that draw a close box on every title
// bar. The window can still be moved and resized. Call it when the window is made: the frame is
// asked for again whenever the window gets a new native window before it is mapped (Qt makes a
// new one when a child needs another kind of surface, such as a web view). Nothing happens off
// X11.
void UseBorderOnlyFrame(QWidget& window);
