// The element lists the browser host keeps of its shown document (DIV blocks, links, images)
// and the link under the mouse, read from our HTML layer's copy of that document, so they
// answer at once, also in the middle of key handling.
#pragma once

#include "platform/mshtml/html_records.h"
#include "platform/mshtml/html_range_services.h"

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

// Appends a block record for every DIV of the document when all is 1, else for those that
// overlap the range (tested with the markup services; without them nothing overlaps). Each is
// numbered by its position among the document's DIVs and carries its overlap flag. Returns the
// list's size afterwards.
int CollectDivElements(const HtmlDocumentPtr& document, std::vector<STR_HTML_BLOCK>& list, const int& all,
                       const HtmlTextRange* range = nullptr, const HtmlRangeServices* services = nullptr);
// The range starts, ends or lies inside the element's content, or covers it. False when the
// element, the range or the services are missing.
bool ElementOverlaps(const HtmlRangeServices* services, const HtmlElementPtr& element, const HtmlTextRange* range);
// Places start and end at the range's ends, then walks start to the left and out of the
// elements that enclose it (elements before it are stepped over whole): the first enclosing
// DIV ends the walk, and start and end are placed just inside it. Returns the number of
// enclosing BLOCKQUOTE elements left on the way.
int FindEnclosingDiv(const HtmlRangeServices& services, const HtmlTextRange& range, HtmlMarkupPointer& start,
                     HtmlMarkupPointer& end);
// Removes, from the last to the first, every segment that lies between start and end from the
// rendering services and from the list (null entries are dropped); returns how many were removed.
int RemoveHighlightSegments(HtmlHighlightRenderingServices* rendering,
                            std::vector<HtmlHighlightSegmentPtr>& segments, const HtmlMarkupPointer& start,
                            const HtmlMarkupPointer& end);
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
