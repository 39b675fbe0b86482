// The mutable document tree of the HTML document layer: a document holds elements, texts
// and comments. Nodes are shared: whoever keeps an element (a record, a collection) keeps it
// alive after it left the tree or after the document went away; a node that lost its parent
// reports none. Nothing in the tree recurses per nesting level, also not its destruction.
// Every change of a tree that belongs to a document goes through that document (see
// html_markup.h): its live markup pointers follow the change and its undo log records the
// change's inverse. The parser builds through the unrecorded AppendParsedChild.
#pragma once

#include "platform/mshtml/gap_vector.h"
#include "platform/mshtml/html_text_index.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

class HtmlNode;
class HtmlElement;
class HtmlDocument;
class HtmlDocumentWatch;
class HtmlMutation;
using HtmlNodePtr = std::shared_ptr<HtmlNode>;
using HtmlElementPtr = std::shared_ptr<HtmlElement>;
using HtmlDocumentPtr = std::shared_ptr<HtmlDocument>;

enum class HtmlNodeKind { Document, Element, Text, Comment };

// The vocabulary an element belongs to: the parser reads SVG and MathML content by other
// rules (no raw-text or void elements there), and the serialiser writes it accordingly.
enum class HtmlNamespace { Html, Svg, MathMl };

// A snapshot list of elements: later changes of the tree do not change it.
class HtmlElementCollection {
public:
    HtmlElementCollection() = default;
    explicit HtmlElementCollection(std::vector<HtmlElementPtr> items) : items_(std::move(items)) {}
    size_t Length() const { return items_.size(); }
    // The element at the index, or null when the index is out of range.
    HtmlElementPtr Item(size_t index) const { return index < items_.size() ? items_[index] : nullptr; }
    const std::vector<HtmlElementPtr>& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<HtmlElementPtr> items_;
};

// The children of a node, in order, read as shared pointers. The list keeps plain pointers
// (each child holds the share its parent keeps of it) in a gap vector: a line put into or taken
// out of a body of thousands of lines moves only the pointers between this change and the last
// one, not every line after it.
class HtmlChildList {
public:
    class Iterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::random_access_iterator_tag;
        using value_type = HtmlNodePtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const HtmlNodePtr*;
        using reference = const HtmlNodePtr&;

        Iterator() = default;
        reference operator*() const { return (*list_)[index_]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }
        Iterator& operator++() { ++index_; return *this; }
        Iterator operator++(int) { Iterator was = *this; ++index_; return was; }
        Iterator& operator--() { --index_; return *this; }
        Iterator operator--(int) { Iterator was = *this; --index_; return was; }
        Iterator& operator+=(difference_type n) { index_ += static_cast<size_t>(n); return *this; }
        Iterator& operator-=(difference_type n) { index_ -= static_cast<size_t>(n); return *this; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b)
        {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

    private:
        friend class HtmlChildList;
        Iterator(const HtmlChildList* list, size_t index) : list_(list), index_(index) {}
        const HtmlChildList* list_ = nullptr;
        size_t index_ = 0;
    };

    size_t size() const { return nodes_.size(); }
    bool empty() const { return nodes_.empty(); }
    const HtmlNodePtr& operator[](size_t index) const;
    // The child at the index; throws std::out_of_range past the end.
    const HtmlNodePtr& at(size_t index) const;
    const HtmlNodePtr& front() const { return (*this)[0]; }
    const HtmlNodePtr& back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }
    auto rbegin() const { return std::reverse_iterator<Iterator>(end()); }
    auto rend() const { return std::reverse_iterator<Iterator>(begin()); }
    // A copy that later changes of the tree leave as it is.
    operator std::vector<HtmlNodePtr>() const { return {begin(), end()}; }

private:
    friend class HtmlNode;
    HtmlNode* NodeAt(size_t index) const { return nodes_[index]; }
    // Hands every child's share to the list of shares, unlinked from this list's node, and
    // leaves the list empty.
    void ReleaseInto(std::vector<HtmlNodePtr>& shares);

    GapVector<HtmlNode*> nodes_;
};

