#include "htmledit/word_operations.h"

#include "htmledit/word_scan.h"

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

// A text of the body with the markup position of its first character. The body holds the text
// while the list is used; only the texts an occurrence touches are shared.
struct PlacedText {
    long start = 0;
    const HtmlNode* node = nullptr;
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
            texts.push_back({position, child.get()});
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

// One piece of an occurrence: the characters [from, to) of one text, whose first character is
// at the markup position start.
struct TextPiece {
    HtmlNodePtr node;
    size_t from = 0;
    size_t to = 0;
    long start = 0;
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
    // The text that holds a character: the last one starting at or before it. The first is
    // searched for; the characters after it lie in that text or in one soon after.
    size_t holder = 0;
    for (size_t u = occurrence.first; u <= occurrence.last; ++u) {
        const long start = units[u].start;
        if (u == occurrence.first) {
            holder = static_cast<size_t>(
                std::upper_bound(texts.begin(), texts.end(), start,
                                 [](long position, const PlacedText& text) { return position < text.start; }) -
                texts.begin());
        } else {
            while (holder < texts.size() && texts[holder].start <= start)
                ++holder;
        }
        if (holder == 0)
            continue;
        const PlacedText& text = texts[holder - 1];
        const size_t from = static_cast<size_t>(start - text.start);
        const size_t to = static_cast<size_t>(units[u].end - text.start);
        if (to > text.node->Data().size())
            continue;
        if (!pieces.empty() && pieces.back().node.get() == text.node)
            pieces.back().to = to;
        else
            pieces.push_back({std::const_pointer_cast<HtmlNode>(text.node->shared_from_this()), from, to, text.start});
    }
    return pieces;
}

// Puts the span around the piece's characters, cutting its text where the piece starts and ends
// (the text keeps what comes before, new texts take the piece and the rest), as inserting the
// element between pointers at the piece's ends does.
bool WrapTextPiece(const TextPiece& piece, const HtmlElementPtr& span)
{
    const HtmlNodePtr parent = piece.node->Parent();
    if (!parent || piece.from >= piece.to || piece.to > piece.node->Data().size())
        return false;
    HtmlNodePtr middle = piece.node;
    if (piece.from > 0) {
        middle = HtmlMutation::SplitText(piece.node, piece.from);
        if (!middle)
            return false;
    }
    if (piece.to - piece.from < middle->Data().size() && !HtmlMutation::SplitText(middle, piece.to - piece.from))
        return false;
    return HtmlMutation::Insert(parent, middle->IndexInParent(), span) && HtmlMutation::Insert(span, 0, middle);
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
    if (occurrences.empty())
        return 0;   // nothing to wrap: the body's texts need not be placed

    // The occurrences are wrapped from the document's end backwards: a text is cut only after
    // the place being wrapped, so the places found before stay where they were. Each text an
    // occurrence touches gets a SPAN of its own, so that no element around the text is split and
    // unwrapping the SPANs gives the markup back as it was.
    const std::vector<PlacedText> texts = PlaceTexts(body, contentStart->MarkupPosition());
    // Each occurrence's first and last SPAN, with the markup positions its content started and
    // ended at before anything changed.
    struct Wrapped {
        HtmlElementPtr first, last;
        long firstStart = 0;
        long lastStart = 0;
        long lastEnd = 0;
    };
    std::vector<Wrapped> spans(occurrences.size());
    // The positions of the pieces wrapped, before anything changed. A SPAN adds two positions (its
    // start and end) to every place after it, and cutting a text adds none: the positions of the
    // SPANs' content are counted from them, without counting the changed document again.
    std::vector<long> wrappedStarts;
    bool counted = true;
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
            if (!WrapTextPiece(*piece, span)) {
                counted = false;   // it may have changed the tree half way
                break;
            }
            Wrapped& wrapped = spans[index];
            const long start = piece->start + static_cast<long>(piece->from);
            if (!wrapped.last) {
                wrapped.last = span;
                wrapped.lastStart = start;
                wrapped.lastEnd = piece->start + static_cast<long>(piece->to);
            }
            wrapped.first = span;
            wrapped.firstStart = start;
            wrappedStarts.push_back(start);
        }
    };
    for (size_t i = afterCount; i > 0; --i)   // after the place
        wrap(i - 1);
    for (size_t i = occurrences.size(); i > afterCount; --i)   // before it
        wrap(i - 1);

    std::sort(wrappedStarts.begin(), wrappedStarts.end());
    // Where a position before the changes went: on by two for every SPAN before it.
    const auto moved = [&wrappedStarts](long before, long pieceStart) {
        const auto spansBefore = std::lower_bound(wrappedStarts.begin(), wrappedStarts.end(), pieceStart) -
                                 wrappedStarts.begin();
        return before + 2 * static_cast<long>(spansBefore);
    };
    int count = 0;
    found.reserve(found.size() + spans.size());
    for (const Wrapped& wrapped : spans) {
        if (!wrapped.first)
            continue;
        STR_WORD_ITEM item;
        item.word = text;
        item.element = wrapped.first;
        item.start = HtmlMarkupPointer::Create();
        item.end = HtmlMarkupPointer::Create();
        item.start->MoveToContent(wrapped.first, true);
        item.end->MoveToContent(wrapped.last, false);
        // Inside the SPANs: one past their starts.
        item.startPosition =
            counted ? moved(wrapped.firstStart, wrapped.firstStart) + 1 : item.start->MarkupPosition();
        item.endPosition = counted ? moved(wrapped.lastEnd, wrapped.lastStart) + 1 : item.end->MarkupPosition();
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

namespace {

// A correction a scan found and left for later: the word's text and the place of its first
// character there, its markup positions, its new text, and how many words the scan had
// appended before it. Without a text the word runs across elements.
struct FoundCorrection {
    HtmlNodePtr text;
    size_t from = 0;
    size_t size = 0;
    long startPosition = 0;
    long endPosition = 0;
    const std::u16string* replacement = nullptr;
    size_t wordsBefore = 0;
};

// Whether the text put over a word in one text node reads back as it is and leaves the words
// after it as they were: characters that neither collapse nor break a line or end a word as a
// blank does, none that parsing markup would change, and surrogates only in pairs.
bool PutsBackAsItIs(const std::u16string& text)
{
    if (text.empty())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x21 || c == 0x7F || (c >= 0x80 && c <= 0xA0) || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// The walk made with the range's own moves, correcting each word from the table as it passes it.
void Walk(HtmlTextRange& range, std::vector<STR_WORD_ITEM>& words, const std::map<std::u16string, std::u16string>* table,
          int* count)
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
    bool firstCorrected = false;   // the word at the first place was corrected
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
        const std::u16string text = range.Text();
        // Back at the first word: its end is tested too, since a correction of that word can
        // leave the pointer at its start behind the new text. A word that ends right at the
        // first place (the word the caret stands after) is the walk's last; what ends there
        // without text (an image, separators) ends the walk.
        if (wrapped && (start.IsRightOfOrEqualTo(*s) || range.End().IsRightOf(*s) ||
                        ((firstCorrected || text.empty()) && range.End().IsEqualTo(*s))))
            break;
        if (text.empty()) {
            // Nothing but separators or digits, or an image: on by a word from the start (a move
            // from the end of an image would pass over the word right after it).
            range.Collapse(true);
            if (range.Move(HtmlTextUnit::Word, 1) == 0 && !wrap())
                break;
            range.Collapse(false);
            continue;
        }
        if (text.size() > 1) {
            const auto hit = table ? table->find(text) : std::map<std::u16string, std::u16string>::const_iterator();
            if (table && hit != table->end()) {
                firstCorrected = firstCorrected || (!wrapped && range.Start().IsEqualTo(*s));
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

// The sums of the length changes of the corrections made so far, by their places: a Fenwick
// tree over the corrections in document order.
class LengthChanges {
public:
    explicit LengthChanges(const std::vector<long>& ends) : ends_(ends), sums_(ends_.size() + 1, 0) {}

    // The correction ending at the position (one of the ends given) changed the length by delta.
    void Add(long end, long delta)
    {
        for (size_t i = Rank(end) + 1; i < sums_.size(); i += i & (~i + 1))
            sums_[i] += delta;
    }
    // The change of the corrections made so far that end at or before the position.
    long Before(long position) const
    {
        long sum = 0;
        for (size_t i = Count(position); i > 0; i -= i & (~i + 1))
            sum += sums_[i];
        return sum;
    }

private:
    size_t Rank(long end) const
    {
        return static_cast<size_t>(std::lower_bound(ends_.begin(), ends_.end(), end) - ends_.begin());
    }
    size_t Count(long position) const
    {
        return static_cast<size_t>(std::upper_bound(ends_.begin(), ends_.end(), position) - ends_.begin());
    }

    std::vector<long> ends_;   // sorted
    std::vector<long> sums_;
};

// Makes the corrections found by a scan that left the document alone, with what the walk that
// corrects each word as it passes it gives: the same texts, live pointers at the same places and
// the words' positions as they were when each was appended. The places in the corrected texts
// are counted anew after the texts change; the pointers are made there afterwards, so that no
// change of a text has to visit them.
// Returns the markup positions of the range's ends afterwards.
std::pair<long, long> MakeCorrections(HtmlTextRange& range, WordScan& scan, std::vector<ScannedWord>& found,
                                      const WordPlace& walkStart, const WordPlace& walkEnd,
                                      std::vector<FoundCorrection>& corrections, std::vector<STR_WORD_ITEM>& unknown)
{
    // The corrections in document order, with the markup positions of their starts and ends.
    std::vector<const FoundCorrection*> byPlace;
    for (const FoundCorrection& correction : corrections)
        byPlace.push_back(&correction);
    std::sort(byPlace.begin(), byPlace.end(), [](const FoundCorrection* a, const FoundCorrection* b) {
        return a->startPosition < b->startPosition;
    });
    std::vector<long> starts, ends;
    starts.reserve(byPlace.size());
    ends.reserve(byPlace.size());
    for (const FoundCorrection* correction : byPlace) {
        starts.push_back(correction->startPosition);
        ends.push_back(correction->endPosition);
    }

    // Every place, read before the texts change: the words' two ends, then the walk's. The nodes
    // are not visited until a pointer is put there.
    std::vector<TreePlace> places(2 * found.size() + 2);
    std::vector<long> positions(places.size(), -1);
    std::vector<bool> placed(places.size(), false);
    const auto place = [&](size_t index, const WordPlace& at) {
        placed[index] = scan.PlaceOf(at, places[index]);
        positions[index] = at.position;
    };
    for (size_t i = 0; i < found.size(); ++i) {
        place(2 * i, found[i].start);
        place(2 * i + 1, found[i].end);
    }
    place(places.size() - 2, walkStart);
    place(places.size() - 1, walkEnd);

    // The change of length of the corrections before each, in document order.
    std::vector<long> changedBefore(byPlace.size() + 1, 0);
    for (size_t i = 0; i < byPlace.size(); ++i)
        changedBefore[i + 1] = changedBefore[i] + static_cast<long>(byPlace[i]->replacement->size()) -
                               static_cast<long>(byPlace[i]->size);

    // Last first, so that each change leaves the places before it alone.
    for (auto correction = byPlace.rbegin(); correction != byPlace.rend(); ++correction)
        HtmlMutation::SpliceData((*correction)->text, (*correction)->from, (*correction)->size, *(*correction)->replacement);

    // A place in a corrected text at or after a corrected word's end moves by the changes of the
    // words of that text before it; any other stays where it was. The text's characters take the
    // positions from its first on, so its corrections before the place are those that start at
    // or after the text's first position and end at or before the place.
    HtmlNodePtr lastNode;
    const auto pointerAt = [&](size_t index) -> HtmlMarkupPointerPtr {
        if (!placed[index])
            return nullptr;
        const TreePlace& at = places[index];
        long shift = 0;
        if (at.inText && !byPlace.empty()) {
            const long position = positions[index];
            const long textStart = position - static_cast<long>(at.offset);
            const auto first = std::lower_bound(starts.begin(), starts.end(), textStart) - starts.begin();
            const auto after = std::upper_bound(ends.begin(), ends.end(), position) - ends.begin();
            if (after > first)
                shift = changedBefore[static_cast<size_t>(after)] - changedBefore[static_cast<size_t>(first)];
        }
        // Places follow each other in the same node (a text's words): its handle is taken once.
        if (at.node != lastNode.get())
            lastNode = at.node->shared_from_this();
        auto pointer = HtmlMarkupPointer::Create();
        return pointer->MoveTo(lastNode, static_cast<size_t>(static_cast<long>(at.offset) + shift)) ? pointer : nullptr;
    };
    // Each word's positions as they were when it was appended: moved by the corrections made
    // before it that lie before it.
    LengthChanges changes(ends);
    size_t next = 0;
    unknown.reserve(unknown.size() + found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        for (; next < corrections.size() && corrections[next].wordsBefore <= i; ++next)
            changes.Add(corrections[next].endPosition, static_cast<long>(corrections[next].replacement->size()) -
                                                           static_cast<long>(corrections[next].size));
        STR_WORD_ITEM item;
        item.start = pointerAt(2 * i);
        item.end = pointerAt(2 * i + 1);
        if (!item.start || !item.end)
            continue;
        item.word = std::move(found[i].word);
        item.startPosition = found[i].start.position + changes.Before(found[i].start.position);
        item.endPosition = found[i].end.position + changes.Before(found[i].end.position);
        unknown.push_back(std::move(item));
    }
    const HtmlMarkupPointerPtr start = pointerAt(places.size() - 2);
    const HtmlMarkupPointerPtr end = pointerAt(places.size() - 1);
    if (start)
        range.Start().MoveToPointer(*start);
    if (end)
        range.End().MoveToPointer(*end);
    // The range's ends moved by every correction before them.
    for (; next < corrections.size(); ++next)
        changes.Add(corrections[next].endPosition, static_cast<long>(corrections[next].replacement->size()) -
                                                       static_cast<long>(corrections[next].size));
    return {walkStart.position + changes.Before(walkStart.position), walkEnd.position + changes.Before(walkEnd.position)};
}

// Puts the range's ends at the two places.
void MoveRangeTo(HtmlTextRange& range, WordScan& scan, const WordPlace& start, const WordPlace& end)
{
    NodePlace first, last;
    const bool hasFirst = scan.PlaceOf(start, first);
    const bool hasLast = scan.PlaceOf(end, last);
    if (hasFirst)
        range.Start().MoveTo(first.node, first.offset);
    if (hasLast)
        range.End().MoveTo(last.node, last.offset);
}

} // namespace

void WalkWords(HtmlTextRange& range, std::vector<STR_WORD_ITEM>& words,
               const std::map<std::u16string, std::u16string>* table, int* count)
{
    if (table) {
        // Corrections change the text as the walk goes: the walk is made with the range's moves.
        Walk(range, words, table, count);
        return;
    }
    WordScan scan(range.Document());
    WalkWords(scan, range, words);
}

void WalkWords(WordScan& scan, HtmlTextRange& range, std::vector<STR_WORD_ITEM>& words)
{
    if (!scan.Ready()) {
        Walk(range, words, nullptr, nullptr);
        return;
    }
    std::vector<ScannedWord> found;
    WordPlace start, end;
    scan.Walk(range, [&found](ScannedWord&& word) { found.push_back(std::move(word)); }, start, end);
    for (STR_WORD_ITEM& item : MakeWordItems(scan, found))
        words.push_back(std::move(item));
    MoveRangeTo(range, scan, start, end);
}

void CorrectWords(HtmlTextRange& range, std::vector<STR_WORD_ITEM>& unknown,
                  const std::map<std::u16string, std::u16string>& table, int& count)
{
    WordScan scan(range.Document());
    long startPosition = -1, endPosition = -1;
    CorrectWords(scan, range, unknown, table, count, startPosition, endPosition);
}

void CorrectWords(WordScan& scan, HtmlTextRange& range, std::vector<STR_WORD_ITEM>& unknown,
                  const std::map<std::u16string, std::u16string>& table, int& count, long& startPosition,
                  long& endPosition)
{
    startPosition = endPosition = -1;
    // The words are found first in one pass over the document's text, leaving the document alone;
    // a correction whose new text could change how the words after it read (or a word across
    // elements) has the walk made with the range's moves, correcting as it goes.
    if (!scan.Ready()) {
        Walk(range, unknown, &table, &count);
        scan.Reread();
        return;
    }
    std::vector<ScannedWord> found;
    std::vector<FoundCorrection> corrections;
    bool inPlace = true;
    WordPlace start, end;
    scan.Walk(
        range,
        [&](ScannedWord&& word) {
            const auto hit = table.find(word.word);
            if (hit == table.end()) {
                found.push_back(std::move(word));
                return;
            }
            FoundCorrection correction;
            if (scan.WordInOneText(word, correction.text, correction.from))
                correction.size = word.word.size();
            else
                correction.text = nullptr;
            inPlace = inPlace && correction.text && PutsBackAsItIs(hit->second);
            correction.startPosition = word.start.position;
            correction.endPosition = word.end.position;
            correction.replacement = &hit->second;
            correction.wordsBefore = found.size();
            corrections.push_back(std::move(correction));
        },
        start, end);
    if (!inPlace) {
        Walk(range, unknown, &table, &count);
        scan.Reread();
        return;
    }
    const auto [startAfter, endAfter] = MakeCorrections(range, scan, found, start, end, corrections, unknown);
    startPosition = startAfter;
    endPosition = endAfter;
    count += static_cast<int>(corrections.size());
    // The reading follows the corrections, in document order.
    std::vector<WordScan::ReplacedWord> replaced;
    replaced.reserve(corrections.size());
    for (const FoundCorrection& correction : corrections)
        replaced.push_back({correction.startPosition, correction.size, correction.replacement});
    std::sort(replaced.begin(), replaced.end(),
              [](const WordScan::ReplacedWord& a, const WordScan::ReplacedWord& b) { return a.start < b.start; });
    scan.Replaced(replaced);
}

} // namespace htmledit
