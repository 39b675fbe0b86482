/*
 * Reads and writes an element's id, class, title, name and align attributes, gives the layout
 * boxes of elements and text ranges, and walks up an element's parents to find a tag. Getters go
 * through one shared attribute reader, so a null element gives the empty text, and setters return
 * false for it before touching anything.
 */
#include "htmledit/element_access.h"

#include "platform/mshtml/html_events.h"
#include "platform/mshtml/html_layout.h"
#include "text/nocase.h"

namespace {

// Returns the empty text for a null element; otherwise whatever GetAttribute leaves in the value.
std::u16string Attribute(const HtmlElementPtr& element, const std::u16string& name)
{
    std::u16string value;
    if (element)
        element->GetAttribute(name, value);
    return value;
}

} // namespace

std::u16string GetElementId(const HtmlElementPtr& element)
{
    return TrimHtmlSpace(Attribute(element, u"id"));
}

std::u16string GetElementClassName(const HtmlElementPtr& element)
{
    return Attribute(element, u"class");
}

std::u16string GetElementTitle(const HtmlElementPtr& element)
{
    return Attribute(element, u"title");
}

std::u16string GetElementNameAttribute(const HtmlElementPtr& element)
{
    return TrimHtmlSpace(Attribute(element, u"name"));
}

bool SetElementId(const HtmlElementPtr& element, const std::u16string& id)
{
    if (!element)
        return false;
    element->SetId(id);
    return true;
}

bool SetElementClassName(const HtmlElementPtr& element, const std::u16string& name)
{
    if (!element)
        return false;
    element->SetClassName(name);
    return true;
}

bool SetElementAlign(const HtmlElementPtr& element, const int& code)
{
    if (!element)
        return false;
    static const char16_t* const kKeywords[] = {u"left", u"center", u"right", u"justify"};
    // The code picks its keyword as kKeywords[code - 1]: code 3 gives kKeywords[2], "right", and
    // code 7 gives the empty text.
    if (code == AlignNone)
        element->RemoveAttribute(u"align");
    else
        element->SetAttribute(u"align", code >= 1 && code <= 4 ? kKeywords[code - 1] : u"");
    return true;
}

HtmlRect GetElementBoundingRect(const HtmlElementPtr& element)
{
    HtmlLayoutBox box;
    // A failed layout lookup gives the all-zero rectangle, so callers cannot tell it from a box at
    // the origin with no size.
    if (!LayoutBoxOf(element, box))
        return {};
    return {box.left, box.top, box.right, box.bottom};
}

HtmlRect GetTextRangeBoundingRect(const HtmlTextRange* range)
{
    HtmlLayoutBox box;
    if (range == nullptr || !LayoutBoxOfRange(*range, box))
        return {};
    return {box.left, box.top, box.right, box.bottom};
}

bool SetElementInflateBlock(const HtmlElementPtr& element)
{
    return element != nullptr;
}

HtmlElementPtr FindAncestorElement(const HtmlElementPtr& element, const std::u16string& tagName)
{
    if (!element)
        return nullptr;
    for (HtmlElementPtr parent = element->ParentElement(); parent; parent = parent->ParentElement()) {
        const std::u16string name = GetElementTagName(parent);
        // The tag is checked before BODY, so asking for "BODY" returns the BODY element. For P
        // inside DIV inside BODY, a search for "TABLE" stops at BODY and gives null.
        if (CompareNoCaseW(name, tagName) == 0)
            return parent;
        if (CompareNoCaseW(name, u"BODY") == 0)
            return nullptr;
    }
    return nullptr;
}

void ClearImageRecord(STR_HTML_IMAGE& record)
{
    record = STR_HTML_IMAGE();
}