class HtmlNode : public std::enable_shared_from_this<HtmlNode> {
public:
    virtual ~HtmlNode();
    HtmlNode(const HtmlNode&) = delete;
    HtmlNode& operator=(const HtmlNode&) = delete;

    // A free text or comment node.
    static HtmlNodePtr CreateText(std::u16string data);
    static HtmlNodePtr CreateComment(std::u16string data);

    HtmlNodeKind Kind() const { return kind_; }
    bool IsElement() const { return kind_ == HtmlNodeKind::Element; }
    // The node as a document, or null: a tree under construction has a root of the document
    // kind that is none. Asked at every change, where a cast's type search would show.
    virtual const HtmlDocument* AsDocument() const { return nullptr; }
    // The parent node, or null when the node is not in a tree.
    HtmlNodePtr Parent() const { return parent_.lock(); }
    // The parent when it is an element (the root element's parent is the document: null).
    HtmlElementPtr ParentElement() const;
    const HtmlChildList& ChildNodes() const { return children_; }

    // The text of a text or comment node; empty for elements and documents.
    const std::u16string& Data() const { return data_; }
    void SetData(std::u16string data);
    // The rendered-unit checkpoints of the text, made when first asked for and kept through
    // changes of the text (html_text_index.h).
    HtmlTextUnitIndex& UnitIndex() const;

    // Tree changes. A node joins at most one parent: it leaves its old one first. They fail
    // (false, nothing changed) for a null node, a node that would contain itself, a document
    // as child, or a child under a text or comment node.
    bool AppendChild(const HtmlNodePtr& child);
    bool InsertChild(size_t index, const HtmlNodePtr& child);
    // Inserts the nodes in order at the index; they must all be insertable.
    bool InsertChildren(size_t index, const std::vector<HtmlNodePtr>& nodes);
    bool RemoveChild(const HtmlNodePtr& child);
    void RemoveAllChildren();
    // Takes the node out of its parent; nothing when it has none.
    void Detach();
    // Index among the parent's children; the parent's child count when it has no parent.
    size_t IndexInParent() const;
    // Appends a node that has no parent, telling nobody (used while a tree is built).
    void AppendParsedChild(const HtmlNodePtr& child);
    // The document whose tree holds the node (the node itself for a document), or null.
    HtmlDocumentPtr OwnerDocument() const;
    // The parent without taking a share of it, for walks up the tree that keep nothing; null
    // when the node is not in a tree. A node that goes clears this link in its children.
    const HtmlNode* ParentNode() const { return parentNode_; }
    // The root of the node's tree: the node itself when it has no parent, a document when the
    // node is in one.
    const HtmlNode* TreeRoot() const;

    // Descendant elements in document order (this node excluded).
    std::vector<HtmlElementPtr> DescendantElements() const;

protected:
    explicit HtmlNode(HtmlNodeKind kind) : kind_(kind) {}

private:
    friend class HtmlMutation;
    friend class HtmlMarkupPositionIndex;
    friend class HtmlSubtreeFacts;
    friend class HtmlChildList;
    bool CanAdopt(const HtmlNodePtr& child) const;

    // What the node's subtree adds up to (html_markup.cpp). A change of a text, or a node put in
    // or taken out, adjusts it in place for the node's ancestors; building a tree forgets it for
    // the node and every ancestor. Either way a node whose facts are known has known facts all
    // the way down.
    struct SubtreeFacts {
        size_t markupSize = 0;   // MarkupSize
        size_t lines = 0;        // DIV elements, the node included
        std::uint64_t tags = 0;  // a bit for each tag name of its elements (TagBit); bits of
                                 // elements taken out since may stay
        bool known = false;
    };
    mutable SubtreeFacts facts_;

    // For a node with many children: the sums of its children's sizes and lines before each
    // child (sizes[i] for the children before child i), trusted up to the entry `valid` and only
    // while the node's own facts are known. A change below child i distrusts those after it; a
    // question about a later child adds up from the last trusted one, so the places near a
    // change are found without adding up every child before them.
    struct ChildSums {
        std::vector<size_t> sizes{0};
        std::vector<size_t> lines{0};
        size_t valid = 0;
    };
    mutable std::unique_ptr<ChildSums> childSums_;
    // Where the node is among its parent's children (the parent's child count when it is not
    // there), found from the kept hint without taking a share of the parent.
    size_t PlaceInParent() const;

