/*
 * Window-free rules for the status bar's panes: splitting a text into pane text and tooltip,
 * deciding from a pane's flags whether a mouse message is reported, and computing widths, offsets
 * and progress fills. Key-state kinds are read through SBPF_KINDMASK, so other flag bits passed
 * along do not change the result.
 */
#include "controls/status_pane_rules.h"

#include "controls/key_toggles.h"

PaneTextSplit SplitPaneText(const std::u16string& text)
{
    PaneTextSplit split;
    // Only the first CR LF splits; any later ones stay inside the tip. A text that ends right
    // after its CR LF leaves the tip unset rather than empty.
    const size_t crlf = text.find(u"\r\n");
    if (crlf == std::u16string::npos) {
        split.text = text;
        return split;
    }
    split.text = text.substr(0, crlf);
    std::u16string tip = text.substr(crlf + 2);
    if (!tip.empty())
        split.tip = std::move(tip);
    return split;
}

bool PaneReportsMouse(uint32_t flags, uint32_t mouseMessage)
{
    if (!(flags & SBPF_NOTIFY))
        return false;
    const bool doubleClick =
        mouseMessage == WM_LBUTTONDBLCLK || mouseMessage == WM_RBUTTONDBLCLK || mouseMessage == WM_MBUTTONDBLCLK;
    // SBPF_NOTIFY alone is not enough: a double-click message also needs SBPF_DOUBLECLICKS and a
    // press needs SBPF_SINGLECLICKS, so SBPF_DEFAULT reports 0x201 but not 0x203.
    if (!(flags & (doubleClick ? SBPF_DOUBLECLICKS : SBPF_SINGLECLICKS)))
        return false;
    switch (mouseMessage) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return (flags & SBPF_LEFTBUTTON) != 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: return (flags & SBPF_RIGHTBUTTON) != 0;
    case WM_MBUTTONDOWN:
    // The middle button has no flag of its own; either button flag lets it through.
    case WM_MBUTTONDBLCLK: return (flags & (SBPF_LEFTBUTTON | SBPF_RIGHTBUTTON)) != 0;
    default: return false;
    }
}

int16_t FitPaneWidth(int textWidth, int iconWidth)
{
    // For example, text 40 and icon 16 give 59; the sum is narrowed to 16 bits.
    return static_cast<int16_t>(textWidth + iconWidth + 3);
}

int PaneTextLeft(int left, bool hasIcon, int iconWidth, bool hasSecondIcon, int secondIconWidth, bool hasBitmap)
{
    if (hasIcon)
        left += iconWidth + 1;
    else if (hasSecondIcon)
        left += secondIconWidth + 1;
    else if (hasBitmap)
        left += iconWidth + 1; // the bitmap's size is kept as the icon size
    return left + 3;
}

int PaneTextOffset(int paneHeight, int textHeight)
{
    // For example, a 20-pixel pane and 15-pixel text give 2; text taller than the pane is pinned
    // to the top.
    const int offset = (paneHeight - textHeight) / 2;
    return offset < 0 ? 0 : offset;
}

int ProgressFillWidth(int left, int right, int percent)
{
    // The frame takes a pixel on each side: left 10, right 110 at 50 percent fills (109 - 11) * 50
    // / 100 = 49.
    return ((right - 1) - (left + 1)) * percent / 100;
}

COLORREF ProgressFillColour(COLORREF colour)
{
    return (colour & 0xFF000000u) ? 0 : colour;
}

std::u16string KeyStateText(uint32_t kind)
{
    switch (kind & SBPF_KINDMASK) {
    case PaneCapsLock: return u"CAP";
    case PaneNumLock: return u"NUM";
    case PaneScrollLock: return u"SCR";
    case PaneInsert: return u"OVR";
    default: return {};
    }
}

uint16_t KeyStateVirtualKey(uint32_t kind)
{
    switch (kind & SBPF_KINDMASK) {
    case PaneCapsLock: return VK_CAPITAL;
    case PaneNumLock: return VK_NUMLOCK;
    case PaneScrollLock: return VK_SCROLL;
    case PaneInsert: return VK_INSERT;
    default: return 0;
    }
}
