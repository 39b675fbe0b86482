#include "controls/x11_colormap.h"

#include <X11/Xlib.h>

namespace {

bool ReadAttributes(Display* display, Window window, XWindowAttributes& attributes)
{
    return display && window != 0 && XGetWindowAttributes(display, window, &attributes) != 0 && attributes.screen;
}

} // namespace

bool UseDefaultColormap(void* display, unsigned long window)
{
    auto* x = static_cast<Display*>(display);
    XWindowAttributes attributes{};
    if (!ReadAttributes(x, window, attributes))
        return false;
    Screen* screen = attributes.screen;
    if (attributes.visual != DefaultVisualOfScreen(screen) || attributes.depth != DefaultDepthOfScreen(screen))
        return false;
    if (attributes.colormap != DefaultColormapOfScreen(screen)) {
        XSetWindowAttributes change{};
        change.colormap = DefaultColormapOfScreen(screen);
        XChangeWindowAttributes(x, window, CWColormap, &change);
        XFlush(x);
    }
    return true;
}

bool HasDefaultColormap(void* display, unsigned long window)
{
    auto* x = static_cast<Display*>(display);
    XWindowAttributes attributes{};
    return ReadAttributes(x, window, attributes) && attributes.colormap == DefaultColormapOfScreen(attributes.screen);
}

bool HasDefaultVisual(void* display, unsigned long window)
{
    auto* x = static_cast<Display*>(display);
    XWindowAttributes attributes{};
    return ReadAttributes(x, window, attributes) && attributes.visual == DefaultVisualOfScreen(attributes.screen) &&
           attributes.depth == DefaultDepthOfScreen(attributes.screen);
}
