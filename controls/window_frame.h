// The frame a window manager draws around a top-level window.
#pragma once

class QWidget;

// Asks the window manager for a frame of a border only, without a title bar: for a window that
// only its own buttons close, so that no window manager draws a close box that would do nothing
// (openbox keeps one on every title bar whatever a window asks, other window managers drop it
// with the rest of the title bar). The window can still be moved and, when resizable, resized.
// Call it when the window is made: the frame is asked for again whenever the window gets a new
// native window, before it is mapped (Qt makes a new one when a child needs another kind of
// surface, such as a web view). Nothing happens off X11.
void UseBorderOnlyFrame(QWidget& window, bool resizable);
