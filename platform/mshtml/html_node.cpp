/*
 * Keeps an HTML node tree in which each child holds its own owning share in heldByParent_, while
 * the parent's list keeps plain pointers and the child keeps both a weak and a plain pointer back
 * to its parent. Public edits (insert, remove, attribute and data changes) go through
 * HtmlMutation, grouped by HtmlChangeBatch, while the parser builds trees directly through
 * AppendParsedChild and PutChild. Root lookups are cached per node and checked against one shared
 * stamp, which is raised whenever a node with children leaves its tree. Freeing a deep tree uses
 * an explicit list instead of recursion. Elements add tag names, attributes, markup and text
 * access; the document adds its watch and full re-parsing.
 */
#include "platform/mshtml/html_node.h"

#include "platform/mshtml/html_markup.h"
#include "platform/mshtml/html_parser.h"
#include "platform/mshtml/html_serializer.h"
#include "platform/mshtml/html_tags.h"
#include "platform/mshtml/html_text.h"
#include "text/nocase.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace {

// A node that exists only to be created through shared pointers.
template <typename T>
struct Constructible : T {
    // Forwards every argument to T's constructor, so make_shared can build the object while
    // callers hold it as T.
    template <typename... Args>
    explicit Constructible(Args&&... args) : T(std::forward<Args>(args)...) {}
};

// Accepts any unit above space except < > / = " ' and DEL; for example u"data-x" passes, while u"a
// b" fails on the space.
bool IsNameUnit(char16_t c)
{
    return c > u' ' && c != u'<' && c != u'>' && c != u'/' && c != u'=' && c != u'"' && c != u'\'' &&
           c != 0x7F;
}

} // namespace

namespace {

// Raised whenever a node with children leaves its tree: the roots the nodes keep are from an
// earlier stamp then. Trees of every thread share it; a stamp from another thread's cut only
// makes a node walk once more.
std::atomic<std::uint64_t> g_treeStamp{1};

} // namespace

std::uint64_t HtmlNode::TreeStamp()
{
    // The stamp is only compared for equality, so relaxed ordering is enough.
    return g_treeStamp.load(std::memory_order_relaxed);
}

void HtmlNode::CutTrees()
{
    g_treeStamp.fetch_add(1, std::memory_order_relaxed);
}

// The kept root stays valid until the next CutTrees raises the stamp.
void HtmlNode::NoteRoot(const HtmlNode* root) const
{
    rootHint_ = root;
    rootStamp_ = TreeStamp();
}

// Climbs by jumping to a node's kept root when its stamp is current, and otherwise by stepping to
// parentNode_. It stops where no step up exists. Only this node caches the answer, not the nodes
// passed on the way.
const HtmlNode* HtmlNode::TreeRoot() const
{
    const std::uint64_t stamp = TreeStamp();
    const HtmlNode* at = this;
    for (;;) {
        // A kept root that is not the node itself lies above it; one that is the node (a root
        // then) may have joined a tree since.
        const bool kept = at->rootStamp_ == stamp && at->rootHint_ != nullptr && at->rootHint_ != at;
        const HtmlNode* up = kept ? at->rootHint_ : at->parentNode_;
        if (up == nullptr)
            break;
        at = up;
    }
    // A node that is its own root stores nothing, so that it walks again once it joins a tree.
    if (at != this) {
        rootHint_ = at;
        rootStamp_ = stamp;
    }
    return at;
}

const HtmlNodePtr& HtmlChildList::at(size_t index) const
{
    if (index >= size())
        throw std::out_of_range("HtmlChildList::at");
    return (*this)[index];
}

// Each child loses its plain parent pointer, and its owning share moves into shares, so the caller
// decides when the child dies.
void HtmlChildList::ReleaseInto(std::vector<HtmlNodePtr>& shares)
{
    for (size_t i = 0; i < size(); ++i) {
        HtmlNode* child = NodeAt(i);
        child->parentNode_ = nullptr;
        shares.push_back(std::move(child->heldByParent_));
    }
    nodes_.clear();
}

// Does no checks, so callers must have validated the child. The child keeps the only share the
// parent holds; the list keeps just the raw pointer.
void HtmlNode::PutChild(size_t index, HtmlNodePtr child)
{
    HtmlNode& node = *child;
    children_.nodes_.insert(index, &node);
    node.heldByParent_ = std::move(child);
    node.parent_ = weak_from_this();
    node.parentNode_ = this;
    node.indexHint_ = index;
}

