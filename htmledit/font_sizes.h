// Font sizes as a size index 0 to 6 (shown by name), as the seven CSS size keywords and as
// the HTML font sizes 1 to 7 of a FONT element's SIZE attribute. Index 3 ("medium") stands
// in for any other value.
#pragma once

#include <string>

// The display name ("Tiny" ... "Humongous") or the CSS keyword ("xx-small" ... "xx-large")
// of an index; "Medium" or "medium" for an index outside 0 to 6.
std::u16string ConvertFontSizeName(const short& index, const bool& displayName);
// The index of a CSS keyword (without case), 3 for any other text; one more with htmlScale.
int FontSizeKeywordToNumber(const std::u16string& keyword, const bool& htmlScale);
bool IsFontSizeKeyword(const std::u16string& text);
// "+n" is 3 + n, "-n" is 3 - n, another text its number, the empty text 3; one more with
// htmlScale. Not clamped.
int FontSizeAttributeToNumber(const std::u16string& size, const bool& htmlScale);
