/*
 * Maps text-size levels 0 to 6 to and from zoom percentages and font-size tables, converts colour
 * values to and from six-digit hexadecimal texts, reads the system's dots per inch from the
 * registry, and converts between pixels and points; no function keeps state.
 */
#include "system/text_size.h"

#include "platform/registry.h"

#include <cstring>

int ZoomToTextSizeLevel(int zoom, bool fromOne)
{
    // Upper bounds of levels 0 to 5: zoom 100 first fits 110, level 3 (4 from one), and a zoom
    // above 150 keeps level 6.
    static const int bounds[] = {50, 70, 90, 110, 130, 150};
    int level = 6;
    for (int i = 0; i < 6; ++i) {
        if (zoom <= bounds[i]) {
            level = i;
            break;
        }
    }
    return fromOne ? level + 1 : level;
}

int TextSizeLevelToZoom(short level)
{
    switch (level) {
    case 0:
        return 40;
    case 1:
        return 60;
    case 2:
        return 80;
    case 4:
        return 120;
    case 5:
        return 140;
    case 6:
        return 160;
    default:
        return 100;
    }
}

int GetFontSizeForLevel(int level, const std::vector<int>& sizes)
{
    if (level >= 0 && level <= 6 && sizes.size() == 7)
        return sizes[static_cast<size_t>(level)];
    return 13;
}

int GetFontSizeForLevelOr17(int level, const std::vector<int>& sizes)
{
    if (level >= 0 && level <= 6 && sizes.size() == 7)
        return sizes[static_cast<size_t>(level)];
    return 17;
}

int FontSizeToTextSizeLevel(int size, const std::vector<int>& sizes, bool fromOne)
{
    int level = 3;
    if (sizes.size() == 7) {
        // A size above the largest entry is the largest level.
        level = 6;
        // Example: sizes {10,11,12,13,15,17,19} and size 14 stop at 15, giving level 4.
        for (size_t n = 0; n < 7; ++n) {
            if (size <= sizes[n]) {
                level = static_cast<int>(n);
                break;
            }
        }
    }
    return fromOne ? level + 1 : level;
}

std::u16string ColorToHtml(COLORREF colour, bool hash)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    // Swaps the low and third bytes so red leads: RGB(255,128,0), stored as 0x0080FF, becomes
    // 0xFF8000, then "FF8000", one digit per 4-bit shift from 20 down to 0.
    const uint32_t value = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    std::u16string text = hash ? u"#" : u"";
    for (int shift = 20; shift >= 0; shift -= 4)
        text += digits[(value >> shift) & 0xF];
    return text;
}

COLORREF HtmlToColor(const std::u16string& text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == u'#')
        ++i;
    // Like "%x": leading white space, an optional sign and "0x", then hexadecimal digits.
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X'))
        i += 2;
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        // Digits past the eighth shift the earliest ones out of the 32 bits.
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    // A minus sign negates without sign, as "%x" does.
    if (negative)
        value = 0u - value;
    // Swaps back, so "#FF8000" gives 0x0080FF with red in the low byte; the top byte is dropped.
    return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

int GetSystemLogPixels()
{
    HKEY key{};
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                      u"SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return 96;
    uint8_t data[4] = {};
    uint32_t size = sizeof data;
    uint32_t type = 0;
    const long status = RegQueryValueExW(key, u"LogPixels", &type, data, &size);
    RegCloseKey(key);
    // A failed read or a value of any other length falls back to 96; the value's type is not
    // checked.
    if (status != ERROR_SUCCESS || size != 4)
        return 96;
    int32_t value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

int PixelsToPoints(int value, int dotsPerInch)
{
    if (dotsPerInch == 0)
        return 0;
    // The product is taken in 64 bits so a large value cannot overflow before the division; 96
    // pixels at 96 dpi give 72 points.
    return static_cast<int>(static_cast<long long>(value) * 72 / dotsPerInch);
}

int PointsToPixels(int value, int dotsPerInch)
{
    return static_cast<int>(static_cast<long long>(value) * dotsPerInch / 72);
}