// Returns the owning share, so the caller now keeps the child alive.
HtmlNodePtr HtmlNode::TakeChild(size_t index)
{
    HtmlNode& node = *children_.NodeAt(index);
    children_.nodes_.erase(index);
    node.parent_.reset();
    node.parentNode_ = nullptr;
    // A childless node was the only one to keep its root; one with children leaves a tree behind
    // whose nodes keep a root that is no longer theirs.
    if (node.children_.empty())
        node.rootHint_ = nullptr;
    else
        CutTrees();
    return std::move(node.heldByParent_);
}

// Uses a worklist in place of recursion. A node whose share is the last one has its children moved
// into the list before it is dropped, so its destructor finds no children and returns at once. A
// chain 100000 deep therefore uses no call stack.
void HtmlNode::ReleaseSubtrees(std::vector<HtmlNodePtr> pending)
{
    while (!pending.empty()) {
        HtmlNodePtr node = std::move(pending.back());
        pending.pop_back();
        // Someone else still holds this node, so its subtree stays whole with it.
        if (node.use_count() != 1)
            continue;
        node->children_.ReleaseInto(pending);
    }
}

// Children are released without recursion (see ReleaseSubtrees). The cut tells every node
// below that kept this root that it has to look again.
HtmlNode::~HtmlNode()
{
    if (children_.empty())
        return;
    CutTrees();
    std::vector<HtmlNodePtr> pending;
    pending.reserve(children_.size());
    children_.ReleaseInto(pending);
    ReleaseSubtrees(std::move(pending));
}

namespace {

// A text or comment node.
template <HtmlNodeKind kind>
struct LeafNode : HtmlNode {
    // The kind is fixed by the template argument, so one type serves both text and comments.
    LeafNode() : HtmlNode(kind) {}
};

} // namespace

HtmlNodePtr HtmlNode::CreateText(std::u16string data)
{
    // SetData sends leaf kinds through HtmlMutation::SetData, so even a fresh node's data is set
    // that way.
    auto node = std::make_shared<LeafNode<HtmlNodeKind::Text>>();
    node->SetData(std::move(data));
    return node;
}

HtmlNodePtr HtmlNode::CreateComment(std::u16string data)
{
    auto node = std::make_shared<LeafNode<HtmlNodeKind::Comment>>();
    node->SetData(std::move(data));
    return node;
}

HtmlElementPtr HtmlNode::ParentElement() const
{
    HtmlNodePtr parent = Parent();
    if (!parent || !parent->IsElement())
        return nullptr;
    return std::static_pointer_cast<HtmlElement>(parent);
}

// Rejects null, document nodes, text or comment parents, and any child that would become its own
// ancestor. Every ancestor of this has children, so a childless child can only clash by being this
// node itself.
bool HtmlNode::CanAdopt(const HtmlNodePtr& child) const
{
    if (!child || child->Kind() == HtmlNodeKind::Document)
        return false;
    if (kind_ == HtmlNodeKind::Text || kind_ == HtmlNodeKind::Comment)
        return false;
    // A node without children can only contain itself.
    if (child->children_.empty())
        return child.get() != this;
    // The child must not be this node or one of its ancestors.
    for (const HtmlNode* n = this; n != nullptr;) {
        if (n == child.get())
            return false;
        HtmlNodePtr up = n->Parent();
        n = up.get();
    }
    return true;
}

bool HtmlNode::AppendChild(const HtmlNodePtr& child)
{
    return InsertChild(children_.size(), child);
}

bool HtmlNode::InsertChild(size_t index, const HtmlNodePtr& child)
{
    return InsertChildren(index, {child});
}

// Every node is checked before any is inserted, so a failure changes nothing. A node that already
// sits before index in this list lowers index by one; for [A,B,C] with A inserted at 3, index
// becomes 2 and the result is [B,C,A].
bool HtmlNode::InsertChildren(size_t index, const std::vector<HtmlNodePtr>& nodes)
{
    for (const auto& node : nodes) {
        if (!CanAdopt(node))
            return false;
    }
    HtmlChangeBatch batch(this);
    // Holding self keeps this node alive through every insert in the batch.
    const HtmlNodePtr self = shared_from_this();
    for (const auto& node : nodes) {
        HtmlNodePtr keep = node;
        HtmlNodePtr oldParent = node->Parent();
        if (oldParent && oldParent.get() == this && node->IndexInParent() < index)
            --index;
        HtmlMutation::Insert(self, index, keep);
        ++index;
    }
    return true;
}

