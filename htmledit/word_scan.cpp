#include "htmledit/word_scan.h"

#include "htmledit/rendered_units.h"

#include <algorithm>
#include <array>
#include <climits>

namespace htmledit {

namespace {

// What the text range's "word" moves take as a word's character: letters, digits, the low line
// and the apostrophe, and every character beyond ASCII but the no-break space, the general
// punctuation block and the ideographic space.
constexpr bool IsMoveWordCharacterBeyondAscii(char16_t c)
{
    return c != 0xA0 && !(c >= 0x2000 && c <= 0x206F) && c != 0x3000;
}

// What the walks ask of an ASCII character, looked up in one table.
enum CharacterClass : unsigned char { kMoveWord = 1, kEdge = 2, kBlank = 4 };
constexpr std::array<unsigned char, 0x80> kAsciiClasses = [] {
    std::array<unsigned char, 0x80> table{};
    for (char16_t c = 0; c < 0x80; ++c) {
        if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' ||
            c == u'\'')
            table[c] |= kMoveWord;
        // A separator of the editor's words or a digit.
        if ((c >= u'0' && c <= u'9') || kEditorWordSeparators.find(c) != std::u16string_view::npos)
            table[c] |= kEdge;
        // The blanks a word move passes after a word.
        if (c == u' ' || c == u'\t')
            table[c] |= kBlank;
    }
    return table;
}();

bool IsMoveWordCharacter(char16_t c)
{
    return c < 0x80 ? (kAsciiClasses[c] & kMoveWord) != 0 : IsMoveWordCharacterBeyondAscii(c);
}

// A separator of the editor's words or a digit.
bool IsEdge(char16_t c)
{
    if (c < 0x80)
        return (kAsciiClasses[c] & kEdge) != 0;
    return kEditorWordSeparators.find(c) != std::u16string_view::npos;
}

// A line break reads as CR LF, both separators.
static_assert((kAsciiClasses[u'\r'] & kEdge) != 0 && (kAsciiClasses[u'\n'] & kEdge) != 0);

// The classes of a unit for a word move and a trim: a line break is a separator at either end,
// an image none of them.
unsigned ClassOf(const BodyUnit& unit)
{
    if (unit.kind != UnitKind::Character)
        return unit.kind == UnitKind::LineBreak ? kEdge : 0;
    const char16_t c = unit.character;
    if (c < 0x80)
        return kAsciiClasses[c];
    return (IsMoveWordCharacterBeyondAscii(c) ? kMoveWord : 0) | (c == 0xA0 ? kBlank | kEdge : 0) |
           (c != 0xA0 && IsEdge(c) ? kEdge : 0);
}

} // namespace

class WordScan::Impl {
public:
    explicit Impl(const HtmlDocumentPtr& document) : document_(document)
    {
        body_ = document ? document->Body() : nullptr;
        bodyStart_ = HtmlMarkupPointer::Create();
        if (body_ && bodyStart_->MoveToContent(body_, true)) {
            contentStart_ = bodyStart_->MarkupPosition();
            // The room of the last reading is taken over: a long body's units need megabytes,
            // which fresh memory would have to be found and mapped for on every reading.
            std::swap(units_, SpareUnits());
            Reread();
        }
    }

    void Reread()
    {
        if (!body_ || contentStart_ < 0)
            return;
        ReadBodyUnits(body_, contentStart_, units_);
        contentEnd_ = units_.contentEnd;
        endHint_ = startHint_ = textHint_ = 0;
        offsetAsked_ = firstAsked_ = kNotAsked;
    }

