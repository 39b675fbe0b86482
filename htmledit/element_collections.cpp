#include "htmledit/element_collections.h"

#include "htmledit/editor_line_tools.h"
#include "htmledit/element_access.h"
#include "htmledit/link_markup.h"
#include "platform/mshtml/element_ancestry.h"
#include "text/nocase.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace htmledit {

namespace {

STR_HTML_NODE NodeRecord(const HtmlElementPtr& element, HtmlTagCode code)
{
    STR_HTML_NODE node;
    node.kind = 0;
    node.code = code;
    node.tagName = GetElementTagName(element);
    node.outerHtml = GetElementOuterHtml(element);
    node.innerHtml = GetElementInnerHtml(element, 0);
    node.innerText = GetElementInnerText(element);
    node.outerText = GetElementOuterText(element);
    node.element = element;
    return node;
}

void AddAncestry(STR_HTML_NODE& node)
{
    if (node.element)
        CollectElementAncestry(node.element->ParentElement(), node.ancestry);
}

const char16_t* KindTagName(int kind)
{
    switch (kind) {
    case NodesLinks:
        return u"A";
    case NodesBreaks:
        return u"BR";
    case NodesRules:
        return u"HR";
    case NodesImages:
        return u"IMG";
    case NodesSpans:
        return u"SPAN";
    default:
        return nullptr;
    }
}

} // namespace

int CollectAllElements(const HtmlDocumentPtr& document, std::vector<STR_HTML_NODE>& out)
{
    if (!document)
        return static_cast<int>(out.size());
    const size_t first = out.size();
    for (const HtmlElementPtr& element : document->All()) {
        const HtmlTagCode code = TagNameToCode(element->TagName());
        if (code == HtmlTagBody)
            continue;
        out.push_back(NodeRecord(element, code));
    }
    for (size_t i = first; i < out.size(); ++i) {
        if (out[i].code != HtmlTagOther)
            AddAncestry(out[i]);
    }
    return static_cast<int>(out.size());
}

void CollectElementsOfCode(const HtmlDocumentPtr& document, std::vector<STR_HTML_NODE>& out, const HtmlTagCode& code)
{
    const std::u16string tag = TagCodeToName(code);
    if (!document || tag == u"Unknown")
        return;
    const size_t first = out.size();
    for (const HtmlElementPtr& element : document->GetElementsByTagName(tag))
        out.push_back(NodeRecord(element, code));
    if (code == HtmlTagSpan || code == HtmlTagFont)
        return;
    for (size_t i = first; i < out.size(); ++i)
        AddAncestry(out[i]);
}

void CollectElementsInRange(const HtmlTextRange* range, const int& kind, std::vector<STR_HTML_NODE>& out)
{
    if (!range || !range->Document())
        return;
    const char16_t* tag = kind == NodesAll ? u"*" : KindTagName(kind);
    if (!tag)
        return;
    for (const HtmlElementPtr& element : ElementsOverlappingRange(*range, tag)) {
        const HtmlTagCode code = TagNameToCode(element->TagName());
        if (code == HtmlTagBody)
            continue;
        STR_HTML_NODE node;
        node.kind = kind;
        node.code = code;
        node.tagName = GetElementTagName(element);
        ReadElementSummary(element, node);
        out.push_back(std::move(node));
    }
}

int UnwrapElementsOfCode(const HtmlDocumentPtr& document, const HtmlTagCode& code, const std::u16string& className)
{
    std::vector<STR_HTML_NODE> nodes;
    CollectElementsOfCode(document, nodes, code);
    int count = 0;
    // Inner elements first, so that an outer one is not rebuilt from markup read before.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        if (!className.empty() && !EqualsNoCaseW(GetElementClassName(it->element), className))
            continue;
        if (it->element->PutOuterHtml(GetElementInnerHtml(it->element, 0)))
            ++count;
    }
    ReleaseNodeList(nodes);
    return count;
}