bool HtmlNode::RemoveChild(const HtmlNodePtr& child)
{
    // Ownership is checked by the plain parent pointer, so a child of another node is refused.
    if (!child || child->parentNode_ != this)
        return false;
    return HtmlMutation::Remove(child);
}

void HtmlNode::RemoveAllChildren()
{
    // With a watching document, each removal is recorded, taking the last child each time so the
    // other children keep their places. Without one, the children are taken directly after the
    // cached subtree facts are dropped, and then freed without recursion.
    if (HtmlMutation::WatchingDocument(this) != nullptr) {
        HtmlChangeBatch batch(this);
        while (!children_.empty())
            HtmlMutation::Remove(children_.back());
        return;
    }
    ForgetSubtreeFacts(this);
    std::vector<HtmlNodePtr> gone;
    gone.reserve(children_.size());
    while (!children_.empty())
        gone.push_back(TakeChild(children_.size() - 1));
    ReleaseSubtrees(std::move(gone));
}

void HtmlNode::Detach()
{
    // The local share keeps the parent alive while this node is removed.
    HtmlNodePtr parent = Parent();
    if (parent)
        parent->RemoveChild(shared_from_this());
}

HtmlTextUnitIndex& HtmlNode::UnitIndex() const
{
    // Built on first use; the method stays const because the index only caches.
    if (!unitIndex_)
        unitIndex_ = std::make_unique<HtmlTextUnitIndex>();
    return *unitIndex_;
}

void HtmlNode::SetData(std::u16string data)
{
    // Non-leaf kinds store their data directly and drop the unit index; text and comments go
    // through HtmlMutation.
    if (kind_ != HtmlNodeKind::Text && kind_ != HtmlNodeKind::Comment) {
        unitIndex_.reset();
        data_ = std::move(data);
        return;
    }
    HtmlMutation::SetData(shared_from_this(), std::move(data));
}

namespace {

// Counts css text changes across all elements of every thread.
std::atomic<unsigned long> g_runtimeStyleChanges{0};

} // namespace

void HtmlElement::SetRuntimeCssText(std::u16string text)
{
    runtimeCssText_ = std::move(text);
    g_runtimeStyleChanges.fetch_add(1, std::memory_order_relaxed);
}

unsigned long HtmlElement::RuntimeStyleChanges()
{
    return g_runtimeStyleChanges.load(std::memory_order_relaxed);
}

void HtmlNode::AppendParsedChild(const HtmlNodePtr& child)
{
    // Skips null nodes and nodes that already have a parent. The parser path records no mutation
    // and makes no adoption check.
    if (!child || child->Parent())
        return;
    PutChild(children_.size(), child);
    ForgetSubtreeFacts(this);
}

HtmlDocumentPtr HtmlNode::OwnerDocument() const
{
    // Yields a document only when the climb ends at a Document node; a detached subtree gives
    // null.
    const HtmlNode* root = TreeRoot();
    if (root->kind_ != HtmlNodeKind::Document)
        return nullptr;
    const HtmlDocument* document = root->AsDocument();
    if (document == nullptr)
        return nullptr;
    // shared_from_this on a const node gives a const share, so constness is cast away to return a
    // document pointer.
    return std::static_pointer_cast<HtmlDocument>(std::const_pointer_cast<HtmlNode>(document->shared_from_this()));
}

size_t HtmlNode::IndexInParent() const
{
    HtmlNodePtr parent = Parent();
    if (!parent)
        return 0;
    return PlaceInParent();
}