    bool Replaced(const std::vector<WordScan::ReplacedWord>& words)
    {
        if (words.empty())
            return true;
        if (std::all_of(words.begin(), words.end(),
                        [](const WordScan::ReplacedWord& word) { return word.text && word.text->size() == word.size; }))
            return ReplacedKeepingLengths(words);
        // The units into a second array (its room kept as well), moved by the changes of the
        // lengths before them.
        std::vector<BodyUnit>& out = SpareReplacedUnits();
        out.clear();
        const std::vector<BodyUnit>& units = units_.units;
        long delta = 0;
        size_t next = 0;
        for (const WordScan::ReplacedWord& word : words) {
            const long first = FirstFrom(word.start);
            if (first < static_cast<long>(next) || static_cast<size_t>(first) + word.size > units.size() ||
                !word.text) {
                Reread();
                return false;
            }
            for (size_t i = 0; i < word.size; ++i) {
                const BodyUnit& unit = units[static_cast<size_t>(first) + i];
                if (unit.kind != UnitKind::Character || unit.start != word.start + static_cast<long>(i)) {
                    Reread();
                    return false;
                }
            }
            for (; next < static_cast<size_t>(first); ++next)
                out.push_back({units[next].start + delta, units[next].end + delta, units[next].character, units[next].kind});
            for (size_t i = 0; i < word.text->size(); ++i) {
                const long at = word.start + delta + static_cast<long>(i);
                out.push_back({at, at + 1, (*word.text)[i], UnitKind::Character});
            }
            delta += static_cast<long>(word.text->size()) - static_cast<long>(word.size);
            next = static_cast<size_t>(first) + word.size;
        }
        for (; next < units.size(); ++next)
            out.push_back({units[next].start + delta, units[next].end + delta, units[next].character, units[next].kind});
        std::swap(units_.units, out);
        if (out.capacity() > kSpareUnitsKept)
            std::vector<BodyUnit>().swap(out);
        // A text after a replaced word starts later (or sooner) by the changes before it; a text
        // holding replaced words grows (or shrinks) by their changes.
        long shift = 0;
        size_t replaced = 0;
        const auto change = [&words](size_t word) {
            return static_cast<long>(words[word].text->size()) - static_cast<long>(words[word].size);
        };
        for (BodyText& text : units_.texts) {
            for (; replaced < words.size() && words[replaced].start < text.start; ++replaced)
                shift += change(replaced);
            const long end = text.start + static_cast<long>(text.size);
            long grown = 0;
            for (size_t inside = replaced; inside < words.size() && words[inside].start < end; ++inside)
                grown += change(inside);
            text.start += shift;
            text.size = static_cast<size_t>(static_cast<long>(text.size) + grown);
        }
        contentEnd_ += delta;
        units_.contentEnd = contentEnd_;
        endHint_ = startHint_ = textHint_ = 0;
        offsetAsked_ = firstAsked_ = kNotAsked;
        return true;
    }

    // Words replaced by texts of their own lengths: only their characters change, in place.
    bool ReplacedKeepingLengths(const std::vector<WordScan::ReplacedWord>& words)
    {
        std::vector<BodyUnit>& units = units_.units;
        for (const WordScan::ReplacedWord& word : words) {
            const long first = FirstFrom(word.start);
            if (static_cast<size_t>(first) + word.size > units.size()) {
                Reread();
                return false;
            }
            for (size_t i = 0; i < word.size; ++i) {
                BodyUnit& unit = units[static_cast<size_t>(first) + i];
                if (unit.kind != UnitKind::Character || unit.start != word.start + static_cast<long>(i)) {
                    Reread();
                    return false;
                }
                unit.character = (*word.text)[i];
            }
        }
        endHint_ = startHint_ = textHint_ = 0;
        offsetAsked_ = firstAsked_ = kNotAsked;
        return true;
    }

    ~Impl()
    {
        // Kept for the next reading, unless it is out of all proportion.
        if (units_.units.capacity() <= kSpareUnitsKept && units_.texts.capacity() <= kSpareUnitsKept)
            std::swap(units_, SpareUnits());
    }

    bool Ready() const { return units_.Size() > 0; }
    const BodyUnits& Units() const { return units_; }

    long PositionOf(const HtmlMarkupPointer& pointer) const { return Own(pointer).position; }

    // A range during a walk.
    struct Range {
        WordPlace start;
        WordPlace end;
        void Collapse(bool toStart)
        {
            if (toStart)
                end = start;
            else
                start = end;
        }
    };

    void WordsInRange(const HtmlTextRange& range, const std::function<void(ScannedWord&&)>& found)
    {
        Range walk{Own(range.Start()), Own(range.End())};
        const WordPlace last = walk.end;
        Trim(walk);
        walk.Collapse(true);
        for (;;) {
            if (MoveEnd(walk, HtmlTextUnit::Word, 1) == 0)
                break;
            const TextSpan span = Trim(walk);
            if (Compare(walk.end, last) > 0)
                break;
            std::u16string text = TextOf(span);
            if (text.empty()) {
                // Only digits or separators passed (trimmed away), or an image: one character on
                // from the start, so that the walk goes on and the word right after an image is
                // not stepped into.
                walk.Collapse(true);
                Move(walk, HtmlTextUnit::Character, 1);
            } else if (text.size() > 1) {
                found({std::move(text), walk.start, walk.end});
            }
            walk.Collapse(false);
        }
    }