HtmlElementPtr FindElementByIdOrName(const HtmlDocumentPtr& document, const std::u16string& name)
{
    if (!document || name.empty())
        return nullptr;
    std::vector<STR_HTML_NODE> nodes;
    CollectAllElements(document, nodes);
    HtmlElementPtr found;
    for (const auto& node : nodes) {
        if (EqualsNoCaseW(GetElementId(node.element), name)) {
            found = node.element;
            break;
        }
    }
    for (size_t i = 0; !found && i < nodes.size(); ++i) {
        if (EqualsNoCaseW(GetElementNameAttribute(nodes[i].element), name))
            found = nodes[i].element;
    }
    ReleaseNodeList(nodes);
    return found;
}

bool SetContentEditableAll(const HtmlDocumentPtr& document, const bool& set, const bool& editable, const int& mode)
{
    if (!document || mode != EditableAttributeContentEditable)
        return false;
    const std::u16string name = u"contentEditable";
    std::vector<STR_HTML_NODE> nodes;
    CollectAllElements(document, nodes);
    HtmlChangeBatch batch(document.get());
    for (const auto& node : nodes) {
        if (set)
            node.element->SetAttribute(name, editable ? u"true" : u"false");
        else
            node.element->RemoveAttribute(name);
    }
    ReleaseNodeList(nodes);
    return true;
}

bool IsClassMark(const HtmlElementPtr& element, const std::u16string& tagName, const std::u16string& className)
{
    return element && EqualsNoCaseW(GetElementTagName(element), tagName) &&
           EqualsNoCaseW(GetElementClassName(element), className);
}

bool IsClassMark(const HtmlElementPtr& element, const HtmlTagCode& code, const std::u16string& className)
{
    return IsClassMark(element, TagCodeToName(code), className);
}

HtmlTextRangePtr SelectionRangeOrCaret(const HtmlDocumentPtr& document, const HtmlSelection& selection)
{
    if (HtmlTextRangePtr range = selection.CreateRange())
        return range;
    HtmlTextRangePtr range = HtmlTextRange::Create(document);
    if (range)
        range->Collapse(true);
    return range;
}

namespace {

// The runs of rendered text between the two markup positions that lie in one line each: a line
// break (a block's edge or a BR) ends a run. Pairs of markup positions, in document order.
std::vector<std::pair<long, long>> RunsWithinLines(const HtmlDocumentPtr& document, long start, long end)
{
    std::vector<std::pair<long, long>> runs;
    const HtmlRenderedTextPtr rendered = RenderedTextOf(document->Body());
    const auto& units = rendered->units;
    auto unit = std::partition_point(units.begin(), units.end(),
                                     [start](const HtmlRenderedUnit& each) { return each.start < start; });
    bool open = false;
    for (; unit != units.end() && unit->end <= end; ++unit) {
        if (unit->text == u"\r\n") {
            open = false;
        } else if (open) {
            runs.back().second = unit->end;
        } else {
            runs.emplace_back(unit->start, unit->end);
            open = true;
        }
    }
    return runs;
}

// Marks each stretch with an element of its own, from the last back, so that the places of the
// stretches before stay as they were. The range then reaches from the first mark's start to the
// last one's end.
// A place of the tree: a node and an offset in it.
using TreeSpot = std::pair<HtmlNodePtr, size_t>;

// Marks each stretch with an element of its own, the last first. A mark put around a stretch
// leaves the places before it where they were (what it splits keeps its first part), so the
// stretches are kept as places, not as live pointers: each change would otherwise visit the
// pointers of every stretch, and marking every line would take time growing with the square of
// the lines.
bool MarkSpots(HtmlTextRange& range, const std::vector<std::pair<TreeSpot, TreeSpot>>& stretches,
               const std::u16string& tag, const std::u16string& className, int mode)
{
    if (stretches.empty())
        return false;
    std::vector<HtmlElementPtr> marks;
    auto from = HtmlMarkupPointer::Create();
    auto to = HtmlMarkupPointer::Create();
    for (auto stretch = stretches.rbegin(); stretch != stretches.rend(); ++stretch) {
        const HtmlElementPtr mark =
            HtmlMarkupServices::CreateElement(tag, u"class=" + QuoteAttributeValue(className));
        if (!mark || !from->MoveTo(stretch->first.first, stretch->first.second) ||
            !to->MoveTo(stretch->second.first, stretch->second.second) ||
            !HtmlMarkupServices::InsertElement(mark, *from, *to))
            return false;
        marks.push_back(mark);
    }
    from->Unposition();
    to->Unposition();
    auto first = HtmlMarkupPointer::Create();
    auto last = HtmlMarkupPointer::Create();
    if (mode != SelectLeaveAlone && first->MoveAdjacentToElement(marks.back(), HtmlAdjacency::AfterBegin) &&
        last->MoveAdjacentToElement(marks.front(), HtmlAdjacency::BeforeEnd))
        range.MoveToPointers(*first, *last);
    return true;
}

bool MarkStretches(HtmlTextRange& range, const std::vector<std::pair<HtmlMarkupPointerPtr, HtmlMarkupPointerPtr>>& stretches,
                   const std::u16string& tag, const std::u16string& className, int mode)
{
    std::vector<std::pair<TreeSpot, TreeSpot>> spots;
    spots.reserve(stretches.size());
    for (const auto& [start, end] : stretches)
        spots.push_back({{start->Node(), start->Offset()}, {end->Node(), end->Offset()}});
    return MarkSpots(range, spots, tag, className, mode);
}

// Marks each line's part of a selection across lines with an element of its own, so that no
// mark holds a line (one element around the whole selection would split the lines and hold
// them).
bool MarkEachLine(const HtmlDocumentPtr& document, HtmlTextRange& range, long start, long end,
                  const std::u16string& tag, const std::u16string& className, int mode)
{
    std::vector<std::pair<TreeSpot, TreeSpot>> stretches;
    auto at = HtmlMarkupPointer::Create();
    for (const auto& [from, to] : RunsWithinLines(document, start, end)) {
        if (!at->MoveToMarkupPosition(document, from))
            return false;
        TreeSpot first{at->Node(), at->Offset()};
        if (!at->MoveToMarkupPosition(document, to))
            return false;
        stretches.push_back({std::move(first), {at->Node(), at->Offset()}});
    }
    at->Unposition();
    return MarkSpots(range, stretches, tag, className, mode);
}

} // namespace

