#include "platform/mshtml/html_markup.h"

#include "platform/mshtml/html_parser.h"
#include "platform/mshtml/html_tags.h"
#include "text/nocase.h"

#include <algorithm>
#include <atomic>
#include <typeinfo>
#include <cstdint>

namespace {

// Documents that want to hear of changes; while there are none, a change does not look for
// its document.
std::atomic<int> g_watchedDocuments{0};

bool IsText(const HtmlNode& node)
{
    return node.Kind() == HtmlNodeKind::Text;
}

} // namespace

bool IsNoScope(const HtmlNode& node)
{
    if (node.Kind() == HtmlNodeKind::Comment)
        return true;
    return node.IsElement() && node.ChildNodes().empty() && static_cast<const HtmlElement&>(node).IsVoid();
}

namespace {

bool CanHoldPointer(const HtmlNode& node)
{
    return !IsNoScope(node);
}

HtmlElementPtr AsElement(const HtmlNodePtr& node)
{
    return node && node->IsElement() ? std::static_pointer_cast<HtmlElement>(node) : nullptr;
}

} // namespace

namespace {

// One of 64 bits for a tag name, without regard to case: a subtree whose bits lack a name's
// bit holds no such element.
std::uint64_t TagBit(const std::u16string& name)
{
    std::uint32_t hash = 2166136261u;
    for (char16_t c : name)
        hash = (hash ^ (c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c)) * 16777619u;
    return std::uint64_t{1} << ((hash ^ (hash >> 16)) & 63u);
}

} // namespace

// The sums of a node's subtree, kept in the nodes until a change below them: the position of a
// place is then added up from the sizes of what lies before it on its way up, without walking
// those subtrees again, and a line's number from their counts of lines.
class HtmlSubtreeFacts {
public:
    static const HtmlNode::SubtreeFacts& Of(const HtmlNode& root)
    {
        if (root.facts_.known)
            return root.facts_;
        if (root.ChildNodes().empty()) {
            // A new element, or a text: nothing below it to add up.
            HtmlNode::SubtreeFacts facts;
            facts.markupSize = IsText(root) ? root.Data().size() : root.Kind() == HtmlNodeKind::Document ? 0 : 2;
            if (root.IsElement()) {
                facts.lines = IsLine(root) ? 1 : 0;
                facts.tags = TagBit(static_cast<const HtmlElement&>(root).TagName());
            }
            facts.known = true;
            root.facts_ = facts;
            root.NoteRoot(root.TreeRoot());
            return root.facts_;
        }
        // After the children, without recursion: each node adds up its children's facts.
        struct Open {
            const HtmlNode* node;
            size_t next;
        };
        // The walk passes every node whose facts it works out: each keeps its tree's root on the
        // way, so that its next change finds its document at once.
        const HtmlNode* treeRoot = root.TreeRoot();
        std::vector<Open> open{{&root, 0}};
        while (!open.empty()) {
            Open& top = open.back();
            const auto& children = top.node->ChildNodes();
            while (top.next < children.size() && children[top.next]->facts_.known)
                ++top.next;
            if (top.next < children.size()) {
                open.push_back({children[top.next].get(), 0});
                continue;
            }
            const HtmlNode& node = *top.node;
            HtmlNode::SubtreeFacts facts;
            if (IsText(node)) {
                facts.markupSize = node.Data().size();
            } else {
                facts.markupSize = node.Kind() == HtmlNodeKind::Document ? 0 : 2;
                if (node.IsElement()) {
                    facts.lines = IsLine(node) ? 1 : 0;
                    facts.tags = TagBit(static_cast<const HtmlElement&>(node).TagName());
                }
                for (const auto& child : children) {
                    facts.markupSize += child->facts_.markupSize;
                    facts.lines += child->facts_.lines;
                    facts.tags |= child->facts_.tags;
                }
            }
            facts.known = true;
            node.facts_ = facts;
            node.NoteRoot(treeRoot);
            open.pop_back();
        }
        return root.facts_;
    }

    // A text's characters changed, oldSize of them before: the sizes kept up the tree move by
    // the difference and stay known, so that the next position asked for after typing does
    // not add up every line of the body again. A comment takes two positions whatever it says.
    static void TextResized(const HtmlNode* node, size_t oldSize)
    {
        if (!IsText(*node)) {
            Forget(node);
            return;
        }
        const size_t newSize = node->Data().size();
        if (newSize == oldSize)
            return;   // a change of case, say: every size kept stays right
        for (const HtmlNode* at = node; at != nullptr && at->facts_.known; at = at->ParentNode()) {
            at->facts_.markupSize = at->facts_.markupSize - oldSize + newSize;
            ChildChanged(at->ParentNode(), at);
        }
    }

    // A text was cut: its facts and those of the new text after it, which take the same
    // positions together.
    static void TextSplit(const HtmlNode* node, const HtmlNode* rest)
    {
        if (!node->facts_.known)
            return;
        node->facts_.markupSize = node->Data().size();
        rest->facts_ = HtmlNode::SubtreeFacts{rest->Data().size(), 0, 0, true};
        ChildChanged(node->ParentNode(), node);   // the sums after the shorter text
    }

    // The node was put under the parent: the ancestors whose facts are known take in its own,
    // worked out first where the node had none known, so that the next position or line number
    // asked for after a line was inserted does not add up every line of the body again.
    static void Joined(const HtmlNode* parent, const HtmlNode* node)
    {
        if (parent == nullptr || !parent->facts_.known)
            return;   // no ancestor knows its facts either
        const HtmlNode::SubtreeFacts& added = Of(*node);
        ChildChanged(parent, node);
        for (const HtmlNode* at = parent; at != nullptr && at->facts_.known; at = at->ParentNode()) {
            at->facts_.markupSize += added.markupSize;
            at->facts_.lines += added.lines;
            at->facts_.tags |= added.tags;
            ChildChanged(at->ParentNode(), at);
        }
    }

    // The node moves from the element's parent into the element, at its end: the element takes
    // in its facts, and the sums of the parent and above stay as they were. False (nothing
    // done) where the facts are not all known: then the node leaves and joins as any other.
    static bool MovingInto(const HtmlNode* element, const HtmlNode* node)
    {
        if (!element->facts_.known || !node->facts_.known)
            return false;
        element->facts_.markupSize += node->facts_.markupSize;
        element->facts_.lines += node->facts_.lines;
        element->facts_.tags |= node->facts_.tags;
        // The element's own place already told its parent's sums that they changed after it.
        ChildChanged(element, node);
        return true;
    }

    // The node is about to leave the parent: the ancestors whose facts are known give up its
    // sizes and lines (a known parent has a known child). Tag bits stay, as a bit only tells
    // that a subtree may hold the tag: taking one away would need every sibling's bits.
    static void Leaving(const HtmlNode* parent, const HtmlNode* node)
    {
        if (parent == nullptr || !parent->facts_.known)
            return;
        if (!node->facts_.known) {
            Forget(parent);
            return;
        }
        const HtmlNode::SubtreeFacts& gone = node->facts_;
        ChildChanged(parent, node);
        for (const HtmlNode* at = parent; at != nullptr && at->facts_.known; at = at->ParentNode()) {
            at->facts_.markupSize -= gone.markupSize;
            at->facts_.lines -= gone.lines;
            ChildChanged(at->ParentNode(), at);
        }
    }

    // The node's subtree changed: its facts and those of its ancestors go (up to the first
    // ancestor that has none known, whose own ancestors have none either).
    static void Forget(const HtmlNode* node)
    {
        while (node != nullptr && node->facts_.known) {
            node->facts_.known = false;
            if (node->childSums_)
                node->childSums_->valid = 0;
            node = node->ParentNode();
        }
    }

    // The markup size and lines of the parent's children before the child at the index.
    static void SumsBefore(const HtmlNode& parent, size_t index, size_t& size, size_t& lines)
    {
        const auto& children = parent.ChildNodes();
        index = std::min(index, children.size());
        size = 0;
        lines = 0;
        if (!KeepsSums(parent)) {
            for (size_t i = 0; i < index; ++i) {
                const HtmlNode::SubtreeFacts& facts = Of(*children[i]);
                size += facts.markupSize;
                lines += facts.lines;
            }
            return;
        }
        HtmlNode::ChildSums& sums = TrustedSums(parent);
        if (index > sums.valid && children.size() - index < index - sums.valid) {
            // Nearer the end than the trusted sums (the end of a long body's content, say): the
            // parent's own facts less those of the children from the index on.
            size = parent.facts_.markupSize - (parent.IsElement() ? 2 : 0);
            lines = parent.facts_.lines - (IsLine(parent) ? 1 : 0);
            for (size_t i = index; i < children.size(); ++i) {
                size -= children[i]->facts_.markupSize;
                lines -= children[i]->facts_.lines;
            }
            return;
        }
        for (size_t& i = sums.valid; i < index; ++i)
            AddChild(sums, *children[i], i);
        size = sums.sizes[index];
        lines = sums.lines[index];
    }

    // A long list of children keeps the sums before each child; a short one is added up.
    static bool KeepsSums(const HtmlNode& parent) { return parent.ChildNodes().size() >= 32; }

    // In a list that keeps sums: the first child whose sum before it reaches the position, or the
    // child count when only the sum of them all does. False when not even that one does.
    static bool FirstChildReaching(const HtmlNode& parent, size_t position, size_t& index, size_t& before)
    {
        const auto& children = parent.ChildNodes();
        HtmlNode::ChildSums& sums = TrustedSums(parent);
        // The trusted sums are searched; only a position beyond them makes them grow.
        for (size_t& i = sums.valid; sums.sizes[i] < position && i < children.size(); ++i)
            AddChild(sums, *children[i], i);
        const auto trusted = sums.sizes.begin() + static_cast<std::ptrdiff_t>(sums.valid) + 1;
        const auto reaching = std::lower_bound(sums.sizes.begin(), trusted, position);
        if (reaching == trusted)
            return false;
        index = static_cast<size_t>(reaching - sums.sizes.begin());
        before = *reaching;
        return true;
    }

    // The sum before the child at the index, which FirstChildReaching made trusted.
    static size_t SizeBefore(const HtmlNode& parent, size_t index) { return parent.childSums_->sizes[index]; }

private:
    static bool IsLine(const HtmlNode& node)
    {
        return node.IsElement() && static_cast<const HtmlElement&>(node).TagName() == u"DIV";
    }

    // The parent's sums, sized for its children, with its facts and its children's known (the
    // sums are trusted only then).
    static HtmlNode::ChildSums& TrustedSums(const HtmlNode& parent)
    {
        Of(parent);
        std::unique_ptr<HtmlNode::ChildSums>& sums = parent.childSums_;
        if (!sums)
            sums = std::make_unique<HtmlNode::ChildSums>();
        const size_t count = parent.ChildNodes().size();
        if (sums->sizes.size() <= count) {
            sums->sizes.resize(count + 1);
            sums->lines.resize(count + 1);
        }
        return *sums;
    }