    void Walk(const HtmlTextRange& range, const std::function<void(ScannedWord&&)>& found, WordPlace& startOut,
              WordPlace& endOut)
    {
        Range walk{Own(range.Start()), Own(range.End())};
        WordPlace s, e;
        const bool selectionWalk = Compare(walk.start, walk.end) != 0 && !Span(walk).empty;
        if (selectionWalk) {
            s = walk.start;
            e = walk.end;
            walk.Collapse(true);
        }
        MoveEnd(walk, HtmlTextUnit::Word, 1);
        walk.Collapse(false);
        MoveStart(walk, HtmlTextUnit::Word, -1);
        Trim(walk);
        if (!selectionWalk) {
            s = walk.start;
            e = walk.end;
        }
        walk.Collapse(true);

        bool wrapped = false;
        // Back to the document's start once; false when the walk is over instead.
        const auto wrap = [&]() {
            if (wrapped || selectionWalk)
                return false;
            walk.start = walk.end = Own(*bodyStart_);
            wrapped = true;
            return true;
        };
        // Where the walk's trimmed words stop it. Back from the start, a word that ends right
        // at the walk's first place (the word the caret stands after) is still the walk's;
        // what ends there without text (an image, separators) ends the walk.
        const auto stops = [&](const Range& at, bool empty) {
            const int endToFirst = wrapped ? Compare(at.end, s) : 0;
            return (selectionWalk && Compare(at.start, e) >= 0) ||
                   (wrapped && (Compare(at.start, s) >= 0 || endToFirst > 0 || (endToFirst == 0 && empty)));
        };
        const bool regular = RegularUnits();
        long index = -1;   // the units before the walk's place, when a plain step put it there
        for (;;) {
            if (regular && !walk.start.own && !walk.end.own && walk.start.position == walk.end.position) {
                if (index < 0) {
                    const long at = OffsetOf(walk.start.position);
                    index = at == FirstFrom(walk.start.position) ? at : -1;
                }
                if (index >= 0) {
                    const PlainStep step = StepOverCharacters(walk, index, stops, found);
                    if (step == PlainStep::Stopped)
                        break;
                    if (step == PlainStep::Taken)
                        continue;
                }
            }
            index = -1;
            if (MoveEnd(walk, HtmlTextUnit::Word, 1) == 0) {
                if (!wrap())
                    break;
                continue;
            }
            const TextSpan span = Trim(walk);
            std::u16string text = TextOf(span);
            if (stops(walk, text.empty()))
                break;
            if (text.empty()) {
                walk.Collapse(true);   // an image: the word after it is not passed over
                if (Move(walk, HtmlTextUnit::Word, 1) == 0 && !wrap())
                    break;
                walk.Collapse(false);
                continue;
            }
            if (text.size() > 1)
                found({std::move(text), walk.start, walk.end});
            walk.Collapse(false);
        }
        startOut = walk.start;
        endOut = walk.end;
    }

    bool Nudge(HtmlTextRange& range, long startPosition, long endPosition)
    {
        Range nudged{{startPosition < 0 ? range.Start().MarkupPosition() : startPosition, &range.Start()},
                     {endPosition < 0 ? range.End().MarkupPosition() : endPosition, &range.End()}};
        const long moved = Move(nudged, HtmlTextUnit::Character, 1);
        if (moved != 0)
            Move(nudged, HtmlTextUnit::Character, -1);
        NodePlace start, end;
        const bool hasStart = PlaceOf(nudged.start, start);
        const bool hasEnd = PlaceOf(nudged.end, end);
        if (hasStart)
            range.Start().MoveTo(start.node, start.offset);
        if (hasEnd)
            range.End().MoveTo(end.node, end.offset);
        return moved != 0;
    }

