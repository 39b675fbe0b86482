/*
 * Reads an element's font face, size and colour from its inline style, falling back to its FACE,
 * SIZE and COLOR attributes, and uses these records to tidy nested font elements. One path
 * collapses a sole child into a parent of its tag. The other strips one property from every
 * descendant of the tag. HasOnlyFontProperty decides whether a descendant is unwrapped by
 * UnwrapElement or only loses the property. The size tables are filled into empty vectors;
 * ReadElementFontInfo then uses the point table to turn a SIZE level into a point size.
 */
#include "htmledit/font_info.h"

#include "htmledit/inline_style.h"
#include "platform/mshtml/element_helpers.h"
#include "system/text_size.h"
#include "text/nocase.h"
#include "text/numbers.h"

#include <limits>

namespace {

// The element's children take its place in its parent; the nodes keep their identity, so
// records and collections that hold them stay valid.
bool UnwrapElement(const HtmlElementPtr& element)
{
    // Without a parent, nothing is moved and the result is false.
    HtmlNodePtr parent = element->Parent();
    if (!parent)
        return false;
    // The index is read before the element is removed, so the children go into the exact slot it
    // held.
    const size_t index = element->IndexInParent();
    const std::vector<HtmlNodePtr> children = element->ChildNodes();
    // The children are detached from the element before it leaves its parent. They are then
    // inserted together at the saved index, in their original order.
    element->RemoveAllChildren();
    parent->RemoveChild(element);
    return parent->InsertChildren(index, children);
}

} // namespace

void InitFontSizePoints(std::vector<int>& sizes)
{
    // Only an empty vector is filled. A table the caller has already filled is kept as it is.
    if (sizes.empty())
        sizes = {7, 9, 12, 13, 18, 24, 32};
}

void InitFontSizePixels(std::vector<int>& sizes)
{
    if (sizes.empty())
        sizes = {9, 12, 16, 17, 24, 32, 42};
}

void ReadElementFontInfo(const HtmlElementPtr& element, STR_HTML_FONT_INFO& info)
{
    HtmlStylePtr style = InlineStyleOf(element);
    if (!style)
        return;
    std::u16string text;
    HtmlVariant value;
    if (GetStyleFontFamily(style, text))
        info.face = text;
    if (GetStyleFontSize(style, value))
        info.size = value.text;
    if (GetStyleColor(style, value))
        info.colour = value.text;
    if (info.face.empty())
        info.face = GetElementAttribute(element, u"FACE");
    if (info.size.empty() && element->HasAttribute(u"SIZE")) {
        // For example, SIZE "3" gives level 3 and index 2. Index 2 is passed with the point table,
        // and a result n is written as "npt".
        const int level = TextToInt(GetElementAttribute(element, u"SIZE"));
        InitFontSizePoints(info.pointSizes);
        // The lowest level has no level below it: it stays out of range as it is.
        const int index = level > std::numeric_limits<int>::min() ? level - 1 : level;
        const std::string digits = std::to_string(GetFontSizeForLevel(index, info.pointSizes));
        info.size = std::u16string(digits.begin(), digits.end()) + u"pt";
    }
    if (info.colour.empty())
        info.colour = GetElementAttribute(element, u"COLOR");
}

bool HasOnlyFontProperty(const STR_HTML_FONT_INFO& info, const int& code)
{
    switch (code) {
    // For example, a record with only a face set is true for FontPropertyFace and false for the
    // other two codes.
    case FontPropertyFace: return info.size.empty() && info.colour.empty();
    case FontPropertySize: return info.face.empty() && info.colour.empty();
    case FontPropertyColour: return info.face.empty() && info.size.empty();
    default: return false;
    }
}

bool CollapseNestedFontElement(const HtmlElementPtr& element, const int& code)
{
    if (!element)
        return false;
    HtmlElementPtr parent = element->ParentElement();
    if (!parent || CompareNoCaseW(parent->TagName(), element->TagName()) != 0)
        return false;
    // The element's outer markup must equal the parent's whole inner markup. Otherwise something
    // else shares the parent, and nothing is changed.
    if (GetElementOuterHtml(element) != GetElementInnerHtml(parent, 0))
        return false;
    STR_HTML_FONT_INFO font;
    ReadElementFontInfo(parent, font);
    // The parent's other two properties are copied onto the element, so they are not lost when the
    // parent goes. The code's own property keeps the element's value.
    if (code != FontPropertyFace && !font.face.empty())
        SetElementFontFamily(element, font.face);
    if (code != FontPropertySize && !font.size.empty())
        SetElementFontSize(element, font.size);
    if (code != FontPropertyColour && !font.colour.empty())
        SetElementColor(element, font.colour);
    // The element takes the parent's place: it moves out first, while the parent is still in
    // the document, so that undo sees both steps.
    HtmlNodePtr outer = parent->Parent();
    if (!outer)
        return false;
    const size_t index = parent->IndexInParent();
    if (!outer->InsertChild(index, element))
        return false;
    outer->RemoveChild(parent);
    return true;
}

int StripFontPropertyInside(const HtmlElementPtr& element, const int& code)
{
    if (!element)
        return 0;
    int changed = 0;
    // Every descendant with the element's tag name is visited. Only unwraps and removals that
    // succeed are counted.
    for (const HtmlElementPtr& inner : element->GetElementsByTagName(element->TagName())) {
        STR_HTML_FONT_INFO font;
        ReadElementFontInfo(inner, font);
        if (HasOnlyFontProperty(font, code))
            changed += UnwrapElement(inner) ? 1 : 0;
        else
            changed += ClearElementFontProperty(inner, code) ? 1 : 0;
    }
    return changed;
}
