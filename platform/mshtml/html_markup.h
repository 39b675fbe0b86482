// Markup of a document seen as a stream: scope entries and exits of elements and characters of
// texts. Markup pointers are live places in that stream; they follow every change of their
// document's tree. The markup services create, insert, remove and parse markup between
// pointers, and the document's undo log records every change as its inverse, keeping the
// changed nodes themselves, so that undo puts back the same element objects.
//
// Markup positions count from the start of the document: each element's start and end is one,
// each character one. An element without content (IMG, BR) and a comment stand as one
// element whose start and end follow each other: no pointer lies between them.
#pragma once

#include "platform/mshtml/html_node.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class HtmlMarkupPointer;
using HtmlMarkupPointerPtr = std::shared_ptr<HtmlMarkupPointer>;

// What lies beside a pointer.
enum class HtmlMarkupContext { None, Text, EnterScope, ExitScope, NoScope };

// Where a pointer goes relative to an element.
enum class HtmlAdjacency { BeforeBegin, AfterBegin, BeforeEnd, AfterEnd };

// Where a pointer stays when markup is inserted right at it: Left keeps it before the new
// markup, Right moves it after.
enum class HtmlGravity { Left, Right };

enum class HtmlMoveUnit { PreviousCharacter, NextCharacter, PreviousWordBegin, NextWordBegin, NextWordEnd };

// Options of FindText.
enum HtmlFindFlags : int { FindMatchCase = 4, FindWholeWord = 2 };

struct HtmlMarkupStep {
    HtmlMarkupContext context = HtmlMarkupContext::None;
    HtmlElementPtr element;   // the element entered, left or passed
    size_t characters = 0;    // characters passed (Text)
    std::u16string text;      // those characters
};

class HtmlMarkupPointer {
public:
    HtmlMarkupPointer() = default;
    ~HtmlMarkupPointer();
    HtmlMarkupPointer(const HtmlMarkupPointer&) = delete;
    HtmlMarkupPointer& operator=(const HtmlMarkupPointer&) = delete;

    static HtmlMarkupPointerPtr Create() { return std::make_shared<HtmlMarkupPointer>(); }

    bool IsPositioned() const { return node_ != nullptr; }
    void Unposition();
    HtmlGravity Gravity() const { return gravity_; }
    void SetGravity(HtmlGravity gravity) { gravity_ = gravity; }
    // The document the pointer is in, or null.
    HtmlDocumentPtr Container() const { return document_.lock(); }
    // The nearest element whose content holds the pointer, or null.
    HtmlElementPtr CurrentScope() const;

    // Moves fail (false, the pointer unchanged) for an element or node outside a document, a
    // void element's content, or an unpositioned pointer to move to.
    bool MoveAdjacentToElement(const HtmlElementPtr& element, HtmlAdjacency where);
    bool MoveToContent(const HtmlElementPtr& element, bool atStart);
    bool MoveToContainer(const HtmlDocumentPtr& document, bool atStart);
    bool MoveToPointer(const HtmlMarkupPointer& other);
    // Text nodes: offset in characters; elements and documents: child index.
    bool MoveTo(const HtmlNodePtr& node, size_t offset);
    bool MoveToMarkupPosition(const HtmlDocumentPtr& document, long position);
    // -1 when unpositioned.
    long MarkupPosition() const;

    // What lies on that side; with move the pointer passes it. Texts are passed up to
    // maxCharacters at a time (no limit when negative); None at the document's ends.
    HtmlMarkupStep Left(bool move, long maxCharacters = -1);
    HtmlMarkupStep Right(bool move, long maxCharacters = -1);
    // False (the pointer unchanged) when there is no such place.
    bool MoveUnit(HtmlMoveUnit unit);
    // Searches the text right of the pointer (inline tags do not break a match; a line's edge,
    // a block's tag or a BR, does, and counts as no word character); on a match the pointer
    // goes to its start and endMatch, when given, to its end. The search stops at endSearch
    // when given.
    bool FindText(const std::u16string& text, int flags, HtmlMarkupPointer* endMatch = nullptr,
                  const HtmlMarkupPointer* endSearch = nullptr);

    // Comparisons need two positioned pointers in one document; otherwise they are false and
    // Compare gives 0 with ok false.
    int Compare(const HtmlMarkupPointer& other, bool* ok = nullptr) const;
    bool IsEqualTo(const HtmlMarkupPointer& other) const;
    bool IsLeftOf(const HtmlMarkupPointer& other) const;
    bool IsLeftOfOrEqualTo(const HtmlMarkupPointer& other) const;
    bool IsRightOf(const HtmlMarkupPointer& other) const;
    bool IsRightOfOrEqualTo(const HtmlMarkupPointer& other) const;