    bool WordInOneText(const ScannedWord& word, HtmlNodePtr& text, size_t& from)
    {
        // Two places a move gave, in one text with the word's characters between them: the
        // start in the text or before it in its parent, the end in it or after it. Any other
        // case is told by the places themselves.
        if (!word.start.own && !word.end.own) {
            const long at = TextBefore(word.start.position);
            if (at >= 0) {
                const BodyText& body = units_.texts[static_cast<size_t>(at)];
                const long offset = word.start.position - body.start;
                const long to = word.end.position - body.start;
                if ((offset > 0 || !body.afterEmptyText) && offset < static_cast<long>(body.size) &&
                    to <= static_cast<long>(body.size)) {
                    if (to - offset != static_cast<long>(word.word.size()) ||
                        body.node->Data().compare(static_cast<size_t>(offset), word.word.size(), word.word) != 0)
                        return false;
                    text = body.node->shared_from_this();
                    from = static_cast<size_t>(offset);
                    return true;
                }
            }
        }
        NodePlace first, last;
        return PlaceOf(word.start, first) && PlaceOf(word.end, last) &&
               PlacesInOneText(first, last, word.word, text, from);
    }

    bool PlaceOf(const WordPlace& place, NodePlace& out)
    {
        TreePlace at;
        if (!PlaceOf(place, at))
            return false;
        out = {at.node->shared_from_this(), at.offset};
        return true;
    }

    bool PlaceOf(const WordPlace& place, TreePlace& out)
    {
        if (place.own) {
            const HtmlNodePtr& node = place.own->Node();
            out = {node.get(), place.own->Offset(), node && node->Kind() == HtmlNodeKind::Text};
            return out.node != nullptr;
        }
        if (FastPlace(place.position, out))
            return true;
        // The pointer finds a place in the tree, which holds the node after the pointer goes.
        auto pointer = HtmlMarkupPointer::Create();
        if (!pointer->MoveToMarkupPosition(document_, place.position))
            return false;
        const HtmlNodePtr& node = pointer->Node();
        out = {node.get(), pointer->Offset(), node->Kind() == HtmlNodeKind::Text};
        return true;
    }

    HtmlMarkupPointerPtr PointerOf(const WordPlace& place)
    {
        if (place.own)
            return PointerAt(*place.own);
        NodePlace at;
        auto pointer = HtmlMarkupPointer::Create();
        return PlaceOf(place, at) && pointer->MoveTo(at.node, at.offset) ? pointer : nullptr;
    }

private:
    // The units of the last reading on this thread, emptied and reused by the next.
    // Some 12 MB of units (a body of about 16,000 marked-up lines).
    static constexpr size_t kSpareUnitsKept = size_t{1} << 19;
    static BodyUnits& SpareUnits()
    {
        thread_local BodyUnits spare;
        return spare;
    }
    static std::vector<BodyUnit>& SpareReplacedUnits()
    {
        thread_local std::vector<BodyUnit> spare;
        return spare;
    }

    WordPlace Own(const HtmlMarkupPointer& pointer) const
    {
        // The body's content edges (where a whole body's range stands) are known without
        // counting the document.
        long position = -1;
        if (pointer.Node() == body_ && pointer.Offset() == 0)
            position = contentStart_;
        else if (pointer.Node() == body_ && pointer.Offset() == body_->ChildNodes().size())
            position = contentEnd_;
        else
            position = pointer.MarkupPosition();
        return {position, &pointer};
    }

    long Size() const { return units_.Size(); }
    const BodyUnit& Unit(long i) const { return units_.units[static_cast<size_t>(i)]; }
    bool IsCharacter(long i) const { return Unit(i).kind == UnitKind::Character; }
    char16_t CharacterOf(long i) const { return Unit(i).character; }
    bool IsWordUnit(long i) const { return IsCharacter(i) && IsMoveWordCharacter(CharacterOf(i)); }
    bool IsBlankUnit(long i) const
    {
        const char16_t c = CharacterOf(i);
        return IsCharacter(i) && (c == u' ' || c == u'\u00A0' || c == u'\t');
    }

    // The first index in [0, size) where the test turns false (it holds for a prefix), searched
    // out from the hint: the walks move forward a little at a time.
    template <class Test>
    static long Gallop(long size, long& hint, Test holds)
    {
        long low = 0;
        long high = std::clamp(hint, 0L, size);
        if (high < size && holds(high)) {
            // Holds at the hint: out to the right by doubling steps.
            low = high + 1;
            high = low;
            for (long step = 1; high < size && holds(high); step *= 2) {
                low = high + 1;
                high = low + step;
            }
            high = std::min(high, size);
        } else {
            // Fails at the hint (or the hint is the end): out to the left.
            low = high;
            for (long step = 1; low > 0 && !holds(low - 1); step *= 2) {
                high = low - 1;
                low = std::max(0L, high - step);
            }
        }
        // Holds before low, fails at high (or high is the size).
        while (low < high) {
            const long middle = low + (high - low) / 2;
            if (holds(middle))
                low = middle + 1;
            else
                high = middle;
        }
        hint = low;
        return low;
    }

