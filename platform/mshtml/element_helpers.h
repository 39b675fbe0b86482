// Readers of elements and the list records: texts and attributes of an element, its tag
// code, the image and block records, and the releasers of record lists. A null element
// gives empty results.
#pragma once

#include "platform/mshtml/html_records.h"

class HtmlLayoutBoxes;
class HtmlTextRange;

#include <string>
#include <vector>

std::u16string GetElementTagName(const HtmlElementPtr& element);
// The "href" attribute; empty when absent.
std::u16string GetElementHref(const HtmlElementPtr& element);
// Inner markup; with the strip flag 1 every CR and LF is removed.
std::u16string GetElementInnerHtml(const HtmlElementPtr& element, const int& strip);
// Outer markup, white space trimmed at both ends.
std::u16string GetElementOuterHtml(const HtmlElementPtr& element);
std::u16string GetElementInnerText(const HtmlElementPtr& element);
std::u16string GetElementOuterText(const HtmlElementPtr& element);
// The element's attribute; empty when the name is empty or the attribute absent or empty.
std::u16string GetElementAttribute(const HtmlElementPtr& element, const std::u16string& name);

// The trimmed text starts with "<" + tag and ends with "</" + tag + ">", without case.
bool IsWrappedInTag(const std::u16string& html, const std::u16string& tag);

// Fills the node's texts (its href for kind 1) and hands it the element.
void ReadElementSummary(const HtmlElementPtr& element, STR_HTML_NODE& node);
// Appends every descendant of the element with the code; returns how many.
int CollectElementsByTag(const HtmlElementPtr& element, std::vector<STR_HTML_ELEMENT>& list, const HtmlTagCode& code);
// Fills a block record from a DIV element; its height comes from the boxes when given (one
// layout for the whole document), else from a layout of its own.
void ReadBlockElement(const HtmlElementPtr& element, STR_HTML_BLOCK& block, const int& index,
                      const HtmlLayoutBoxes* boxes = nullptr);
// Fills an image record from an IMG element: source, content id, file path, alt text,
// border, spaces, alignment, name and the href of a directly enclosing A element.
void ReadImageElement(const HtmlElementPtr& image, STR_HTML_IMAGE& record);

void ReleaseElementList(std::vector<STR_HTML_ELEMENT>& list);
void ReleaseNodeList(std::vector<STR_HTML_NODE>& list);
void ReleaseImageList(std::vector<STR_HTML_IMAGE>& list);
void ReleaseBlockList(std::vector<STR_HTML_BLOCK>& list);

// The nearest block (line, cell, list item, quote) that holds the node, the node itself when it
// is one; null when no block below BODY holds it.
HtmlElementPtr NearestBlockOf(const HtmlNodePtr& node);
// Whether both ends of the range stand in the same block, or both in none: whether they lie in
// one line. The range's text alone does not tell, as a line that holds only a rule or an empty
// list shows no line break before the next.
bool EndsInOneBlock(const HtmlTextRange& range);

// White space (space, tab, CR, LF, vertical tab, form feed) removed at both ends.
std::u16string TrimHtmlSpace(const std::u16string& text);
