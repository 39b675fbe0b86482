// Operations on live elements and markup pointers the caller already holds: links of an
// element, replacing elements by their content, the first element of a markup fragment,
// tables as inline SPAN markup, removing an element with its content, pointer positions.
#pragma once

#include "htmledit/link_markup.h"
#include "platform/mshtml/html_markup.h"

#include <list>
#include <string>

// The href of every direct child A of the element, in order, when not empty.
void CollectChildLinkHrefs(const HtmlElementPtr& element, std::list<std::u16string>& hrefs);
// Every element of the tag below the root is replaced by its content without line breaks.
void UnwrapElementsByTag(const HtmlElementPtr& root, const std::u16string& tag);
// The first element of the document whose name attribute is the name; null when none.
HtmlElementPtr GetFirstElementByName(const HtmlDocumentPtr& document, const std::u16string& name);
// Tag name, class, id, style and href of the first element of the markup.
void ReadFirstElementAttributes(const std::u16string& markup, STR_LINE_FORMAT& format);
// Sets the class (1), id (2) or style text (3) of the markup's first element (other values:
// nothing) and makes the markup that element's outer markup, trimmed; the rest is dropped.
void SetFirstElementAttribute(std::u16string& markup, const int& attribute, const std::u16string& value);
// The table's rows as inline SPANs holding one SPAN per cell; empty for no table or no rows.
// The cells' inline styles in the document keep the values set on the way.
std::u16string ConvertTableToSpans(const HtmlElementPtr& table);
// Removes the element and everything in it through the markup services.
void RemoveElementWithContent(const HtmlElementPtr& element);
// -1 for a null or unpositioned pointer.
int GetMarkupPosition(const HtmlMarkupPointer* pointer);
void MoveToMarkupPosition(const HtmlDocumentPtr& container, HtmlMarkupPointer* pointer, const int& position);
void MoveToElementContent(HtmlMarkupPointer* pointer, const HtmlElementPtr& element, const int& atStart);
