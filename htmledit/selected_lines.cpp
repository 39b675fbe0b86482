#include "htmledit/selected_lines.h"

#include "htmledit/editor_line_tools.h"
#include "htmledit/html_constants.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_tags.h"
#include "text/nocase.h"

#include <algorithm>
#include <utility>

namespace {

bool IsLine(const HtmlNode& node)
{
    return node.IsElement() && static_cast<const HtmlElement&>(node).TagName() == htmltext::kDiv;
}

HtmlElementPtr AsElement(const HtmlNodePtr& node)
{
    return std::static_pointer_cast<HtmlElement>(node);
}

// A container and the index of its next child to visit.
struct Frame {
    const HtmlNode* container;
    size_t next;
};

// Every subtree is walked.
bool AnySubtree(const HtmlNode&)
{
    return true;
}

// Visits the elements the stack leads to, in document order (its last frame first), while the
// visit gives true, passing over what lies below an element the descend test refuses; false
// when a visit stopped the walk.
template <typename Visit, typename Descend = bool (*)(const HtmlNode&)>
bool VisitElements(std::vector<Frame> stack, Visit visit, Descend descend = AnySubtree)
{
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const auto& children = frame.container->ChildNodes();
        if (frame.next >= children.size()) {
            stack.pop_back();
            continue;
        }
        const HtmlNodePtr& child = children[frame.next++];
        if (!child->IsElement())
            continue;
        if (!child->ChildNodes().empty() && descend(*child))
            stack.push_back({child.get(), 0});
        if (!visit(child))
            return false;
    }
    return true;
}

// Visits the elements below the root in document order, as VisitElements does.
template <typename Visit>
bool VisitElementsBelow(const HtmlNode& root, Visit visit)
{
    return VisitElements({{&root, 0}}, visit);
}

// Visits the elements inside the node and those after it in document order, as VisitElements
// does.
template <typename Visit>
bool VisitElementsFrom(const HtmlNode& node, Visit visit)
{
    std::vector<Frame> stack{{&node, 0}};
    const HtmlNode* at = &node;
    for (HtmlNodePtr parent = at->Parent(); parent; parent = at->Parent()) {
        stack.push_back({parent.get(), at->IndexInParent() + 1});
        at = parent.get();
    }
    std::reverse(stack.begin(), stack.end());
    return VisitElements(std::move(stack), visit);
}

// The number of each line among the document's DIVs (in document order, as the lines are).
bool NumberLines(const HtmlDocument& document, const std::vector<HtmlElementPtr>& lines, std::vector<int>& numbers)
{
    numbers.clear();
    if (lines.empty())
        return true;
    // The first line's number from the counts kept in the tree, then the lines from there on,
    // so that a few lines are numbered without walking the lines before them.
    const long first = LineNumberOf(*lines.front());
    if (first < 0 || lines.front()->OwnerDocument().get() != &document)
        return false;
    numbers.push_back(static_cast<int>(first));
    if (lines.size() == 1)
        return true;
    int number = static_cast<int>(first) + 1;
    VisitElementsFrom(*lines.front(), [&](const HtmlNodePtr& element) {
        if (!IsLine(*element))
            return true;
        if (element == lines[numbers.size()])
            numbers.push_back(number);
        ++number;
        return numbers.size() < lines.size();
    });
    return numbers.size() == lines.size();
}

// The BLOCKQUOTEs inside the line, in document order, as CollectElementsByTag finds them, with
// their elements only (no start tag written).
int CollectQuotes(const HtmlElementPtr& line, std::vector<STR_HTML_ELEMENT>& quotes)
{
    const std::u16string name = TagCodeToName(HtmlTagBlockquote);
    int count = 0;
    if (!MayHoldTag(*line, name))
        return count;
    // Subtrees without a quote are passed over, as the tree's kept facts tell.
    VisitElements(
        {{line.get(), 0}},
        [&](const HtmlNodePtr& element) {
            const std::u16string& tag = static_cast<const HtmlElement&>(*element).TagName();
            if (tag.size() == name.size() && CompareNoCaseW(tag, name) == 0) {
                STR_HTML_ELEMENT record;
                record.code = HtmlTagBlockquote;
                record.element = AsElement(element);
                quotes.push_back(std::move(record));
                ++count;
            }
            return true;
        },
        [&name](const HtmlNode& element) { return MayHoldTag(element, name); });
    return count;
}

} // namespace

