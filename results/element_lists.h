// The element lists the browser host keeps of its shown document (DIV blocks, links, images)
// and the link under the mouse, read from our HTML layer's copy of that document, so they
// answer at once, also in the middle of key handling.
#pragma once

#include "platform/mshtml/html_records.h"

#include <functional>
#include <string>
#include <vector>

// Element kinds of CollectElementsOfKind.
enum HtmlElementKind : int {
    ElementKindAll = 0,
    ElementKindLink = 1,  // "A"
    ElementKindBreak = 2, // "BR"
    ElementKindRule = 3,  // "HR"
    ElementKindImage = 4, // "IMG"
    ElementKindSpan = 5,  // "SPAN"
};

// Appends a block record for every DIV of the document when all is 1 (each numbered by its
// position among the document's DIVs); returns the list's size afterwards.
int CollectDivElements(const HtmlDocumentPtr& document, std::vector<STR_HTML_BLOCK>& list, const int& all);
// Appends an image record for every IMG element of the document.
void CollectImageElements(const HtmlDocumentPtr& document, std::vector<STR_HTML_IMAGE>& list);
// Appends a node record of the kind for every element of that kind; an unknown kind matches nothing.
void CollectElementsOfKind(const HtmlDocumentPtr& document, std::vector<STR_HTML_NODE>& list,
                           const int& kind);

// The link among the listed ones that the view reports under the mouse: the first whose href
// the test accepts gives its href and text. False when no link is hovered or none matches.
bool HitTestLink(const std::vector<STR_HTML_NODE>& links,
                 const std::function<bool(const std::u16string&)>& isHovered, std::u16string& href,
                 std::u16string& text);
