// An element's chain of enclosing elements as records with their tag codes, innermost first.
#pragma once

#include "platform/mshtml/html_records.h"

#include <vector>

// Appends the element and each enclosing element up to (not including) BODY or HTML.
void CollectElementAncestry(const HtmlElementPtr& element, std::vector<STR_HTML_ELEMENT>& list);
// Copies the first record with the code; false when there is none.
bool FindElementByCode(const std::vector<STR_HTML_ELEMENT>& list, const HtmlTagCode& code, STR_HTML_ELEMENT& found);
// The number of records with the code.
int CountElementsByCode(const std::vector<STR_HTML_ELEMENT>& list, const HtmlTagCode& code);
