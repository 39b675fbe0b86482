// Text ranges over live markup pointers and the document's selection. A range sees the
// document as its rendered text: blanks collapsed outside preformatted text, a line break
// (CR LF) at block edges and for BR, an image as one position without a character. Offsets
// and moves count in that text; the range's ends are markup pointers, so they follow every
// change of the tree.
#pragma once

#include "platform/mshtml/html_markup.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The characters of one rendered unit, kept in the unit itself: one character, CR LF for a line
// break, or none for an image. It reads as a short text.
class HtmlUnitText {
public:
    constexpr HtmlUnitText() = default;
    // The first two characters of the text.
    constexpr explicit HtmlUnitText(std::u16string_view text)
        : chars_{text.size() > 0 ? text[0] : u'\0', text.size() > 1 ? text[1] : u'\0'},
          size_(static_cast<unsigned char>(text.size() > 2 ? 2 : text.size()))
    {
    }
    static constexpr HtmlUnitText Character(char16_t c) { return HtmlUnitText(std::u16string_view(&c, 1)); }
    static constexpr HtmlUnitText LineBreak() { return HtmlUnitText(u"\r\n"); }

    constexpr size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr char16_t operator[](size_t i) const { return chars_[i]; }
    constexpr bool IsLineBreak() const { return size_ == 2 && chars_[0] == u'\r' && chars_[1] == u'\n'; }
    constexpr operator std::u16string_view() const { return {chars_, size_}; }
    operator std::u16string() const { return std::u16string(chars_, size_); }

    constexpr bool operator==(const HtmlUnitText&) const = default;
    friend constexpr bool operator==(const HtmlUnitText& unit, std::u16string_view text)
    {
        return std::u16string_view(unit) == text;
    }

private:
    char16_t chars_[2] = {u'\0', u'\0'};
    unsigned char size_ = 0;
};

// One rendered character (or CR LF, or an image's empty position) with the markup positions
// it spans.
struct HtmlRenderedUnit {
    HtmlUnitText text;
    long start = 0;
    long end = 0;
    // The image for an image's position: an element of the document, which the rendered text
    // the unit comes from keeps alive (so that a unit has nothing of its own to release).
    const HtmlElement* image = nullptr;
};

// The rendered text of an element's content.
struct HtmlRenderedText {
    std::vector<HtmlRenderedUnit> units;   // in order; their starts and ends never go back
    std::vector<std::shared_ptr<const HtmlElement>> images;   // the units' images
    std::u16string text;                   // the units' characters, an image as U+FFFC
    std::vector<long> unitOf;              // the unit of each character of text, then units.size()
};
using HtmlRenderedTextPtr = std::shared_ptr<const HtmlRenderedText>;

// The rendered text of an element's content. An element of a document is worked out once and
// kept by its document until the document changes, so ranges do not walk the whole document
// on every call.
HtmlRenderedTextPtr RenderedTextOf(const HtmlElementPtr& root);
// The units of RenderedTextOf(root), kept alike, without working out their characters when the
// element's text is not kept yet (a later RenderedTextOf takes them on without a new walk).
std::shared_ptr<const std::vector<HtmlRenderedUnit>> RenderedUnitsKept(const HtmlElementPtr& root);
// The line (from 0) and the column of the markup position in the element's rendered text: the
// line breaks, and the units since the last of them, that end at or before the position. Read
// from the element's kept text, else counted only as far as the position.
void RenderedLineAndColumn(const HtmlElementPtr& root, long position, std::int32_t& line, std::int32_t& column);
// The units of the body's rendered text between the two places (and possibly others around
// them): when both lie in one block below the body, worked out from that block alone; else,
// or when the body's text is kept anyway, the body's text.
HtmlRenderedTextPtr RenderedTextAround(const HtmlMarkupPointer& start, const HtmlMarkupPointer& end);
// Puts the pointer after the last rendered unit of the element's content (where the unit's end
// lies), without working out the rendered text; false when the content renders nothing.
bool MoveAfterLastRenderedUnit(const HtmlElementPtr& root, HtmlMarkupPointer& pointer);
// Puts the pointer where the body's text has the block's first rendered character and then
// count characters on (a character beyond the BMP one step), read from the block's own text
// rather than the whole body's: where a range's start moved there by characters lands. False
// (the pointer unmoved) when the block shows nothing, is not shown, has a long text, or the
// count leads to its end or beyond.
bool MoveToCharacterInBlock(HtmlMarkupPointer& pointer, const HtmlElementPtr& block, long count);
// The rendered units of an element's content in order.
std::vector<HtmlRenderedUnit> RenderedUnits(const HtmlElementPtr& root);
// Whether the offset falls between the two halves of a surrogate pair of the units (as a range's
// moves tell it).
// Asked at every step of a long walk over the units: inline.
inline bool SplitsSurrogatePair(const std::vector<HtmlRenderedUnit>& units, long at)
{
    if (at <= 0 || at >= static_cast<long>(units.size()))
        return false;
    const HtmlUnitText& before = units[static_cast<size_t>(at - 1)].text;
    const HtmlUnitText& after = units[static_cast<size_t>(at)].text;
    return before.size() == 1 && after.size() == 1 && before[0] >= 0xD800 && before[0] <= 0xDBFF &&
           after[0] >= 0xDC00 && after[0] <= 0xDFFF;
}