bool FindOverlappingLines(const HtmlTextRange& range, std::vector<HtmlElementPtr>& lines, size_t most)
{
    const HtmlDocumentPtr& document = range.Document();
    const HtmlMarkupPointer& start = range.Start();
    const HtmlMarkupPointer& end = range.End();
    if (!document || !start.IsPositioned() || !end.IsPositioned() || start.Container() != document ||
        end.Container() != document)
        return false;
    // Places with one markup position (the edges of a text, the places around an empty text)
    // are taken in one form: the end at the last of them, the start at the first, so that the
    // walk from the start meets the end.
    HtmlNodePtr endNode = end.Node();
    size_t endOffset = end.Offset();
    if (!endNode->IsElement() && endNode != document && (endOffset == 0 || endOffset >= endNode->Data().size())) {
        endOffset = endNode->IndexInParent() + (endOffset == 0 ? 0 : 1);
        endNode = endNode->Parent();
        if (!endNode)
            return false;
    }
    for (const auto& children = endNode->ChildNodes();
         endOffset < children.size() && !children[endOffset]->IsElement() &&
         children[endOffset]->Kind() == HtmlNodeKind::Text && children[endOffset]->Data().empty();)
        ++endOffset;
    std::vector<HtmlElementPtr> found;
    // The walk goes on from the start's place: past a text it lies in (before it, from its start).
    HtmlNodePtr node = start.Node();
    size_t next = start.Offset();
    bool done = false;
    if (!node->IsElement() && node != document) {
        // An end in the same text: the range overlaps only the lines around the start.
        done = node == endNode;
        next = node->IndexInParent() + (next == 0 ? 0 : 1);
        node = node->Parent();
        if (!node)
            return false;
    }
    // Every container up from the start, with the child after the way down; the lines among
    // them hold the start.
    std::vector<Frame> stack{{node.get(), next}};
    for (HtmlNodePtr up = node; up; up = up->Parent()) {
        if (IsLine(*up))
            found.push_back(AsElement(up));
        const HtmlNodePtr parent = up->Parent();
        if (!parent) {
            if (up != document)
                return false;   // the start lies in a node outside the document
            break;
        }
        stack.push_back({parent.get(), up->IndexInParent() + 1});
    }
    std::reverse(found.begin(), found.end());
    std::reverse(stack.begin(), stack.end());
    // The walk enters the subtrees that may hold a line, as the tree's kept facts tell, and those
    // on the way to the end.
    std::vector<const HtmlNode*> towardsEnd;
    for (HtmlNodePtr up = endNode; up; up = up->Parent())
        towardsEnd.push_back(up.get());
    const std::u16string line(htmltext::kDiv);
    const auto enter = [&](const HtmlNodePtr& child) {
        if (child->ChildNodes().empty())
            return child == endNode;
        return MayHoldTag(*child, line) ||
               std::find(towardsEnd.begin(), towardsEnd.end(), child.get()) != towardsEnd.end();
    };
    // Then every line the walk enters before it reaches the end: each starts after the range's
    // start and before its end. A walk that leaves the document has passed no end: the ends are
    // out of order.
    while (!done && found.size() < most) {
        if (stack.empty())
            return false;
        Frame& frame = stack.back();
        if (frame.container == endNode.get() && frame.next >= endOffset)
            break;
        const auto& children = frame.container->ChildNodes();
        if (frame.next >= children.size()) {
            stack.pop_back();
            continue;
        }
        const HtmlNodePtr& child = children[frame.next++];
        if (child == endNode && !child->IsElement())
            break;   // the end lies in this text
        if (IsLine(*child))
            found.push_back(AsElement(child));
        if (enter(child))
            stack.push_back({child.get(), 0});
    }
    if (found.size() > most)
        found.resize(most);
    lines.insert(lines.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

HtmlElementPtr FirstOverlappingLine(const HtmlTextRange& range)
{
    std::vector<HtmlElementPtr> lines;
    if (FindOverlappingLines(range, lines, 1))
        return lines.empty() ? nullptr : lines.front();
    std::vector<STR_HTML_BLOCK> records;
    CollectLineBlocks(range.Document(), records, LinesOverlapping, &range, false);
    const HtmlElementPtr first = records.empty() ? nullptr : records.front().element;
    ReleaseBlockList(records);
    return first;
}

int CollectSelectedLineElements(const HtmlTextRange& range, std::vector<STR_HTML_BLOCK>& list, bool withQuotes,
                                bool withNumbers)
{
    std::vector<HtmlElementPtr> lines;
    std::vector<int> numbers;
    if (!FindOverlappingLines(range, lines) || !range.Document() ||
        (withNumbers && !NumberLines(*range.Document(), lines, numbers)))
        return CollectLineBlocks(range.Document(), list, LinesOverlapping, &range, false);
    list.reserve(list.size() + lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        STR_HTML_BLOCK block;
        if (withQuotes)
            block.quotedBlockCount = CollectQuotes(lines[i], block.quotedBlocks);
        if (withNumbers)
            block.index = numbers[i];
        block.element = std::move(lines[i]);
        block.overlaps = true;
        list.push_back(std::move(block));
    }
    return static_cast<int>(list.size());
}

bool LinesHoldQuotes(const std::vector<HtmlElementPtr>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const HtmlElementPtr& line) {
        std::vector<STR_HTML_ELEMENT> quotes;
        const bool holds = line && CollectElementsByTag(line, quotes, HtmlTagBlockquote) > 0;
        ReleaseElementList(quotes);
        return holds;
    });
}