    static void AddChild(HtmlNode::ChildSums& sums, const HtmlNode& child, size_t i)
    {
        sums.sizes[i + 1] = sums.sizes[i] + child.facts_.markupSize;
        sums.lines[i + 1] = sums.lines[i] + child.facts_.lines;
    }

    // Something below the child changed, or the child came or goes: the parent's sums from the
    // child on are no longer trusted.
    static void ChildChanged(const HtmlNode* parent, const HtmlNode* child)
    {
        HtmlNode::ChildSums* sums = parent != nullptr ? parent->childSums_.get() : nullptr;
        if (sums == nullptr || sums->valid == 0)
            return;
        sums->valid = std::min(sums->valid, child->PlaceInParent());
    }
};

void ForgetSubtreeFacts(const HtmlNode* node)
{
    HtmlSubtreeFacts::Forget(node);
}

size_t MarkupSize(const HtmlNode& root)
{
    return HtmlSubtreeFacts::Of(root).markupSize;
}

bool MayHoldTag(const HtmlNode& node, const std::u16string& name)
{
    return MayHoldTagMark(node, TagBit(name));
}

std::uint64_t TagMark(const std::u16string& name)
{
    return TagBit(name);
}

bool MayHoldTagMark(const HtmlNode& node, std::uint64_t mark)
{
    return (HtmlSubtreeFacts::Of(node).tags & mark) != 0;
}

long LineNumberOf(const HtmlNode& node)
{
    if (!node.IsElement() || static_cast<const HtmlElement&>(node).TagName() != u"DIV")
        return -1;
    size_t before = 0;
    const HtmlNode* at = &node;
    HtmlNodePtr parent;
    for (parent = at->Parent(); parent; parent = at->Parent()) {
        size_t size = 0, lines = 0;
        HtmlSubtreeFacts::SumsBefore(*parent, at->IndexInParent(), size, lines);
        before += lines;
        if (parent->IsElement() && static_cast<const HtmlElement&>(*parent).TagName() == u"DIV")
            ++before;
        at = parent.get();
    }
    if (at->Kind() != HtmlNodeKind::Document)
        return -1;
    return static_cast<long>(before);
}

namespace {

// Position of the start of a container's content (or of a text's first character).
size_t ContentStart(const HtmlNode& container)
{
    size_t position = container.IsElement() ? 1 : 0;
    const HtmlNode* node = &container;
    for (HtmlNodePtr parent = node->Parent(); parent; parent = node->Parent()) {
        size_t size = 0, lines = 0;
        HtmlSubtreeFacts::SumsBefore(*parent, node->IndexInParent(), size, lines);
        position += size;
        if (parent->IsElement())
            position += 1;
        node = parent.get();
    }
    return position;
}

size_t WalkedPlacePosition(const HtmlNode& node, size_t offset)
{
    size_t position = ContentStart(node);
    if (IsText(node))
        return position + std::min(offset, node.Data().size());
    size_t size = 0, lines = 0;
    HtmlSubtreeFacts::SumsBefore(node, offset, size, lines);
    return position + size;
}

} // namespace

namespace {

// Every index ever made has a stamp of its own, so a node stamped by an index of another
// document, or by an earlier index of this one, is never taken for one of this index.
std::atomic<std::uint64_t> g_positionStamps{0};

} // namespace

// The markup positions of a document's nodes are written into the nodes themselves, under the
// index's stamp; the document drops the index (and with it the stamp) at its next change.
class HtmlMarkupPositionIndex {
public:
    // Walks the document's tree once, in document order, without recursion.
    explicit HtmlMarkupPositionIndex(const HtmlDocument& document) : stamp_(++g_positionStamps)
    {
        struct Open {
            const HtmlNode* node;
            size_t next;
        };
        size_t position = 0;
        std::vector<Open> open{{&document, 0}};
        document.markupPlace_ = {stamp_, 0, 0};
        while (!open.empty()) {
            Open& top = open.back();
            const auto& children = top.node->ChildNodes();
            if (top.next == children.size()) {
                if (top.node->Kind() != HtmlNodeKind::Document)
                    position += 1;   // the end of the element
                HtmlNode::MarkupPlace& place = top.node->markupPlace_;
                place.size = position - place.start;
                open.pop_back();
                continue;
            }
            const HtmlNode* child = children[top.next++].get();
            child->NoteRoot(&document);
            if (IsText(*child)) {
                child->markupPlace_ = {stamp_, position, child->Data().size()};
                position += child->Data().size();
                continue;
            }
            child->markupPlace_ = {stamp_, position, 0};
            position += 1;   // the start of the element
            open.push_back({child, 0});
        }
    }

    // The positions before and after the node, or false for a node outside the document's tree.
    bool Span(const HtmlNode& node, size_t& before, size_t& after) const
    {
        if (node.markupPlace_.stamp != stamp_)
            return false;
        before = node.markupPlace_.start;
        after = node.markupPlace_.start + node.markupPlace_.size;
        return true;
    }

    // The position of the place, or false for a node outside the document's tree.
    bool Find(const HtmlNode& node, size_t offset, size_t& position) const
    {
        const HtmlNode::MarkupPlace& place = node.markupPlace_;
        if (place.stamp != stamp_)
            return false;
        if (IsText(node)) {
            position = place.start + std::min(offset, node.Data().size());
            return true;
        }
        const auto& children = node.ChildNodes();
        if (offset < children.size()) {
            const HtmlNode::MarkupPlace& child = children[offset]->markupPlace_;
            if (child.stamp != stamp_)
                return false;
            position = child.start;
            return true;
        }
        // The end of the content: before the element's end, or the document's end.
        position = place.start + place.size - (node.Kind() == HtmlNodeKind::Document ? 0 : 1);
        return true;
    }

private:
    std::uint64_t stamp_;
};

namespace {

// The place's position from the document's index when the pointer's document keeps one, else
// by walking the tree.
size_t PlacePosition(const HtmlDocumentPtr& document, const HtmlNode& node, size_t offset)
{
    if (HtmlDocumentWatch* watch = document ? document->WatchIfAny() : nullptr) {
        size_t position = 0;
        if (const HtmlMarkupPositionIndex* index = watch->MarkupPositions(*document);
            index != nullptr && index->Find(node, offset, position))
            return position;
    }
    return WalkedPlacePosition(node, offset);
}

} // namespace

bool IsInclusiveAncestor(const HtmlNode* ancestor, const HtmlNode* node)
{
    for (; node != nullptr; node = node->ParentNode()) {
        if (node == ancestor)
            return true;
    }
    return false;
}

