// What the message box computes without a window: the lines its main text takes, where its
// texts, icons and buttons go, and the countdown on its first button.
#pragma once

#include "results/layout_rect.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct STR_BOX_SIZE {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const STR_BOX_SIZE&) const = default;
};

// The box is at least this wide: its buttons stand at fixed distances from its edges and its
// main text breaks after 70 characters.
inline constexpr int32_t kInfoBoxWidth = 480;

// Lines of the main text as the box sizes it: 70 characters make a line; each CR LF ends one
// (and a stretch before it longer than 70 counts one more); at most 10.
int32_t CountInfoBoxLines(const std::u16string& text);

struct STR_INFO_BOX_LAYOUT {
    STR_RECT Text;
    STR_RECT Details;
    STR_RECT Icon2;
    STR_RECT Icon1;
    STR_RECT Button1;
    STR_RECT Button2;
};

// Width in pixels of a piece of text (no tab, no line end) in the box's font.
using InfoBoxTextWidth = std::function<int32_t(std::u16string_view)>;
// Height in pixels of a text broken into lines at a width, in the box's font.
using InfoBoxTextHeight = std::function<int32_t(std::u16string_view, int32_t)>;
struct STR_INFO_BOX_METRICS;

enum class InfoBoxDetails { Hidden, Shown };

// The places of the box's parts in its client rectangle, for one button (kind 0) or two; the
// buttons keep their size about the middle of a box of any width. With the box's metrics the
// main text gets the height its font needs, as far as the box has room for it above the button
// row and a first line of shown details; the rest of a longer text scrolls.
STR_INFO_BOX_LAYOUT LayOutInfoBox(const STR_RECT& client, int16_t kind, const std::u16string& text,
                                  const STR_INFO_BOX_METRICS* metrics = nullptr,
                                  InfoBoxDetails details = InfoBoxDetails::Hidden);

// Space between a column of a tab-built text and the next one.
inline constexpr int32_t kInfoBoxColumnGap = 16;

// A details text as the box shows it. Runs of tabs separate columns ("Scanning Speed: \t\t\tFast"):
// each run becomes one tab, and tab stops stand one widest cell before a tab plus a gap apart,
// so that every value starts at the same column whatever the font.
struct STR_INFO_BOX_COLUMNS {
    std::u16string Text;  // lines ended by LF
    int32_t TabWidth = 0; // distance of the tab stops; 0 when the text has no tab
};
STR_INFO_BOX_COLUMNS ArrangeInfoBoxColumns(const std::u16string& details, const InfoBoxTextWidth& width);

// Width in pixels of one line of arranged text (tabs moving to the next stop).
int32_t InfoBoxLineWidth(std::u16string_view line, int32_t tabWidth, const InfoBoxTextWidth& width);

// What the box's font and details box take, measured by the window.
struct STR_INFO_BOX_METRICS {
    InfoBoxTextWidth TextWidth;
    InfoBoxTextHeight TextHeight;    // the main text's, broken inside a word too long for a line; where
                                     // unset, its lines are counted
    int32_t DetailsLineHeight = 16;  // one line of the details
    int32_t DetailsChromeWidth = 0;  // frame, margins and scroll bar of the details box across
    int32_t DetailsChromeHeight = 0; // frame and margins of the details box down
};

// The client size of the box for its texts: as wide as the longest details line needs (at
// least kInfoBoxWidth), as tall as the main text, every details line and the button row need,
// and never beyond AVAILABLE (not even kInfoBoxWidth), where long details break and the texts
// scroll.
STR_BOX_SIZE SizeInfoBox(const std::u16string& text, const std::u16string& details, bool icon2,
                         const STR_INFO_BOX_METRICS& metrics, const STR_BOX_SIZE& available);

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
