#include "htmledit/word_ranges.h"

#include "text/char_classes.h"

namespace htmledit {

bool IsWordEdgeCharacter(char16_t c, std::u16string_view separators)
{
    return IsNumber(std::u16string(1, c)) || separators.find(c) != std::u16string_view::npos;
}

bool HoldsWordSeparator(const std::u16string& text, std::u16string_view separators)
{
    return text.find_first_of(separators) != std::u16string::npos;
}

void TrimRangeToWord(HtmlTextRange& range, std::u16string_view separators)
{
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
    if (mode == SelectCaretAtStart || mode == SelectCaretAtEnd)
        range.Collapse(mode == SelectCaretAtStart);
    selection.SelectText(range);
}

HtmlMarkupPointerPtr PointerAt(const HtmlMarkupPointer& place)
{
    auto pointer = HtmlMarkupPointer::Create();
    return pointer->MoveToPointer(place) ? pointer : nullptr;
}

bool WordInOneText(const STR_WORD_ITEM& word, HtmlNodePtr& text, size_t& from)
{
    if (!word.start || !word.end)
        return false;
    // A pointer at a text's edge may stand in the text's parent, or before the start tags
    // (after the end tags) of the elements whose content the text starts (ends).
    const auto textAt = [](const HtmlMarkupPointer& pointer, bool start, HtmlNodePtr& node, size_t& offset) {
        node = pointer.Node();
        offset = pointer.Offset();
        while (node && node->Kind() != HtmlNodeKind::Text) {
            const auto& children = node->ChildNodes();
            if ((!start && offset == 0) || (start && offset >= children.size()))
                return false;
            node = children[start ? offset : offset - 1];
            if (node->Kind() == HtmlNodeKind::Text)
                offset = start ? 0 : node->Data().size();
            else if (node->IsElement() && !IsNoScope(*node))
                offset = start ? 0 : node->ChildNodes().size();
            else
                return false;
        }
        return node != nullptr;
    };
    HtmlNodePtr last;
    size_t to = 0;
    if (!textAt(*word.start, true, text, from) || !textAt(*word.end, false, last, to) || last != text)
        return false;
    const std::u16string& data = text->Data();
    return to >= from && to <= data.size() && to - from == word.word.size() &&
           data.compare(from, to - from, word.word) == 0;
}

void CollectWordsInRange(std::vector<STR_WORD_ITEM>& words, const HtmlTextRange* range)
{
    if (!range)
        return;
    const HtmlTextRangePtr walk = range->Duplicate();
    const HtmlMarkupPointerPtr last = PointerAt(range->End());
    if (!last)
        return;
    TrimRangeToWord(*walk);
    walk->Collapse(true);
    for (;;) {
        if (walk->MoveEnd(HtmlTextUnit::Word, 1) == 0)
            break;
        TrimRangeToWord(*walk);
        STR_WORD_ITEM item;
        item.start = PointerAt(walk->Start());
        item.end = PointerAt(walk->End());
        if (!item.start || !item.end || item.end->IsRightOf(*last))
            break;
        const std::u16string text = walk->Text();
        if (text.empty()) {
            // Only digits or separators passed: step over one character so the walk goes on.
            walk->Move(HtmlTextUnit::Character, 1);
        } else if (text.size() > 1) {
            item.word = text;
            item.startPosition = item.start->MarkupPosition();
            item.endPosition = item.end->MarkupPosition();
            words.push_back(std::move(item));
        }
        walk->Collapse(false);
    }
}

namespace {

// Reads the one character (or image) beside the range; false at the document's edge.
bool ReadBeside(const HtmlTextRange& range, bool before, bool& nothing, bool& isBreak)
{
    const HtmlTextRangePtr beside = range.Duplicate();
    beside->Collapse(before);
    const long moved = before ? beside->MoveStart(HtmlTextUnit::Character, -1)
                              : beside->MoveEnd(HtmlTextUnit::Character, 1);
    if (moved == 0)
        return false;
    const std::u16string text = beside->Text();
    nothing = text.empty() && beside->HtmlText().empty();
    isBreak = HoldsWordSeparator(text) || IsNumber(text);
    return true;
}

} // namespace

void ReadCaretContext(const HtmlTextRange* range, STR_CARET_CONTEXT& out)
{
    out = STR_CARET_CONTEXT();
    if (!range)
        return;
    bool nothing = false;
    bool isBreak = false;
    if (ReadBeside(*range, true, nothing, isBreak)) {
        out.nothingBefore = nothing ? 1 : 0;
        out.breakBefore = isBreak ? 1 : 0;
    } else {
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