    // The units that end at or before the position (the text range's offset of a pointer there).
    long OffsetOf(long position)
    {
        // A walk asks again of the place it just moved to (a range's end, then the next move's
        // start): the last answer is kept.
        if (position != offsetAsked_) {
            offsetAnswer_ = Gallop(Size(), endHint_, [&](long i) { return Unit(i).end <= position; });
            offsetAsked_ = position;
        }
        return offsetAnswer_;
    }
    // The first unit that starts at or after the position.
    long FirstFrom(long position)
    {
        if (position != firstAsked_) {
            firstAnswer_ = Gallop(Size(), startHint_, [&](long i) { return Unit(i).start < position; });
            firstAsked_ = position;
        }
        return firstAnswer_;
    }

    bool SplitsSurrogatePair(long at) const
    {
        if (at <= 0 || at >= Size() || !IsCharacter(at - 1) || !IsCharacter(at))
            return false;
        const char16_t before = CharacterOf(at - 1);
        const char16_t after = CharacterOf(at);
        return before >= 0xD800 && before <= 0xDBFF && after >= 0xDC00 && after <= 0xDFFF;
    }

    // Where the text range puts a pointer for the offset: a start before the next unit, an end
    // after the one before it.
    long PositionOfOffset(long offset, bool atNext) const
    {
        if (SplitsSurrogatePair(offset))
            ++offset;
        if ((atNext && offset < Size()) || offset <= 0)
            return Unit(std::max(0L, offset)).start;
        if (offset >= Size())
            return Unit(Size() - 1).end;
        return Unit(offset - 1).end;
    }

    // The unit where the word after (or holding) the index ends and the next begins: a word's
    // characters and the blanks after it; any other unit is a word of its own.
    long NextWordBoundary(long index) const
    {
        const long size = Size();
        if (index >= size)
            return size;
        if (IsWordUnit(index)) {
            while (index < size && IsWordUnit(index))
                ++index;
        } else if (!IsBlankUnit(index)) {
            ++index;
        }
        while (index < size && IsBlankUnit(index))
            ++index;
        return index;
    }

    long PreviousWordBoundary(long index) const
    {
        if (index <= 0)
            return 0;
        --index;
        while (index > 0 && IsBlankUnit(index))
            --index;
        if (IsWordUnit(index)) {
            while (index > 0 && IsWordUnit(index - 1))
                --index;
        }
        return index;
    }

    // The unit's text as the range's rendered text has it.
    HtmlUnitText TextOfUnit(long i) const
    {
        const BodyUnit& unit = Unit(i);
        if (unit.kind == UnitKind::LineBreak)
            return HtmlUnitText(u"\r\n");
        if (unit.kind == UnitKind::Image)
            return HtmlUnitText();
        return HtmlUnitText::Character(unit.character);
    }

    // As the text range's word step: the index, or the edge of the user-perceived character it
    // falls in, told by the characters of its line around it.
    long OutsideCluster(long index, bool forward) const
    {
        const long size = Size();
        if (index <= 0 || index >= size || (IsPlainClusterUnit(TextOfUnit(index - 1)) && IsPlainClusterUnit(TextOfUnit(index))))
            return index;
        // The rules start anew after a line break; a character is never longer than a few
        // dozen units, and a line is read no further than that either way.
        constexpr long kReach = 256;
        long first = index;
        while (first > 0 && index - first < kReach && Unit(first - 1).kind != UnitKind::LineBreak)
            --first;
        long last = index;
        while (last < size && last - index < kReach && Unit(last).kind != UnitKind::LineBreak)
            ++last;
        std::u16string text;
        std::vector<long> unitOf;
        for (long i = first; i < last; ++i) {
            const HtmlUnitText unit = TextOfUnit(i);
            const std::u16string_view characters = unit.empty() ? std::u16string_view(u"\uFFFC") : std::u16string_view(unit);
            text += characters;
            unitOf.insert(unitOf.end(), characters.size(), i);
        }
        unitOf.push_back(last);
        const auto at = static_cast<size_t>(std::lower_bound(unitOf.begin(), unitOf.end(), index) - unitOf.begin());
        return unitOf[GraphemeEdge(text, at, forward)];
    }

