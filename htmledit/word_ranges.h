// Words of the editor's text ranges: narrowing a range to the word it holds, collecting the
// words of a range with live pointers at their ends, and what lies around a caret. A word is
// what a "word" move of a text range passes, less the separators and digits at its two ends;
// the apostrophe belongs to words ("'twas"). Words of one letter are never collected.
#pragma once

#include "htmledit/html_constants.h"
#include "platform/mshtml/html_text_range.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace htmledit {

// One word found in the editor's document: its text, live pointers at its two ends and their
// markup positions when it was found, and, for a found occurrence, the SPAN that wraps it.
struct STR_WORD_ITEM {
    std::u16string word;
    HtmlMarkupPointerPtr start;
    HtmlMarkupPointerPtr end;
    long startPosition = -1;
    long endPosition = -1;
    HtmlElementPtr element;
};

// What lies around a caret (or a range's two ends); all 0 until read.
struct STR_CARET_CONTEXT {
    std::uint8_t atDocumentStart = 0;
    std::uint8_t atDocumentEnd = 0;
    std::uint8_t nothingBefore = 0;
    std::uint8_t nothingAfter = 0;
    std::uint8_t breakBefore = 0;
    std::uint8_t breakAfter = 0;
};

// The characters that end a word: blanks, line ends, punctuation, digits, the curly quotes,
// the ellipsis and the no-break space; not the apostrophe.
inline constexpr std::u16string_view kEditorWordSeparators = htmltext::kWordSeparatorsNoApostrophe;

// The character is a separator or a digit.
bool IsWordEdgeCharacter(char16_t c, std::u16string_view separators = kEditorWordSeparators);
// The text holds a separator.
bool HoldsWordSeparator(const std::u16string& text, std::u16string_view separators = kEditorWordSeparators);

// Moves the range's end back, then its start on, one character at a time while the last
// (first) character is a separator or a digit: '(2abc3,' becomes 'abc'.
void TrimRangeToWord(HtmlTextRange& range, std::u16string_view separators = kEditorWordSeparators);

// Appends the words of more than one character that lie wholly inside the range, in order,
// each with its text, its pointers and their positions. Nothing for a null range; the range
// itself is left as it was.
void CollectWordsInRange(std::vector<STR_WORD_ITEM>& words, const HtmlTextRange* range);

// A place in the tree: a text and a character offset, or a parent and a child index.
struct NodePlace {
    HtmlNodePtr node;
    size_t offset = 0;
};

// The text node that holds the word's characters between the two places, and the offset of its
// first character there; false when the word runs across elements or texts, or the characters
// there do not read as the word.
bool PlacesInOneText(const NodePlace& start, const NodePlace& end, const std::u16string& word, HtmlNodePtr& text,
                     size_t& from);
// The same for a word's two pointers.
bool WordInOneText(const STR_WORD_ITEM& word, HtmlNodePtr& text, size_t& from);

// Reads what lies before the range's start and after its end (out is cleared first): a
// document edge sets the edge, nothing and break flags of its side; a character beside the
// range sets nothing when it has neither text nor markup, and break when it is a separator or
// made of digits only.
void ReadCaretContext(const HtmlTextRange* range, STR_CARET_CONTEXT& out);

// A new live pointer at the place (left gravity); null when the place is not positioned.
HtmlMarkupPointerPtr PointerAt(const HtmlMarkupPointer& place);

// What an operation that finds a word or an element does with the selection: put the caret
// at the item's start or end, leave the selection alone, or (any other value) select the item.
enum HtmlSelectMode : int { SelectCaretAtStart = 5, SelectCaretAtEnd = 6, SelectLeaveAlone = 11, SelectWhole = 0 };

// Unless the mode leaves the selection alone: the range collapses as the mode says and
// becomes the selection.
void SelectByMode(HtmlSelection& selection, HtmlTextRange& range, int mode);

} // namespace htmledit
