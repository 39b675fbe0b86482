#include "results/element_lists.h"

#include "platform/mshtml/element_helpers.h"
#include "text/nocase.h"

int CollectDivElements(const HtmlDocumentPtr& document, std::vector<STR_HTML_BLOCK>& list, const int& all)
{
    if (!document)
        return static_cast<int>(list.size());
    int index = -1;
    for (const HtmlElementPtr& div : document->GetElementsByTagName(u"DIV")) {
        ++index;
        if (all != 1)
            continue; // without a selection range nothing overlaps
        STR_HTML_BLOCK block;
        ReadBlockElement(div, block, index);
        list.push_back(std::move(block));
    }
    return static_cast<int>(list.size());
}

void CollectImageElements(const HtmlDocumentPtr& document, std::vector<STR_HTML_IMAGE>& list)
{
    if (!document)
        return;
    for (const HtmlElementPtr& image : document->GetElementsByTagName(u"IMG")) {
        STR_HTML_IMAGE record;
        ReadImageElement(image, record);
        list.push_back(std::move(record));
    }
}

void CollectElementsOfKind(const HtmlDocumentPtr& document, std::vector<STR_HTML_NODE>& list, const int& kind)
{
    static const char16_t* const kTagNames[] = {u"", u"A", u"BR", u"HR", u"IMG", u"SPAN"};
    if (!document || kind < ElementKindAll || kind > ElementKindSpan)
        return;
    for (const HtmlElementPtr& element : document->All()) {
        if (kind != ElementKindAll && !EqualsNoCaseW(GetElementTagName(element), kTagNames[kind]))
            continue;
        STR_HTML_NODE node;
        node.kind = kind;
        ReadElementSummary(element, node);
        list.push_back(std::move(node));
    }
}

bool HitTestLink(const std::vector<STR_HTML_NODE>& links,
                 const std::function<bool(const std::u16string&)>& isHovered, std::u16string& href,
                 std::u16string& text)
{
    if (!isHovered)
        return false;
    for (const STR_HTML_NODE& link : links) {
        if (!link.element || !EqualsNoCaseW(GetElementTagName(link.element), u"A") || !isHovered(link.href))
            continue;
        href = link.href;
        text = GetElementOuterText(link.element);
        return true;
    }
    return false;
}
