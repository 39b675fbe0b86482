/*
 * Reads and changes the colormap of an X window through Xlib. Displays are passed as void pointers
 * and windows as unsigned longs. Each public function first reads the window's attributes, which
 * fails on a null display, window 0, a failed query or a missing screen. It then compares the
 * window's visual and depth with the screen's defaults. The colormap that UseOwnColormap creates
 * is released by FreeColormap.
 */
#include "controls/x11_colormap.h"

#include <X11/Xlib.h>

namespace {

bool ReadAttributes(Display* display, Window window, XWindowAttributes& attributes)
{
    return display && window != 0 && XGetWindowAttributes(display, window, &attributes) != 0 && attributes.screen;
}

bool IsDefaultVisual(const XWindowAttributes& attributes)
{
    // Both must match, so a window of the default visual at another depth counts as non-default.
    return attributes.visual == DefaultVisualOfScreen(attributes.screen) &&
           attributes.depth == DefaultDepthOfScreen(attributes.screen);
}

} // namespace

bool UseDefaultColormap(void* display, unsigned long window)
{
    auto* x = static_cast<Display*>(display);
    XWindowAttributes attributes{};
    if (!ReadAttributes(x, window, attributes) || !IsDefaultVisual(attributes))
        return false;
    Screen* screen = attributes.screen;
    // The change is sent only when the colormap differs. XFlush sends it at once rather than
    // leaving it in Xlib's output buffer.
    if (attributes.colormap != DefaultColormapOfScreen(screen)) {
        XSetWindowAttributes change{};
        change.colormap = DefaultColormapOfScreen(screen);
        XChangeWindowAttributes(x, window, CWColormap, &change);
        XFlush(x);
    }
    return true;
}

unsigned long UseOwnColormap(void* display, unsigned long window)
{
    auto* x = static_cast<Display*>(display);
    XWindowAttributes attributes{};
    if (!ReadAttributes(x, window, attributes) || IsDefaultVisual(attributes) || attributes.visual == nullptr)
        return 0;
    // AllocNone creates the colormap with no cells allocated.
    const Colormap own = XCreateColormap(x, window, attributes.visual, AllocNone);
    if (own == 0)
        return 0;
    XSetWindowAttributes change{};
    change.colormap = own;
    XChangeWindowAttributes(x, window, CWColormap, &change);
    XFlush(x);
    return own;
}

void FreeColormap(void* display, unsigned long colormap)
{
    auto* x = static_cast<Display*>(display);
    if (x == nullptr || colormap == 0)
        return;
    XFreeColormap(x, colormap);
    XFlush(x);
}

bool HasDefaultColormap(void* display, unsigned long window)
{
    auto* x = static_cast<Display*>(display);
    XWindowAttributes attributes{};
    // Compares only the colormap; the visual is not checked here.
    return ReadAttributes(x, window, attributes) && attributes.colormap == DefaultColormapOfScreen(attributes.screen);
}

bool HasDefaultVisual(void* display, unsigned long window)
{
    auto* x = static_cast<Display*>(display);
    XWindowAttributes attributes{};
    return ReadAttributes(x, window, attributes) && IsDefaultVisual(attributes);
}