    // The place itself (text node and character, or parent and child index).
    const HtmlNodePtr& Node() const { return node_; }
    size_t Offset() const { return offset_; }

private:
    friend class HtmlDocumentWatch;
    void Place(const HtmlDocumentPtr& document, const HtmlNodePtr& node, size_t offset);
    HtmlMarkupStep Step(bool right, bool move, long maxCharacters);

    std::weak_ptr<HtmlDocument> document_;
    HtmlNodePtr node_;
    size_t offset_ = 0;
    HtmlGravity gravity_ = HtmlGravity::Left;
    size_t slot_ = 0;   // where the document's watch lists the pointer
};

// A comment, or an element without content that cannot have any: pointers pass it as one step.
bool IsNoScope(const HtmlNode& node);
// Markup positions a node takes: characters of a text, two for an element's start and end.
size_t MarkupSize(const HtmlNode& root);
// A DIV element's place among the DIV elements of its document in document order (the number
// of an editor's line); -1 for another node or one outside a document.
long LineNumberOf(const HtmlNode& node);
// False when no element of the node's subtree (the node included) has the tag name, compared
// without regard to case; true when one may have it.
bool MayHoldTag(const HtmlNode& node, const std::u16string& name);
// MayHoldTag with the name's mark worked out once (TagMark), for a walk that asks of every node.
std::uint64_t TagMark(const std::u16string& name);
bool MayHoldTagMark(const HtmlNode& node, std::uint64_t mark);
// Tells the sums kept in the nodes (MarkupSize, LineNumberOf) that the node's subtree changed;
// a tree built without the document's change funnel (the parser) calls it.
void ForgetSubtreeFacts(const HtmlNode* node);

// Whether the ancestor is the node itself or encloses it.
bool IsInclusiveAncestor(const HtmlNode* ancestor, const HtmlNode* node);

// The markup position of the place `to` minus that of `from`, worked out around the two places
// rather than from the document's start; false for places not in one document.
bool MarkupDistance(const HtmlMarkupPointer& from, const HtmlMarkupPointer& to, long& distance);

// The markup positions just before the node and just after it, read from what the document
// keeps of its tree; false for a node outside the document.
bool MarkupSpanOf(const HtmlDocumentPtr& document, const HtmlNode& node, long& before, long& after);

// One recorded change, with what it takes to undo and to redo it. A unit records a change for
// every node a long action touches, so the record stays small: a data change keeps only the
// characters it took out and those it put in (a key in a long text keeps one character, not
// the text), and the rarer attribute lists are held apart.
struct HtmlChange {
    // Wrap: a new element (node) went into the parent at the index, and the toIndex children
    // that followed it there went into the element, in order (one change for them all).
    // MoveTail: the children of the parent from the index on, toIndex of them, went to the end
    // of the node (another element), the last first (one change for them all).
    enum class Kind : std::uint8_t { Insert, Remove, Move, Data, Attributes, Wrap, MoveTail };
    struct AttributeLists {
        std::vector<HtmlAttribute> before, after;
    };

    Kind kind = Kind::Insert;
    size_t index = 0;       // Insert: in the new parent; Remove and Move: in the old parent;
                            // Data: the characters at the start that the change kept
    size_t toIndex = 0;     // Move: in the new parent; Data: the characters at the end it kept
    HtmlNodePtr node;
    HtmlNodePtr parent;     // Insert: new parent; Remove and Move: old parent
    HtmlNodePtr toParent;   // Move: new parent; Data of a split: the text split off, which
                            // holds the characters taken (`before` stays empty)
    std::u16string before;  // Data: the characters between those kept, before the change
    std::u16string middle;  // Data: what took their place
    std::unique_ptr<AttributeLists> attributes;   // Attributes