namespace {

struct Place {
    HtmlNodePtr node;
    size_t offset = 0;
};

// A text boundary seen from the side of the step stands as the place in the text's parent.
void LeaveTextEdge(Place& place, bool right)
{
    if (!place.node || !IsText(*place.node))
        return;
    HtmlNodePtr parent = place.node->Parent();
    if (!parent)
        return;
    if (right && place.offset >= place.node->Data().size())
        place = {parent, place.node->IndexInParent() + 1};
    else if (!right && place.offset == 0)
        place = {parent, place.node->IndexInParent()};
}

HtmlMarkupStep StepPlace(Place& place, bool right, long maxCharacters)
{
    HtmlMarkupStep step;
    LeaveTextEdge(place, right);
    while (true) {
        HtmlNode& node = *place.node;
        if (IsText(node)) {
            const std::u16string& data = node.Data();
            size_t count = right ? data.size() - place.offset : place.offset;
            if (maxCharacters >= 0)
                count = std::min(count, static_cast<size_t>(maxCharacters));
            step.context = HtmlMarkupContext::Text;
            step.characters = count;
            if (right) {
                step.text = data.substr(place.offset, count);
                place.offset += count;
            } else {
                step.text = data.substr(place.offset - count, count);
                place.offset -= count;
            }
            return step;
        }
        const auto& children = node.ChildNodes();
        const size_t index = std::min(place.offset, children.size());
        if (right ? index < children.size() : index > 0) {
            const HtmlNodePtr& child = children[right ? index : index - 1];
            if (IsText(*child)) {
                if (child->Data().empty()) {
                    place.offset = right ? index + 1 : index - 1;
                    continue;
                }
                place = {child, right ? 0 : child->Data().size()};
                continue;
            }
            step.element = AsElement(child);
            if (IsNoScope(*child)) {
                step.context = HtmlMarkupContext::NoScope;
                place.offset = right ? index + 1 : index - 1;
            } else {
                step.context = HtmlMarkupContext::EnterScope;
                place = {child, right ? 0 : child->ChildNodes().size()};
            }
            return step;
        }
        HtmlNodePtr parent = node.Parent();
        if (node.Kind() == HtmlNodeKind::Document || !parent)
            return step;   // None
        step.element = AsElement(place.node);
        step.context = HtmlMarkupContext::ExitScope;
        const size_t at = node.IndexInParent();
        place = {parent, right ? at + 1 : at};
        return step;
    }
}

size_t StepSize(const HtmlMarkupStep& step)
{
    switch (step.context) {
    case HtmlMarkupContext::Text:
        return step.characters;
    case HtmlMarkupContext::EnterScope:
    case HtmlMarkupContext::ExitScope:
        return 1;
    case HtmlMarkupContext::NoScope:
        return 2;
    case HtmlMarkupContext::None:
        break;
    }
    return 0;
}

bool IsWordUnit(char16_t c)
{
    if (c >= 0x80)
        return c != 0xA0 && !(c >= 0x2000 && c <= 0x206F) && c != 0x3000;
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool IsBlankUnit(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0;
}

// The next character on that side, passing tags; false at the document's end.
bool PeekCharacter(const Place& from, bool right, char16_t& c, Place* after = nullptr)
{
    Place place = from;
    while (true) {
        HtmlMarkupStep step = StepPlace(place, right, 1);
        if (step.context == HtmlMarkupContext::None)
            return false;
        if (step.context == HtmlMarkupContext::Text && step.characters == 1) {
            c = step.text[0];
            if (after != nullptr)
                *after = place;
            return true;
        }
    }
}

} // namespace

bool MarkupSpanOf(const HtmlDocumentPtr& document, const HtmlNode& node, long& before, long& after)
{
    if (!document || &node == document.get())
        return false;
    HtmlDocumentWatch* watch = document->WatchIfAny();
    const HtmlMarkupPositionIndex* index = watch != nullptr ? watch->MarkupPositions(*document) : nullptr;
    size_t start = 0, end = 0;
    if (index != nullptr) {
        if (!index->Span(node, start, end))
            return false;
    } else {
        // Walked: the node must be in this document's tree.
        const HtmlNode* root = &node;
        HtmlNodePtr up;
        for (HtmlNodePtr next = node.Parent(); next; next = next->Parent())
            up = next;
        if (up)
            root = up.get();
        if (root != document.get())
            return false;
        start = ContentStart(node) - (node.IsElement() ? 1 : 0);
        end = start + MarkupSize(node);
    }
    before = static_cast<long>(start);
    after = static_cast<long>(end);
    return true;
}

// ---- pointers --------------------------------------------------------------------------------

HtmlMarkupPointer::~HtmlMarkupPointer()
{
    Unposition();
}

void HtmlMarkupPointer::Unposition()
{
    if (HtmlDocumentPtr document = document_.lock()) {
        if (HtmlDocumentWatch* watch = document->WatchIfAny())
            watch->Unregister(this);
    }
    document_.reset();
    node_.reset();
    offset_ = 0;
}

void HtmlMarkupPointer::Place(const HtmlDocumentPtr& document, const HtmlNodePtr& node, size_t offset)
{
    HtmlDocumentPtr current = document_.lock();
    if (current != document) {
        Unposition();
        document_ = document;
        document->Watch().Register(this);
    }
    node_ = node;
    offset_ = offset;
}

HtmlElementPtr HtmlMarkupPointer::CurrentScope() const
{
    if (!node_)
        return nullptr;
    if (node_->IsElement())
        return std::static_pointer_cast<HtmlElement>(node_);
    return node_->ParentElement();
}

bool HtmlMarkupPointer::MoveTo(const HtmlNodePtr& node, size_t offset)
{
    if (!node || !CanHoldPointer(*node))
        return false;
    HtmlDocumentPtr document = node->OwnerDocument();
    if (!document)
        return false;
    const size_t limit = IsText(*node) ? node->Data().size() : node->ChildNodes().size();
    if (offset > limit)
        return false;
    Place(document, node, offset);
    return true;
}

bool HtmlMarkupPointer::MoveAdjacentToElement(const HtmlElementPtr& element, HtmlAdjacency where)
{
    if (!element)
        return false;
    switch (where) {
    case HtmlAdjacency::BeforeBegin:
    case HtmlAdjacency::AfterEnd: {
        HtmlNodePtr parent = element->Parent();
        if (!parent)
            return false;
        const size_t at = element->IndexInParent();
        return MoveTo(parent, where == HtmlAdjacency::BeforeBegin ? at : at + 1);
    }
    case HtmlAdjacency::AfterBegin:
        return MoveTo(element, 0);
    case HtmlAdjacency::BeforeEnd:
        return MoveTo(element, element->ChildNodes().size());
    }
    return false;
}

bool HtmlMarkupPointer::MoveToContent(const HtmlElementPtr& element, bool atStart)
{
    return MoveAdjacentToElement(element, atStart ? HtmlAdjacency::AfterBegin : HtmlAdjacency::BeforeEnd);
}

bool HtmlMarkupPointer::MoveToContainer(const HtmlDocumentPtr& document, bool atStart)
{
    if (!document)
        return false;
    return MoveTo(document, atStart ? 0 : document->ChildNodes().size());
}

bool HtmlMarkupPointer::MoveToPointer(const HtmlMarkupPointer& other)
{
    if (!other.node_)
        return false;
    if (&other == this)
        return true;
    HtmlDocumentPtr document = other.document_.lock();
    if (!document)
        return false;
    Place(document, other.node_, other.offset_);
    return true;
}

long HtmlMarkupPointer::MarkupPosition() const
{
    const HtmlDocumentPtr document = document_.lock();
    if (!node_ || !document)
        return -1;
    return static_cast<long>(PlacePosition(document, *node_, offset_));
}

namespace {

enum class IndexedPlace { Found, Missing, Unknown };

// The place at the position, found with the document's index by a binary search among the
// children of each container on the way down. Unknown when the index lacks a node.
IndexedPlace FindIndexedPlace(const HtmlMarkupPositionIndex& index, const HtmlDocumentPtr& document, size_t position,
                              HtmlNodePtr& node, size_t& offset)
{
    HtmlNodePtr container = document;
    while (true) {
        const auto& children = container->ChildNodes();
        bool known = true;
        // The first child that starts at the position or ends after it.
        const auto next = std::partition_point(children.begin(), children.end(), [&](const HtmlNodePtr& child) {
            size_t before = 0, after = 0;
            if (!index.Span(*child, before, after))
                known = false;
            return known && after <= position && before < position;
        });
        size_t before = 0, after = 0;
        if (!known || !index.Span(next == children.end() ? *container : **next, before, after))
            return IndexedPlace::Unknown;
        if (next == children.end()) {
            // The end of the content: before the element's end, or the document's end.
            const size_t end = container->Kind() == HtmlNodeKind::Document ? after : after - 1;
            if (position != end)
                return IndexedPlace::Missing;
            node = container;
            offset = children.size();
            return IndexedPlace::Found;
        }
        if (before == position || IsText(**next)) {
            node = before == position ? container : *next;
            offset = before == position ? static_cast<size_t>(next - children.begin()) : position - before;
            return IndexedPlace::Found;
        }
        if (IsNoScope(**next))
            return IndexedPlace::Missing;   // between the start and end of an element without content
        container = *next;
    }
}

} // namespace

bool HtmlMarkupPointer::MoveToMarkupPosition(const HtmlDocumentPtr& document, long position)
{
    if (!document || position < 0)
        return false;
    // A long document is searched through its index rather than walked up to the place.
    if (HtmlDocumentWatch* watch = document->WatchIfAny()) {
        if (const HtmlMarkupPositionIndex* index = watch->MarkupPositions(*document)) {
            HtmlNodePtr node;
            size_t offset = 0;
            switch (FindIndexedPlace(*index, document, static_cast<size_t>(position), node, offset)) {
            case IndexedPlace::Found:
                return MoveTo(node, offset);
            case IndexedPlace::Missing:
                return false;
            case IndexedPlace::Unknown:
                break;
            }
        }
    }
    HtmlNodePtr container = document;
    size_t remaining = static_cast<size_t>(position);
    while (true) {
        const auto& children = container->ChildNodes();
        size_t i = 0;
        bool entered = false;
        if (HtmlSubtreeFacts::KeepsSums(*container)) {
            // A long list is searched in its sums: a place at a child's start, or in the child
            // before.
            size_t reached = 0;
            if (!HtmlSubtreeFacts::FirstChildReaching(*container, remaining, i, reached))
                return false;
            if (reached == remaining)
                return MoveTo(container, i);
            remaining -= HtmlSubtreeFacts::SizeBefore(*container, --i);
        }
        for (; i < children.size(); ++i) {
            if (remaining == 0)
                return MoveTo(container, i);
            const size_t size = MarkupSize(*children[i]);
            if (remaining < size) {
                if (IsText(*children[i]))
                    return MoveTo(children[i], remaining);
                if (IsNoScope(*children[i]))
                    return false;   // between the start and end of an element without content
                remaining -= 1;
                container = children[i];
                entered = true;
                break;
            }
            remaining -= size;
        }
        if (entered)
            continue;
        if (remaining == 0)
            return MoveTo(container, children.size());
        return false;
    }
}

HtmlMarkupStep HtmlMarkupPointer::Step(bool right, bool move, long maxCharacters)
{
    if (!node_)
        return {};
    ::Place place{node_, offset_};
    HtmlMarkupStep step = StepPlace(place, right, maxCharacters);
    // A step stays in the pointer's own tree, so in the document it is registered with.
    if (move && step.context != HtmlMarkupContext::None) {
        node_ = std::move(place.node);
        offset_ = place.offset;
    }
    return step;
}

HtmlMarkupStep HtmlMarkupPointer::Left(bool move, long maxCharacters)
{
    return Step(false, move, maxCharacters);
}

HtmlMarkupStep HtmlMarkupPointer::Right(bool move, long maxCharacters)
{
    return Step(true, move, maxCharacters);
}

bool HtmlMarkupPointer::MoveUnit(HtmlMoveUnit unit)
{
    if (!node_)
        return false;
    ::Place place{node_, offset_};
    char16_t c = 0;
    ::Place after;
    switch (unit) {
    case HtmlMoveUnit::NextCharacter:
    case HtmlMoveUnit::PreviousCharacter:
        if (!PeekCharacter(place, unit == HtmlMoveUnit::NextCharacter, c, &after))
            return false;
        place = after;
        break;
    case HtmlMoveUnit::NextWordBegin: {
        if (!PeekCharacter(place, true, c))
            return false;
        if (IsWordUnit(c)) {
            while (PeekCharacter(place, true, c, &after) && IsWordUnit(c))
                place = after;
        } else if (!IsBlankUnit(c)) {
            PeekCharacter(place, true, c, &after);   // a mark is a word of its own
            place = after;
        }
        while (PeekCharacter(place, true, c, &after) && IsBlankUnit(c))
            place = after;
        break;
    }
    case HtmlMoveUnit::NextWordEnd: {
        while (PeekCharacter(place, true, c, &after) && IsBlankUnit(c))
            place = after;
        if (!PeekCharacter(place, true, c))
            return false;
        if (!IsWordUnit(c)) {
            PeekCharacter(place, true, c, &after);
            place = after;
        } else {
            while (PeekCharacter(place, true, c, &after) && IsWordUnit(c))
                place = after;
        }
        break;
    }
    case HtmlMoveUnit::PreviousWordBegin: {
        while (PeekCharacter(place, false, c, &after) && IsBlankUnit(c))
            place = after;
        if (!PeekCharacter(place, false, c))
            return false;
        if (!IsWordUnit(c)) {
            PeekCharacter(place, false, c, &after);
            place = after;
        } else {
            while (PeekCharacter(place, false, c, &after) && IsWordUnit(c))
                place = after;
        }
        break;
    }
    }
    Place(document_.lock(), place.node, place.offset);
    return true;
}

bool HtmlMarkupPointer::FindText(const std::u16string& text, int flags, HtmlMarkupPointer* endMatch,
                                 const HtmlMarkupPointer* endSearch)
{
    if (!node_ || text.empty())
        return false;
    long limit = -1;
    if (endSearch != nullptr) {
        if (endSearch->document_.lock() != document_.lock())
            return false;
        limit = endSearch->MarkupPosition();
    }
    // A line's edge (a block's tag or a BR) stands as one character no text holds, so that no
    // match runs across it and a whole word at a line's end is found.
    constexpr char16_t kLineEdge = 0xFFFF;
    if (text.find(kLineEdge) != std::u16string::npos)
        return false;
    // The characters right of the pointer, each with the text node and offset it comes from.
    std::u16string chars;
    std::vector<std::pair<HtmlNodePtr, size_t>> origins;
    ::Place place{node_, offset_};
    long position = MarkupPosition();
    while (limit < 0 || position < limit) {
        HtmlMarkupStep step = StepPlace(place, true, limit < 0 ? -1 : limit - position);
        if (step.context == HtmlMarkupContext::None)
            break;
        position += static_cast<long>(StepSize(step));
        if (step.context != HtmlMarkupContext::Text) {
            const bool edge = step.element && (IsBlockTagName(step.element->TagName()) ||
                                               step.element->TagName() == u"BR");
            if (edge && (chars.empty() || chars.back() != kLineEdge)) {
                chars += kLineEdge;
                origins.emplace_back(nullptr, 0);
            }
            continue;
        }
        const size_t first = place.offset - step.characters;
        for (size_t i = 0; i < step.characters; ++i)
            origins.emplace_back(place.node, first + i);
        chars += step.text;
    }
    const bool matchCase = (flags & FindMatchCase) != 0;
    const bool wholeWord = (flags & FindWholeWord) != 0;
    // Folded once, not again for each hit that is no whole word.
    const std::u16string folded = matchCase ? std::u16string() : ToLowerW(chars);
    const std::u16string foldedText = matchCase ? std::u16string() : ToLowerW(text);
    const std::u16string& haystack = matchCase ? chars : folded;
    const std::u16string& needle = matchCase ? text : foldedText;
    size_t from = 0;
    while (from + text.size() <= chars.size()) {
        const size_t at = haystack.find(needle, from);
        if (at == std::u16string::npos)
            return false;
        const size_t end = at + text.size();
        const auto word = [&](size_t i) { return chars[i] != kLineEdge && IsWordUnit(chars[i]); };
        if (wholeWord && ((at > 0 && word(at - 1) && word(at)) || (end < chars.size() && word(end) && word(end - 1)))) {
            from = at + 1;
            continue;
        }
        HtmlDocumentPtr document = document_.lock();
        const auto& [lastNode, lastOffset] = origins[end - 1];
        if (endMatch != nullptr)
            endMatch->Place(document, lastNode, lastOffset + 1);
        Place(document, origins[at].first, origins[at].second);
        return true;
    }
    return false;
}

namespace {

// How many subtrees a walk around two places adds up at most: places further apart are told by
// their positions, which the document indexes when asked often.
constexpr size_t kLocalSizes = 256;

// Adds the sizes of children [from, to) to the position, taking them from the budget; false
// when the budget does not reach.
bool AddSizes(const HtmlChildList& children, size_t from, size_t to, size_t& position, size_t& budget)
{
    to = std::min(to, children.size());
    if (from >= to)
        return true;
    if (to - from > budget)
        return false;
    budget -= to - from;
    for (size_t i = from; i < to; ++i)
        position += MarkupSize(*children[i]);
    return true;
}

// The markup positions from the place before the top node's start to the place (node, offset),
// which lies inside the top node (or is in it); false when the budget does not reach.
bool PositionInside(const HtmlNode& top, const HtmlNode* node, size_t offset, size_t& position, size_t& budget)
{
    position = node->IsElement() ? 1 : 0;
    if (IsText(*node))
        position += std::min(offset, node->Data().size());
    else if (!AddSizes(node->ChildNodes(), 0, offset, position, budget))
        return false;
    HtmlNodePtr parent;
    for (; node != &top; node = parent.get()) {
        parent = node->Parent();
        if (!AddSizes(parent->ChildNodes(), 0, node->IndexInParent(), position, budget))
            return false;
        if (parent->IsElement())
            position += 1;
    }
    return true;
}

// The nearest node holding both nodes (or being one of them), with its child towards each (null
// for the common node itself); false when they share none.
bool FindCommonContainer(const HtmlNode* first, const HtmlNode* second, const HtmlNode*& common,
                         const HtmlNode*& above, const HtmlNode*& below)
{
    // Climbed by depth, without taking a share of any node: both nodes are raised to the same
    // depth, then together until they meet.
    const auto depthOf = [](const HtmlNode* node) {
        size_t depth = 0;
        for (; node->ParentNode() != nullptr; node = node->ParentNode())
            ++depth;
        return depth;
    };
    size_t firstDepth = depthOf(first);
    size_t secondDepth = depthOf(second);
    const HtmlNode* a = first;
    const HtmlNode* b = second;
    above = nullptr;
    below = nullptr;
    for (; firstDepth > secondDepth; --firstDepth) {
        above = a;
        a = a->ParentNode();
    }
    for (; secondDepth > firstDepth; --secondDepth) {
        below = b;
        b = b->ParentNode();
    }
    while (a != b) {
        above = a;
        below = b;
        a = a->ParentNode();
        b = b->ParentNode();
    }
    if (a == nullptr)
        return false;
    common = a;
    return true;
}

// The second place's markup position minus the first's, worked out below their nearest common
// container, so that two places near each other are set against each other without adding up all
// that comes before them. False when the nodes share no container or lie far apart.
bool PlaceDistance(const HtmlNode* first, size_t firstOffset, const HtmlNode* second, size_t secondOffset,
                   long& distance)
{
    const HtmlNode* common = nullptr;
    const HtmlNode* above = nullptr;
    const HtmlNode* below = nullptr;
    if (!FindCommonContainer(first, second, common, above, below))
        return false;
    if (IsText(*common)) {   // both in one text: only its offsets
        const size_t size = common->Data().size();
        distance = static_cast<long>(std::min(secondOffset, size)) - static_cast<long>(std::min(firstOffset, size));
        return true;
    }
    const auto& children = common->ChildNodes();
    // Each place as an index among the common container's children (the child holding it, or
    // its offset there) and the positions from that child's start on.
    struct Side {
        size_t index = 0;
        size_t inside = 0;   // 0 for a place at the index itself
        bool within = false;   // inside the child at the index
    };
    size_t budget = kLocalSizes;
    const auto sideOf = [&](const HtmlNode* child, const HtmlNode* node, size_t offset, Side& side) {
        if (child == nullptr) {
            side = {std::min(offset, children.size()), 0, false};
            return true;
        }
        side = {child->IndexInParent(), 0, true};
        return PositionInside(*child, node, offset, side.inside, budget);
    };
    Side a, b;
    if (!sideOf(above, first, firstOffset, a) || !sideOf(below, second, secondOffset, b))
        return false;
    const bool firstEarlier = a.index < b.index || (a.index == b.index && !a.within);
    const Side& early = firstEarlier ? a : b;
    const Side& late = firstEarlier ? b : a;
    // Both counted from the start of the earlier index.
    size_t lateFromEarly = late.inside;
    if (!AddSizes(children, early.index, late.index, lateFromEarly, budget))
        return false;
    const long apart = static_cast<long>(lateFromEarly) - static_cast<long>(early.inside);
    distance = firstEarlier ? apart : -apart;
    return true;
}

// The sign of the second place's markup position minus the first's, told below their nearest
// common container: places under different children of it are in the children's order unless
// only empty texts lie between them, so no sizes need adding up. False when the nodes share no
// container.
bool PlaceOrder(const HtmlNode* first, size_t firstOffset, const HtmlNode* second, size_t secondOffset, int& sign)
{
    const HtmlNode* common = nullptr;
    const HtmlNode* above = nullptr;
    const HtmlNode* below = nullptr;
    if (!FindCommonContainer(first, second, common, above, below))
        return false;
    if (IsText(*common)) {
        const size_t size = common->Data().size();
        const size_t a = std::min(firstOffset, size), b = std::min(secondOffset, size);
        sign = b > a ? 1 : (b < a ? -1 : 0);
        return true;
    }
    const auto& children = common->ChildNodes();
    // Each place as an index among the common container's children: the child holding it, or its
    // offset there; and whether it stands at the child's very start or end (a text's edge), where
    // it shares its position with the places beside the child.
    struct Side {
        size_t index = 0;
        bool within = false;
        bool atStart = true;
        bool atEnd = false;
    };
    const auto sideOf = [&children](const HtmlNode* child, const HtmlNode* node, size_t offset) {
        if (child == nullptr)
            return Side{std::min(offset, children.size()), false, true, false};
        const bool edgeText = node == child && IsText(*node);
        return Side{child->IndexInParent(), true, edgeText && offset == 0, edgeText && offset >= node->Data().size()};
    };
    const Side a = sideOf(above, first, firstOffset);
    const Side b = sideOf(below, second, secondOffset);
    const bool firstEarlier = a.index < b.index || (a.index == b.index && !a.within);
    const Side& early = firstEarlier ? a : b;
    const Side& late = firstEarlier ? b : a;
    // The same position only when nothing but empty texts lies between the two.
    bool same = late.atStart && (!early.within || early.atEnd);
    if (early.index == late.index)
        same = same && late.within != early.within;
    for (size_t i = early.index + (early.within ? 1 : 0); same && i < late.index && i < children.size(); ++i)
        same = MarkupSize(*children[i]) == 0;
    sign = same ? 0 : (firstEarlier ? 1 : -1);
    return true;
}

} // namespace

int HtmlMarkupPointer::Compare(const HtmlMarkupPointer& other, bool* ok) const
{
    const bool comparable = node_ && other.node_ && !document_.expired() && document_.lock() == other.document_.lock();
    if (ok != nullptr)
        *ok = comparable;
    if (!comparable)
        return 0;
    if (node_ == other.node_)
        return offset_ < other.offset_ ? -1 : (offset_ > other.offset_ ? 1 : 0);
    if (int sign = 0; PlaceOrder(node_.get(), offset_, other.node_.get(), other.offset_, sign))
        return -sign;
    const long mine = MarkupPosition();
    const long theirs = other.MarkupPosition();
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

bool MarkupDistance(const HtmlMarkupPointer& from, const HtmlMarkupPointer& to, long& distance)
{
    const HtmlDocumentPtr document = from.Container();
    if (!from.IsPositioned() || !to.IsPositioned() || !document || document != to.Container())
        return false;
    if (PlaceDistance(from.Node().get(), from.Offset(), to.Node().get(), to.Offset(), distance))
        return true;
    distance = to.MarkupPosition() - from.MarkupPosition();
    return true;
}

bool HtmlMarkupPointer::IsEqualTo(const HtmlMarkupPointer& other) const
{
    bool ok = false;
    return Compare(other, &ok) == 0 && ok;
}

bool HtmlMarkupPointer::IsLeftOf(const HtmlMarkupPointer& other) const
{
    bool ok = false;
    return Compare(other, &ok) < 0 && ok;
}

bool HtmlMarkupPointer::IsLeftOfOrEqualTo(const HtmlMarkupPointer& other) const
{
    bool ok = false;
    return Compare(other, &ok) <= 0 && ok;
}

bool HtmlMarkupPointer::IsRightOf(const HtmlMarkupPointer& other) const
{
    bool ok = false;
    return Compare(other, &ok) > 0 && ok;
}

bool HtmlMarkupPointer::IsRightOfOrEqualTo(const HtmlMarkupPointer& other) const
{
    bool ok = false;
    return Compare(other, &ok) >= 0 && ok;
}

// ---- the document's watch --------------------------------------------------------------------

HtmlDocumentWatch::HtmlDocumentWatch(HtmlDocument& document) : document_(document), undo_(*this) {}

HtmlDocumentWatch::~HtmlDocumentWatch()
{
    for (HtmlMarkupPointer* pointer : pointers_) {
        pointer->document_.reset();
        pointer->node_.reset();
        pointer->offset_ = 0;
    }
    pointers_.clear();
    if (counted_)
        --g_watchedDocuments;
}

void HtmlDocumentWatch::UpdateCount()
{
    const bool active = Active();
    if (active == counted_)
        return;
    counted_ = active;
    if (active)
        ++g_watchedDocuments;
    else
        --g_watchedDocuments;
}

void HtmlDocumentWatch::KeepCache(std::unique_ptr<HtmlTreeCache> cache)
{
    if (suspended_ || !cache)
        return;
    const HtmlTreeCache& kind = *cache;
    std::erase_if(caches_, [&kind](const std::unique_ptr<HtmlTreeCache>& kept) {
        const HtmlTreeCache& keptKind = *kept;
        return typeid(keptKind) == typeid(kind);
    });
    caches_.push_back(std::move(cache));
    UpdateCount();
}

const HtmlMarkupPositionIndex* HtmlDocumentWatch::MarkupPositions(const HtmlDocument& document)
{
    if (suspended_)
        return nullptr;
    if (!positions_) {
        // After a change, questions are answered by walks up the tree that add up the kept
        // sizes of what lies before the place. The index visits every node: it is built only
        // once the walks since the change have cost about as much, so that questions that only
        // move the selection over a long document never pay for the whole of it.
        constexpr unsigned long kWalkedQueries = 64;
        constexpr size_t kPositionsPerWalk = 64;   // a walk costs about as much as indexing these
        if (++positionQueries_ <= std::max<size_t>(kWalkedQueries, MarkupSize(document) / kPositionsPerWalk))
            return nullptr;
        positions_ = std::make_unique<HtmlMarkupPositionIndex>(document);
        UpdateCount();
    }
    return positions_.get();
}

void HtmlDocumentWatch::Changed()
{
    ++changes_;
    positionQueries_ = 0;
    if (caches_.empty() && !positions_)
        return;
    std::erase_if(caches_, [](const std::unique_ptr<HtmlTreeCache>& cache) { return !cache->FollowsChanges(); });
    positions_.reset();
    UpdateCount();
}

void HtmlDocumentWatch::Register(HtmlMarkupPointer* pointer)
{
    pointer->slot_ = pointers_.size();
    pointers_.push_back(pointer);
    UpdateCount();
}

void HtmlDocumentWatch::Unregister(HtmlMarkupPointer* pointer)
{
    // The pointer's slot finds it at once, so that a document holding many pointers (every word
    // of a long body, say) does not search its list for each one that goes; the last pointer
    // takes the slot.
    size_t slot = pointer->slot_;
    if (slot >= pointers_.size() || pointers_[slot] != pointer) {
        const auto it = std::find(pointers_.begin(), pointers_.end(), pointer);
        if (it == pointers_.end()) {
            UpdateCount();
            return;
        }
        slot = static_cast<size_t>(it - pointers_.begin());
    }
    pointers_[slot] = pointers_.back();
    pointers_[slot]->slot_ = slot;
    pointers_.pop_back();
    UpdateCount();
}

void HtmlDocumentWatch::Inserted(const HtmlNodePtr& parent, size_t index)
{
    Changed();
    // The end of the text before the new node and the start of the text after it are the same
    // place as the node's own: a pointer at the first with right gravity goes after the new node,
    // one at the second with left gravity before it.
    const auto& children = parent->ChildNodes();
    const HtmlNode* before = index > 0 && index <= children.size() ? children[index - 1].get() : nullptr;
    if (before != nullptr && !IsText(*before))
        before = nullptr;
    const HtmlNode* after = index + 1 < children.size() ? children[index + 1].get() : nullptr;
    if (after != nullptr && !IsText(*after))
        after = nullptr;
    for (HtmlMarkupPointer* p : pointers_) {
        if (p->node_ == parent && (p->offset_ > index || (p->offset_ == index && p->gravity_ == HtmlGravity::Right))) {
            ++p->offset_;
        } else if (before != nullptr && p->node_.get() == before && p->gravity_ == HtmlGravity::Right &&
                   p->offset_ == before->Data().size()) {
            p->node_ = parent;
            p->offset_ = index + 1;
        } else if (after != nullptr && p->node_.get() == after && p->gravity_ == HtmlGravity::Left && p->offset_ == 0) {
            p->node_ = parent;
            p->offset_ = index;
        }
    }
}

void HtmlDocumentWatch::ChildrenWrapped(const HtmlNodePtr& parent, size_t index, size_t count,
                                        const HtmlNodePtr& element)
{
    Changed();
    // The texts the steps look at: the one before the element, the first node that followed it
    // when it went in (a moved child, or the node after it when none moved), and each moved one.
    const auto& siblings = parent->ChildNodes();
    const auto& moved = element->ChildNodes();
    const HtmlNode* before = index > 0 && IsText(*siblings[index - 1]) ? siblings[index - 1].get() : nullptr;
    const HtmlNode* after = count > 0 ? moved[0].get() : index + 1 < siblings.size() ? siblings[index + 1].get() : nullptr;
    if (after != nullptr && !IsText(*after))
        after = nullptr;
    for (HtmlMarkupPointer* p : pointers_) {
        const HtmlNode* node = p->node_.get();
        if (node != parent.get() && node != element.get() &&
            (node == nullptr || !IsText(*node) ||
                                     (node->ParentNode() != parent.get() && node->ParentNode() != element.get())))
            continue;
        const bool right = p->gravity_ == HtmlGravity::Right;
        // The element goes in.
        if (node == parent.get()) {
            if (p->offset_ > index || (p->offset_ == index && right))
                ++p->offset_;
        } else if (node == before && right && p->offset_ == before->Data().size()) {
            p->node_ = parent;
            p->offset_ = index + 1;
        } else if (node == after && !right && p->offset_ == 0) {
            p->node_ = parent;
            p->offset_ = index;
        }
        // Each child moves from the place after the element to the element's end: a place in
        // the parent after them comes back by one for each, up to the place after the element.
        if (p->node_ == parent) {
            if (p->offset_ > index + 1)
                p->offset_ = std::max(index + 1, p->offset_ - std::min(count, p->offset_));
            continue;
        }
        for (size_t m = 0; m < count; ++m) {
            if (p->node_ == parent) {
                if (p->offset_ > index + 1)
                    --p->offset_;
            } else if (p->node_ == element) {
                if (p->offset_ > m || (p->offset_ == m && right))
                    ++p->offset_;
            } else if (m > 0 && p->node_ == moved[m - 1] && right && IsText(*moved[m - 1]) &&
                       p->offset_ == moved[m - 1]->Data().size()) {
                p->node_ = element;
                p->offset_ = m + 1;
            }
        }
    }
}

void HtmlDocumentWatch::Removing(const HtmlNodePtr& parent, size_t index, const HtmlNodePtr& node, bool moving)
{
    Changed();
    // A pointer inside the node is found by a climb from the pointer to the root, unless the node
    // has no children (only a pointer at it is inside) or, with many pointers (the occurrences of
    // a search, say), the node is small enough to be listed and each pointer looked up instead.
    constexpr size_t kClimbedPointers = 16;
    constexpr size_t kListedNodes = 64;
    const bool leaf = node->ChildNodes().empty();
    std::vector<const HtmlNode*> inside;
    if (!moving && !leaf && pointers_.size() > kClimbedPointers) {
        inside.push_back(node.get());
        for (size_t i = 0; i < inside.size() && inside.size() <= kListedNodes; ++i) {
            const auto& children = inside[i]->ChildNodes();
            for (size_t c = 0; c < children.size() && inside.size() <= kListedNodes; ++c)
                inside.push_back(children[c].get());
        }
        if (inside.size() > kListedNodes)
            inside.clear();
        std::sort(inside.begin(), inside.end());
    }
    const auto holds = [&](const HtmlNode* at) {
        if (leaf)
            return at == node.get();
        if (!inside.empty())
            return std::binary_search(inside.begin(), inside.end(), at);
        return IsInclusiveAncestor(node.get(), at);
    };
    for (HtmlMarkupPointer* p : pointers_) {
        if (p->node_ == parent) {
            if (p->offset_ > index)
                --p->offset_;
        } else if (!moving && holds(p->node_.get())) {
            p->node_ = parent;
            p->offset_ = index;
        }
    }
}

void HtmlDocumentWatch::DataChanged(const HtmlNodePtr& node, size_t offset, size_t removed, size_t inserted,
                                    bool endFollows)
{
    Changed();
    for (HtmlMarkupPointer* p : pointers_) {
        if (p->node_ != node)
            continue;
        if (p->offset_ > offset + removed) {
            p->offset_ = p->offset_ - removed + inserted;
        } else if (endFollows && p->offset_ == offset + removed) {
            p->offset_ = offset + inserted;
        } else if (p->offset_ > offset || (removed == 0 && p->offset_ == offset && p->gravity_ == HtmlGravity::Right)) {
            p->offset_ = p->gravity_ == HtmlGravity::Right ? offset + inserted : offset;
        }
    }
}

void HtmlDocumentWatch::TextSplit(const HtmlNodePtr& node, size_t offset, const HtmlNodePtr& rest,
                                  const HtmlNodePtr& parent, size_t restIndex)
{
    Changed();
    for (HtmlMarkupPointer* p : pointers_) {
        if (p->node_ == node && p->offset_ > offset) {
            p->node_ = rest;
            p->offset_ -= offset;
        } else if (p->node_ == parent && p->offset_ >= restIndex) {
            ++p->offset_;
        }
    }
}

void HtmlDocumentWatch::SplittingElement(const HtmlNodePtr& element, size_t offset)
{
    splitPointers_.clear();
    for (HtmlMarkupPointer* p : pointers_) {
        if (p->node_ == element && p->offset_ > offset)
            splitPointers_.emplace_back(p, p->offset_ - offset);
    }
}

void HtmlDocumentWatch::TakeSplitPointers(const HtmlNodePtr& copy)
{
    for (const auto& [pointer, offset] : splitPointers_) {
        // Only pointers still registered (none is destroyed while the children move).
        if (std::find(pointers_.begin(), pointers_.end(), pointer) == pointers_.end())
            continue;
        pointer->node_ = copy;
        pointer->offset_ = std::min(offset, copy->ChildNodes().size());
    }
    splitPointers_.clear();
}

void HtmlDocumentWatch::Record(HtmlChange&& change)
{
    Changed();
    for (const auto& cache : caches_)
        cache->Follow(change);
    undo_.Record(std::move(change));
}

void HtmlDocumentWatch::Reset()
{
    Changed();
    caches_.clear();
    for (HtmlMarkupPointer* pointer : pointers_) {
        pointer->document_.reset();
        pointer->node_.reset();
        pointer->offset_ = 0;
    }
    pointers_.clear();
    undo_.Clear();
    UpdateCount();
}

void HtmlDocumentWatch::Suspend(bool suspend)
{
    Changed();
    caches_.clear();
    suspended_ = suspend;
    UpdateCount();
}

// ---- undo log --------------------------------------------------------------------------------

HtmlChange HtmlChange::Tree(Kind kind, HtmlNodePtr node, HtmlNodePtr parent, size_t index)
{
    HtmlChange change;
    change.kind = kind;
    change.node = std::move(node);
    change.parent = std::move(parent);
    change.index = index;
    return change;
}

HtmlChange HtmlChange::Moved(HtmlNodePtr node, HtmlNodePtr parent, size_t index, HtmlNodePtr toParent,
                             size_t toIndex)
{
    HtmlChange change = Tree(Kind::Move, std::move(node), std::move(parent), index);
    change.toParent = std::move(toParent);
    change.toIndex = toIndex;
    return change;
}

HtmlChange HtmlChange::Data(HtmlNodePtr node, std::u16string removed, size_t head, size_t tail,
                            std::u16string_view inserted)
{
    HtmlChange change;
    change.kind = Kind::Data;
    change.node = std::move(node);
    change.index = head;
    change.toIndex = tail;
    change.before = std::move(removed);
    change.middle = inserted;
    return change;
}

HtmlChange HtmlChange::SplitOff(HtmlNodePtr node, size_t offset, HtmlNodePtr rest)
{
    HtmlChange change = Data(std::move(node), {}, offset, 0, {});
    change.toParent = std::move(rest);
    return change;
}

HtmlChange HtmlChange::Attributes(HtmlNodePtr node, std::vector<HtmlAttribute> before,
                                  std::vector<HtmlAttribute> after)
{
    HtmlChange change;
    change.kind = Kind::Attributes;
    change.node = std::move(node);
    change.attributes = std::make_unique<AttributeLists>(AttributeLists{std::move(before), std::move(after)});
    return change;
}

HtmlChange HtmlChange::Wrapped(HtmlNodePtr element, HtmlNodePtr parent, size_t index, size_t count)
{
    HtmlChange change = Tree(Kind::Wrap, std::move(element), std::move(parent), index);
    change.toIndex = count;
    return change;
}

HtmlChange HtmlChange::MovedTail(HtmlNodePtr parent, size_t index, size_t count, HtmlNodePtr container)
{
    HtmlChange change = Tree(Kind::MoveTail, std::move(container), std::move(parent), index);
    change.toIndex = count;
    return change;
}

void HtmlChangeList::push_back(HtmlChange&& change)
{
    if (blocks_.empty() || blocks_.back().size() == kBlock) {
        blocks_.emplace_back();
        if (blocks_.size() > 1)
            blocks_.back().reserve(kBlock);
    }
    blocks_.back().push_back(std::move(change));
}

bool HtmlUndoLog::Enable(bool enable)
{
    if (!enable) {
        if (depth_ > 0)
            return false;
        Clear();
    }
    enabled_ = enable;
    watch_.UpdateCount();
    return true;
}

void HtmlUndoLog::Clear()
{
    undo_.clear();
    redo_.clear();
    if (open_)
        open_->changes.clear();
}

void HtmlUndoLog::BeginUnit(const std::u16string& description)
{
    if (depth_++ == 0)
        open_ = std::make_shared<HtmlUndoUnit>(HtmlUndoUnit{description, {}});
    else if (open_->description.empty())
        open_->description = description;   // an outer unit without a name takes the first inner one's
}

bool HtmlUndoLog::EndUnit()
{
    if (depth_ == 0)
        return false;
    if (--depth_ == 0) {
        if (enabled_ && !open_->changes.empty()) {
            undo_.push_back(open_);
            redo_.clear();
        }
        open_.reset();
    }
    return true;
}

void HtmlUndoLog::Record(HtmlChange&& change)
{
    if (!enabled_ || replaying_)
        return;
    const HtmlNode* document = &watch_.document_;
    if (change.parent.get() == document)
        change.parent.reset();
    if (change.toParent.get() == document)
        change.toParent.reset();
    if (open_) {
        open_->changes.push_back(std::move(change));
        return;
    }
    auto unit = std::make_shared<HtmlUndoUnit>();
    unit->changes.push_back(std::move(change));
    undo_.push_back(std::move(unit));
    redo_.clear();
}

void HtmlUndoLog::Apply(const HtmlChange& change, bool undo)
{
    using Kind = HtmlChange::Kind;
    const auto orDocument = [this](const HtmlNodePtr& parent) {
        return parent ? parent : watch_.document_.shared_from_this();
    };
    switch (change.kind) {
    case Kind::Insert:
    case Kind::Remove:
        if ((change.kind == Kind::Insert) == undo)
            HtmlMutation::Remove(change.node);
        else
            HtmlMutation::Insert(orDocument(change.parent), change.index, change.node);
        break;
    case Kind::Move:
        if (undo)
            HtmlMutation::Insert(orDocument(change.parent), change.index, change.node);
        else
            HtmlMutation::Insert(orDocument(change.toParent), change.toIndex, change.node);
        break;
    case Kind::Data:
        if (const HtmlNodePtr& rest = change.toParent) {
            // The characters a split took are those of the text split off, as it was then:
            // every later change to it is undone first, and it is redone before them.
            HtmlMutation::ReplaceData(change.node, change.index, undo ? 0 : rest->Data().size(),
                                      undo ? rest->Data() : std::u16string());
            break;
        }
        HtmlMutation::ReplaceData(change.node, change.index, (undo ? change.middle : change.before).size(),
                                  undo ? change.before : change.middle);
        break;
    case Kind::Wrap: {
        // The inserts the change stands for, one by one (backwards for undo).
        const HtmlNodePtr parent = orDocument(change.parent);
        if (undo) {
            for (size_t moved = change.toIndex; moved > 0 && moved <= change.node->ChildNodes().size(); --moved)
                HtmlMutation::Insert(parent, change.index + 1, change.node->ChildNodes()[moved - 1]);
            HtmlMutation::Remove(change.node);
        } else {
            HtmlMutation::Insert(parent, change.index, change.node);
            for (size_t moved = 0; moved < change.toIndex && change.index + 1 < parent->ChildNodes().size(); ++moved)
                HtmlMutation::Insert(change.node, moved, parent->ChildNodes()[change.index + 1]);
        }
        break;
    }
    case Kind::MoveTail: {
        // The moves the change stands for, one by one: undo puts back the first moved first,
        // as undoing the single moves would.
        const HtmlNodePtr parent = orDocument(change.parent);
        const HtmlNodePtr& container = change.node;
        const size_t count = change.toIndex;
        if (undo) {
            if (count > container->ChildNodes().size())
                break;
            const size_t at = container->ChildNodes().size() - count;
            for (size_t moved = 0; moved < count; ++moved)
                HtmlMutation::Insert(parent, change.index + moved, container->ChildNodes()[at]);
        } else {
            const size_t at = container->ChildNodes().size();
            for (size_t left = count; left > 0 && change.index + left <= parent->ChildNodes().size(); --left)
                HtmlMutation::Insert(container, at, parent->ChildNodes()[change.index + left - 1]);
        }
        break;
    }
    case Kind::Attributes:
        if (change.attributes)
            HtmlMutation::SetAttributes(AsElement(change.node),
                                        undo ? change.attributes->before : change.attributes->after);
        break;
    }
}

bool HtmlUndoLog::UndoTo(const HtmlUndoUnit* unit)
{
    if (depth_ > 0 || undo_.empty())
        return false;
    if (unit != nullptr && std::none_of(undo_.begin(), undo_.end(), [&](const auto& u) { return u.get() == unit; }))
        return false;
    replaying_ = true;
    while (!undo_.empty()) {
        HtmlUndoUnitPtr top = undo_.back();
        undo_.pop_back();
        top->changes.ForEachBackwards([this](const HtmlChange& change) { Apply(change, true); });
        redo_.push_back(top);
        if (unit == nullptr || top.get() == unit)
            break;
    }
    replaying_ = false;
    return true;
}

bool HtmlUndoLog::RedoTo(const HtmlUndoUnit* unit)
{
    if (depth_ > 0 || redo_.empty())
        return false;
    if (unit != nullptr && std::none_of(redo_.begin(), redo_.end(), [&](const auto& u) { return u.get() == unit; }))
        return false;
    replaying_ = true;
    while (!redo_.empty()) {
        HtmlUndoUnitPtr top = redo_.back();
        redo_.pop_back();
        top->changes.ForEach([this](const HtmlChange& change) { Apply(change, false); });
        undo_.push_back(top);
        if (unit == nullptr || top.get() == unit)
            break;
    }
    replaying_ = false;
    return true;
}

std::vector<HtmlUndoUnitPtr> HtmlUndoLog::Undoable() const
{
    return {undo_.rbegin(), undo_.rend()};
}

std::vector<HtmlUndoUnitPtr> HtmlUndoLog::Redoable() const
{
    return {redo_.rbegin(), redo_.rend()};
}

bool HtmlUndoLog::LastUndoDescription(std::u16string& description) const
{
    description.clear();
    if (undo_.empty())
        return false;
    description = undo_.back()->description;
    return true;
}

bool HtmlUndoLog::LastRedoDescription(std::u16string& description) const
{
    description.clear();
    if (redo_.empty())
        return false;
    description = redo_.back()->description;
    return true;
}

// ---- the change funnel -----------------------------------------------------------------------

HtmlDocument* HtmlMutation::WatchingDocument(const HtmlNode* node)
{
    if (node == nullptr || g_watchedDocuments.load(std::memory_order_relaxed) == 0)
        return nullptr;
    const HtmlNode* root = node->TreeRoot();
    if (root->Kind() != HtmlNodeKind::Document)
        return nullptr;
    auto* document = const_cast<HtmlDocument*>(root->AsDocument());
    if (document == nullptr || document->WatchIfAny() == nullptr || !document->WatchIfAny()->Active())
        return nullptr;
    return document;
}

bool HtmlMutation::Insert(const HtmlNodePtr& parentRef, size_t index, const HtmlNodePtr& nodeRef)
{
    // Copies: the arguments may be entries of the child lists changed below.
    const HtmlNodePtr parent = parentRef;
    const HtmlNodePtr node = nodeRef;
    if (!parent || !parent->CanAdopt(node))
        return false;
    HtmlNodePtr oldParent = node->Parent();
    size_t oldIndex = 0;
    HtmlDocument* oldDocument = nullptr;
    HtmlDocument* newDocument = WatchingDocument(parent.get());
    if (oldParent) {
        oldIndex = node->IndexInParent();
        oldDocument = WatchingDocument(oldParent.get());
    }
    // A node taken from a detached subtree into the document is a move too: undo puts it back
    // where it was, so that the subtree is whole again when undo brings it back.
    const bool moving = oldParent && newDocument != nullptr && (oldDocument == newDocument || oldDocument == nullptr);
    HtmlNodePtr share;   // the old parent's share of the node, handed on to the new parent
    if (oldParent) {
        if (oldDocument != nullptr)
            oldDocument->WatchIfAny()->Removing(oldParent, oldIndex, node, moving);
        HtmlSubtreeFacts::Leaving(oldParent.get(), node.get());
        share = oldParent->TakeChild(oldIndex);
        if (oldDocument != nullptr && !moving)
            oldDocument->WatchIfAny()->Record(HtmlChange::Tree(HtmlChange::Kind::Remove, node, oldParent, oldIndex));
    }
    index = std::min(index, parent->children_.size());
    parent->PutChild(index, share ? std::move(share) : node);
    HtmlSubtreeFacts::Joined(parent.get(), node.get());
    if (newDocument != nullptr) {
        HtmlDocumentWatch* watch = newDocument->WatchIfAny();
        watch->Inserted(parent, index);
        if (moving)
            watch->Record(HtmlChange::Moved(node, oldParent, oldIndex, parent, index));
        else
            watch->Record(HtmlChange::Tree(HtmlChange::Kind::Insert, node, parent, index));
    }
    return true;
}

bool HtmlMutation::WrapChildren(const HtmlNodePtr& parentRef, size_t index, size_t count, const HtmlElementPtr& elementRef)
{
    const HtmlNodePtr parent = parentRef;
    const HtmlElementPtr element = elementRef;
    if (!parent || !element || element->Parent() || !element->children_.empty() || !parent->CanAdopt(element) ||
        index > parent->children_.size() || count > parent->children_.size() - index)
        return false;
    HtmlDocument* document = WatchingDocument(parent.get());
    HtmlDocumentWatch* watch = document != nullptr ? document->WatchIfAny() : nullptr;
    // As Insert puts the element in, then moves each child (none of which can hold the new
    // element) into it, all but the records.
    parent->PutChild(index, element);
    HtmlSubtreeFacts::Joined(parent.get(), element.get());
    for (size_t moved = 0; moved < count; ++moved) {
        const HtmlNode* node = parent->children_[index + 1].get();
        // A child moving down into the element leaves the sums above the element as they were.
        const bool kept = HtmlSubtreeFacts::MovingInto(element.get(), node);
        if (!kept)
            HtmlSubtreeFacts::Leaving(parent.get(), node);
        HtmlNodePtr share = parent->TakeChild(index + 1);
        element->PutChild(moved, std::move(share));
        if (!kept)
            HtmlSubtreeFacts::Joined(element.get(), node);
    }
    if (watch != nullptr) {
        watch->ChildrenWrapped(parent, index, count, element);
        watch->Record(HtmlChange::Wrapped(element, parent, index, count));
    }
    return true;
}

bool HtmlMutation::MoveChildrenTo(const HtmlNodePtr& parentRef, size_t index, const HtmlNodePtr& containerRef)
{
    const HtmlNodePtr parent = parentRef;
    const HtmlNodePtr container = containerRef;
    if (!parent || !container || container == parent || index > parent->children_.size() ||
        container->Kind() == HtmlNodeKind::Text ||
        container->Kind() == HtmlNodeKind::Comment || container->Kind() == HtmlNodeKind::Document)
        return false;
    const size_t count = parent->children_.size() - index;
    if (count == 0)
        return true;
    // The container must stay outside what moves.
    for (const HtmlNode* at = container.get(); at != nullptr; at = at->ParentNode()) {
        if (at->ParentNode() == parent.get() && at->IndexInParent() >= index)
            return false;
    }
    HtmlDocument* document = WatchingDocument(parent.get());
    if (document != WatchingDocument(container.get()))
        return false;
    HtmlDocumentWatch* watch = document != nullptr ? document->WatchIfAny() : nullptr;
    const size_t at = container->children_.size();
    for (size_t i = parent->children_.size(); i > index; --i) {
        const HtmlNodePtr node = parent->children_[i - 1];
        if (watch != nullptr)
            watch->Removing(parent, i - 1, node, true);
        HtmlSubtreeFacts::Leaving(parent.get(), node.get());
        HtmlNodePtr share = parent->TakeChild(i - 1);
        container->PutChild(at, std::move(share));
        HtmlSubtreeFacts::Joined(container.get(), node.get());
        if (watch != nullptr)
            watch->Inserted(container, at);
    }
    if (watch != nullptr)
        watch->Record(HtmlChange::MovedTail(parent, index, count, container));
    return true;
}

bool HtmlMutation::Remove(const HtmlNodePtr& nodeRef)
{
    const HtmlNodePtr node = nodeRef;   // the argument may be an entry of the child list
    if (!node)
        return false;
    HtmlNodePtr parent = node->Parent();
    if (!parent)
        return false;
    const size_t index = node->IndexInParent();
    HtmlDocument* document = WatchingDocument(parent.get());
    if (document != nullptr)
        document->WatchIfAny()->Removing(parent, index, node, false);
    HtmlSubtreeFacts::Leaving(parent.get(), node.get());
    parent->TakeChild(index);
    if (document != nullptr)
        document->WatchIfAny()->Record(HtmlChange::Tree(HtmlChange::Kind::Remove, node, parent, index));
    return true;
}

void HtmlMutation::SetData(const HtmlNodePtr& node, std::u16string data)
{
    if (!node)
        return;
    HtmlDocument* document = WatchingDocument(node.get());
    node->unitIndex_.reset();
    if (document == nullptr) {
        const size_t oldSize = node->data_.size();
        node->data_ = std::move(data);
        HtmlSubtreeFacts::TextResized(node.get(), oldSize);
        return;
    }
    std::u16string before = std::move(node->data_);
    node->data_ = std::move(data);
    HtmlSubtreeFacts::TextResized(node.get(), before.size());
    // Pointers in the text keep their place in the part the two texts share: only the changed
    // middle (whole characters) moves them, as a splice would, so that an undone or redone
    // typing leaves no pointer inside a character.
    const std::u16string& after = node->data_;
    const size_t shorter = std::min(before.size(), after.size());
    size_t head = 0;
    while (head < shorter && before[head] == after[head])
        ++head;
    if (SplitsSurrogatePairAt(before, head) || SplitsSurrogatePairAt(after, head))
        --head;
    size_t tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    if (SplitsSurrogatePairAt(before, before.size() - tail) || SplitsSurrogatePairAt(after, after.size() - tail))
        --tail;
    HtmlDocumentWatch* watch = document->WatchIfAny();
    const size_t removed = before.size() - head - tail;
    const size_t inserted = after.size() - head - tail;
    watch->DataChanged(node, head, removed, inserted, true);
    watch->Record(HtmlChange::Data(node, before.substr(head, removed), head, tail,
                                   std::u16string_view(after).substr(head, inserted)));
}

void HtmlMutation::ReplaceData(const HtmlNodePtr& node, size_t offset, size_t count, const std::u16string& replacement)
{
    if (!node)
        return;
    std::u16string& data = node->data_;
    offset = std::min(offset, data.size());
    count = std::min(count, data.size() - offset);
    HtmlDocument* document = WatchingDocument(node.get());
    const std::u16string removed = data.substr(offset, count);
    const size_t oldSize = data.size();
    data.replace(offset, count, replacement);
    if (node->unitIndex_)
        node->unitIndex_->Splice(data, offset, count, replacement.size());
    HtmlSubtreeFacts::TextResized(node.get(), oldSize);
    if (document == nullptr)
        return;
    // The part the two texts share, found as SetData finds it (so that pointers move alike),
    // read from the text now and the characters taken out.
    const std::u16string& after = data;
    const auto beforeAt = [&](size_t i) {
        return i < offset ? data[i] : i < offset + count ? removed[i - offset] : data[i - count + replacement.size()];
    };
    const auto splitsBefore = [&](size_t at) {
        return at > 0 && at < oldSize && beforeAt(at - 1) >= 0xD800 && beforeAt(at - 1) <= 0xDBFF &&
               beforeAt(at) >= 0xDC00 && beforeAt(at) <= 0xDFFF;
    };
    const size_t shorter = std::min(oldSize, after.size());
    size_t head = offset;
    while (head < shorter && beforeAt(head) == after[head])
        ++head;
    if (splitsBefore(head) || SplitsSurrogatePairAt(after, head))
        --head;
    size_t tail = std::min(oldSize - offset - count, shorter - head);
    while (tail < shorter - head && beforeAt(oldSize - 1 - tail) == after[after.size() - 1 - tail])
        ++tail;
    if (splitsBefore(oldSize - tail) || SplitsSurrogatePairAt(after, after.size() - tail))
        --tail;
    document->WatchIfAny()->DataChanged(node, head, oldSize - head - tail, after.size() - head - tail, true);
}

void HtmlMutation::SpliceData(const HtmlNodePtr& node, size_t offset, size_t removed, const std::u16string& text)
{
    if (!node)
        return;
    std::u16string& data = node->data_;
    offset = std::min(offset, data.size());
    removed = std::min(removed, data.size() - offset);
    HtmlDocument* document = WatchingDocument(node.get());
    std::u16string taken = document != nullptr ? data.substr(offset, removed) : std::u16string();
    const size_t oldSize = data.size();
    data.replace(offset, removed, text);
    if (node->unitIndex_)
        node->unitIndex_->Splice(data, offset, removed, text.size());
    HtmlSubtreeFacts::TextResized(node.get(), oldSize);
    if (document == nullptr)
        return;
    HtmlDocumentWatch* watch = document->WatchIfAny();
    watch->DataChanged(node, offset, removed, text.size());
    const size_t tail = oldSize - offset - removed;
    watch->Record(HtmlChange::Data(node, std::move(taken), offset, tail, text));
}

bool SplitsSurrogatePairAt(const std::u16string& text, size_t at)
{
    return at > 0 && at < text.size() && text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF && text[at] >= 0xDC00 &&
           text[at] <= 0xDFFF;
}

HtmlNodePtr HtmlMutation::SplitText(const HtmlNodePtr& nodeRef, size_t offset)
{
    const HtmlNodePtr node = nodeRef;   // the argument may be an entry of the child list
    if (!node || !IsText(*node))
        return nullptr;
    HtmlNodePtr parent = node->Parent();
    if (!parent)
        return nullptr;
    offset = std::min(offset, node->data_.size());
    if (SplitsSurrogatePairAt(node->data_, offset))
        ++offset;   // never markup between the halves of a character
    // The shorter part is copied: the longer keeps the text's storage.
    std::u16string& data = node->data_;
    HtmlNodePtr rest;
    if (offset >= data.size() - offset) {
        rest = HtmlNode::CreateText(data.substr(offset));
        data.resize(offset);
    } else {
        std::u16string head = data.substr(0, offset);
        data.erase(0, offset);
        rest = HtmlNode::CreateText(std::move(data));
        data = std::move(head);
    }
    if (node->unitIndex_)
        node->unitIndex_->Truncate(offset);
    const size_t restIndex = node->IndexInParent() + 1;
    parent->PutChild(restIndex, rest);
    HtmlSubtreeFacts::TextSplit(node.get(), rest.get());
    if (HtmlDocument* document = WatchingDocument(parent.get())) {
        HtmlDocumentWatch* watch = document->WatchIfAny();
        watch->TextSplit(node, offset, rest, parent, restIndex);
        watch->Record(HtmlChange::SplitOff(node, offset, rest));
        watch->Record(HtmlChange::Tree(HtmlChange::Kind::Insert, rest, parent, restIndex));
    }
    return rest;
}

void HtmlMutation::SetAttributes(const HtmlElementPtr& element, std::vector<HtmlAttribute> attributes)
{
    if (!element)
        return;
    HtmlDocument* document = WatchingDocument(element.get());
    if (document == nullptr) {
        element->attributes_ = std::move(attributes);
        return;
    }
    std::vector<HtmlAttribute> before = std::move(element->attributes_);
    element->attributes_ = std::move(attributes);
    document->WatchIfAny()->Record(
        HtmlChange::Attributes(element, std::move(before), element->attributes_));
}

HtmlChangeBatch::HtmlChangeBatch(const HtmlNode* node, const std::u16string& description)
{
    HtmlDocument* document = HtmlMutation::WatchingDocument(node);
    if (document == nullptr)
        return;
    document_ = std::static_pointer_cast<HtmlDocument>(document->shared_from_this());
    document->WatchIfAny()->UndoLog().BeginUnit(description);
}

HtmlChangeBatch::~HtmlChangeBatch()
{
    if (document_)
        document_->Watch().UndoLog().EndUnit();
}

// ---- markup services -------------------------------------------------------------------------

namespace HtmlMarkupServices {

namespace {

// Moves a pointer that stands in a text to the text's parent, cutting the text in two when
// the pointer is inside it.
void LeaveText(HtmlMarkupPointer& pointer)
{
    HtmlNodePtr text = pointer.Node();
    if (!text || !IsText(*text))
        return;
    HtmlNodePtr parent = text->Parent();
    const size_t offset = pointer.Offset();
    if (offset == 0) {
        pointer.MoveTo(parent, text->IndexInParent());
        return;
    }
    if (offset < text->Data().size())
        HtmlMutation::SplitText(text, offset);
    pointer.MoveTo(parent, text->IndexInParent() + 1);
}

// Splits the element at the child offset: the children from there on go to a copy of the
// element inserted after it, and so do the pointers among them. Null when that cannot be done.
HtmlElementPtr SplitChildrenOff(const HtmlNodePtr& container, size_t offset)
{
    const HtmlNodePtr parent = container->Parent();
    if (!parent || !container->IsElement())
        return nullptr;
    HtmlElementPtr copy = static_cast<const HtmlElement&>(*container).ShallowCopy();
    if (!copy || !HtmlMutation::Insert(parent, container->IndexInParent() + 1, copy))
        return nullptr;
    HtmlDocument* document = HtmlMutation::WatchingDocument(container.get());
    HtmlDocumentWatch* watch = document != nullptr ? document->WatchIfAny() : nullptr;
    if (watch != nullptr)
        watch->SplittingElement(container, offset);
    while (container->ChildNodes().size() > offset)
        HtmlMutation::Insert(copy, copy->ChildNodes().size(), container->ChildNodes()[offset]);
    if (watch != nullptr)
        watch->TakeSplitPointers(copy);
    return copy;
}

// Climbs from the pointer's container up to the ancestor, splitting each element on the way
// at the pointer: the content after it goes into a copy of the element that follows it.
bool SplitUpTo(HtmlMarkupPointer& pointer, const HtmlNodePtr& ancestor)
{
    while (pointer.Node() != ancestor) {
        HtmlNodePtr container = pointer.Node();
        HtmlNodePtr parent = container ? container->Parent() : nullptr;
        if (!parent || !container->IsElement())
            return false;
        const size_t offset = pointer.Offset();
        const size_t at = container->IndexInParent();
        const size_t count = container->ChildNodes().size();
        // Other pointers in the content after the split follow it into the copy.
        if (offset > 0 && offset < count && !SplitChildrenOff(container, offset))
            return false;
        if (!pointer.MoveTo(parent, offset == 0 ? at : at + 1))
            return false;
    }
    return true;
}

bool SameDocumentInOrder(HtmlMarkupPointer& start, HtmlMarkupPointer& end, HtmlMarkupPointer*& first,
                         HtmlMarkupPointer*& second)
{
    bool ok = false;
    const int order = start.Compare(end, &ok);
    if (!ok)
        return false;
    first = order <= 0 ? &start : &end;
    second = order <= 0 ? &end : &start;
    return true;
}

} // namespace

HtmlElementPtr CreateElement(const std::u16string& tagName, const std::u16string& attributes)
{
    HtmlElementPtr element = HtmlElement::Create(tagName);
    if (!element || attributes.empty())
        return element;
    std::vector<HtmlNodePtr> nodes;
    if (!ParseHtmlFragment(u"<SPAN " + attributes + u">", u"DIV", nodes))
        return element;
    for (const HtmlNodePtr& node : nodes) {
        if (node->IsElement()) {
            for (const HtmlAttribute& attribute : static_cast<const HtmlElement&>(*node).Attributes())
                element->AddParsedAttribute(attribute);
            break;
        }
    }
    return element;
}

bool InsertElement(const HtmlElementPtr& element, HtmlMarkupPointer& start, HtmlMarkupPointer& end)
{
    HtmlMarkupPointer* first = nullptr;
    HtmlMarkupPointer* second = nullptr;
    if (!element || element->Parent() || !SameDocumentInOrder(start, end, first, second))
        return false;
    HtmlDocumentPtr document = first->Container();
    HtmlChangeBatch batch(document.get());
    // Working pointers, live through the splits below.
    HtmlMarkupPointer from;
    HtmlMarkupPointer to;
    from.MoveToPointer(*first);
    to.MoveToPointer(*second);
    to.SetGravity(HtmlGravity::Right);
    LeaveText(from);
    LeaveText(to);
    // The nearest container that holds both.
    // The chains are short (the depth of the tree): a list searched from its end, where the
    // containers nearest the body are.
    std::vector<const HtmlNode*> fromChain;
    for (const HtmlNode* n = from.Node().get(); n != nullptr; n = n->ParentNode())
        fromChain.push_back(n);
    const HtmlNode* shared = to.Node().get();
    while (shared != nullptr && std::find(fromChain.rbegin(), fromChain.rend(), shared) == fromChain.rend())
        shared = shared->ParentNode();
    const HtmlNodePtr common =
        shared != nullptr ? std::const_pointer_cast<HtmlNode>(shared->shared_from_this()) : nullptr;
    if (!common || !SplitUpTo(from, common) || !SplitUpTo(to, common))
        return false;
    const size_t begin = from.Offset();
    const size_t stop = std::max(begin, to.Offset());
    // One change for the element and the content it takes.
    if (!element->IsVoid() && stop <= common->ChildNodes().size() &&
        HtmlMutation::WrapChildren(common, begin, stop - begin, element))
        return true;
    if (!HtmlMutation::Insert(common, begin, element))
        return false;
    if (element->IsVoid())
        return true;
    for (size_t i = begin; i < stop; ++i)
        HtmlMutation::Insert(element, element->ChildNodes().size(), common->ChildNodes()[begin + 1]);
    return true;
}

HtmlElementPtr SplitElement(const HtmlElementPtr& element, HtmlMarkupPointer& at)
{
    if (!element || !element->Parent() || !at.IsPositioned() || !IsInclusiveAncestor(element.get(), at.Node().get()))
        return nullptr;
    HtmlChangeBatch batch(element.get());
    LeaveText(at);
    if (!SplitUpTo(at, element))
        return nullptr;
    HtmlElementPtr copy = SplitChildrenOff(element, at.Offset());
    if (copy)
        at.MoveToContent(copy, true);
    return copy;
}

bool InsertText(const std::u16string& text, HtmlMarkupPointer& at)
{
    HtmlNodePtr node = at.Node();
    if (!node)
        return false;
    if (IsText(*node)) {
        if (!text.empty())
            HtmlMutation::SpliceData(node, at.Offset(), 0, text);
        return true;
    }
    if (!node->IsElement())
        return false;
    if (text.empty())
        return true;
    return HtmlMutation::Insert(node, at.Offset(), HtmlNode::CreateText(text));
}

bool Remove(HtmlMarkupPointer& start, HtmlMarkupPointer& end)
{
    HtmlMarkupPointer* first = nullptr;
    HtmlMarkupPointer* second = nullptr;
    if (!SameDocumentInOrder(start, end, first, second))
        return false;
    HtmlDocumentPtr document = first->Container();
    HtmlChangeBatch batch(document.get());
    HtmlNodePtr startText = first->Node();
    HtmlNodePtr endText = second->Node();
    if (startText == endText && IsText(*startText)) {
        HtmlMutation::SpliceData(startText, first->Offset(), second->Offset() - first->Offset(), u"");
        return true;
    }
    // Cut texts: the end of the first, the start of the last.
    size_t startCut = 0;
    size_t endCut = 0;
    Place cursor{first->Node(), first->Offset()};
    Place stop{second->Node(), second->Offset()};
    if (IsText(*startText)) {
        const size_t offset = first->Offset();
        cursor = {startText->Parent(), startText->IndexInParent() + (offset > 0 ? 1 : 0)};
        if (offset > 0)
            startCut = offset;
        else
            startText.reset();
    } else {
        startText.reset();
    }
    if (IsText(*endText)) {
        const size_t offset = second->Offset();
        const bool whole = offset >= endText->Data().size();
        stop = {endText->Parent(), endText->IndexInParent() + (whole ? 1 : 0)};
        if (!whole)
            endCut = offset;
        else
            endText.reset();
    } else {
        endText.reset();
    }
    std::vector<HtmlNodePtr> gone;
    while (cursor.node && !(cursor.node == stop.node && cursor.offset == stop.offset)) {
        const auto& children = cursor.node->ChildNodes();
        if (cursor.offset < children.size()) {
            const HtmlNodePtr& child = children[cursor.offset];
            if (IsInclusiveAncestor(child.get(), stop.node.get())) {
                cursor = {child, 0};
            } else {
                gone.push_back(child);
                ++cursor.offset;
            }
            continue;
        }
        HtmlNodePtr parent = cursor.node->Parent();
        if (!parent)
            break;
        cursor = {parent, cursor.node->IndexInParent() + 1};
    }
    if (startText)
        HtmlMutation::SpliceData(startText, startCut, std::u16string::npos, u"");
    if (endText)
        HtmlMutation::SpliceData(endText, 0, endCut, u"");
    // The last first: the nodes before each keep their indexes, which their parents find at
    // once (from the front, each removal would move every later sibling's index, and finding it
    // again would take time growing with the square of the nodes removed).
    for (auto node = gone.rbegin(); node != gone.rend(); ++node)
        HtmlMutation::Remove(*node);
    return true;
}

HtmlDocumentPtr ParseString(const std::u16string& html, HtmlMarkupPointer* start, HtmlMarkupPointer* end)
{
    HtmlDocumentPtr document = HtmlDocument::Create();
    if (!document->Write(html))
        return nullptr;
    HtmlElementPtr body = document->Body();
    if (start != nullptr) {
        if (body)
            start->MoveToContent(body, true);
        else
            start->MoveToContainer(document, true);
    }
    if (end != nullptr) {
        if (body)
            end->MoveToContent(body, false);
        else
            end->MoveToContainer(document, false);
    }
    return document;
}

void BeginUndoUnit(const HtmlDocumentPtr& document, const std::u16string& title)
{
    if (document)
        document->Watch().UndoLog().BeginUnit(title);
}

bool EndUndoUnit(const HtmlDocumentPtr& document)
{
    return document && document->Watch().UndoLog().EndUnit();
}

} // namespace HtmlMarkupServices
