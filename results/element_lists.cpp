/*
 * Gathers records of a document's DIV, IMG and other elements into vectors the caller owns, and
 * works with markup pointers for text ranges. Every collector appends and never clears, so records
 * from earlier calls stay in the list. A range can be tested against an element, widened to the
 * DIV that encloses it, and used to drop the highlight segments inside it. A hovered link is
 * looked up in a list made earlier by CollectElementsOfKind.
 */
#include "results/element_lists.h"

#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_layout.h"
#include "text/nocase.h"

int CollectDivElements(const HtmlDocumentPtr& document, std::vector<STR_HTML_BLOCK>& list, const int& all,
                       const HtmlTextRange* range, const HtmlRangeServices* services)
{
    // A null document leaves the list as it is, and the size returned may still be nonzero.
    if (!document)
        return static_cast<int>(list.size());
    // One layout of the document gives every block its height.
    const HtmlLayoutBoxes boxes(document);
    // The index is raised before the filter, so skipped DIVs are still counted: a third DIV that
    // is the only one overlapping is numbered 2.
    int index = -1;
    for (const HtmlElementPtr& div : document->GetElementsByTagName(u"DIV")) {
        ++index;
        const bool overlaps = range != nullptr && ElementOverlaps(services, div, range);
        // Only the exact value 1 collects every DIV; 0, 2 or any other value keeps only the
        // overlapping ones.
        if (all != 1 && !overlaps)
            continue;
        STR_HTML_BLOCK block;
        block.overlaps = overlaps;
        ReadBlockElement(div, block, index, &boxes);
        list.push_back(std::move(block));
    }
    return static_cast<int>(list.size());
}

bool ElementOverlaps(const HtmlRangeServices* services, const HtmlElementPtr& element, const HtmlTextRange* range)
{
    // The viewer holds no markup services: without them nothing overlaps.
    return services != nullptr && range != nullptr && RangeOverlapsElement(*range, element);
}

int FindEnclosingDiv(const HtmlRangeServices& services, const HtmlTextRange& range, HtmlMarkupPointer& start,
                     HtmlMarkupPointer& end)
{
    // When the pointers cannot be placed, 0 is returned, just as for a range with no BLOCKQUOTE
    // around it.
    if (!services.MovePointersToRange(range, start, end))
        return 0;
    int quoteLevels = 0;
    HtmlElementPtr div;
    // The walk also ends at the document's start (context None); then no DIV was found, the
    // pointers are left where the walk stopped, and the quotes left so far are still counted.
    while (!div) {
        const HtmlMarkupStep step = start.Left(true, 1);
        if (step.context == HtmlMarkupContext::None)
            break;
        if (step.context == HtmlMarkupContext::EnterScope && step.element) {
            // An element before the start encloses nothing of it: stepped over whole.
            start.MoveAdjacentToElement(step.element, HtmlAdjacency::BeforeBegin);
            continue;
        }
        // Only leaving an element's start tag counts, which means start has just left an element
        // that encloses it; text and other steps are passed by.
        if (step.context != HtmlMarkupContext::ExitScope || !step.element)
            continue;
        if (EqualsNoCaseW(step.element->TagName(), u"DIV"))
            div = step.element;
        else if (EqualsNoCaseW(step.element->TagName(), u"BLOCKQUOTE"))
            ++quoteLevels;
    }
    // The end pointer is moved too, so the pair then spans the DIV's whole content instead of the
    // original range.
    if (div) {
        start.MoveToContent(div, true);
        end.MoveToContent(div, false);
    }
    return quoteLevels;
}

int RemoveHighlightSegments(HtmlHighlightRenderingServices* rendering,
                            std::vector<HtmlHighlightSegmentPtr>& segments, const HtmlMarkupPointer& start,
                            const HtmlMarkupPointer& end)
{
    int removed = 0;
    const auto segmentStart = HtmlMarkupPointer::Create(), segmentEnd = HtmlMarkupPointer::Create();
    // The loop runs from the back, so erasing entry i never shifts an entry that has not been
    // visited yet.
    for (size_t i = segments.size(); i-- > 0;) {
        const HtmlHighlightSegmentPtr segment = segments[i];
        if (!segment) {
            segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // A segment whose pointers cannot be read stays in the list and is not counted.
        if (!segment->GetPointers(*segmentStart, *segmentEnd))
            continue;
        // The test is inclusive at both ends, and a segment that lies partly outside start and end
        // is kept.
        if (segmentStart->IsRightOfOrEqualTo(start) && segmentEnd->IsLeftOfOrEqualTo(end)) {
            // Without rendering services the segment is still erased from the list and counted.
            if (rendering != nullptr)
                rendering->RemoveSegment(segment);
            segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
        }
    }
    return removed;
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
    // The table is indexed by the kind's value; entry 0 is never compared, because ElementKindAll
    // takes every element.
    static const char16_t* const kTagNames[] = {u"", u"A", u"BR", u"HR", u"IMG", u"SPAN"};
    // The range check keeps every lookup into kTagNames within its six entries.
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
    // An empty test returns false and leaves href and text as they were.
    if (!isHovered)
        return false;
    for (const STR_HTML_NODE& link : links) {
        // Entries with no element, or not an A element, are passed by even when they are in the
        // list, and list order decides which of several hovered links wins.
        if (!link.element || !EqualsNoCaseW(GetElementTagName(link.element), u"A") || !isHovered(link.href))
            continue;
        href = link.href;
        text = GetElementOuterText(link.element);
        return true;
    }
    return false;
}
