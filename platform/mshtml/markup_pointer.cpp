/*
 * Places in a node tree are held as a container and an offset: characters for a text node,
 * children for any other node. Pointers are ordered by turning each into a path of child indexes
 * from the tree's root, so a place at either end of a text equals the place just outside it. Left
 * and Right step a pointer over one piece of content and report what they passed, either moving or
 * only peeking. A text range keeps two such pointers and reads the characters between them. The
 * selection, the markup services and the highlight list store and copy these pointers.
 */
#include "platform/mshtml/markup_pointer.h"

#include <algorithm>

namespace {

bool IsText(const HtmlNode& node)
{
    return node.Kind() == HtmlNodeKind::Text;
}

// Every descendant of the node in document order (the node excluded), without recursion.
std::vector<HtmlNodePtr> DescendantNodes(const HtmlNodePtr& root)
{
    // Each stack entry pairs a node with the index of its next child to visit, so children come
    // out in document order without recursion.
    std::vector<HtmlNodePtr> nodes;
    std::vector<std::pair<HtmlNodePtr, size_t>> stack{{root, 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next >= node->ChildNodes().size()) {
            stack.pop_back();
            continue;
        }
        // The entry's counter is advanced before a child is pushed, since the push may move the
        // stack's storage under the bound references.
        HtmlNodePtr child = node->ChildNodes()[next++];
        nodes.push_back(child);
        // Only nodes with children are stacked; a leaf is listed once and never expanded.
        if (!child->ChildNodes().empty())
            stack.emplace_back(child, 0);
    }
    return nodes;
}

// Compares two paths: negative, 0 or positive as a stands before, at or after b. A path that is
// the start of a longer one stands before it (the place before a node comes before its inside).
int ComparePaths(const std::vector<size_t>& a, const std::vector<size_t>& b)
{
    // Example: [0,2] against [0,2,1] agree on both common indexes, so the shorter one comes first
    // and the result is -1.
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

// --- Pointer ---------------------------------------------------------------------------------

bool CMarkupPointer::IsPositioned() const
{
    const HtmlNodePtr container = Container();
    if (!container)
        return false;
    // A pointer whose container shrank below its offset counts as unpositioned; text is measured
    // in characters, other nodes in children.
    return m_offset <= (IsText(*container) ? container->Data().size() : container->ChildNodes().size());
}

void CMarkupPointer::Unposition()
{
    m_container.reset();
    m_offset = 0;
}

bool CMarkupPointer::MoveToContainer(const HtmlNodePtr& container, size_t offset)
{
    // A comment node never holds a place, and a failed move unpositions the pointer rather than
    // leaving it at its old place.
    if (!container || container->Kind() == HtmlNodeKind::Comment ||
        offset > (IsText(*container) ? container->Data().size() : container->ChildNodes().size())) {
        Unposition();
        return false;
    }
    m_container = container;
    m_offset = offset;
    return true;
}

bool CMarkupPointer::MoveAdjacentToElement(const HtmlElementPtr& element, ELEMENT_ADJACENCY adjacency)
{
    if (!element) {
        Unposition();
        return false;
    }
    // Example: for an element at index 3 of its parent, BeforeBegin gives (parent, 3) and AfterEnd
    // gives (parent, 4); AfterBegin and BeforeEnd stay inside the element.
    switch (adjacency) {
    case ELEM_ADJ_AfterBegin:
        return MoveToContainer(element, 0);
    case ELEM_ADJ_BeforeEnd:
        return MoveToContainer(element, element->ChildNodes().size());
    case ELEM_ADJ_BeforeBegin:
    case ELEM_ADJ_AfterEnd: {
        const HtmlNodePtr parent = element->Parent();
        if (!parent) {
            Unposition();
            return false;
        }
        return MoveToContainer(parent, element->IndexInParent() + (adjacency == ELEM_ADJ_AfterEnd ? 1 : 0));
    }
    }
    // An adjacency outside the four handled ones unpositions the pointer.
    Unposition();
    return false;
}

bool CMarkupPointer::MoveToPointer(const CMarkupPointer& other)
{
    // Copying an unpositioned pointer leaves this one unpositioned too.
    if (!other.IsPositioned()) {
        Unposition();
        return false;
    }
    *this = other;
    return true;
}

std::vector<size_t> CMarkupPointer::Path(HtmlNodePtr* root) const
{
    // The path lists child indexes from the root down, and its last entry is the offset in the
    // final container; empty for an unpositioned pointer.
    std::vector<size_t> path;
    if (!IsPositioned())
        return path;
    HtmlNodePtr node = Container();
    size_t offset = m_offset;
    // A place at either end of a text is the place before or after the text node.
    if (IsText(*node) && node->Parent() && (offset == 0 || offset == node->Data().size())) {
        offset = node->IndexInParent() + (offset == 0 ? 0 : 1);
        node = node->Parent();
    }
    path.push_back(offset);
    for (HtmlNodePtr parent = node->Parent(); parent; node = parent, parent = parent->Parent())
        path.push_back(node->IndexInParent());
    std::reverse(path.begin(), path.end());
    if (root != nullptr)
        *root = node;
    return path;
}

bool CMarkupPointer::IsEqualTo(const CMarkupPointer& other) const
{
    HtmlNodePtr root, otherRoot;
    const std::vector<size_t> a = Path(&root), b = other.Path(&otherRoot);
    // Pointers under different roots, or unpositioned ones, are neither equal nor ordered: both
    // tests then give false.
    return !a.empty() && !b.empty() && root == otherRoot && ComparePaths(a, b) == 0;
}

bool CMarkupPointer::IsLeftOf(const CMarkupPointer& other) const
{
    HtmlNodePtr root, otherRoot;
    const std::vector<size_t> a = Path(&root), b = other.Path(&otherRoot);
    return !a.empty() && !b.empty() && root == otherRoot && ComparePaths(a, b) < 0;
}

bool CMarkupPointer::Left(bool move, MARKUP_CONTEXT_TYPE* context, HtmlElementPtr* element, size_t* characters,
                          size_t limit)
{
    MARKUP_CONTEXT_TYPE passed = CONTEXT_TYPE_None;
    HtmlElementPtr passedElement;
    size_t passedCharacters = 0;
    HtmlNodePtr container = Container();
    size_t offset = m_offset;
    bool moved = false;
    if (IsPositioned()) {
        // At the start of a text, the step first leaves it for the parent place before it, so that
        // it passes what lies before the text.
        if (IsText(*container) && offset == 0 && container->Parent()) {
            offset = container->IndexInParent();
            container = container->Parent();
        }
        if (IsText(*container)) {
            // Inside a text, up to limit characters are passed (limit 0: all back to the text's
            // start).
            passedCharacters = limit == 0 ? offset : std::min(limit, offset);
            offset -= passedCharacters;
            passed = CONTEXT_TYPE_Text;
            moved = true;
        } else if (offset > 0) {
            const HtmlNodePtr before = container->ChildNodes()[offset - 1];
            if (IsText(*before)) {
                const size_t size = before->Data().size();
                passedCharacters = limit == 0 ? size : std::min(limit, size);
                passed = CONTEXT_TYPE_Text;
                // A whole text node passed leaves the pointer in the parent before it; a partial
                // pass enters the text. Example: "hello" before the pointer, limit 2: the pointer
                // goes to (text, 3).
                if (passedCharacters == size) {
                    offset -= 1;
                } else {
                    container = before;
                    offset = size - passedCharacters;
                }
            } else if (before->IsElement() && !static_cast<const HtmlElement&>(*before).IsVoid()) {
                passed = CONTEXT_TYPE_EnterScope;
                passedElement = std::static_pointer_cast<HtmlElement>(before);
                container = before;
                offset = before->ChildNodes().size();
            } else {
                passed = CONTEXT_TYPE_NoScope;
                if (before->IsElement())
                    passedElement = std::static_pointer_cast<HtmlElement>(before);
                offset -= 1;
            }
            moved = true;
        } else if (const HtmlNodePtr parent = container->Parent()) {
            passed = CONTEXT_TYPE_ExitScope;
            if (container->IsElement())
                passedElement = std::static_pointer_cast<HtmlElement>(container);
            offset = container->IndexInParent();
            container = parent;
            moved = true;
        }
    }
    // The outputs are filled even when move is false, so a caller can peek at what lies to the
    // left.
    if (context != nullptr)
        *context = passed;
    if (element != nullptr)
        *element = passedElement;
    if (characters != nullptr)
        *characters = passedCharacters;
    if (moved && move) {
        m_container = container;
        m_offset = offset;
    }
    return moved;
}

bool CMarkupPointer::Right(bool move, MARKUP_CONTEXT_TYPE* context, HtmlElementPtr* element, size_t* characters,
                           size_t limit)
{
    MARKUP_CONTEXT_TYPE passed = CONTEXT_TYPE_None;
    HtmlElementPtr passedElement;
    size_t passedCharacters = 0;
    HtmlNodePtr container = Container();
    size_t offset = m_offset;
    bool moved = false;
    if (IsPositioned()) {
        // At the end of a text, the step first leaves it for the parent place after it.
        if (IsText(*container) && offset == container->Data().size() && container->Parent()) {
            offset = container->IndexInParent() + 1;
            container = container->Parent();
        }
        if (IsText(*container)) {
            const size_t rest = container->Data().size() - offset;
            passedCharacters = limit == 0 ? rest : std::min(limit, rest);
            offset += passedCharacters;
            passed = CONTEXT_TYPE_Text;
            moved = true;
        } else if (offset < container->ChildNodes().size()) {
            const HtmlNodePtr after = container->ChildNodes()[offset];
            if (IsText(*after)) {
                const size_t size = after->Data().size();
                passedCharacters = limit == 0 ? size : std::min(limit, size);
                passed = CONTEXT_TYPE_Text;
                // A partial pass enters the text: with "hello" after the pointer and limit 2, the
                // pointer goes to (text, 2).
                if (passedCharacters == size) {
                    offset += 1;
                } else {
                    container = after;
                    offset = passedCharacters;
                }
            } else if (after->IsElement() && !static_cast<const HtmlElement&>(*after).IsVoid()) {
                passed = CONTEXT_TYPE_EnterScope;
                passedElement = std::static_pointer_cast<HtmlElement>(after);
                container = after;
                offset = 0;
            } else {
                passed = CONTEXT_TYPE_NoScope;
                if (after->IsElement())
                    passedElement = std::static_pointer_cast<HtmlElement>(after);
                offset += 1;
            }
            moved = true;
        } else if (const HtmlNodePtr parent = container->Parent()) {
            passed = CONTEXT_TYPE_ExitScope;
            if (container->IsElement())
                passedElement = std::static_pointer_cast<HtmlElement>(container);
            offset = container->IndexInParent() + 1;
            container = parent;
            moved = true;
        }
    }
    if (context != nullptr)
        *context = passed;
    if (element != nullptr)
        *element = passedElement;
    if (characters != nullptr)
        *characters = passedCharacters;
    if (moved && move) {
        m_container = container;
        m_offset = offset;
    }
    return moved;
}

// --- Text range ------------------------------------------------------------------------------

CHtmlTextRange::CHtmlTextRange(HtmlDocumentPtr document) : m_document(std::move(document))
{
    if (m_document) {
        // Both ends start collapsed at the document node's own start.
        m_start.MoveToContainer(m_document, 0);
        m_end.MoveToContainer(m_document, 0);
    }
}

bool CHtmlTextRange::MoveToElementText(const HtmlElementPtr& element)
{
    if (!element)
        return false;
    m_start.MoveAdjacentToElement(element, ELEM_ADJ_AfterBegin);
    m_end.MoveAdjacentToElement(element, ELEM_ADJ_BeforeEnd);
    return true;
}

void CHtmlTextRange::Collapse(bool toStart)
{
    // Collapse copies one end's container and offset into the other.
    if (toStart)
        m_end = m_start;
    else
        m_start = m_end;
}

std::u16string CHtmlTextRange::Text() const
{
    std::u16string text;
    // The text is empty unless the start lies strictly before the end.
    if (!m_document || !m_start.IsPositioned() || !m_end.IsPositioned() || !m_start.IsLeftOf(m_end))
        return text;
    // Every text node of the document is tested against both ends, so the cost grows with the
    // whole document, not with the range.
    for (const HtmlNodePtr& node : DescendantNodes(m_document)) {
        if (!IsText(*node) || node->Data().empty())
            continue;
        const std::u16string& data = node->Data();
        // The characters i of the text with start <= (node, i) and (node, i + 1) <= end.
        CMarkupPointer place;
        size_t from = 0, to = data.size();
        place.MoveToContainer(node, 0);
        // A text starting before the range counts only when the range starts inside it; otherwise
        // the range start lies at or after the text's end. Example: "hello" with the start at
        // (text, 2) and the end after the text gives "llo".
        if (place.IsLeftOf(m_start)) {
            if (m_start.Container() != node)
                continue; // the whole text lies before the range, or the range starts after it
            from = m_start.Offset();
        }
        place.MoveToContainer(node, data.size());
        // Likewise a text ending after the range counts only up to an end that lies inside it.
        if (m_end.IsLeftOf(place)) {
            if (m_end.Container() != node)
                continue;
            to = m_end.Offset();
        }
        if (from < to)
            text.append(data, from, to - from);
    }
    return text;
}

// --- Selection -------------------------------------------------------------------------------

void CHtmlSelection::SelectText(std::shared_ptr<CHtmlTextRange> range)
{
    // The given range itself is stored, not a copy; CreateRange hands out a Duplicate of it.
    m_kind = Text;
    m_text = std::move(range);
    m_controls.clear();
}

void CHtmlSelection::SelectControls(std::vector<HtmlElementPtr> elements)
{
    m_kind = Control;
    m_text.reset();
    m_controls = std::move(elements);
}

std::u16string CHtmlSelection::GetType() const
{
    switch (m_kind) {
    case Text:
        return u"Text";
    case Control:
        return u"Control";
    default:
        return u"None";
    }
}

STR_SELECTION_RANGE CHtmlSelection::CreateRange() const
{
    STR_SELECTION_RANGE range;
    // A Text kind without a stored range, and the None kind, both give a result with neither part
    // set.
    if (m_kind == Text && m_text)
        range.text = m_text->Duplicate();
    else if (m_kind == Control)
        range.control = std::make_shared<CHtmlControlRange>(CHtmlControlRange{m_controls});
    return range;
}

// --- Markup services and highlights ----------------------------------------------------------

bool CMarkupServices::MovePointersToRange(const CHtmlTextRange& range, CMarkupPointer& start,
                                          CMarkupPointer& end) const
{
    // When the range's start is unpositioned, the end is left untouched and false is returned.
    return start.MoveToPointer(range.m_start) && end.MoveToPointer(range.m_end);
}

bool CMarkupServices::MoveRangeToPointers(const CMarkupPointer& start, const CMarkupPointer& end,
                                          CHtmlTextRange& range) const
{
    // The pointers are stored as given, in their given order; on failure neither end of the range
    // changes.
    if (!start.IsPositioned() || !end.IsPositioned())
        return false;
    range.m_start = start;
    range.m_end = end;
    return true;
}

bool CHighlightSegment::GetPointers(CMarkupPointer& start, CMarkupPointer& end) const
{
    return start.MoveToPointer(m_start) && end.MoveToPointer(m_end);
}

HighlightSegmentPtr CHighlightRenderingServices::AddSegment(const CMarkupPointer& start, const CMarkupPointer& end)
{
    // Segments are kept in the order they were added.
    auto segment = std::make_shared<CHighlightSegment>(start, end);
    m_segments.push_back(segment);
    return segment;
}

bool CHighlightRenderingServices::RemoveSegment(const HighlightSegmentPtr& segment)
{
    const auto found = std::find(m_segments.begin(), m_segments.end(), segment);
    // A null or unknown segment gives false; otherwise only the first match is erased.
    if (found == m_segments.end() || !segment)
        return false;
    m_segments.erase(found);
    return true;
}
