// What the message box computes without a window: the lines its main text takes, where its
// texts, icons and buttons go, and the countdown on its first button.
#pragma once

#include <cstdint>
#include <string>

struct STR_BOX_RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const STR_BOX_RECT&) const = default;
};

// Size of the box's window, in pixels.
inline constexpr int32_t kInfoBoxWidth = 480;
inline constexpr int32_t kInfoBoxHeight = 300;

// Lines of the main text as the box sizes it: 70 characters make a line; each CR LF ends one
// (and a stretch before it longer than 70 counts one more); at most 10.
int32_t CountInfoBoxLines(const std::u16string& text);

struct STR_INFO_BOX_LAYOUT {
    STR_BOX_RECT Text;
    STR_BOX_RECT Details;
    STR_BOX_RECT Icon2;
    STR_BOX_RECT Icon1;
    STR_BOX_RECT Button1;
    STR_BOX_RECT Button2;
};

// The places of the box's parts in its client rectangle, for one button (kind 0) or two.
STR_INFO_BOX_LAYOUT LayOutInfoBox(const STR_BOX_RECT& client, int16_t kind, const std::u16string& text);

// The button texts with their defaults: "&OK" (kind 0) or "&Yes" and "&No" (kind 1).
std::u16string InfoBoxButton1Text(const std::u16string& given, int16_t kind);
std::u16string InfoBoxButton2Text(const std::u16string& given);

// The countdown of button 1: disabled with its plain text at first, then its text and the
// seconds left in brackets after each second, and enabled with its plain text at the end.
class CInfoBoxCountdown {
public:
    CInfoBoxCountdown(int32_t seconds, std::u16string buttonText);
    // True while the countdown runs (a timer is needed).
    bool IsRunning() const { return m_seconds > 0 && !m_finished; }
    bool IsButtonEnabled() const { return !IsRunning(); }
    const std::u16string& ButtonText() const { return m_shownText; }
    // One second has passed; true when the countdown has just ended.
    bool Tick();

private:
    int32_t m_seconds;
    int32_t m_elapsed = 0;
    bool m_finished = false;
    std::u16string m_buttonText;
    std::u16string m_shownText;
};
