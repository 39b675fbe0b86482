// The system colours that the program's own controls paint with. The program keeps the
// classic desktop colours of its design, so that pictures and controls look alike on every
// desktop theme.
#pragma once

#include "system/text_size.h"

enum SystemColour {
    COLOR_ACTIVEBORDER = 10,
    COLOR_BTNFACE = 15,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_3DHILIGHT = 20,
    COLOR_GRADIENTACTIVECAPTION = 27,
    COLOR_GRADIENTINACTIVECAPTION = 28,
};

// The colour of the index; black for an index without a colour of its own.
constexpr COLORREF GetSysColor(int index)
{
    switch (index) {
    case COLOR_ACTIVEBORDER: return RGB(180, 180, 180);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_3DHILIGHT: return RGB(255, 255, 255);
    case COLOR_GRADIENTACTIVECAPTION: return RGB(185, 209, 234);
    case COLOR_GRADIENTINACTIVECAPTION: return RGB(215, 228, 242);
    default: return RGB(0, 0, 0);
    }
}
