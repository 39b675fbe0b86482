#include "htmledit/word_operations.h"

#include <algorithm>


namespace htmledit {

namespace {

bool HoldsDigit(const std::u16string& text)
{
    for (const char16_t c : text) {
        if (c >= u'0' && c <= u'9')
            return true;
    }
    return false;
}

void FillItem(STR_WORD_ITEM& item, const HtmlTextRange& range, const std::u16string& text)
{
    item.word = text;
    item.start = PointerAt(range.Start());
    item.end = PointerAt(range.End());
    item.startPosition = range.Start().MarkupPosition();
    item.endPosition = range.End().MarkupPosition();
}

// The pieces of an occurrence that starts at the pointer and runs over count characters: one
// (start, end) pair of places inside each text it touches.
std::vector<std::pair<HtmlMarkupPointerPtr, HtmlMarkupPointerPtr>> TextPieces(const HtmlMarkupPointer& start,
                                                                             size_t count)
{
    std::vector<std::pair<HtmlMarkupPointerPtr, HtmlMarkupPointerPtr>> pieces;
    auto walk = HtmlMarkupPointer::Create();
    walk->MoveToPointer(start);
    while (count > 0) {
        auto from = HtmlMarkupPointer::Create();
        from->MoveToPointer(*walk);
        const HtmlMarkupStep step = walk->Right(true, static_cast<long>(count));
        if (step.context == HtmlMarkupContext::None)
            break;
        if (step.context != HtmlMarkupContext::Text || step.characters == 0)
            continue;
        auto to = HtmlMarkupPointer::Create();
        to->MoveToPointer(*walk);
        pieces.emplace_back(std::move(from), std::move(to));
        count -= std::min(count, step.characters);
    }
    return pieces;
}

// One pass of WrapAllOccurrences from the pointer to the limit (the document's end when null).
// Each text an occurrence touches gets a SPAN of its own, so that no element around the text
// is split and unwrapping the SPANs gives the markup back as it was.
int WrapPass(HtmlMarkupPointer& at, const HtmlMarkupPointer* limit, const std::u16string& text, int flags,
             const std::u16string& attributes, std::vector<STR_WORD_ITEM>& found)
{
    int count = 0;
    auto matchEnd = HtmlMarkupPointer::Create();
    while (at.FindText(text, flags, matchEnd.get(), limit)) {
        const auto pieces = TextPieces(at, text.size());
        HtmlElementPtr first, last;
        for (const auto& [from, to] : pieces) {
            const HtmlElementPtr span = HtmlMarkupServices::CreateElement(u"SPAN", attributes);
            if (!span || !HtmlMarkupServices::InsertElement(span, *from, *to))
                break;
            if (!first)
                first = span;
            last = span;
        }
        if (!first)
            break;
        STR_WORD_ITEM item;
        item.word = text;
        item.element = first;
        item.start = HtmlMarkupPointer::Create();
        item.end = HtmlMarkupPointer::Create();
        item.start->MoveToContent(first, true);
        item.end->MoveToContent(last, false);
        item.startPosition = item.start->MarkupPosition();
        item.endPosition = item.end->MarkupPosition();
        found.push_back(std::move(item));
        ++count;
        // On past this occurrence: an overlapping one is not marked inside it.
        if (!at.MoveAdjacentToElement(last, HtmlAdjacency::AfterEnd))
            break;
    }
    return count;
}

} // namespace

int WrapAllOccurrences(const HtmlDocumentPtr& document, const HtmlMarkupPointer& from, const std::u16string& text,
                       std::vector<STR_WORD_ITEM>& found, const bool& matchCase, const bool& wholeWord,
                       const bool& useClass)
{
    if (!document || !document->Body() || text.empty())
        return 0;
    HtmlTextRangePtr check = HtmlTextRange::Create(document);
    if (!check || !check->MoveToPointers(from, from))
        return 0;
    const int flags = (wholeWord ? FindWholeWord : 0) | (matchCase ? FindMatchCase : 0);
    const std::u16string attributes = useClass ? u"class=\"highlight\"" : u"";
    // The place where the first pass starts stays before whatever is wrapped right at it.
    auto origin = PointerAt(from);
    auto at = PointerAt(from);
    if (!origin || !at)
        return 0;
    at->SetGravity(HtmlGravity::Right);
    int count = WrapPass(*at, nullptr, text, flags, attributes, found);
    if (!at->MoveToContent(document->Body(), true))
        return count;
    count += WrapPass(*at, origin.get(), text, flags, attributes, found);
    return count;
}

bool FindWordAtCaret(HtmlTextRange& range, STR_WORD_ITEM& item)
{
    STR_CARET_CONTEXT context;
    ReadCaretContext(&range, context);
    if (range.Text().empty() && context.breakBefore && context.breakAfter)
        return false;
    TrimRangeToWord(range);
    const std::u16string trimmed = range.Text();
    if (HoldsWordSeparator(trimmed) || HoldsDigit(trimmed))
        return false;
    if (!context.nothingAfter)
        range.Move(HtmlTextUnit::Character, 1);
    range.MoveStart(HtmlTextUnit::Word, -1);
    range.Collapse(true);
    range.MoveEnd(HtmlTextUnit::Word, 1);
    TrimRangeToWord(range);
    const std::u16string word = range.Text();
    if (word.size() <= 1)
        return false;
    FillItem(item, range, word);
    return item.start && item.end;
}

void WalkWords(HtmlTextRange& range, std::vector<STR_WORD_ITEM>& words,
               const std::map<std::u16string, std::u16string>* table, int* count)
{
    const HtmlDocumentPtr& document = range.Document();
    if (!document || !document->Body())
        return;
    auto s = HtmlMarkupPointer::Create();
    auto e = HtmlMarkupPointer::Create();
    const bool selectionWalk = !range.IsEmpty() && !range.Text().empty();
    if (selectionWalk) {
        s->MoveToPointer(range.Start());
        e->MoveToPointer(range.End());
        range.Collapse(true);
    }
    range.MoveEnd(HtmlTextUnit::Word, 1);
    range.Collapse(false);
    range.MoveStart(HtmlTextUnit::Word, -1);
    TrimRangeToWord(range);
    if (!selectionWalk) {
        s->MoveToPointer(range.Start());
        e->MoveToPointer(range.End());
    }
    range.Collapse(true);

    bool wrapped = false;
    // Back to the document's start once; false when the walk is over instead.
    auto wrap = [&]() {
        // A selection is walked only as far as it reaches; words before it are not its own.
        if (wrapped || selectionWalk)
            return false;
        const HtmlTextRangePtr whole = HtmlTextRange::Create(document);
        if (!whole)
            return false;
        whole->Collapse(true);
        range.MoveToPointers(whole->Start(), whole->Start());
        wrapped = true;
        return true;
    };
    for (;;) {
        if (range.MoveEnd(HtmlTextUnit::Word, 1) == 0) {
            if (!wrap())
                break;
            continue;
        }
        TrimRangeToWord(range);
        const HtmlMarkupPointer& start = range.Start();
        if (selectionWalk && start.IsRightOfOrEqualTo(*e))
            break;
        // Back at the first word: its end is tested too, since a correction of that word can
        // leave the pointer at its start behind the new text.
        if (wrapped && (start.IsRightOfOrEqualTo(*s) || range.End().IsRightOfOrEqualTo(*s)))
            break;
        const std::u16string text = range.Text();
        if (text.empty()) {
            // Nothing but separators or digits: on by a word.
            if (range.Move(HtmlTextUnit::Word, 1) == 0 && !wrap())
                break;
            range.Collapse(false);
            continue;
        }
        if (text.size() > 1) {
            const auto hit = table ? table->find(text) : std::map<std::u16string, std::u16string>::const_iterator();
            if (table && hit != table->end()) {
                range.PutText(hit->second);
                if (count)
                    ++*count;
            } else {
                STR_WORD_ITEM item;
                FillItem(item, range, text);
                words.push_back(std::move(item));
            }
        }
        range.Collapse(false);
    }
}

} // namespace htmledit