    // Where the node stands in its document's markup, written by the document's position index
    // (html_markup.cpp) and valid only under that index's stamp.
    struct MarkupPlace {
        std::uint64_t stamp = 0;
        size_t start = 0;   // the node's first position: its start, or its first character
        size_t size = 0;    // the positions it takes
    };
    mutable MarkupPlace markupPlace_;

    // Puts the child into the child list at the index, the list keeping the share given, and
    // links it to this node; and takes the child at the index out again, unlinked, handing back
    // the share the list kept.
    void PutChild(size_t index, HtmlNodePtr child);
    HtmlNodePtr TakeChild(size_t index);
    // Releases the shares without recursion: a node that nobody else holds hands its own
    // children's shares on before it goes.
    static void ReleaseSubtrees(std::vector<HtmlNodePtr> pending);
    // The root of the node's tree as found when the tree had the stamp: the node keeps it so that
    // a change does not walk up the tree to find its document, a walk whose every step is a
    // node far away in memory. Trees only grow, and a root that joined a tree since is walked on
    // from, until a node with children leaves its parent or goes: that gives every tree a new
    // stamp. A childless node that leaves forgets its own root (no other node kept it).
    void NoteRoot(const HtmlNode* root) const;
    static std::uint64_t TreeStamp();
    static void CutTrees();
    mutable const HtmlNode* rootHint_ = nullptr;
    mutable std::uint64_t rootStamp_ = 0;

    HtmlNodeKind kind_;
    std::weak_ptr<HtmlNode> parent_;
    HtmlNode* parentNode_ = nullptr;   // what parent_ holds, set and cleared with it
    // Where the node was last seen among its parent's children: IndexInParent looks there
    // first and then outwards, so long child lists are not searched from their start.
    mutable size_t indexHint_ = 0;
    // How far the last child found away from its hint had moved: children after it have most
    // likely moved as far (a pass that puts a node before each of many children in turn moves
    // every later one a place further each time), so a search looks there too.
    mutable std::ptrdiff_t childShift_ = 0;
    HtmlChildList children_;
    HtmlNodePtr heldByParent_;   // the share the parent's child list keeps of the node
    std::u16string data_;
    mutable std::unique_ptr<HtmlTextUnitIndex> unitIndex_;
};

inline const HtmlNodePtr& HtmlChildList::operator[](size_t index) const { return NodeAt(index)->heldByParent_; }

static_assert(std::random_access_iterator<HtmlChildList::Iterator>);

struct HtmlAttribute {
    std::u16string name;
    std::u16string value;
    bool hasValue = true;   // false for an attribute written without "=" (<INPUT checked>)
};

class HtmlElement : public HtmlNode {
public:
    // An element with the tag name in upper case; null for an empty or unusable name.
    static HtmlElementPtr Create(const std::u16string& tagName);
    // A new element with this one's tag, namespace and attributes, and nothing inside.
    HtmlElementPtr ShallowCopy() const;

    // Upper-case tag name ("DIV"; unknown tags keep their name).
    const std::u16string& TagName() const { return tagName_; }
    HtmlNamespace Namespace() const { return namespace_; }
    void SetNamespace(HtmlNamespace value) { namespace_ = value; }
    // An HTML element whose text is not markup (SCRIPT, STYLE, ...), or one without content
    // (BR, IMG, ...); never for SVG or MathML elements.
    bool HoldsRawText() const;
    bool IsVoid() const;
    // Whether the tag name is a block's (IsBlockTagName), told once for the element: walks up
    // from each text of a long selection ask it of every ancestor.
    bool IsBlockTag() const;

    const std::vector<HtmlAttribute>& Attributes() const { return attributes_; }
    // Attribute names compare without case. GetAttribute is false when absent.
    bool GetAttribute(const std::u16string& name, std::u16string& value) const;
    bool HasAttribute(const std::u16string& name) const;
    // Replaces the value of an existing attribute or appends a new one.
    void SetAttribute(const std::u16string& name, const std::u16string& value);
    // False when the attribute was not there.
    bool RemoveAttribute(const std::u16string& name);
    // Appends without looking for an existing one (used by the parser).
    void AddParsedAttribute(HtmlAttribute attribute);

