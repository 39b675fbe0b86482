// Paragraph formatting of blocks through their inline style: alignment, indent, width, line
// spacing, borders, outline, the style of a horizontal line and a block's format summary.
#pragma once

#include "htmledit/element_access.h"
#include "htmledit/html_format.h"

#include <cstdint>
#include <string>

// Border sides. The side of a border record and the side of SetElementBorder share one
// numbering: 1 to 4 are single sides; 0 (None) means no border, and applying it clears all
// four sides; 7 (All) is every side at once; 5 (Box) is the editor's box around several
// lines, which it resolves into single sides before it writes them.
enum HtmlBorderSide : int {
    BorderNone = 0,
    BorderLeft = 1,
    BorderRight = 2,
    BorderTop = 3,
    BorderBottom = 4,
    BorderBox = 5,
    BorderAll = 7,
};

// Line styles of borders and horizontal lines.
enum HtmlLineStyle : int { LineSolid = 0, LineDotted = 1, LineDashed = 2 };

struct STR_HTML_RULE {
    std::int32_t thickness = 2;
    std::int32_t width = 100;   // percent
    std::int32_t lineRed = 68;
    std::int32_t lineGreen = 68;
    std::int32_t lineBlue = 68;
    std::int32_t lowerRed = 68;
    std::int32_t lowerGreen = 68;
    std::int32_t lowerBlue = 68;
    std::int32_t alignment = AlignCenter;
    std::int32_t drawnWithBorders = 0;
    std::int32_t lowerStyle = LineSolid;
    std::int32_t further = 0;
    std::u16string furtherText = u"-";
};

struct STR_HTML_BORDER {
    std::int32_t width = 0;   // pixels; 0 or less: no border
    std::int16_t red = 0;
    std::int16_t green = 0;
    std::int16_t blue = 0;
    std::int32_t lineStyle = LineSolid;
    std::int32_t side = BorderNone;
};

// 1 "left", 2 "center", 3 "right", 4 "justify" (without case), else 0.
int AlignKeywordToCode(const std::u16string& text);
// The first three numbers of "rgb(r, g, b)" or "r,g,b"; fewer than three leave the outputs.
void ParseRgbColor(const std::u16string& text, int& red, int& green, int& blue);
// text-align as 1 left, 2 center, 3 right, else 0; with clear a non-zero alignment is removed.
int GetElementTextAlignCode(const HtmlElementPtr& element, const bool& clear);
// False (nothing changed) for a null element.
bool SetElementTextAlign(const HtmlElementPtr& element, const int& code);
// margin-left in whole pixels, its size when negative; 0 when absent.
int GetElementIndent(const HtmlElementPtr& element);
// "Npx", or no left margin for 0.
bool SetElementIndent(const HtmlElementPtr& element, const int& pixels);
// The right margin becomes 100 - percent ("N%"); none for 0, 100 or a margin outside 0-100.
bool SetElementWidth(const HtmlElementPtr& element, const int& percent);
// line-height "Npx", or none for 0.
bool SetElementLineSpacing(const HtmlElementPtr& element, const int& pixels);
// The border width of side 1 to 4, read like the indent; 0 for another side.
int GetElementBorderWidth(const HtmlElementPtr& element, const int& side);
// Writes the border of one side (1 to 4) or of all sides (7) with the record's colour and line
// style; a width of 0 or less removes it (with its padding). Side 0 clears every side.
bool SetElementBorder(const HtmlElementPtr& element, const STR_HTML_BORDER& border, const int& side, const int& width);
// The outline, or none for the empty text.
bool SetElementOutline(const HtmlElementPtr& element, const std::u16string& text);
void ReadHorizontalRuleStyle(const HtmlElementPtr& element, STR_HTML_RULE& rule);
// Alignment from "align", the class name, the style text and the font fields; true when the
// element's style could be read.
bool ReadElementFormat(const HtmlElementPtr& element, STR_HTML_FORMAT& format);