// indexHint_ is the child's last known place, and childShift_ on the parent is the offset last
// seen for any child. Both are searched outward together. For example, if one node is inserted at
// the front of [A,B,C], A (hint 0) is found at 1 and the shift becomes +1; B (hint 1) is then
// found at once at guess 2. It returns count if the node is absent.
size_t HtmlNode::PlaceInParent() const
{
    if (parentNode_ == nullptr)
        return 0;
    const HtmlChildList& siblings = parentNode_->children_;
    const size_t count = siblings.size();
    if (count == 0)
        return 0;
    const size_t hint = std::min(indexHint_, count - 1);
    const std::ptrdiff_t shifted = static_cast<std::ptrdiff_t>(hint) + parentNode_->childShift_;
    const size_t guess = static_cast<size_t>(std::clamp<std::ptrdiff_t>(shifted, 0, static_cast<std::ptrdiff_t>(count) - 1));
    const auto found = [&](size_t at) {
        if (at != indexHint_)
            parentNode_->childShift_ = static_cast<std::ptrdiff_t>(at) - static_cast<std::ptrdiff_t>(indexHint_);
        return indexHint_ = at;
    };
    // Outwards from the hint and from where the last moved child suggests, at once: a node
    // moves by as many places as nodes came or went before it.
    for (size_t distance = 0; distance <= hint || distance <= guess || hint + distance < count || guess + distance < count;
         ++distance) {
        for (const size_t from : {hint, guess}) {
            if (from + distance < count && siblings.NodeAt(from + distance) == this)
                return found(from + distance);
            if (distance > 0 && distance <= from && siblings.NodeAt(from - distance) == this)
                return found(from - distance);
        }
    }
    return count;
}

namespace {

// The descendant elements of the node in document order; with a name (upper case), only those
// of that tag name, so that a search of a long document copies no more than it finds.
std::vector<HtmlElementPtr> DescendantElementsNamed(const HtmlNode& root, const std::u16string* name)
{
    std::vector<HtmlElementPtr> result;
    std::vector<std::pair<const HtmlNode*, size_t>> stack;
    stack.emplace_back(&root, 0);
    const std::uint64_t mark = name != nullptr ? TagMark(*name) : 0;
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        const auto& children = node->ChildNodes();
        if (next >= children.size()) {
            stack.pop_back();
            continue;
        }
        const HtmlNodePtr& child = children[next++];
        if (child->IsElement()) {
            // Subtrees without the tag are passed over whole (told by what the nodes keep).
            if (name != nullptr && !MayHoldTagMark(*child, mark))
                continue;
            // An element is added before its children are pushed, so the results keep document
            // order.
            if (name == nullptr || static_cast<const HtmlElement&>(*child).TagName() == *name)
                result.push_back(std::static_pointer_cast<HtmlElement>(child));
            if (!child->ChildNodes().empty())
                stack.emplace_back(child.get(), 0);
        }
    }
    return result;
}

} // namespace

std::vector<HtmlElementPtr> HtmlNode::DescendantElements() const
{
    return DescendantElementsNamed(*this, nullptr);
}

// Returns null for an empty name or any unit IsNameUnit refuses. u"H1" is kept as it is, while
// u"div" goes through UpperTagName.
HtmlElementPtr HtmlElement::Create(const std::u16string& tagName)
{
    if (tagName.empty() || !std::all_of(tagName.begin(), tagName.end(), IsNameUnit))
        return nullptr;
    // A name of capitals and digits (as the editor's own elements are named) is already upper case.
    const bool upper = std::all_of(tagName.begin(), tagName.end(),
                                   [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); });
    return std::make_shared<Constructible<HtmlElement>>(upper ? tagName : UpperTagName(tagName));
}

// Copies the tag, namespace and attributes through the parser path, so no mutation is recorded;
// children are not copied.
HtmlElementPtr HtmlElement::ShallowCopy() const
{
    HtmlElementPtr copy = Create(tagName_);
    if (!copy)
        return nullptr;
    copy->SetNamespace(namespace_);
    for (const HtmlAttribute& attribute : Attributes())
        copy->AddParsedAttribute(attribute);
    return copy;
}

bool HtmlElement::HoldsRawText() const
{
    return namespace_ == HtmlNamespace::Html && IsRawTextTagName(tagName_);
}

bool HtmlElement::IsBlockTag() const
{
    // A negative blockTag_ means not yet worked out; the answer is cached after the first call.
    if (blockTag_ < 0)
        blockTag_ = IsBlockTagName(tagName_) ? 1 : 0;
    return blockTag_ == 1;
}

bool HtmlElement::IsVoid() const
{
    return namespace_ == HtmlNamespace::Html && IsVoidTagName(tagName_);
}

// Names match without regard to case, and the first match wins if names repeat.
std::vector<HtmlAttribute>::iterator HtmlElement::FindAttribute(const std::u16string& name)
{
    return std::find_if(attributes_.begin(), attributes_.end(),
                        [&](const HtmlAttribute& a) { return CompareNoCaseW(a.name, name) == 0; });
}

std::vector<HtmlAttribute>::const_iterator HtmlElement::FindAttribute(const std::u16string& name) const
{
    return std::find_if(attributes_.begin(), attributes_.end(),
                        [&](const HtmlAttribute& a) { return CompareNoCaseW(a.name, name) == 0; });
}

