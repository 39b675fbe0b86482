// Single properties of an element's inline style and of its run-time style (shown, never
// written as markup). A property is present when the style exists, the read succeeds and its
// text is not empty; a property of the variant kind that holds a number reads as absent.
#pragma once

#include "platform/mshtml/html_style.h"

#include <string>

// Font property codes.
enum HtmlFontProperty : int { FontPropertyFace = 0, FontPropertySize = 1, FontPropertyColour = 2 };

// Units of SetElementFontSizeValue.
enum HtmlFontSizeUnit : int { FontSizePixels = 0, FontSizePoints = 1, FontSizeKeyword = 3 };

// Getters: true when the property is present; the value receives what was read either way.
bool GetStyleFont(const HtmlStylePtr& style, std::u16string& value);
bool GetStyleFontFamily(const HtmlStylePtr& style, std::u16string& value);
bool GetStyleFontWeight(const HtmlStylePtr& style, std::u16string& value);
bool GetStyleFontStyle(const HtmlStylePtr& style, std::u16string& value);
bool GetStyleFontSize(const HtmlStylePtr& style, HtmlVariant& value);
bool GetStyleBackground(const HtmlStylePtr& style, std::u16string& value);
bool GetStyleBackgroundColor(const HtmlStylePtr& style, HtmlVariant& value);
bool GetStyleColor(const HtmlStylePtr& style, HtmlVariant& value);
bool GetStyleBorderLeft(const HtmlStylePtr& style, std::u16string& value);
bool GetStyleBorderTopWidth(const HtmlStylePtr& style, HtmlVariant& value);
bool GetStyleBorderTopColor(const HtmlStylePtr& style, HtmlVariant& value);
bool GetStyleBorderBottomColor(const HtmlStylePtr& style, HtmlVariant& value);
bool GetStyleBorderStyle(const HtmlStylePtr& style, std::u16string& value);
bool GetStylePaddingLeft(const HtmlStylePtr& style, HtmlVariant& value);
bool GetStyleTextAlign(const HtmlStylePtr& style, std::u16string& value);
bool GetStyleTextIndent(const HtmlStylePtr& style, HtmlVariant& value);
bool GetStyleDisplay(const HtmlStylePtr& style, std::u16string& value);
bool GetStyleHeight(const HtmlStylePtr& style, HtmlVariant& value);
bool GetStyleWidth(const HtmlStylePtr& style, HtmlVariant& value);

// The inline cssText trimmed; empty for a null element.
std::u16string GetElementStyleText(const HtmlElementPtr& element);
// False for a null element.
bool SetElementStyleText(const HtmlElementPtr& element, const std::u16string& text);

// Setters of the inline style's font; false (nothing changed) for a null element.
bool SetElementFontFamily(const HtmlElementPtr& element, const std::u16string& text);
bool SetElementFontSize(const HtmlElementPtr& element, const std::u16string& text);
bool SetElementColor(const HtmlElementPtr& element, const std::u16string& text);
// The number with "pt" (unit 1), "px" (unit 0), as the CSS keyword of a size index (unit 3)
// or bare (any other unit).
bool SetElementFontSizeValue(const HtmlElementPtr& element, const int& number, const int& unit);
// Removes the face (0), size (1) or colour (2); another code changes nothing.
bool ClearElementFontProperty(const HtmlElementPtr& element, const int& code);

// Copies font, font-size, font-family, font-weight and font-style from the source to the
// destination, each only where the destination lacks it and the source has it.
void CopyMissingFontProperties(const HtmlStylePtr& source, const HtmlStylePtr& destination);
void CopyElementFontStyle(const HtmlElementPtr& source, const HtmlElementPtr& destination);

// The run-time background colour: the empty text removes it. S_FALSE for a null element.
HRESULT SetRuntimeBackgroundColor(const HtmlElementPtr& element, const std::u16string& colour);
// The colour into the out text when there is one (left as it was otherwise).
HRESULT GetRuntimeBackgroundColor(const HtmlElementPtr& element, std::u16string& colour);
// True when a run-time background colour is present; with clear it is then removed.
bool HasRuntimeBackgroundColor(const HtmlElementPtr& element, const bool& clear);
