/*
 * Works on elements and markup pointers the caller already holds: it gathers link hrefs from an
 * element's direct children, replaces elements of a tag by their content, reads or rewrites the
 * first element of a markup fragment, turns a table into SPAN markup, and removes content or moves
 * pointers through markup positions. The fragment helpers go through FirstElementOf, which parses
 * the markup into a separate document. That document stays alive in a local holder for as long as
 * its element is read or rewritten. The functions share no state; each reads or changes only what
 * it is given.
 */
#include "htmledit/element_operations.h"

#include "htmledit/element_access.h"
#include "htmledit/inline_style.h"
#include "htmledit/link_markup.h"
#include "htmledit/style_text.h"
#include "platform/mshtml/element_helpers.h"
#include "text/nocase.h"
#include "text/trim.h"

namespace {

// The first element with the markup's first tag name, parsed on its own; the document is
// kept by holder.
HtmlElementPtr FirstElementOf(const std::u16string& markup, HtmlDocumentPtr& holder)
{
    // The tag is looked up first, so markup without a start tag is never parsed and gives null.
    const std::u16string tag = GetFirstTagName(markup);
    if (tag.empty())
        return nullptr;
    // The parsed document goes into the caller's holder, which keeps the returned element inside a
    // living document while the caller uses it.
    holder = HtmlMarkupServices::ParseString(markup);
    return holder ? holder->GetElementsByTagName(tag).Item(0) : nullptr;
}

} // namespace

void CollectChildLinkHrefs(const HtmlElementPtr& element, std::list<std::u16string>& hrefs)
{
    if (!element)
        return;
    for (const HtmlElementPtr& child : element->Children()) {
        // Tag names are compared without case, so "a" and "A" both count. Only direct children are
        // looked at, never deeper descendants.
        if (!EqualsNoCaseW(child->TagName(), u"A"))
            continue;
        std::u16string href = GetElementHref(child);
        if (!href.empty())
            hrefs.push_back(std::move(href));
    }
}

void UnwrapElementsByTag(const HtmlElementPtr& root, const std::u16string& tag)
{
    if (!root)
        return;
    // Innermost first: an element's markup is parsed anew when its parent is unwrapped, so a
    // nested element of the tag must already be gone by then, while it is still in the tree.
    const HtmlElementCollection all = root->All();
    // The loop counts down from the length and tests before it decrements, so an empty collection
    // never enters it and the unsigned index cannot wrap below zero.
    for (size_t i = all.Length(); i-- > 0;) {
        const HtmlElementPtr element = all.Item(i);
        if (EqualsNoCaseW(element->TagName(), tag))
            element->PutOuterHtml(GetElementInnerHtml(element, 1));
    }
}

HtmlElementPtr GetFirstElementByName(const HtmlDocumentPtr& document, const std::u16string& name)
{
    if (!document)
        return nullptr;
    for (const HtmlElementPtr& element : document->All()) {
        std::u16string value;
        // Unlike FindElementByIdOrName, the value must match exactly, case included. Elements
        // without the attribute are skipped.
        if (element->GetAttribute(u"name", value) && value == name)
            return element;
    }
    return nullptr;
}

void ReadFirstElementAttributes(const std::u16string& markup, STR_LINE_FORMAT& format)
{
    // The tag name is stored even when no element comes back, so the caller still learns the tag
    // of markup that did not parse.
    format.tagName = GetFirstTagName(markup);
    HtmlDocumentPtr holder;
    HtmlElementPtr element = FirstElementOf(markup, holder);
    if (!element)
        return;
    format.className = GetElementClassName(element);
    format.style = GetElementStyleText(element);
    format.id = GetElementId(element);
    format.href = GetElementHref(element);
}

void SetFirstElementAttribute(std::u16string& markup, const int& attribute, const std::u16string& value)
{
    HtmlDocumentPtr holder;
    HtmlElementPtr element = FirstElementOf(markup, holder);
    if (!element)
        return;
    // For any other code, the markup below is still replaced by the element's outer markup, so
    // text around the first element is dropped even though nothing was set.
    if (attribute == 1)
        SetElementClassName(element, value);
    else if (attribute == 2)
        SetElementId(element, value);
    else if (attribute == 3)
        SetElementStyleText(element, value);
    markup = element->OuterHtml();
    TrimWhiteSpace(markup);
}

std::u16string ConvertTableToSpans(const HtmlElementPtr& table)
{
    if (!table || table->TagName() != u"TABLE")
        return {};
    std::u16string out;
    for (const HtmlElementPtr& row : table->GetElementsByTagName(u"TR")) {
        // GetElementsByTagName also returns rows of nested tables. Keeping only rows whose nearest
        // TABLE is this very element limits the output to this table's own rows.
        if (row->Closest(u"TABLE") != table)
            continue;   // a row of a nested table
        out += u"<SPAN class=\"pTableRow\" style=\"display:inline;clear:both\">";
        // Only direct TD and TH children become cells. Anything else in the row is left out of the
        // output.
        for (const HtmlElementPtr& cell : row->Children()) {
            if (cell->TagName() != u"TD" && cell->TagName() != u"TH")
                continue;
            std::u16string css = GetElementStyleText(cell);
            for (const auto& [name, value] :
                 {std::pair{u"float", u"left"}, {u"display", u"inline"}, {u"padding", u"1px"}, {u"border", u"1px"},
                  {u"border-style", u"solid"}, {u"border-color", u"#999999"}, {u"width", u"30%"},
                  {u"height", u"35px"}, {u"overflow", u"hidden"}})
                SetStyleDeclaration(css, name, value);
            // The style is written to the cell and then read back, so the text used below is the
            // engine's own form of the declarations. This also changes the live cell in the
            // document.
            SetElementStyleText(cell, css);
            css = GetElementStyleText(cell);
            TrimWhiteSpace(css);
            // A style value may hold double quotes of its own: written raw they would end the
            // attribute and turn the rest of the value into attributes.
            out += u"<SPAN class=\"pTableCell\" style=" + QuoteAttributeValue(css) + u">" + cell->InnerHtml() +
                   u"</SPAN>";
        }
        out += u"</SPAN>";
    }
    return out;
}

void RemoveElementWithContent(const HtmlElementPtr& element)
{
    if (!element)
        return;
    HtmlMarkupPointer start;
    HtmlMarkupPointer end;
    // Both pointers must be placed before anything is removed. If either move fails, nothing is
    // removed.
    if (start.MoveAdjacentToElement(element, HtmlAdjacency::BeforeBegin) &&
        end.MoveAdjacentToElement(element, HtmlAdjacency::AfterEnd))
        HtmlMarkupServices::Remove(start, end);
}

int GetMarkupPosition(const HtmlMarkupPointer* pointer)
{
    // A null pointer gives -1. Otherwise the markup position is narrowed to int.
    return pointer == nullptr ? -1 : static_cast<int>(pointer->MarkupPosition());
}

void MoveToMarkupPosition(const HtmlDocumentPtr& container, HtmlMarkupPointer* pointer, const int& position)
{
    if (container && pointer != nullptr)
        pointer->MoveToMarkupPosition(container, position);
}

void MoveToElementContent(HtmlMarkupPointer* pointer, const HtmlElementPtr& element, const int& atStart)
{
    if (pointer != nullptr && element)
        pointer->MoveToContent(element, atStart != 0);
}
