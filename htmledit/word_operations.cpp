#include "htmledit/word_operations.h"

#include "text/nocase.h"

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

// A text of the body with the markup position of its first character.
struct PlacedText {
    long start = 0;
    HtmlNodePtr node;
};

// The texts of the element's content in document order, their positions counted as markup
// pointers count them (an element's start and end one each, a character one) from the position
// of the content's start.
std::vector<PlacedText> PlaceTexts(const HtmlElementPtr& root, long contentStart)
{
    std::vector<PlacedText> texts;
    struct Open {
        const HtmlNode* node;
        size_t next;
    };
    long position = contentStart;
    std::vector<Open> open{{root.get(), 0}};
    while (!open.empty()) {
        Open& top = open.back();
        const auto& children = top.node->ChildNodes();
        if (top.next == children.size()) {
            if (open.size() > 1)
                ++position;   // the end of an element inside the root
            open.pop_back();
            continue;
        }
        const HtmlNodePtr& child = children[top.next++];
        if (child->Kind() == HtmlNodeKind::Text) {
            texts.push_back({position, child});
            position += static_cast<long>(child->Data().size());
        } else if (IsNoScope(*child) || !child->IsElement()) {
            position += static_cast<long>(MarkupSize(*child));
        } else {
            ++position;   // the start of the element
            open.push_back({child.get(), 0});
        }
    }
    return texts;
}

// One piece of an occurrence: the characters [from, to) of one text.
struct TextPiece {
    HtmlNodePtr node;
    size_t from = 0;
    size_t to = 0;
};

// An occurrence found in the rendered text: its first and last rendered unit.
struct Occurrence {
    size_t first = 0;
    size_t last = 0;
};

// A rendered unit that no occurrence runs across: a line's edge (a block's edge or a BR, both
// rendered as CR LF) or an image.
bool IsEdgeUnit(const HtmlRenderedUnit& unit)
{
    return unit.text.empty() || unit.text == u"\r\n";
}

bool IsWordCharacter(char16_t c)
{
    if (c >= 0x80)
        return c != 0xA0 && !(c >= 0x2000 && c <= 0x206F) && c != 0x3000;
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

// The occurrences of the text in the rendered characters [begin, end), left to right, none
// overlapping the one before it. Blanks compare as the reader sees them: collapsed to one, and
// a no-break space as a blank.
class RenderedSearch {
public:
    RenderedSearch(const HtmlRenderedText& rendered, const std::u16string& text, int flags)
        : rendered_(rendered), text_(text), matchCase_((flags & FindMatchCase) != 0),
          wholeWord_((flags & FindWholeWord) != 0)
    {
    }

    // The first character of the unit (the text's size for units.size()).
    size_t CharacterOf(size_t unit) const
    {
        const auto& unitOf = rendered_.unitOf;
        return static_cast<size_t>(
            std::lower_bound(unitOf.begin(), unitOf.end(), static_cast<long>(unit)) - unitOf.begin());
    }

    void Find(size_t begin, size_t end, std::vector<Occurrence>& found) const
    {
        const size_t size = text_.size();
        for (size_t at = begin; size > 0 && at + size <= end;) {
            if (!MatchesAt(at)) {
                ++at;
                continue;
            }
            found.push_back({UnitOf(at), UnitOf(at + size - 1)});
            at += size;
        }
    }

private:
    size_t UnitOf(size_t character) const { return static_cast<size_t>(rendered_.unitOf[character]); }
    bool IsEdge(size_t character) const { return IsEdgeUnit(rendered_.units[UnitOf(character)]); }
    bool IsWord(size_t character) const
    {
        return !IsEdge(character) && IsWordCharacter(rendered_.text[character]);
    }
    char16_t Fold(char16_t c) const { return c == u'\u00A0' ? u' ' : matchCase_ ? c : LowerAscii(c); }

    bool MatchesAt(size_t at) const
    {
        const std::u16string& flat = rendered_.text;
        const size_t end = at + text_.size();
        for (size_t i = 0; i < text_.size(); ++i) {
            if (Fold(flat[at + i]) != Fold(text_[i]) || IsEdge(at + i))
                return false;
        }
        // A whole word: no word character joins its first or last character from outside.
        if (wholeWord_ && ((at > 0 && IsWord(at - 1) && IsWord(at)) ||
                           (end < flat.size() && IsWord(end) && IsWord(end - 1))))
            return false;
        return true;
    }

    const HtmlRenderedText& rendered_;
    const std::u16string& text_;
    bool matchCase_;
    bool wholeWord_;
};

// The pieces of the occurrence, one per text it touches, in document order: from its first to
// its last rendered character in that text, with the blanks collapsed between them.
std::vector<TextPiece> PiecesOf(const Occurrence& occurrence, const std::vector<HtmlRenderedUnit>& units,
                                const std::vector<PlacedText>& texts)
{
    std::vector<TextPiece> pieces;
    for (size_t u = occurrence.first; u <= occurrence.last; ++u) {
        const long start = units[u].start;
        // The text that holds the character: the last one starting at or before it.
        const auto after = std::upper_bound(texts.begin(), texts.end(), start,
                                            [](long position, const PlacedText& text) { return position < text.start; });
        if (after == texts.begin())
            continue;
        const PlacedText& text = *(after - 1);
        const size_t from = static_cast<size_t>(start - text.start);
        const size_t to = static_cast<size_t>(units[u].end - text.start);
        if (to > text.node->Data().size())
            continue;
        if (!pieces.empty() && pieces.back().node == text.node)
            pieces.back().to = to;
        else
            pieces.push_back({text.node, from, to});
    }
    return pieces;
}

} // namespace