class HtmlTextRange;
// Whether the range starts or ends inside the element's content, or covers it; an element
// without content (HR, IMG) is taken by its outer edges.
bool RangeOverlapsElement(const HtmlTextRange& range, const HtmlElementPtr& element);

// The place `at` of the text itself when it is a boundary of user-perceived characters (as ICU's
// character break rules tell them), else the end (forward) or the start of the character it
// falls in. The text needs to reach back to a line break or its start, where the rules start
// anew.
size_t GraphemeEdge(std::u16string_view text, size_t at, bool forward);
// The unit index of the rendered text itself when it is a boundary of user-perceived characters,
// else the start of the character it falls in: where a place worked out by columns goes.
size_t ClusterStartAt(const HtmlRenderedText& rendered, size_t index);
// Whether the unit's text is a character that no user-perceived character goes on across:
// below the combining marks (not a soft hyphen), or a line break.
inline bool IsPlainClusterUnit(const HtmlUnitText& unit)
{
    return unit.IsLineBreak() || (unit.size() == 1 && unit[0] < 0x300 && unit[0] != 0xAD);
}
// The elements with the tag name ("*": every element) that the range overlaps, as above, in
// document order: the elements of the document's GetElementsByTagName that RangeOverlapsElement
// accepts, found around the range rather than among all the document's elements.
std::vector<HtmlElementPtr> ElementsOverlappingRange(const HtmlTextRange& range, const std::u16string& tag);

// Character counts UTF-16 units (a surrogate pair as one step); Cluster steps over what a reader
// sees as one character (a base with its marks, a flag, an emoji sequence).
enum class HtmlTextUnit { Character, Cluster, Word, Sentence, TextEdit };

class HtmlTextRange;
using HtmlTextRangePtr = std::shared_ptr<HtmlTextRange>;

class HtmlTextRange {
public:
    // A range over the document's body content; null without a body.
    static HtmlTextRangePtr Create(const HtmlDocumentPtr& document);
    HtmlTextRangePtr Duplicate() const;

    const HtmlDocumentPtr& Document() const { return document_; }
    HtmlMarkupPointer& Start() { return *start_; }
    HtmlMarkupPointer& End() { return *end_; }
    const HtmlMarkupPointer& Start() const { return *start_; }
    const HtmlMarkupPointer& End() const { return *end_; }

    // False for an element outside this document's body.
    bool MoveToElementText(const HtmlElementPtr& element);
    // Both ends to the pointers (swapped when out of order); false when either is not in this
    // document's body.
    bool MoveToPointers(const HtmlMarkupPointer& start, const HtmlMarkupPointer& end);
    void Collapse(bool toStart);
    bool IsEmpty() const { return start_->IsEqualTo(*end_); }
    // Whether the range spans tags alone (around or beside an empty element) and so holds no
    // character: to deleting and pasting it is a caret.
    bool HoldsTagsOnly() const { return !IsEmpty() && StartOffset() == EndOffset(); }