    // One step of the place by the unit (count 1 or -1), as the text range moves an end.
    long MoveEndPoint(WordPlace& place, HtmlTextUnit unit, long count, bool atNext)
    {
        const long size = Size();
        const long from = OffsetOf(place.position);
        const bool forward = count > 0;
        long next = from;
        if (unit == HtmlTextUnit::Character) {
            next = forward ? std::min(size, from + 1) : std::max(0L, from - 1);
            if (SplitsSurrogatePair(next))
                next += forward ? 1 : -1;
        } else {
            next = OutsideCluster(forward ? NextWordBoundary(from) : PreviousWordBoundary(from), forward);
        }
        const long moved = next == from ? 0 : count;
        if (next != from || (next == 0 && count < 0))
            place = {PositionOfOffset(next, atNext), nullptr};
        return moved;
    }

    long Move(Range& range, HtmlTextUnit unit, long count)
    {
        range.Collapse(count <= 0);
        const long moved = MoveEndPoint(range.start, unit, count, true);
        range.end = range.start;
        return moved;
    }
    long MoveStart(Range& range, HtmlTextUnit unit, long count)
    {
        const long moved = MoveEndPoint(range.start, unit, count, true);
        if (Compare(range.start, range.end) > 0)
            range.end = range.start;
        return moved;
    }
    long MoveEnd(Range& range, HtmlTextUnit unit, long count)
    {
        const long moved = MoveEndPoint(range.end, unit, count, false);
        if (Compare(range.end, range.start) < 0)
            range.start = range.end;
        return moved;
    }

    // Pointers compare by position, but in one node by offset: two places of one position
    // (around an empty text) are told apart by the pointers themselves.
    int Compare(const WordPlace& a, const WordPlace& b)
    {
        if (a.position != b.position)
            return a.position < b.position ? -1 : 1;
        if (a.own == b.own)
            return 0;
        const HtmlMarkupPointerPtr first = a.own ? nullptr : PointerOf(a);
        const HtmlMarkupPointerPtr second = b.own ? nullptr : PointerOf(b);
        const HtmlMarkupPointer* left = a.own ? a.own : first.get();
        const HtmlMarkupPointer* right = b.own ? b.own : second.get();
        return left && right ? left->Compare(*right) : 0;
    }

    // The units whose text a range reads: those from its start that end at or before its end.
    struct TextSpan {
        long first = 0;
        long last = 0;   // past the end
        bool empty = true;
        char16_t front = 0;
        char16_t back = 0;
    };
    TextSpan Span(const Range& range)
    {
        TextSpan span;
        span.first = FirstFrom(range.start.position);
        span.last = std::max(span.first, OffsetOf(range.end.position));
        // Images read as nothing; a line break as CR LF.
        for (long i = span.first; i < span.last; ++i) {
            if (Unit(i).kind != UnitKind::Image) {
                span.front = IsCharacter(i) ? CharacterOf(i) : u'\r';
                span.empty = false;
                break;
            }
        }
        for (long i = span.last; !span.empty && i > span.first; --i) {
            if (Unit(i - 1).kind != UnitKind::Image) {
                span.back = IsCharacter(i - 1) ? CharacterOf(i - 1) : u'\n';
                break;
            }
        }
        return span;
    }
    std::u16string TextOf(const TextSpan& span) const
    {
        std::u16string text;
        for (long i = span.first; i < span.last; ++i) {
            if (IsCharacter(i))
                text += CharacterOf(i);
            else if (Unit(i).kind == UnitKind::LineBreak)
                text += u"\r\n";
        }
        return text;
    }

    // TrimRangeToWord on the range; the span of the range it leaves.
    TextSpan Trim(Range& range)
    {
        TextSpan span = Span(range);
        while (!span.empty && IsEdge(span.back)) {
            const long moved = MoveEnd(range, HtmlTextUnit::Character, -1);
            span = Span(range);   // a move of none may still have placed the end
            if (moved == 0)
                break;
        }
        while (!span.empty && IsEdge(span.front)) {
            const long moved = MoveStart(range, HtmlTextUnit::Character, 1);
            span = Span(range);
            if (moved == 0)
                break;
        }
        return span;
    }