bool HtmlElement::GetAttribute(const std::u16string& name, std::u16string& value) const
{
    auto it = FindAttribute(name);
    if (it == attributes_.end())
        return false;
    value = it->value;
    return true;
}

bool HtmlElement::HasAttribute(const std::u16string& name) const
{
    return FindAttribute(name) != attributes_.end();
}

// Invalid names are ignored without notice. The edited copy of the whole list goes to
// HtmlMutation. An existing attribute keeps its spelling and position; a new one goes last.
void HtmlElement::SetAttribute(const std::u16string& name, const std::u16string& value)
{
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsNameUnit))
        return;
    std::vector<HtmlAttribute> attributes = attributes_;
    auto it = std::find_if(attributes.begin(), attributes.end(),
                           [&](const HtmlAttribute& a) { return CompareNoCaseW(a.name, name) == 0; });
    if (it != attributes.end()) {
        it->value = value;
        it->hasValue = true;
    } else {
        attributes.push_back({name, value, true});
    }
    HtmlMutation::SetAttributes(std::static_pointer_cast<HtmlElement>(shared_from_this()), std::move(attributes));
}

bool HtmlElement::RemoveAttribute(const std::u16string& name)
{
    auto it = FindAttribute(name);
    if (it == attributes_.end())
        return false;
    // The iterator's offset into the member list picks the same entry in the copy; only the first
    // match is removed.
    std::vector<HtmlAttribute> attributes = attributes_;
    attributes.erase(attributes.begin() + (it - attributes_.begin()));
    HtmlMutation::SetAttributes(std::static_pointer_cast<HtmlElement>(shared_from_this()), std::move(attributes));
    return true;
}

void HtmlElement::AddParsedAttribute(HtmlAttribute attribute)
{
    // No name check, no duplicate check and no mutation record.
    attributes_.push_back(std::move(attribute));
}

std::u16string HtmlElement::Id() const
{
    // A missing attribute and an empty value both give an empty string.
    std::u16string value;
    GetAttribute(u"id", value);
    return value;
}

std::u16string HtmlElement::ClassName() const
{
    std::u16string value;
    GetAttribute(u"class", value);
    return value;
}

HtmlElementCollection HtmlElement::Children() const
{
    std::vector<HtmlElementPtr> items;
    for (const auto& child : ChildNodes()) {
        if (child->IsElement())
            items.push_back(std::static_pointer_cast<HtmlElement>(child));
    }
    return HtmlElementCollection(std::move(items));
}

HtmlElementCollection HtmlElement::All() const
{
    return HtmlElementCollection(DescendantElements());
}

namespace {

HtmlElementCollection FilterByTagName(const HtmlNode& root, const std::u16string& name)
{
    // "*" selects every descendant element; any other name is upper-cased to match the stored
    // tags.
    if (name == u"*")
        return HtmlElementCollection(DescendantElementsNamed(root, nullptr));
    const std::u16string upper = UpperTagName(name);
    return HtmlElementCollection(DescendantElementsNamed(root, &upper));
}

} // namespace

HtmlElementCollection HtmlElement::GetElementsByTagName(const std::u16string& name) const
{
    return FilterByTagName(*this, name);
}

std::u16string HtmlElement::InnerHtml() const
{
    return SerializeChildren(*this);
}

std::u16string HtmlElement::OuterHtml() const
{
    return SerializeNode(*this);
}

std::u16string HtmlElement::InnerText() const
{
    return RenderText(*this);
}

// The batch opens first, so the removal and insertion form one group. A parse failure leaves the
// children untouched. The fragment is parsed with this element's tag as context.
bool HtmlElement::PutInnerHtml(const std::u16string& html)
{
    HtmlChangeBatch batch(this);
    if (IsVoid())
        return false;
    std::vector<HtmlNodePtr> nodes;
    if (!ParseHtmlFragment(html, tagName_, nodes))
        return false;
    RemoveAllChildren();
    return InsertChildren(0, nodes);
}

bool HtmlElement::PutOuterHtml(const std::u16string& html)
{
    // Only an element parent qualifies, so an element directly under the document returns false.
    HtmlElementPtr parent = ParentElement();
    if (!parent)
        return false;
    std::vector<HtmlNodePtr> nodes;
    if (!ParseHtmlFragment(html, parent->TagName(), nodes))
        return false;
    HtmlChangeBatch batch(this);
    // The place is taken before Detach, so the new nodes land where this element was; an empty
    // parse simply removes it.
    const size_t at = IndexInParent();
    Detach();
    return parent->InsertChildren(at, nodes);
}

