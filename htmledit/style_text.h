// CSS as the HTML engine's helpers handle it: an element's inline style text, editing one
// declaration in such a text, the rules of a style sheet, and the font of a style.
#pragma once

#include "htmledit/html_format.h"
#include "platform/mshtml/html_style.h"
#include "platform/mshtml/html_style_sheet.h"

#include <string>
#include <vector>

// The style's cssText trimmed; empty for a null style.
std::u16string GetStyleCssText(const HtmlStylePtr& style);
// Removes every declaration that begins with the name (without case): "font" also removes
// "font-size". The kept declarations each end with ";".
void FilterStyleDeclarations(std::u16string& style, const std::u16string& name);
// Removes the name's declarations and appends ";name: value;".
void SetStyleDeclaration(std::u16string& style, const std::u16string& name, const std::u16string& value);
// Appends one item per rule of the sheet; nothing for a null sheet.
void ReadStyleSheetRules(const HtmlStyleSheetPtr& sheet, std::vector<STR_STYLE_ITEM>& rules);
// Appends one item per "name { value }" of the text; a "}" always ends a rule.
void ParseStyleSheetText(const std::u16string& css, std::vector<STR_STYLE_ITEM>& rules);
// Copies the first rule whose name equals the name (without case); false when there is none.
bool FindStyleItemByName(const std::u16string& name, const std::vector<STR_STYLE_ITEM>& rules, STR_STYLE_ITEM& found);
// Font shorthand, font-size text, colour, bold, italic, underline and line-through of the
// style; bold and italic are only ever switched on. Nothing for a null style.
void ReadElementFontStyle(const HtmlStylePtr& style, STR_HTML_FORMAT& format);
