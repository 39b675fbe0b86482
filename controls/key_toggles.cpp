/*
 * Answers a key's toggle state through one shared reader that callers can replace. When no reader
 * is installed, a default reads Insert from the program's key states and the three lock keys from
 * the X keyboard indicators.
 */
#include "controls/key_toggles.h"
#include "controls/key_toggles_x11.h"

#include "system/gui/keyboard_input.h"

#include <QGuiApplication>

#include <array>

namespace {

// A function-local static, so one reader is shared by ReadKeyToggle and SetKeyToggleReader and
// exists from first use.
KeyToggleReader& Reader()
{
    static KeyToggleReader reader;
    return reader;
}

std::optional<bool> DefaultToggle(uint16_t virtualKey)
{
    if (virtualKey == VK_INSERT) {
        std::array<int, 258> states{};
        GetAllKeyStates(states);
        // Only a state of 2 counts as on; any other value counts as off.
        return states[VK_INSERT] == 2;
    }
    const char* name = virtualKey == VK_CAPITAL ? "Caps Lock"
                       : virtualKey == VK_NUMLOCK ? "Num Lock"
                       : virtualKey == VK_SCROLL  ? "Scroll Lock"
                                                  : nullptr;
    // Lock keys are read only with a running application on the xcb platform; any other key gets
    // nothing.
    if (!name || !qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
#if QT_CONFIG(xcb)
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return ReadXIndicator(x11->display(), name);
#endif
    return std::nullopt;
}

} // namespace

std::optional<bool> ReadKeyToggle(uint16_t virtualKey)
{
    if (Reader())
        return Reader()(virtualKey);
    return DefaultToggle(virtualKey);
}

void SetKeyToggleReader(KeyToggleReader reader)
{
    Reader() = std::move(reader);
}