bool HtmlElement::PutInnerText(const std::u16string& text)
{
    // Void elements refuse children, so nothing is removed for them.
    HtmlChangeBatch batch(this);
    if (IsVoid())
        return false;
    RemoveAllChildren();
    return InsertChildren(0, TextToNodes(text));
}

bool HtmlElement::PutOuterText(const std::u16string& text)
{
    HtmlElementPtr parent = ParentElement();
    if (!parent)
        return false;
    HtmlChangeBatch batch(this);
    const size_t at = IndexInParent();
    Detach();
    return parent->InsertChildren(at, TextToNodes(text));
}

// The search starts at the parent, so the element itself never matches.
HtmlElementPtr HtmlElement::Closest(const std::u16string& tagName) const
{
    const std::u16string upper = UpperTagName(tagName);
    for (HtmlElementPtr up = ParentElement(); up; up = up->ParentElement()) {
        if (up->TagName() == upper)
            return up;
    }
    return nullptr;
}

// CR, LF and CRLF each become one BR element, with text runs between them. For example,
// u"a\r\nb\n" gives Text a, BR, Text b, BR, and an empty string gives no nodes.
std::vector<HtmlNodePtr> TextToNodes(const std::u16string& text)
{
    std::vector<HtmlNodePtr> nodes;
    std::u16string run;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            if (!run.empty())
                nodes.push_back(HtmlNode::CreateText(std::move(run)));
            run.clear();
            nodes.push_back(HtmlElement::Create(u"BR"));
            continue;
        }
        run.push_back(c);
    }
    if (!run.empty())
        nodes.push_back(HtmlNode::CreateText(std::move(run)));
    return nodes;
}

HtmlDocument::HtmlDocument() : HtmlNode(HtmlNodeKind::Document) {}

HtmlDocument::~HtmlDocument() = default;

HtmlDocumentWatch& HtmlDocument::Watch()
{
    // Created on first use and bound to this document.
    if (!watch_)
        watch_ = std::make_unique<HtmlDocumentWatch>(*this);
    return *watch_;
}

HtmlDocumentPtr HtmlDocument::Create()
{
    auto document = std::make_shared<Constructible<HtmlDocument>>();
    // Parsing empty input gives a fresh document the same structure Write builds for empty markup.
    document->Write(u"");
    return document;
}

bool HtmlDocument::Write(const std::u16string& html)
{
    // The watch is reset and suspended, so the clearing and parsing are not recorded as changes.
    if (watch_) {
        watch_->Reset();
        watch_->Suspend(true);
    }
    RemoveAllChildren();
    bool ok = ParseHtmlDocument(html, *this);
    // On failure the document is rebuilt from empty input, but false is still returned.
    if (!ok) {
        RemoveAllChildren();
        ParseHtmlDocument(u"", *this);
    }
    if (watch_)
        watch_->Suspend(false);
    return ok;
}

// The first element child wins; comments before it are skipped.
HtmlElementPtr HtmlDocument::DocumentElement() const
{
    for (const auto& child : ChildNodes()) {
        if (child->IsElement())
            return std::static_pointer_cast<HtmlElement>(child);
    }
    return nullptr;
}

// Tag names compare exactly, so callers pass upper case.
HtmlElementPtr HtmlDocument::ChildOfRoot(const std::u16string& tagName) const
{
    HtmlElementPtr root = DocumentElement();
    if (!root)
        return nullptr;
    for (const auto& child : root->ChildNodes()) {
        if (child->IsElement() && std::static_pointer_cast<HtmlElement>(child)->TagName() == tagName)
            return std::static_pointer_cast<HtmlElement>(child);
    }
    return nullptr;
}

HtmlElementPtr HtmlDocument::Head() const
{
    return ChildOfRoot(u"HEAD");
}

HtmlElementPtr HtmlDocument::Body() const
{
    // A frameset document has no BODY, so FRAMESET stands in for it.
    HtmlElementPtr body = ChildOfRoot(u"BODY");
    return body ? body : ChildOfRoot(u"FRAMESET");
}

HtmlElementCollection HtmlDocument::GetElementsByTagName(const std::u16string& name) const
{
    return FilterByTagName(*this, name);
}