int WrapAllOccurrences(const HtmlDocumentPtr& document, const HtmlMarkupPointer& from, const std::u16string& text,
                       std::vector<STR_WORD_ITEM>& found, const bool& matchCase, const bool& wholeWord,
                       const bool& useClass)
{
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    if (!body || text.empty())
        return 0;
    HtmlTextRangePtr check = HtmlTextRange::Create(document);
    auto contentStart = HtmlMarkupPointer::Create();
    if (!check || !check->MoveToPointers(from, from) || !contentStart->MoveToContent(body, true))
        return 0;
    const int flags = (wholeWord ? FindWholeWord : 0) | (matchCase ? FindMatchCase : 0);
    const std::u16string attributes = useClass ? u"class=\"highlight\"" : u"";

    // Every occurrence is found in one reading of the rendered text before anything changes:
    // first from the place to the end, then from the start up to the place.
    const HtmlRenderedTextPtr rendered = RenderedTextOf(body);
    const std::vector<HtmlRenderedUnit>& units = rendered->units;
    const long origin = from.MarkupPosition();
    const size_t firstAfter = static_cast<size_t>(
        std::partition_point(units.begin(), units.end(), [origin](const HtmlRenderedUnit& unit) { return unit.start < origin; }) -
        units.begin());
    const size_t endBefore = static_cast<size_t>(
        std::partition_point(units.begin(), units.end(), [origin](const HtmlRenderedUnit& unit) { return unit.end <= origin; }) -
        units.begin());
    const RenderedSearch search(*rendered, text, flags);
    std::vector<Occurrence> occurrences;
    search.Find(search.CharacterOf(firstAfter), rendered->text.size(), occurrences);
    const size_t afterCount = occurrences.size();
    search.Find(0, search.CharacterOf(endBefore), occurrences);

    // The occurrences are wrapped from the document's end backwards: a text is cut only after
    // the place being wrapped, so the places found before stay where they were. Each text an
    // occurrence touches gets a SPAN of its own, so that no element around the text is split and
    // unwrapping the SPANs gives the markup back as it was.
    const std::vector<PlacedText> texts = PlaceTexts(body, contentStart->MarkupPosition());
    std::vector<std::pair<HtmlElementPtr, HtmlElementPtr>> spans(occurrences.size());   // first, last
    auto pieceStart = HtmlMarkupPointer::Create();
    auto pieceEnd = HtmlMarkupPointer::Create();
    // The attributes are parsed once; each SPAN takes a copy of them.
    const HtmlElementPtr model = HtmlMarkupServices::CreateElement(u"SPAN", attributes);
    if (!model)
        return 0;
    auto wrap = [&](size_t index) {
        const std::vector<TextPiece> pieces = PiecesOf(occurrences[index], units, texts);
        for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
            const HtmlElementPtr span = HtmlElement::Create(model->TagName());
            if (!span)
                break;
            for (const HtmlAttribute& attribute : model->Attributes())
                span->AddParsedAttribute(attribute);
            if (!pieceStart->MoveTo(piece->node, piece->from) || !pieceEnd->MoveTo(piece->node, piece->to) ||
                !HtmlMarkupServices::InsertElement(span, *pieceStart, *pieceEnd))
                break;
            if (!spans[index].second)
                spans[index].second = span;
            spans[index].first = span;
        }
    };
    for (size_t i = afterCount; i > 0; --i)   // after the place
        wrap(i - 1);
    for (size_t i = occurrences.size(); i > afterCount; --i)   // before it
        wrap(i - 1);
    pieceStart->Unposition();
    pieceEnd->Unposition();

    int count = 0;
    for (const auto& [first, last] : spans) {
        if (!first)
            continue;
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
    }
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