    static HtmlChange Tree(Kind kind, HtmlNodePtr node, HtmlNodePtr parent, size_t index);
    static HtmlChange Moved(HtmlNodePtr node, HtmlNodePtr parent, size_t index, HtmlNodePtr toParent,
                            size_t toIndex);
    // Of a text, the first head and the last tail characters kept; removed went from between
    // them and inserted took its place.
    static HtmlChange Data(HtmlNodePtr node, std::u16string removed, size_t head, size_t tail,
                           std::u16string_view inserted);
    // A text cut at the offset: what followed went to the text `rest`.
    static HtmlChange SplitOff(HtmlNodePtr node, size_t offset, HtmlNodePtr rest);
    static HtmlChange Attributes(HtmlNodePtr node, std::vector<HtmlAttribute> before,
                                 std::vector<HtmlAttribute> after);
    static HtmlChange Wrapped(HtmlNodePtr element, HtmlNodePtr parent, size_t index, size_t count);
    static HtmlChange MovedTail(HtmlNodePtr parent, size_t index, size_t count, HtmlNodePtr container);
};

// The changes of one undo unit in order. It grows in blocks and never moves what it holds, so
// that a unit of many changes is not copied over and over as it grows.
class HtmlChangeList {
public:
    bool empty() const { return blocks_.empty(); }
    size_t size() const { return blocks_.empty() ? 0 : (blocks_.size() - 1) * kBlock + blocks_.back().size(); }
    void push_back(HtmlChange&& change);
    void clear() { blocks_.clear(); }
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (const auto& block : blocks_) {
            for (const HtmlChange& change : block)
                visit(change);
        }
    }
    template <class Visit>
    void ForEachBackwards(Visit visit) const
    {
        for (auto block = blocks_.rbegin(); block != blocks_.rend(); ++block) {
            for (auto change = block->rbegin(); change != block->rend(); ++change)
                visit(*change);
        }
    }

private:
    // The first block grows as a vector does (most units hold a few changes); the others are
    // made whole.
    static constexpr size_t kBlock = 256;
    std::vector<std::vector<HtmlChange>> blocks_;
};

struct HtmlUndoUnit {
    std::u16string description;
    HtmlChangeList changes;
};
using HtmlUndoUnitPtr = std::shared_ptr<HtmlUndoUnit>;

// The undo log of one document. Disabled until Enable(true). Changes made while no unit is
// open form a unit each; a change made through one call of the tree's API (inner HTML, a
// markup service) is one unit. A new change empties the redo side.
class HtmlUndoLog {
public:
    explicit HtmlUndoLog(HtmlDocumentWatch& watch) : watch_(watch) {}
    // Disabling empties both sides; it fails while a unit is open.
    bool Enable(bool enable);
    bool IsEnabled() const { return enabled_; }
    // Units nest; the outermost one's description stays (an outermost one without a description
    // takes the first an inner one gives). EndUnit fails when none is open.
    void BeginUnit(const std::u16string& description);
    bool EndUnit();
    bool IsUnitOpen() const { return depth_ > 0; }

    // Undoes (redoes) the units down to and including the given one; null means the last one.
    // False when there is nothing to undo, the unit is not on that side, or a unit is open.
    bool UndoTo(const HtmlUndoUnit* unit = nullptr);
    bool RedoTo(const HtmlUndoUnit* unit = nullptr);
    // Last unit first.
    std::vector<HtmlUndoUnitPtr> Undoable() const;
    std::vector<HtmlUndoUnitPtr> Redoable() const;
    // False (and empty) when that side is empty.
    bool LastUndoDescription(std::u16string& description) const;
    bool LastRedoDescription(std::u16string& description) const;
    void Clear();

private:
    friend class HtmlDocumentWatch;
    void Record(HtmlChange&& change);
    // The log's own document stands in a recorded change as a null parent: the document holds
    // its log, and a log holding the document would keep both alive for ever.
    void Apply(const HtmlChange& change, bool undo);

    HtmlDocumentWatch& watch_;
    bool enabled_ = false;
    bool replaying_ = false;
    int depth_ = 0;
    HtmlUndoUnitPtr open_;
    std::vector<HtmlUndoUnitPtr> undo_;
    std::vector<HtmlUndoUnitPtr> redo_;
};

// Something worked out from a document's whole tree (its rendered text, say), kept by the
// document until the tree changes.
class HtmlTreeCache {
public:
    virtual ~HtmlTreeCache() = default;
    // One that follows the changes is kept across them and told each recorded change once it is
    // made; it goes only when the whole content does (Reset, Suspend).
    virtual bool FollowsChanges() const { return false; }
    virtual void Follow(const HtmlChange& /*change*/) {}
};

// The markup positions of a document's nodes, worked out in one walk over its tree.
class HtmlMarkupPositionIndex;

// The live state of one document: its positioned pointers, its undo log and what is kept from
// its tree.
class HtmlDocumentWatch {
public:
    explicit HtmlDocumentWatch(HtmlDocument& document);
    ~HtmlDocumentWatch();
    HtmlDocumentWatch(const HtmlDocumentWatch&) = delete;
    HtmlDocumentWatch& operator=(const HtmlDocumentWatch&) = delete;