bool ApplyClassMarkAt(const HtmlDocumentPtr& document, HtmlSelection& selection, const long& start, const long& end,
                      const HtmlTagCode& code, const std::u16string& className, const bool& unmark, const int& mode)
{
    HtmlTextRangePtr range = SelectionRangeOrCaret(document, selection);
    auto p = HtmlMarkupPointer::Create();
    auto q = HtmlMarkupPointer::Create();
    if (!range || !p->MoveToMarkupPosition(document, start) || !q->MoveToMarkupPosition(document, end))
        return false;
    if (q->IsLeftOf(*p))
        std::swap(p, q);
    // A caret left alone stays a caret: an empty mark put at it must not become a selection of
    // the mark's tags, which the next key would take in place of a character.
    const bool caret = range->IsEmpty();
    const auto keepCaret = [&]() {
        if (mode != SelectLeaveAlone || !caret)
            return;
        if (HtmlTextRangePtr now = selection.CreateRange(); now && !now->IsEmpty()) {
            now->Collapse(true);
            selection.SelectText(*now);
        }
    };
    if (unmark) {
        HtmlTextRangePtr stretch = range->Duplicate();
        if (!stretch->MoveToPointers(*p, *q))
            return false;
        const HtmlElementPtr mark = stretch->ParentElement();
        if (!IsClassMark(mark, code, className))
            return false;
        // Pointers around the mark keep the place of its content once the mark is gone.
        auto before = HtmlMarkupPointer::Create();
        auto after = HtmlMarkupPointer::Create();
        after->SetGravity(HtmlGravity::Right);
        if (!before->MoveAdjacentToElement(mark, HtmlAdjacency::BeforeBegin) ||
            !after->MoveAdjacentToElement(mark, HtmlAdjacency::AfterEnd) ||
            !mark->PutOuterHtml(GetElementInnerHtml(mark, 0)))
            return false;
        if (mode != SelectLeaveAlone)
            range->MoveToPointers(*before, *after);
    } else {
        const std::u16string tag = TagCodeToName(code);
        if (tag == u"Unknown")
            return false;
        const HtmlTextRangePtr stretch = range->Duplicate();
        // Across lines, or from between them, one mark would hold lines.
        if (stretch->MoveToPointers(*p, *q) && (stretch->Text().find(u"\r\n") != std::u16string::npos ||
                                                stretch->ParentElement() == document->Body())) {
            if (!MarkEachLine(document, *range, start, end, tag, className, mode))
                return false;
            SelectByMode(selection, *range, mode);
            keepCaret();
            return true;
        }
        // Within a line, from outside a quote or cell into it (or out of it): one mark would
        // split the block and hold a part of it, so each part inside one block is marked.
        bool crossesBlock = false;
        const auto stretches = InlineStretches(*p, *q, &crossesBlock);
        // Nothing to see between blocks: the mark is an empty one at the start.
        if (crossesBlock && stretches.empty())
            q->MoveToPointer(*p);
        if (stretches.size() > 1 || (stretches.size() == 1 && (!stretches.front().first->IsEqualTo(*p) ||
                                                              !stretches.front().second->IsEqualTo(*q)))) {
            if (!MarkStretches(*range, stretches, tag, className, mode))
                return false;
            SelectByMode(selection, *range, mode);
            keepCaret();
            return true;
        }
        const HtmlElementPtr mark =
            HtmlMarkupServices::CreateElement(tag, u"class=" + QuoteAttributeValue(className));
        if (!mark || !HtmlMarkupServices::InsertElement(mark, *p, *q))
            return false;
        if (mode != SelectLeaveAlone)
            range->MoveToElementText(mark);
        keepCaret();
    }
    SelectByMode(selection, *range, mode);
    return true;
}