    // Whether every unit spans positions of its own, after the one before it: then the units
    // before a unit's start or end are counted from its index, without a search.
    bool RegularUnits() const
    {
        const std::vector<BodyUnit>& units = units_.units;
        for (size_t i = 0; i < units.size(); ++i) {
            if (units[i].start >= units[i].end || (i > 0 && units[i - 1].end > units[i].start))
                return false;
        }
        return true;
    }

    enum class PlainStep { NotTaken, Taken, Stopped };

    // One round of the walk (a word move, the trim, the text read) worked out on the unit
    // indexes, where the walk stands collapsed at a place without a pointer of its own, index
    // units before it and from it, and the word move passes no image and splits no surrogate
    // pair. The range moves are those of Walk's round: the word move's end after the last unit
    // passed (a word's characters and the blanks after it, or one other unit and the blanks
    // after it); trimmed at the end one unit a time, then at the start; a round that trims
    // everything away goes a word on from its start. NotTaken (nothing changed) where the round
    // is not of this kind; Stopped where the walk ends at the trimmed range.
    template <class Stops>
    PlainStep StepOverCharacters(Range& walk, long& index, const Stops& stops,
                                 const std::function<void(ScannedWord&&)>& found)
    {
        const long size = Size();
        const BodyUnit* const units = units_.units.data();
        const long i = index;
        if (i >= size || units[i].kind == UnitKind::Image)
            return PlainStep::NotTaken;
        long n = i;
        const unsigned first = ClassOf(units[n]);
        if (first & kMoveWord) {
            do
                ++n;
            while (n < size && (ClassOf(units[n]) & kMoveWord));
        } else if (!(first & kBlank)) {
            ++n;
        }
        while (n < size && (ClassOf(units[n]) & kBlank))
            ++n;
        if (SplitsSurrogatePair(n) || OutsideCluster(n, true) != n)
            return PlainStep::NotTaken;
        // The end trimmed back over separators and digits to the last unit kept (b).
        long b = n - 1;
        for (; b >= i && (ClassOf(units[b]) & kEdge); --b) {
            if (SplitsSurrogatePair(b))
                return PlainStep::NotTaken;
        }
        if (b < i) {
            // All trimmed away: the end at the word's start, the start no later.
            const WordPlace trimmed{i > 0 ? units[i - 1].end : units[0].start, nullptr};
            walk.end = trimmed;
            if (trimmed.position < walk.start.position)
                walk.start = trimmed;
            if (stops(walk, true))
                return PlainStep::Stopped;
            const WordPlace next{n < size ? units[n].start : units[size - 1].end, nullptr};
            walk.start = walk.end = next;
            index = n;
            return PlainStep::Taken;
        }
        // Only characters are left between the first and the last unit kept.
        long f = i;
        for (; ClassOf(units[f]) & kEdge; ++f) {
            if (SplitsSurrogatePair(f + 1))
                return PlainStep::NotTaken;
        }
        if (f > i)
            walk.start = {units[f].start, nullptr};
        walk.end = {units[b].end, nullptr};
        if (stops(walk, false))
            return PlainStep::Stopped;
        if (b > f) {
            ScannedWord word{std::u16string(static_cast<size_t>(b + 1 - f), u'\0'), walk.start, walk.end};
            for (long at = f; at <= b; ++at)
                word.word[static_cast<size_t>(at - f)] = units[at].character;
            found(std::move(word));
        }
        walk.Collapse(false);
        index = b + 1;
        return PlainStep::Taken;
    }

    // The last text with characters that starts at or before the position; -1 for none.
    long TextBefore(long position)
    {
        const std::vector<BodyText>& texts = units_.texts;
        long at = Gallop(static_cast<long>(texts.size()), textHint_,
                         [&](long i) { return texts[static_cast<size_t>(i)].start <= position; }) -
                  1;
        while (at >= 0 && texts[static_cast<size_t>(at)].size == 0)
            --at;
        return at;
    }

