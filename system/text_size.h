#pragma once
// Text-size levels (0 smallest to 6 largest) against zoom percentages and font sizes, HTML
// colour texts against colour values, and points against pixels.

#include <cstdint>
#include <string>
#include <vector>

// A colour value with red in the low byte, green in the next and blue in the third.
using COLORREF = uint32_t;

constexpr COLORREF RGB(int red, int green, int blue)
{
    return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF colour)
{
    return static_cast<int>(colour & 0xFF);
}
constexpr int GetGValue(COLORREF colour)
{
    return static_cast<int>((colour >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF colour)
{
    return static_cast<int>((colour >> 16) & 0xFF);
}

// Level 0..6 for a zoom percent (1..7 when counting from 1).
int ZoomToTextSizeLevel(int zoom, bool fromOne);
// Zoom percent of a level; 100 for level 3 and for any unknown level.
int TextSizeLevelToZoom(short level);
// The table's entry for the level when the table has exactly 7 entries; else 13 (or 17).
int GetFontSizeForLevel(int level, const std::vector<int>& sizes);
int GetFontSizeForLevelOr17(int level, const std::vector<int>& sizes);
// The level whose table entry is the first one at least as large as the size; 6 for a size
// above the table, 3 for a table without exactly 7 entries (1 more each when counting from 1).
int FontSizeToTextSizeLevel(int size, const std::vector<int>& sizes, bool fromOne);

// "RRGGBB" in upper-case hexadecimal, with "#" in front when asked.
std::u16string ColorToHtml(COLORREF colour, bool hash);
// The colour of a "#RRGGBB" text; 0 (black) for a text that is no hexadecimal number.
COLORREF HtmlToColor(const std::u16string& text);

// The system's dots per inch: "LogPixels" under HKEY_LOCAL_MACHINE
// "SYSTEM\CurrentControlSet\Hardware Profiles\Current\Software\Fonts", else 96.
int GetSystemLogPixels();
// value × 72 / dpi and value × dpi / 72, truncated; 0 when the dots per inch are 0.
int PixelsToPoints(int value, int dotsPerInch);
int PointsToPixels(int value, int dotsPerInch);
