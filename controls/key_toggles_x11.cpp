/*
 * Reads a named XKB indicator from an X display; any failing step gives nothing.
 */
#include "controls/key_toggles_x11.h"

#include <X11/XKBlib.h>

std::optional<bool> ReadXIndicator(void* display, const char* name)
{
    if (!display)
        return std::nullopt;
    auto* x = static_cast<Display*>(display);
    // With only_if_exists set, an unknown name gives 0 instead of creating a new atom.
    const Atom atom = XInternAtom(x, name, True);
    if (atom == 0)
        return std::nullopt;
    Bool on = False;
    if (!XkbGetNamedIndicator(x, atom, nullptr, &on, nullptr, nullptr))
        return std::nullopt;
    return on != False;
}