    // The place a pointer moved to the position takes, read from the body's texts: inside a
    // text, in the text; at a text's edge, in its parent beside it. False for other positions
    // (and where an empty text shares the position), which the pointer itself finds.
    bool FastPlace(long position, TreePlace& out)
    {
        const std::vector<BodyText>& texts = units_.texts;
        const long at = TextBefore(position);
        if (at >= 0) {
            const BodyText& text = texts[static_cast<size_t>(at)];
            const long end = text.start + static_cast<long>(text.size);
            if (position > text.start && position < end) {
                out = {text.node, static_cast<size_t>(position - text.start), true};
                return true;
            }
            if ((position == text.start && !text.afterEmptyText) || position == end) {
                out = {text.parent, text.index + (position == end ? 1 : 0), false};
                return true;
            }
        }
        // The body's content edges: in the body, before its first child and after its last
        // (unless an empty text there shares the place).
        const auto& children = body_->ChildNodes();
        if (position == contentStart_ || (position == contentEnd_ && (children.empty() ||
                                                                     children.back()->Kind() != HtmlNodeKind::Text ||
                                                                     !children.back()->Data().empty()))) {
            out = {body_.get(), position == contentStart_ ? 0 : children.size(), false};
            return true;
        }
        return false;
    }

    HtmlDocumentPtr document_;
    HtmlElementPtr body_;
    HtmlMarkupPointerPtr bodyStart_;
    long contentStart_ = -1;
    long contentEnd_ = -1;
    BodyUnits units_;
    long endHint_ = 0;
    long startHint_ = 0;
    // The last position OffsetOf and FirstFrom were asked of, and their answers, until the units
    // change.
    static constexpr long kNotAsked = LONG_MIN;
    long offsetAsked_ = kNotAsked;
    long offsetAnswer_ = 0;
    long firstAsked_ = kNotAsked;
    long firstAnswer_ = 0;
    long textHint_ = 0;
};

WordScan::WordScan(const HtmlDocumentPtr& document) : impl_(std::make_unique<Impl>(document)) {}

WordScan::~WordScan() = default;

bool WordScan::Ready() const
{
    return impl_->Ready();
}

std::vector<ScannedWord> WordScan::WordsInRange(const HtmlTextRange& range)
{
    std::vector<ScannedWord> words;
    impl_->WordsInRange(range, [&words](ScannedWord&& word) { words.push_back(std::move(word)); });
    return words;
}

void WordScan::WordsInRange(const HtmlTextRange& range, const std::function<void(ScannedWord&&)>& found)
{
    impl_->WordsInRange(range, found);
}

long WordScan::PositionOf(const HtmlMarkupPointer& pointer) const
{
    return impl_->PositionOf(pointer);
}

void WordScan::Walk(const HtmlTextRange& range, const std::function<void(ScannedWord&&)>& found, WordPlace& startOut,
                    WordPlace& endOut)
{
    impl_->Walk(range, found, startOut, endOut);
}

bool WordScan::Nudge(HtmlTextRange& range, long startPosition, long endPosition)
{
    return impl_->Nudge(range, startPosition, endPosition);
}

const BodyUnits& WordScan::Units() const
{
    return impl_->Units();
}

void WordScan::Reread()
{
    impl_->Reread();
}

bool WordScan::Replaced(const std::vector<ReplacedWord>& words)
{
    return impl_->Replaced(words);
}

bool WordScan::WordInOneText(const ScannedWord& word, HtmlNodePtr& text, size_t& from)
{
    return impl_->WordInOneText(word, text, from);
}

bool WordScan::PlaceOf(const WordPlace& place, NodePlace& out)
{
    return impl_->PlaceOf(place, out);
}

bool WordScan::PlaceOf(const WordPlace& place, TreePlace& out)
{
    return impl_->PlaceOf(place, out);
}

HtmlMarkupPointerPtr WordScan::PointerOf(const WordPlace& place)
{
    return impl_->PointerOf(place);
}

std::vector<STR_WORD_ITEM> MakeWordItems(WordScan& scan, std::vector<ScannedWord>& words)
{
    std::vector<STR_WORD_ITEM> items;
    items.reserve(words.size());
    for (ScannedWord& word : words) {
        STR_WORD_ITEM item;
        item.start = scan.PointerOf(word.start);
        item.end = scan.PointerOf(word.end);
        if (!item.start || !item.end)
            continue;
        item.word = std::move(word.word);
        item.startPosition = word.start.position;
        item.endPosition = word.end.position;
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace htmledit
