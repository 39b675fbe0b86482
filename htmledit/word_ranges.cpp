/*
 * Helpers for finding words in the editor's document, where a character counts as a word edge when
 * it is a digit or one of the given separators. Ranges are trimmed of such edges from both ends
 * before a word is read from them. Word items carry two markup pointers, and the place checks map
 * these back onto one text node and confirm that the node's data there equals the word's text.
 * Collecting words reads the body once through a WordScan and turns the scanned words into items;
 * the caret context looks one character to each side of a range.
 */
#include "htmledit/word_ranges.h"

#include "htmledit/word_scan.h"

#include "text/char_classes.h"

namespace htmledit {

bool IsWordEdgeCharacter(char16_t c, std::u16string_view separators)
{
    // IsNumber takes a string, so the character is tested as a one-letter string.
    return IsNumber(std::u16string(1, c)) || separators.find(c) != std::u16string_view::npos;
}

bool HoldsWordSeparator(const std::u16string& text, std::u16string_view separators)
{
    return text.find_first_of(separators) != std::u16string::npos;
}

void TrimRangeToWord(HtmlTextRange& range, std::u16string_view separators)
{
    // The end is trimmed first, one character per step; a move reporting zero ends the loop, so a
    // range that cannot shrink does not spin. Example: "12word," loses "," here, then "1" and "2"
    // below, leaving "word".
    for (;;) {
        const std::u16string text = range.Text();
        if (text.empty() || !IsWordEdgeCharacter(text.back(), separators))
            break;
        if (range.MoveEnd(HtmlTextUnit::Character, -1) == 0)
            break;
    }
    for (;;) {
        const std::u16string text = range.Text();
        if (text.empty() || !IsWordEdgeCharacter(text.front(), separators))
            break;
        if (range.MoveStart(HtmlTextUnit::Character, 1) == 0)
            break;
    }
}

void SelectByMode(HtmlSelection& selection, HtmlTextRange& range, int mode)
{
    if (mode == SelectLeaveAlone)
        return;
    // Collapse(true) leaves the caret at the start and false at the end; any other mode selects
    // the whole range.
    if (mode == SelectCaretAtStart || mode == SelectCaretAtEnd)
        range.Collapse(mode == SelectCaretAtStart);
    selection.SelectText(range);
}

HtmlMarkupPointerPtr PointerAt(const HtmlMarkupPointer& place)
{
    auto pointer = HtmlMarkupPointer::Create();
    // Null when the new pointer cannot be placed where the given one is.
    return pointer->MoveToPointer(place) ? pointer : nullptr;
}

bool PlacesInOneText(const NodePlace& start, const NodePlace& end, const std::u16string& word, HtmlNodePtr& text,
                     size_t& from)
{
    // A place at a text's edge may stand in the text's parent, or before the start tags (after
    // the end tags) of the elements whose content the text starts (ends).
    const auto textAt = [](const NodePlace& place, bool atStart, HtmlNodePtr& node, size_t& offset) {
        node = place.node;
        offset = place.offset;
        // From an element, step into the child after the offset (start) or before it (end),
        // descending into scoped elements at their first or last position until a text is reached.
        // Example: (P, 0) with P holding B holding "word" gives (B, 0), then the text at 0. A
        // no-scope element or any other node fails.
        while (node && node->Kind() != HtmlNodeKind::Text) {
            const auto& children = node->ChildNodes();
            if ((!atStart && offset == 0) || (atStart && offset >= children.size()))
                return false;
            node = children[atStart ? offset : offset - 1];
            if (node->Kind() == HtmlNodeKind::Text)
                offset = atStart ? 0 : node->Data().size();
            else if (node->IsElement() && !IsNoScope(*node))
                offset = atStart ? 0 : node->ChildNodes().size();
            else
                return false;
        }
        return node != nullptr;
    };
    HtmlNodePtr last;
    size_t to = 0;
    if (!textAt(start, true, text, from) || !textAt(end, false, last, to) || last != text)
        return false;
    const std::u16string& data = text->Data();
    // Offsets must be ordered, inside the data, exactly the word's length apart, and match it:
    // "cat" at 4 needs 7.
    return to >= from && to <= data.size() && to - from == word.size() && data.compare(from, to - from, word) == 0;
}

bool WordInOneText(const STR_WORD_ITEM& word, HtmlNodePtr& text, size_t& from)
{
    return word.start && word.end &&
           PlacesInOneText({word.start->Node(), word.start->Offset()}, {word.end->Node(), word.end->Offset()},
                           word.word, text, from);
}

void CollectWordsInRange(std::vector<STR_WORD_ITEM>& words, const HtmlTextRange* range)
{
    if (!range)
        return;
    // Read in one pass over the body's text: the words a walk of the range's own moves finds.
    WordScan scan(range->Document());
    if (!scan.Ready())
        return;   // nothing rendered: no word
    std::vector<ScannedWord> found = scan.WordsInRange(*range);
    for (STR_WORD_ITEM& item : MakeWordItems(scan, found))
        words.push_back(std::move(item));
}

namespace {

// Reads the one character (or image) beside the range; false at the document's edge.
bool ReadBeside(const HtmlTextRange& range, bool before, bool& nothing, bool& isBreak)
{
    const HtmlTextRangePtr beside = range.Duplicate();
    // Collapsing to the side being read, then growing one character outward, isolates that
    // character; zero moved means the document's edge.
    beside->Collapse(before);
    const long moved = before ? beside->MoveStart(HtmlTextUnit::Character, -1)
                              : beside->MoveEnd(HtmlTextUnit::Character, 1);
    if (moved == 0)
        return false;
    const std::u16string text = beside->Text();
    // Nothing beside only when both the text and its markup are empty.
    nothing = text.empty() && beside->HtmlText().empty();
    isBreak = HoldsWordSeparator(text) || IsNumber(text);
    return true;
}

} // namespace

void ReadCaretContext(const HtmlTextRange* range, STR_CARET_CONTEXT& out)
{
    // Reset so no earlier values survive; a null range leaves every field zero.
    out = STR_CARET_CONTEXT();
    if (!range)
        return;
    bool nothing = false;
    bool isBreak = false;
    if (ReadBeside(*range, true, nothing, isBreak)) {
        out.nothingBefore = nothing ? 1 : 0;
        out.breakBefore = isBreak ? 1 : 0;
    } else {
        // The document's start counts as nothing and as a break before the caret.
        out.atDocumentStart = out.nothingBefore = out.breakBefore = 1;
    }
    if (ReadBeside(*range, false, nothing, isBreak)) {
        out.nothingAfter = nothing ? 1 : 0;
        out.breakAfter = isBreak ? 1 : 0;
    } else {
        out.atDocumentEnd = out.nothingAfter = out.breakAfter = 1;
    }
}

} // namespace htmledit
