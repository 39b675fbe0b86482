// Records of the editor that the style helpers fill: the format of a text or block, a style
// rule, an element's font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// VARIANT_BOOL values of the format flags.
constexpr std::int16_t kFormatOn = -1;
constexpr std::int16_t kFormatOff = 0;

struct STR_HTML_FORMAT {
    std::u16string firstText;
    std::u16string styleText;   // a block's inline style (cssText)
    std::u16string className;   // a block's class
    std::u16string font;        // font name (face) or the font shorthand
    std::u16string fontSizeText;
    std::uint32_t colour = 0;   // COLORREF 0x00BBGGRR
    std::int16_t bold = kFormatOff;
    std::int16_t italic = kFormatOff;
    std::int16_t underline = kFormatOff;
    std::int16_t strikeThrough = kFormatOff;
    std::int16_t subscript = kFormatOff;
    std::int16_t superscript = kFormatOff;
    std::int32_t reserved = 0;
    std::int32_t htmlSize = 0;   // 1-7
    std::int32_t alignment = 0;  // alignment code
};

// One rule of a style sheet.
struct STR_STYLE_ITEM {
    int index = 0;          // position among the rules read, from 0
    std::u16string name;    // selector text
    std::u16string value;   // declarations as CSS text
    int extra = 0;
};

// The font of an element: face, size and colour texts, and the point sizes of the HTML
// sizes 1 to 7.
struct STR_HTML_FONT_INFO {
    std::u16string face;
    std::u16string size;
    std::u16string colour;
    std::vector<int> pointSizes;
};