    HtmlUndoLog& UndoLog() { return undo_; }
    size_t PointerCount() const { return pointers_.size(); }
    // Whether changes must be told to this document.
    bool Active() const
    {
        return !suspended_ && (!pointers_.empty() || undo_.IsEnabled() || !caches_.empty() || positions_);
    }

    // What is kept from the tree, one of each kind: every change told to this document drops
    // it all (a document that keeps something hears every change, as one with pointers does).
    // Null when nothing of that kind is kept.
    template <class Kind>
    Kind* FindCache() const
    {
        for (const auto& cache : caches_) {
            if (auto* kept = dynamic_cast<Kind*>(cache.get()))
                return kept;
        }
        return nullptr;
    }
    // Kept until the next change, in place of one of the same kind; ignored while changes are
    // not told (the document is being rewritten).
    void KeepCache(std::unique_ptr<HtmlTreeCache> cache);
    // Raised by every change told to this document.
    unsigned long ChangeCount() const { return changes_; }
    // The markup positions of the document's nodes, kept until the next change so that
    // comparing pointers does not walk the tree each time. After a change the first questions
    // are answered by walks up the tree over the nodes' kept sizes (null here); the index is
    // worked out when many have been asked; null while changes are not told (the document is
    // being rewritten).
    const HtmlMarkupPositionIndex* MarkupPositions(const HtmlDocument& document);

    // Called by the tree's changes (HtmlMutation): the pointers follow them.
    void Inserted(const HtmlNodePtr& parent, size_t index);
    // Before the node leaves its parent; pointers inside it go to its place unless it moves
    // within this document.
    void Removing(const HtmlNodePtr& parent, size_t index, const HtmlNodePtr& node, bool moving);
    // Characters [offset, offset + removed) became inserted characters; with endFollows a
    // pointer at the end of the removed characters (at the place of a mere insertion) goes to
    // the end of the inserted ones, as a caret follows what is typed.
    void DataChanged(const HtmlNodePtr& node, size_t offset, size_t removed, size_t inserted, bool endFollows = false);
    // The new element went into the parent at the index and the count children that followed it
    // there went into the element (HtmlMutation::WrapChildren): the pointers end where Inserted
    // of the element, then Removing (a move) and Inserted of each child leave them, in one pass.
    void ChildrenWrapped(const HtmlNodePtr& parent, size_t index, size_t count, const HtmlNodePtr& element);
    // The text node was cut at the offset; rest now follows it at restIndex of the parent.
    void TextSplit(const HtmlNodePtr& node, size_t offset, const HtmlNodePtr& rest, const HtmlNodePtr& parent,
                   size_t restIndex);
    void Record(HtmlChange&& change);
    // The children of the element from the offset on are about to move to the start of the
    // copy that follows it (an element split in two): the pointers among them go along.
    // Call TakeSplitPointers after the moves.
    void SplittingElement(const HtmlNodePtr& element, size_t offset);
    void TakeSplitPointers(const HtmlNodePtr& copy);
    // The whole content is replaced: pointers lose their place, the log is emptied.
    void Reset();
    void Suspend(bool suspend);
    void UpdateCount();

private:
    friend class HtmlMarkupPointer;
    friend class HtmlUndoLog;
    void Register(HtmlMarkupPointer* pointer);
    void Unregister(HtmlMarkupPointer* pointer);
    // The tree changed: what was kept from it goes.
    void Changed();

    HtmlDocument& document_;
    std::vector<HtmlMarkupPointer*> pointers_;
    // Pointers of an element being split, with their offsets counted in the copy.
    std::vector<std::pair<HtmlMarkupPointer*, size_t>> splitPointers_;
    HtmlUndoLog undo_;
    std::vector<std::unique_ptr<HtmlTreeCache>> caches_;
    std::unique_ptr<HtmlMarkupPositionIndex> positions_;
    unsigned long positionQueries_ = 0;   // since the last change
    unsigned long changes_ = 0;
    bool suspended_ = false;
    bool counted_ = false;
};

// Whether the place `at` in the text falls between the two halves of a character beyond the BMP.
bool SplitsSurrogatePairAt(const std::u16string& text, size_t at);