bool ApplyClassMark(const HtmlDocumentPtr& document, HtmlSelection& selection, const HtmlTagCode& code,
                    const std::u16string& className, const bool& unmark, const int& mode)
{
    const HtmlTextRangePtr range = SelectionRangeOrCaret(document, selection);
    if (!range)
        return false;
    return ApplyClassMarkAt(document, selection, range->Start().MarkupPosition(), range->End().MarkupPosition(), code,
                            className, unmark, mode);
}

bool HasMarkedParent(const HtmlDocumentPtr& document, const HtmlMarkupPointer& start, const HtmlMarkupPointer& end,
                     const HtmlTagCode& code, const std::u16string& className)
{
    HtmlTextRangePtr range = HtmlTextRange::Create(document);
    return range && range->MoveToPointers(start, end) && IsClassMark(range->ParentElement(), code, className);
}

namespace {

void SelectMark(HtmlSelection& selection, HtmlTextRange& range, const HtmlElementPtr& mark, int mode)
{
    if (mode == SelectLeaveAlone || !range.MoveToElementText(mark))
        return;
    SelectByMode(selection, range, mode);
}

} // namespace

bool SelectMarkedParent(const HtmlDocumentPtr& document, HtmlSelection& selection, std::u16string& text,
                        const std::u16string& tag, const std::u16string& className, const int& mode)
{
    HtmlTextRangePtr range = SelectionRangeOrCaret(document, selection);
    if (!range)
        return false;
    const HtmlElementPtr parent = range->ParentElement();
    if (!IsClassMark(parent, tag, className))
        return false;
    text = GetElementOuterText(parent);
    SelectMark(selection, *range, parent, mode);
    return true;
}

bool SelectMarkedElementInSelection(const HtmlDocumentPtr& document, HtmlSelection& selection, std::u16string& text,
                                    const std::u16string& tag, const std::u16string& className, const int& mode)
{
    HtmlTextRangePtr range = SelectionRangeOrCaret(document, selection);
    if (!range)
        return false;
    std::vector<STR_HTML_NODE> nodes;
    CollectElementsInRange(range.get(), NodesAll, nodes);
    bool found = false;
    for (const auto& node : nodes) {
        if (IsClassMark(node.element, tag, className)) {
            text = GetElementOuterText(node.element);
            SelectMark(selection, *range, node.element, mode);
            found = true;
            break;
        }
    }
    ReleaseNodeList(nodes);
    return found;
}

} // namespace htmledit
