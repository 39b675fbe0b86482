#include "controls/x11_frame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The window manager hints of the Motif toolkit, which window managers read for the frame.
constexpr long kHintsFunctions = 1L << 0;
constexpr long kHintsDecorations = 1L << 1;
constexpr long kFunctionResize = 1L << 1;
constexpr long kFunctionMove = 1L << 2;
constexpr long kDecorationBorder = 1L << 1;

} // namespace

bool SetBorderOnlyFrame(void* display, unsigned long window, bool resizable)
{
    auto* x = static_cast<Display*>(display);
    if (!x || window == 0)
        return false;
    const Atom hints = XInternAtom(x, "_MOTIF_WM_HINTS", False);
    if (hints == None)
        return false;
    // flags, functions, decorations, input mode, status: 32-bit items held in longs.
    const long value[5] = {kHintsFunctions | kHintsDecorations, kFunctionMove | (resizable ? kFunctionResize : 0),
                           kDecorationBorder, 0, 0};
    XChangeProperty(x, window, hints, hints, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(value), 5);
    XFlush(x);
    return true;
}

