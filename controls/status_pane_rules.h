// The decisions of the status bar's panes, apart from any window: how a text splits into the
// pane's text and its tooltip, which mouse presses reach the owner, how wide a pane fitted to
// its text is, where its text starts, how much of a progress pane is filled, and what a
// key-state pane shows.
#pragma once

#include "system/text_size.h"

#include <cstdint>
#include <optional>
#include <string>

// Pane styles, as the windows pass them.
constexpr uint32_t SBPS_NORMAL = 0x0;
constexpr uint32_t SBPS_NOBORDERS = 0x100;
constexpr uint32_t SBPS_POPOUT = 0x200;
constexpr uint32_t SBPS_OWNERDRAW = 0x1000;
constexpr uint32_t SBPS_DISABLED = 0x04000000;
constexpr uint32_t SBPS_STRETCH = 0x08000000;

// Pane flags.
constexpr uint32_t SBPF_FITTOTEXT = 0x1;
constexpr uint32_t SBPF_NOTIFY = 0x2;
constexpr uint32_t SBPF_DOUBLECLICKS = 0x100;
constexpr uint32_t SBPF_SINGLECLICKS = 0x200;
constexpr uint32_t SBPF_LEFTBUTTON = 0x1000;
constexpr uint32_t SBPF_RIGHTBUTTON = 0x2000;
constexpr uint32_t SBPF_KINDMASK = 0x70;
// The flags of a clickable pane: single presses of the left button.
constexpr uint32_t SBPF_DEFAULT = SBPF_NOTIFY | SBPF_SINGLECLICKS | SBPF_LEFTBUTTON;

enum StatusPaneKind : uint32_t {
    PaneOrdinary = 0x00,
    PaneProgress = 0x10,
    PaneCapsLock = 0x20,
    PaneNumLock = 0x30,
    PaneScrollLock = 0x40,
    PaneInsert = 0x50,
};

// The mouse messages a pane reports, in the high word of the command sent to the owner.
constexpr uint32_t WM_LBUTTONDOWN = 0x201;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x203;
constexpr uint32_t WM_RBUTTONDOWN = 0x204;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x206;
constexpr uint32_t WM_MBUTTONDOWN = 0x207;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x209;

struct PaneTextSplit
{
    std::u16string text;              // what the pane shows
    std::optional<std::u16string> tip; // the new tooltip, when the text brings one
};

// The text before the first CR LF is the pane's; what follows it, when not empty, its tooltip
// (further CR LF break the tooltip into lines).
PaneTextSplit SplitPaneText(const std::u16string& text);

// Whether a press (or double-click) of a pane with these flags reaches the owner.
bool PaneReportsMouse(uint32_t flags, uint32_t mouseMessage);
// The command's wParam: the pane id in the low word, the mouse message in the high word.
constexpr uint32_t PaneCommand(uint32_t paneId, uint32_t mouseMessage)
{
    return (paneId & 0xFFFF) | ((mouseMessage & 0xFFFF) << 16);
}

// The width of a pane fitted to its text: text width + icon width + 3, as a 16-bit value.
int16_t FitPaneWidth(int textWidth, int iconWidth);

// Where a pane's text starts: after the icon, else the second icon, else the bitmap (each
// with a pixel of room), then 3 pixels in.
int PaneTextLeft(int left, bool hasIcon, int iconWidth, bool hasSecondIcon, int secondIconWidth, bool hasBitmap);

// The text's distance below the pane's top: centred, never negative.
int PaneTextOffset(int paneHeight, int textHeight);

// The filled width of a progress pane between left and right at the percent (inside its frame).
int ProgressFillWidth(int left, int right, int percent);
// A colour with any bit in its top byte fills black.
COLORREF ProgressFillColour(COLORREF colour);

// "CAP", "NUM", "SCR" or "OVR" for the key-state kinds; empty for the others.
std::u16string KeyStateText(uint32_t kind);
// The virtual key whose toggle a key-state kind shows; 0 for the others.
uint16_t KeyStateVirtualKey(uint32_t kind);
