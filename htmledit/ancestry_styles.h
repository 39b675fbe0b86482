// Decisions by what encloses an element: the style of the first ancestor of a kind, the
// styles a block takes over from its enclosing blocks, and the filler of empty DIV blocks.
// The ancestry list itself is the document layer's (CollectElementAncestry).
#pragma once

#include "platform/mshtml/element_ancestry.h"

#include <string>
#include <vector>

// The inline style text of the first record with an element and the code; false when none.
bool FindElementStyleByCode(const std::vector<STR_HTML_ELEMENT>& list, const HtmlTagCode& code, std::u16string& style);
// The style text becomes the element's inline style; the records of the code, outermost
// first, then give it colour, background, font and text alignment where it lacks them; for
// code 1 (DIV) an inline display becomes "block" and a negative text indent "0px". The style
// text receives the result. Nothing for a null element.
void InheritAncestorStyles(const std::vector<STR_HTML_ELEMENT>& list, const HtmlTagCode& code,
                           const HtmlElementPtr& element, std::u16string& style);
// With flag 1, a DIV whose inner markup is blank gets the filler "&nbsp;". True when changed.
bool FillEmptyDiv(const HtmlElementPtr& element, const int& flag);
