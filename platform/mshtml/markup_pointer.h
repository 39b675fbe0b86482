// Positions in a document of the HTML layer and what is built on them: markup pointers, text
// ranges over two of them, the control range, the document's selection, and the highlight
// segments an editor paints over ranges.
//
// A position is a place between two nodes of a parent, or between two characters of a text
// node. A pointer is a snapshot of a position: it does not follow later changes of the tree (a
// pointer whose place went away compares as unpositioned).
#pragma once

#include "platform/mshtml/html_node.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Where a pointer is placed next to an element.
enum ELEMENT_ADJACENCY : int {
    ELEM_ADJ_BeforeBegin = 0,
    ELEM_ADJ_AfterBegin = 1,
    ELEM_ADJ_BeforeEnd = 2,
    ELEM_ADJ_AfterEnd = 3,
};

// What a pointer passed in one step.
enum MARKUP_CONTEXT_TYPE : int {
    CONTEXT_TYPE_None = 0,       // nothing: the pointer stands at the document's edge
    CONTEXT_TYPE_Text = 1,       // characters of a text
    CONTEXT_TYPE_EnterScope = 2, // into an element over one of its tags
    CONTEXT_TYPE_ExitScope = 3,  // out of the element that contained the pointer
    CONTEXT_TYPE_NoScope = 4,    // over an element without content (BR, IMG, ...)
};

class CMarkupPointer {
public:
    bool IsPositioned() const;
    void Unposition();
    // False (and unpositioned) for a null element, and for a place before or after an element
    // that has no parent.
    bool MoveAdjacentToElement(const HtmlElementPtr& element, ELEMENT_ADJACENCY adjacency);
    bool MoveToPointer(const CMarkupPointer& other);
    // Places the pointer in the container at the offset (a child index, or a character index in
    // a text node); false for a position the container does not have.
    bool MoveToContainer(const HtmlNodePtr& container, std::size_t offset);

    // Order in the document. Comparisons of pointers that are not both positioned in the same
    // tree are false.
    bool IsEqualTo(const CMarkupPointer& other) const;
    bool IsLeftOf(const CMarkupPointer& other) const;
    bool IsRightOf(const CMarkupPointer& other) const { return other.IsLeftOf(*this); }
    bool IsLeftOfOrEqualTo(const CMarkupPointer& other) const { return IsLeftOf(other) || IsEqualTo(other); }
    bool IsRightOfOrEqualTo(const CMarkupPointer& other) const { return IsRightOf(other) || IsEqualTo(other); }

    // One step left or right: over at most `limit` characters of a text (all of it for 0), or
    // into or out of an element, or over an element without content. With move false the
    // pointer stays. The context tells what was passed; element is the element entered, left or
    // passed over (null for text); characters the number of characters passed. False when the
    // pointer is unpositioned or stands at the edge of the document.
    bool Left(bool move, MARKUP_CONTEXT_TYPE* context, HtmlElementPtr* element, std::size_t* characters,
              std::size_t limit = 1);
    bool Right(bool move, MARKUP_CONTEXT_TYPE* context, HtmlElementPtr* element, std::size_t* characters,
               std::size_t limit = 1);

    HtmlNodePtr Container() const { return m_container.lock(); }
    std::size_t Offset() const { return m_offset; }

private:
    // The path of child indexes from the root to the position; empty when unpositioned.
    std::vector<std::size_t> Path(HtmlNodePtr* root) const;

    std::weak_ptr<HtmlNode> m_container;
    std::size_t m_offset = 0;
};

// A text range: the part of a document between two pointers.
class CHtmlTextRange {
public:
    explicit CHtmlTextRange(HtmlDocumentPtr document);
    std::shared_ptr<CHtmlTextRange> Duplicate() const { return std::make_shared<CHtmlTextRange>(*this); }
    // The range covers the element's content; false for a null element.
    bool MoveToElementText(const HtmlElementPtr& element);
    // Collapses the range to its start or its end.
    void Collapse(bool toStart);
    // The text of the text nodes inside the range, in document order (characters of text nodes
    // cut by an end included only as far as the range reaches).
    std::u16string Text() const;

    const HtmlDocumentPtr& Document() const { return m_document; }
    CMarkupPointer m_start;
    CMarkupPointer m_end;

private:
    HtmlDocumentPtr m_document;
};

// A control range: whole elements selected (an image, a control).
struct CHtmlControlRange {
    std::vector<HtmlElementPtr> elements;
};

// What the document's selection yields to createRange.
struct STR_SELECTION_RANGE {
    std::shared_ptr<CHtmlTextRange> text;
    std::shared_ptr<CHtmlControlRange> control;
};

// The document's selection: nothing, a text range or a control range.
class CHtmlSelection {
public:
    enum Kind { None, Text, Control };

    void Clear() { *this = CHtmlSelection(); }
    void SelectText(std::shared_ptr<CHtmlTextRange> range);
    void SelectControls(std::vector<HtmlElementPtr> elements);
    Kind GetKind() const { return m_kind; }
    // "None", "Text" or "Control".
    std::u16string GetType() const;
    // A new range over the selection (a copy: changing it changes nothing selected); a text
    // selection without a range, and no selection, give no range.
    STR_SELECTION_RANGE CreateRange() const;

private:
    Kind m_kind = None;
    std::shared_ptr<CHtmlTextRange> m_text;
    std::vector<HtmlElementPtr> m_controls;
};

// The editor's services over a document's markup: pointers from and to ranges.
class CMarkupServices {
public:
    bool MovePointersToRange(const CHtmlTextRange& range, CMarkupPointer& start, CMarkupPointer& end) const;
    bool MoveRangeToPointers(const CMarkupPointer& start, const CMarkupPointer& end, CHtmlTextRange& range) const;
};

// One highlighted stretch of a document.
class CHighlightSegment {
public:
    CHighlightSegment(const CMarkupPointer& start, const CMarkupPointer& end) : m_start(start), m_end(end) {}
    bool GetPointers(CMarkupPointer& start, CMarkupPointer& end) const;

private:
    CMarkupPointer m_start;
    CMarkupPointer m_end;
};
using HighlightSegmentPtr = std::shared_ptr<CHighlightSegment>;

// The highlights painted over a document.
class CHighlightRenderingServices {
public:
    HighlightSegmentPtr AddSegment(const CMarkupPointer& start, const CMarkupPointer& end);
    // False when the segment is not one of these.
    bool RemoveSegment(const HighlightSegmentPtr& segment);
    const std::vector<HighlightSegmentPtr>& Segments() const { return m_segments; }

private:
    std::vector<HighlightSegmentPtr> m_segments;
};