// The tree's changes, told to the document that holds the tree (the node API calls these).
class HtmlMutation {
public:
    // Inserts the node at the final index of the parent (after it left its old place).
    static bool Insert(const HtmlNodePtr& parent, size_t index, const HtmlNodePtr& node);
    static bool Remove(const HtmlNodePtr& node);
    static void SetData(const HtmlNodePtr& node, std::u16string data);
    // The count characters at the offset become the replacement, telling the document as SetData
    // does, without copying or comparing the rest of a long text; not recorded (undo and redo
    // put back recorded changes with it).
    static void ReplaceData(const HtmlNodePtr& node, size_t offset, size_t count, const std::u16string& replacement);
    static void SpliceData(const HtmlNodePtr& node, size_t offset, size_t removed, const std::u16string& text);
    // Cuts a text node at the offset; the rest follows it as a new text node (returned). An
    // offset between the halves of a character beyond the BMP cuts after the character.
    static HtmlNodePtr SplitText(const HtmlNodePtr& node, size_t offset);
    static void SetAttributes(const HtmlElementPtr& element, std::vector<HtmlAttribute> attributes);
    // Puts the element (new: no parent, no children) into the parent at the index and the count
    // children that follow it there into the element: the tree, the pointers and the kept sizes
    // end as Insert of the element and then of each child into it leaves them, but the change is
    // recorded once. False, nothing done, for an element with a parent or children or a count
    // beyond the parent's children.
    static bool WrapChildren(const HtmlNodePtr& parent, size_t index, size_t count, const HtmlElementPtr& element);
    // Moves the children of the parent from the index on to the end of the container, the last
    // first: the tree, the pointers and the kept sizes end as Insert of each at the container's
    // first new place leaves them, but the change is recorded once (and so a long run costs no
    // undo record, layout note or change count a node). Both must be in one document (or in
    // none); false, nothing done, for the parent as the container, a container among the moved
    // nodes or inside one, a text or comment container, or an index beyond the children.
    static bool MoveChildrenTo(const HtmlNodePtr& parent, size_t index, const HtmlNodePtr& container);
    // The document to tell about a change below the node, or null.
    static HtmlDocument* WatchingDocument(const HtmlNode* node);
};

// Opens an undo unit in the document watching the node for as long as it lives.
class HtmlChangeBatch {
public:
    explicit HtmlChangeBatch(const HtmlNode* node, const std::u16string& description = {});
    ~HtmlChangeBatch();
    HtmlChangeBatch(const HtmlChangeBatch&) = delete;
    HtmlChangeBatch& operator=(const HtmlChangeBatch&) = delete;

private:
    HtmlDocumentPtr document_;
};

// Markup services of a document.
namespace HtmlMarkupServices {

// A new unpositioned pointer.
inline HtmlMarkupPointerPtr CreateMarkupPointer() { return HtmlMarkupPointer::Create(); }
// An element of the tag with the attributes written as in a start tag ("class=a id=b"); null
// for an unusable tag name.
HtmlElementPtr CreateElement(const std::u16string& tagName, const std::u16string& attributes = {});
// Puts the element (which must have no parent) around the markup between the pointers. When
// they lie in different elements those elements are split at the pointers (the part after the
// split is a copy of the element), so that the new element holds exactly that markup.
bool InsertElement(const HtmlElementPtr& element, HtmlMarkupPointer& start, HtmlMarkupPointer& end);
// Splits the element at the pointer inside it: what follows the pointer goes to a copy of the
// element inserted after it, inside copies of the elements the pointer was in (those cut by
// the split). The element is split at its edges too, leaving one part empty. The pointer goes
// to the start of the copy, which is returned; null when the pointer is not inside the element
// or the element has no parent.
HtmlElementPtr SplitElement(const HtmlElementPtr& element, HtmlMarkupPointer& at);
// Inserts the text at the pointer; fails outside an element.
bool InsertText(const std::u16string& text, HtmlMarkupPointer& at);
// Removes the markup between the pointers: the nodes wholly inside and the characters of texts
// cut by them; elements cut by a pointer stay with what remains of them.
bool Remove(HtmlMarkupPointer& start, HtmlMarkupPointer& end);
// Parses the markup into a new document; start and end go to the ends of its body content.
HtmlDocumentPtr ParseString(const std::u16string& html, HtmlMarkupPointer* start = nullptr,
                            HtmlMarkupPointer* end = nullptr);
// Opens and closes an undo unit of the document.
void BeginUndoUnit(const HtmlDocumentPtr& document, const std::u16string& title);
bool EndUndoUnit(const HtmlDocumentPtr& document);

} // namespace HtmlMarkupServices
