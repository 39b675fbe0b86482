// Identity, attributes and ancestry of elements of the HTML document layer. A null element
// makes a getter give its empty result and a setter do nothing (and report failure).
#pragma once

#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_records.h"
#include "platform/mshtml/html_text_range.h"

#include <cstdint>
#include <string>

// Alignment codes of blocks.
enum HtmlAlignCode : int { AlignNone = 0, AlignLeft = 1, AlignCenter = 2, AlignRight = 3, AlignJustify = 4 };

// A rectangle in client pixels: left, top, right, bottom.
struct HtmlRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const HtmlRect&) const = default;
};

// The id, blanks trimmed at both ends.
std::u16string GetElementId(const HtmlElementPtr& element);
// The class name, untrimmed.
std::u16string GetElementClassName(const HtmlElementPtr& element);
// The title, untrimmed.
std::u16string GetElementTitle(const HtmlElementPtr& element);
// The "name" attribute, blanks trimmed at both ends.
std::u16string GetElementNameAttribute(const HtmlElementPtr& element);
// False (nothing changed) for a null element.
bool SetElementId(const HtmlElementPtr& element, const std::u16string& id);
bool SetElementClassName(const HtmlElementPtr& element, const std::u16string& name);
// Code 1 "left", 2 "center", 3 "right", 4 "justify" set "align"; another non-zero code sets it
// to the empty text; 0 removes it. False for a null element.
bool SetElementAlign(const HtmlElementPtr& element, const int& code);

// The element's box in the document layer's pseudo-layout (html_layout.h); the empty
// rectangle for a null element, one outside a document's BODY or one that takes no space.
HtmlRect GetElementBoundingRect(const HtmlElementPtr& element);
// The box around the range's characters in the same layout (a caret's box for an empty
// range); the empty rectangle for a null range or one outside a document's BODY.
HtmlRect GetTextRangeBoundingRect(const HtmlTextRange* range);

// Lets an empty block keep the height of a line. The pseudo-layout gives every empty block a
// line already, so this only reports whether there is an element.
bool SetElementInflateBlock(const HtmlElementPtr& element);

// The nearest proper ancestor with the tag name (without case), never passing BODY (BODY itself
// may be the result); null when there is none or the element is null.
HtmlElementPtr FindAncestorElement(const HtmlElementPtr& element, const std::u16string& tagName);

// Drops the element pointer and empties the texts and numbers of the record.
void ClearImageRecord(STR_HTML_IMAGE& record);