    std::u16string Id() const;
    void SetId(const std::u16string& id) { SetAttribute(u"id", id); }
    std::u16string ClassName() const;
    void SetClassName(const std::u16string& name) { SetAttribute(u"class", name); }

    HtmlElementCollection Children() const;
    HtmlElementCollection All() const;
    // "*" gives all; other names compare without case.
    HtmlElementCollection GetElementsByTagName(const std::u16string& name) const;

    // Markup in the document layer's serialised form (upper-case tag names, its quoting).
    std::u16string InnerHtml() const;
    std::u16string OuterHtml() const;
    // Rendered text: blanks collapsed, line breaks for BR and blocks, scripts left out.
    std::u16string InnerText() const;
    std::u16string OuterText() const { return InnerText(); }

    // Replace the content or the element itself by parsed markup or by text. They fail
    // (false, nothing changed) for void elements, for markup over the parser's limits, and
    // (the outer forms) for an element without a parent element.
    bool PutInnerHtml(const std::u16string& html);
    bool PutOuterHtml(const std::u16string& html);
    bool PutInnerText(const std::u16string& text);
    bool PutOuterText(const std::u16string& text);

    // The nearest enclosing element with the tag name (compared without case), or null.
    HtmlElementPtr Closest(const std::u16string& tagName) const;

    // Declarations of the run-time style (see html_style.h): shown, never written as markup.
    const std::u16string& RuntimeCssText() const { return runtimeCssText_; }
    // Not a change of the tree: it raises RuntimeStyleChanges instead.
    void SetRuntimeCssText(std::u16string text);
    // Raised by every change of any element's run-time style, so that what is kept from a
    // document's look (its pseudo-layout) can tell it is out of date.
    static unsigned long RuntimeStyleChanges();

protected:
    explicit HtmlElement(std::u16string tagName) : HtmlNode(HtmlNodeKind::Element), tagName_(std::move(tagName)) {}

private:
    friend class HtmlMutation;
    std::vector<HtmlAttribute>::iterator FindAttribute(const std::u16string& name);
    std::vector<HtmlAttribute>::const_iterator FindAttribute(const std::u16string& name) const;

    std::u16string tagName_;
    mutable std::int8_t blockTag_ = -1;   // IsBlockTag once told, else -1
    HtmlNamespace namespace_ = HtmlNamespace::Html;
    std::vector<HtmlAttribute> attributes_;
    std::u16string runtimeCssText_;
};

// Text nodes built from text with line breaks: text runs separated by BR elements.
std::vector<HtmlNodePtr> TextToNodes(const std::u16string& text);

class HtmlDocument : public HtmlNode {
public:
    ~HtmlDocument() override;
    const HtmlDocument* AsDocument() const override { return this; }
    // An empty document (HTML, HEAD and BODY).
    static HtmlDocumentPtr Create();

    // Replaces the whole content by the parsed markup; false (and an empty document) when
    // the markup is over the parser's limits. Live pointers lose their place and the undo
    // log is emptied.
    bool Write(const std::u16string& html);

    HtmlElementPtr DocumentElement() const;
    HtmlElementPtr Head() const;
    HtmlElementPtr Body() const;
    HtmlElementPtr CreateElement(const std::u16string& tagName) const { return HtmlElement::Create(tagName); }
    HtmlElementCollection All() const { return HtmlElementCollection(DescendantElements()); }
    HtmlElementCollection GetElementsByTagName(const std::u16string& name) const;

    // The pointers and the undo log of this document (html_markup.h); made on first use.
    HtmlDocumentWatch& Watch();
    HtmlDocumentWatch* WatchIfAny() const { return watch_.get(); }

protected:
    HtmlDocument();

private:
    HtmlElementPtr ChildOfRoot(const std::u16string& tagName) const;

    std::unique_ptr<HtmlDocumentWatch> watch_;
};