    // Rendered offsets of the ends from the start of the body's text: UTF-16 units as the
    // document holds them (a character beyond the BMP two), a line break and an image one each.
    long StartOffset() const;
    long EndOffset() const;
    // The ends back at offsets as StartOffset and EndOffset read them: the start before the unit
    // at `start` (after the last one at the end), the end after the unit before `end`; an end at
    // or before the start makes a caret there. An offset between the halves of a character
    // beyond the BMP means the place after the character. False without a body.
    bool MoveToOffsets(long start, long end);
    // A caret between lines (in the body itself, as a range collapsed to the body's start is)
    // goes into the text beside it: before the next rendered character, or after the last one
    // at the end; a caret between the halves of a character beyond the BMP goes after it.
    // False when the range is no such caret.
    bool MoveCaretIntoText();
    // The same for each end of a range: a start in the body itself goes before the next rendered
    // character (after the last one at the end), an end after the one before it, an end between
    // halves after the character.
    // False when neither end moved.
    bool MoveEndsIntoText();

    // Moves by count units (negative: back); the number actually moved. Move collapses the
    // range to its start (count > 0: to its end) first and moves the collapsed range;
    // MoveStart and MoveEnd move one end, the other follows when they would cross.
    long Move(HtmlTextUnit unit, long count);
    long MoveStart(HtmlTextUnit unit, long count);
    long MoveEnd(HtmlTextUnit unit, long count);
    // Widens a caret over the character (one cluster) that Backspace takes (back) or Delete
    // takes (forward), as MoveStart(Cluster, -1) and MoveEnd(Cluster, 1) do, but never out of
    // the table cell the caret is in: at the start (back) or the end (forward) of the cell's
    // text, and in a cell that shows nothing, false with the range unchanged. False too for a
    // range that is no caret and where there is nothing to take.
    bool ExtendOverClusterToDelete(bool forward);
    // "StartToStart", "StartToEnd", "EndToStart", "EndToEnd": this range's first-named end goes
    // to the other range's second-named end. False for another name or document.
    bool SetEndPoint(const std::u16string& how, const HtmlTextRange& other);
    // -1, 0 or 1; 0 with ok false for a bad name or another document.
    int CompareEndPoints(const std::u16string& how, const HtmlTextRange& other, bool* ok = nullptr) const;
    bool IsEqual(const HtmlTextRange& other) const;
    bool InRange(const HtmlTextRange& other) const;

    std::u16string Text() const;
    // Replaces the range's content by the text (line breaks as BR); the range collapses after it.
    bool PutText(const std::u16string& text);
    // The range's markup; elements cut by the range come with their tags.
    std::u16string HtmlText() const;
    // Replaces the range's content by the parsed markup; the range collapses after it. A range
    // across lines leaves one line, as a deletion does (RemoveJoiningLines).
    bool PasteHtml(const std::u16string& html);
    // The nearest element holding the whole range.
    HtmlElementPtr ParentElement() const;
    // Searches the text (count >= 0 forward from the start, else back from the end) within the
    // range, or to the document's edge when the range is empty; on a match the range covers it.
    // A space and a no-break space find each other. flags: HtmlFindFlags.
    bool FindText(const std::u16string& text, long count = 1, int flags = 0);

private:
    explicit HtmlTextRange(HtmlDocumentPtr document);
    long OffsetOf(const HtmlMarkupPointer& pointer) const;
    bool MoveToOffset(HtmlMarkupPointer& pointer, long offset, bool atNext) const;
    long MoveEndPoint(HtmlMarkupPointer& pointer, HtmlTextUnit unit, long count, bool atNext) const;
    bool Inside(const HtmlMarkupPointer& pointer) const;

    HtmlDocumentPtr document_;
    HtmlMarkupPointerPtr start_;
    HtmlMarkupPointerPtr end_;
};

// The document's selection: none, a text range, or a control range of whole elements.
class HtmlSelection {
public:
    enum class Kind { None, Text, Control };

    void Empty();
    void SelectText(const HtmlTextRange& range);
    void SelectControls(std::vector<HtmlElementPtr> elements);
    Kind Type() const { return kind_; }
    // "None", "Text" or "Control".
    std::u16string TypeName() const;
    // A copy of the selected text range (a caret is an empty one), or null.
    HtmlTextRangePtr CreateRange() const;
    const std::vector<HtmlElementPtr>& Controls() const { return controls_; }

private:
    Kind kind_ = Kind::None;
    HtmlTextRangePtr text_;
    std::vector<HtmlElementPtr> controls_;
};
