/*
 * Builds and searches a list of an element and its enclosing elements, innermost first. Each
 * record holds the tag code looked up from the element's trimmed tag name. Both searches scan in
 * list order, so FindElementByCode finds the innermost match.
 */
#include "platform/mshtml/element_ancestry.h"

#include "platform/mshtml/element_helpers.h"

void CollectElementAncestry(const HtmlElementPtr& element, std::vector<STR_HTML_ELEMENT>& list)
{
    // Records are appended, so whatever the list already held stays at its front.
    for (HtmlElementPtr current = element; current; current = current->ParentElement()) {
        const HtmlTagCode code = TagNameToCode(GetElementTagName(current));
        // The element whose code is HtmlTagBody is not recorded. A chain with no such element runs
        // up to the root.
        if (code == HtmlTagBody)
            return;
        STR_HTML_ELEMENT record;
        record.code = code;
        record.element = current;
        list.push_back(std::move(record));
    }
}

bool FindElementByCode(const std::vector<STR_HTML_ELEMENT>& list, const HtmlTagCode& code, STR_HTML_ELEMENT& found)
{
    for (const auto& record : list) {
        if (record.code == code) {
            found = record;
            return true;
        }
    }
    return false;
}

int CountElementsByCode(const std::vector<STR_HTML_ELEMENT>& list, const HtmlTagCode& code)
{
    int count = 0;
    for (const auto& record : list)
        count += record.code == code ? 1 : 0;
    return count;
}
