// The font of an element (face, size, colour) from its inline style or, for FONT elements,
// from their attributes; the size tables of the HTML font sizes 1 to 7; and the clean-up of
// nested font markup.
#pragma once

#include "htmledit/html_format.h"
#include "platform/mshtml/html_node.h"

#include <vector>

// Fill the points (7 9 12 13 18 24 32) or pixels (9 12 16 17 24 32 42) of the HTML sizes 1
// to 7 into an empty vector; a vector that holds values is left as it is.
void InitFontSizePoints(std::vector<int>& sizes);
void InitFontSizePixels(std::vector<int>& sizes);
// Overwrites the record's texts only where a value is found.
void ReadElementFontInfo(const HtmlElementPtr& element, STR_HTML_FONT_INFO& info);
// True when the two properties other than the code's are both empty.
bool HasOnlyFontProperty(const STR_HTML_FONT_INFO& info, const int& code);
// An element that is the whole content of a parent of its tag takes the parent's other two
// font properties and replaces the parent. False when nothing changed.
bool CollapseNestedFontElement(const HtmlElementPtr& element, const int& code);
// Each descendant of the element's tag loses the property: unwrapped when it has no other,
// else the property is removed from its inline style. Returns the number changed.
int StripFontPropertyInside(const HtmlElementPtr& element, const int& code);
