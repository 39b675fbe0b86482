#include "platform/mshtml/html_text_range.h"

#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_commands.h"
#include "platform/mshtml/html_rendered_walk.h"
#include "platform/mshtml/html_serializer.h"
#include "platform/mshtml/html_tags.h"
#include "platform/mshtml/html_text.h"
#include "text/nocase.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace {

bool In(const std::u16string& name, std::initializer_list<std::u16string_view> list)
{
    return std::find(list.begin(), list.end(), std::u16string_view(name)) != list.end();
}

} // namespace

bool html_rendering::IsHiddenTag(const std::u16string& tag)
{
    return In(tag, {u"SCRIPT", u"STYLE", u"HEAD", u"TITLE", u"NOSCRIPT", u"TEMPLATE", u"NOEMBED", u"NOFRAMES"});
}

bool html_rendering::IsPreformattedTag(const std::u16string& tag)
{
    return In(tag, {u"PRE", u"XMP", u"LISTING", u"PLAINTEXT", u"TEXTAREA"});
}

int html_rendering::PreformattedDepth(HtmlElementPtr element)
{
    int depth = 0;
    for (; element; element = element->ParentElement()) {
        if (IsPreformattedTag(element->TagName()))
            ++depth;
    }
    return depth;
}

namespace {

using html_rendering::IsCollapsible;
using html_rendering::IsHiddenTag;
using html_rendering::IsPreformattedTag;
using html_rendering::PreformattedDepth;
using html_rendering::UnitKind;

// The units a walk writes, kept as the text ranges read them.
class RenderedUnitsOut {
public:
    explicit RenderedUnitsOut(std::vector<HtmlRenderedUnit>& units) : units_(units) {}

    size_t Size() const { return units_.size(); }
    bool LastIsLineBreak() const { return units_.back().text.IsLineBreak(); }
    long LastEnd() const { return units_.back().end; }
    void SetLastEnd(long end) { units_.back().end = end; }
    void Add(UnitKind kind, char16_t c, long start, long end, const HtmlElement* image)
    {
        const HtmlUnitText text = kind == UnitKind::LineBreak ? HtmlUnitText::LineBreak()
                                  : kind == UnitKind::Image   ? HtmlUnitText()
                                                              : HtmlUnitText::Character(c);
        units_.push_back({text, start, end, image});
    }
    void AddCharacters(const char16_t* characters, size_t count, long start)
    {
        size_t at = units_.size();
        units_.resize(at + count);
        for (size_t i = 0; i < count; ++i, ++at)
            units_[at] = {HtmlUnitText::Character(characters[i]), start + static_cast<long>(i),
                          start + static_cast<long>(i) + 1, nullptr};
    }

private:
    std::vector<HtmlRenderedUnit>& units_;
};

bool IsWordCharacter(const HtmlUnitText& unit)
{
    if (unit.size() != 1)
        return false;
    const char16_t c = unit[0];
    if (c >= 0x80)
        return c != 0xA0 && !(c >= 0x2000 && c <= 0x206F) && c != 0x3000;
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' ||
           c == u'\'';
}

// The unit index of the next (or previous) boundary of a user-perceived character: a base with
// its combining marks, an emoji sequence joined by ZWJ, a flag or an emoji with its modifier is
// one step, as ICU's character break rules say. From a place inside such a character (put there
// by an offset or a click) a step is one character, so that Backspace and Delete there take
// only what is next to the caret. Without the rules it is one character too.
long ClusterBoundary(const HtmlRenderedText& rendered, long index, bool forward)
{
    const long size = static_cast<long>(rendered.units.size());
    long fallback = forward ? std::min(size, index + 1) : std::max(0L, index - 1);
    if (SplitsSurrogatePair(rendered.units, fallback))
        fallback += forward ? 1 : -1;
    const std::u16string& text = rendered.text;
    const std::vector<long>& unitOf = rendered.unitOf;
    if (index < 0 || index > size || unitOf.size() != text.size() + 1)
        return fallback;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks)
        return fallback;
    // Read in place: handing ICU a string would copy the whole body's text at every key.
    UText* const view = utext_openUChars(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    const std::unique_ptr<UText, UText* (*)(UText*)> closeView(view, utext_close);
    breaks->setText(view, status);
    if (U_FAILURE(status))
        return fallback;
    const auto at = static_cast<int32_t>(std::lower_bound(unitOf.begin(), unitOf.end(), index) - unitOf.begin());
    if (!breaks->isBoundary(at))
        return fallback;
    int32_t next = forward ? breaks->following(at) : breaks->preceding(at);
    if (next == icu::BreakIterator::DONE)
        next = forward ? static_cast<int32_t>(text.size()) : 0;
    const long unit = unitOf[static_cast<size_t>(next)];
    if (forward ? unit <= index : unit >= index)
        return fallback;
    return unit;
}

// The index itself when no user-perceived character (as ICU's character break rules tell them)
// goes on across it, else that character's end (forward) or start: a word step never ends
// inside an emoji sequence, a flag or a letter with its marks. Between two plain characters
// the rules are not asked.
long OutsideCluster(const HtmlRenderedText& rendered, long index, bool forward)
{
    const auto& units = rendered.units;
    const long size = static_cast<long>(units.size());
    if (index <= 0 || index >= size)
        return index;
    if (IsPlainClusterUnit(units[static_cast<size_t>(index - 1)].text) &&
        IsPlainClusterUnit(units[static_cast<size_t>(index)].text))
        return index;
    const std::u16string& text = rendered.text;
    const std::vector<long>& unitOf = rendered.unitOf;
    if (unitOf.size() != text.size() + 1)
        return index;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks)
        return index;
    UText* const view = utext_openUChars(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    const std::unique_ptr<UText, UText* (*)(UText*)> closeView(view, utext_close);
    breaks->setText(view, status);
    if (U_FAILURE(status))
        return index;
    const auto at = static_cast<int32_t>(std::lower_bound(unitOf.begin(), unitOf.end(), index) - unitOf.begin());
    if (breaks->isBoundary(at))
        return index;
    int32_t edge = breaks->following(at);
    if (edge == icu::BreakIterator::DONE)
        edge = static_cast<int32_t>(text.size());
    // Back from the end of the character rather than from the place: ICU reads a place between
    // the halves of a pair as the pair's start, and would step back past the whole pair.
    if (!forward) {
        edge = breaks->preceding(edge);
        if (edge == icu::BreakIterator::DONE)
            edge = 0;
    }
    return unitOf[static_cast<size_t>(edge)];
}

} // namespace

size_t ClusterStartAt(const HtmlRenderedText& rendered, size_t index)
{
    if (index >= rendered.units.size())
        return index;
    return static_cast<size_t>(OutsideCluster(rendered, static_cast<long>(index), false));
}

size_t GraphemeEdge(std::u16string_view text, size_t at, bool forward)
{
    if (at == 0 || at >= text.size())
        return at;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks)
        return at;
    UText* const view = utext_openUChars(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    const std::unique_ptr<UText, UText* (*)(UText*)> closeView(view, utext_close);
    breaks->setText(view, status);
    if (U_FAILURE(status) || breaks->isBoundary(static_cast<int32_t>(at)))
        return at;
    const int32_t edge = forward ? breaks->following(static_cast<int32_t>(at)) : breaks->preceding(static_cast<int32_t>(at));
    if (edge == icu::BreakIterator::DONE)
        return forward ? text.size() : 0;
    return static_cast<size_t>(edge);
}

namespace {

bool IsBlankUnit(const HtmlUnitText& unit)
{
    return unit == u" " || unit == u"\u00A0" || unit == u"\t";
}

bool IsSentenceEnd(const HtmlUnitText& unit)
{
    return unit == u"." || unit == u"!" || unit == u"?";
}

// The unit index where the word after (or holding) index ends and the next begins: a word's
// characters and the blanks after it; any other unit is a word of its own.
long NextWordBoundary(const std::vector<HtmlRenderedUnit>& units, long index)
{
    const long size = static_cast<long>(units.size());
    if (index >= size)
        return size;
    if (IsWordCharacter(units[index].text)) {
        while (index < size && IsWordCharacter(units[index].text))
            ++index;
    } else if (!IsBlankUnit(units[index].text)) {
        ++index;
    }
    while (index < size && IsBlankUnit(units[index].text))
        ++index;
    return index;
}

long PreviousWordBoundary(const std::vector<HtmlRenderedUnit>& units, long index)
{
    if (index <= 0)
        return 0;
    --index;
    while (index > 0 && IsBlankUnit(units[index].text))
        --index;
    if (IsWordCharacter(units[index].text)) {
        while (index > 0 && IsWordCharacter(units[index - 1].text))
            --index;
    }
    return index;
}

// Sentences end after ".", "!" or "?" and the blanks after them, or after a line break.
long NextSentenceBoundary(const std::vector<HtmlRenderedUnit>& units, long index)
{
    const long size = static_cast<long>(units.size());
    while (index < size) {
        const HtmlUnitText& text = units[index].text;
        ++index;
        if (text.IsLineBreak())
            return index;
        if (IsSentenceEnd(text) && (index >= size || IsBlankUnit(units[index].text) || units[index].text.IsLineBreak())) {
            while (index < size && IsBlankUnit(units[index].text))
                ++index;
            return index;
        }
    }
    return size;
}

long PreviousSentenceBoundary(const std::vector<HtmlRenderedUnit>& units, long index)
{
    if (index <= 0)
        return 0;
    long at = index - 1;
    while (at > 0) {
        if (NextSentenceBoundary(units, at - 1) == at && at < index)
            return at;
        --at;
    }
    return 0;
}

std::u16string StartTag(const HtmlElement& element)
{
    // An HTML element of a plain tag name: its start tag as the serialiser writes it on its own.
    // Another is written as a new HTML element of its name and attributes.
    const std::u16string& tag = element.TagName();
    if (element.Namespace() == HtmlNamespace::Html && !tag.empty() &&
        std::all_of(tag.begin(), tag.end(), [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }))
        return SerializeStartTag(element);
    HtmlElementPtr shallow = HtmlElement::Create(element.TagName());
    if (!shallow)
        return {};
    for (const auto& attribute : element.Attributes())
        shallow->AddParsedAttribute(attribute);
    std::u16string markup = SerializeNode(*shallow);
    if (!element.IsVoid()) {
        const size_t close = markup.rfind(u"</");
        if (close != std::u16string::npos)
            markup.erase(close);
    }
    return markup;
}

// CR LF before a block's start tag that follows other markup, as the serialiser writes it.
std::u16string BlockSeparator(const std::u16string& markup, const HtmlElement& element)
{
    if (markup.empty() || markup.back() == u'\n' || !IsBlockTagName(element.TagName()))
        return {};
    return u"\r\n";
}

std::u16string EndTag(const HtmlElement& element)
{
    return element.IsVoid() ? std::u16string() : u"</" + element.TagName() + u">";
}

bool InBody(const HtmlDocumentPtr& document, const HtmlMarkupPointer& pointer)
{
    if (!document || !pointer.IsPositioned() || pointer.Container() != document)
        return false;
    const HtmlElementPtr body = document->Body();
    if (!body)
        return false;
    // The places from the start of the body's content to its end are those in the body itself
    // or in a node inside it: told from the pointer's node, without working out positions.
    return IsInclusiveAncestor(body.get(), pointer.Node().get());
}

} // namespace

namespace {

// Writes the units of the root's content, its start standing at the position given. With a
// limit, false (the units left unfinished) as soon as the walk passes that many positions.
// pendingBreak, when given, gets the positions of the line break left pending at the content's
// end (written only when something rendered follows), or -1.
bool WriteRenderedUnits(const HtmlElementPtr& root, long position, long limit, std::vector<HtmlRenderedUnit>& units,
                        std::pair<long, long>* pendingBreak)
{
    RenderedUnitsOut out(units);
    html_rendering::WalkEnd end;
    if (!html_rendering::WalkRenderedContent(
            root, position, limit, out, [](const HtmlNode*, const HtmlNode*, size_t, long) {}, &end))
        return false;
    if (pendingBreak)
        *pendingBreak = {end.pendingBreak, end.pendingBreakEnd};
    return true;
}

std::vector<HtmlRenderedUnit> WorkOutRenderedUnits(const HtmlElementPtr& root)
{
    std::vector<HtmlRenderedUnit> units;
    auto first = HtmlMarkupPointer::Create();
    auto stop = HtmlMarkupPointer::Create();
    if (!root || !first->MoveToContent(root, true) || !stop->MoveToContent(root, false))
        return units;
    const long position = first->MarkupPosition();
    // Every unit stands for at least one position: one allocation instead of many.
    units.reserve(static_cast<size_t>(std::max(0L, stop->MarkupPosition() - position)));
    WriteRenderedUnits(root, position, -1, units, nullptr);
    return units;
}

// The rendered texts of elements of one document, until the document changes.
class RenderedTextCache : public HtmlTreeCache {
public:
    // Elements whose text is kept at most; the pseudo-layout asks for every block.
    static constexpr size_t kMaxEntries = 256;
    // Rendered characters kept at most in the entries (a unit takes some 70 bytes). The text
    // of one larger element (in practice the body of a long document, which every range asks
    // for) is kept on its own, the last such one only.
    static constexpr size_t kMaxUnits = size_t{1} << 18;

    // The kept text of the element; one kept with its units alone only when `unitsWill` do.
    HtmlRenderedTextPtr Find(const HtmlElementPtr& root, bool unitsWill = true) const
    {
        const Entry* entry = FindEntry(root);
        return entry != nullptr && (unitsWill || entry->withText) ? entry->text : nullptr;
    }
    // Keeps the element's text, in place of one kept for it before.
    void Add(const HtmlElementPtr& root, HtmlRenderedTextPtr text, bool withText)
    {
        const size_t size = text->units.size();
        if (size > kMaxUnits) {
            large_ = {root, std::move(text), withText};
            return;
        }
        if (Entry* kept = FindEntry(root); kept != nullptr && kept != &large_) {
            units_ -= kept->text->units.size();
            kept->text = std::move(text);
            kept->withText = withText;
            units_ += size;
            return;
        }
        if (entries_.size() >= kMaxEntries || units_ + size > kMaxUnits) {
            entries_.clear();
            units_ = 0;
        }
        entries_.push_back({root, std::move(text), withText});
        units_ += size;
    }

private:
    struct Entry {
        std::weak_ptr<HtmlElement> element;
        HtmlRenderedTextPtr text;
        // The characters and the unit of each are worked out, not the units alone.
        bool withText = true;
    };
    const Entry* FindEntry(const HtmlElementPtr& root) const
    {
        if (large_.text && large_.element.lock() == root)
            return &large_;
        for (const Entry& entry : entries_) {
            if (entry.element.lock() == root)
                return &entry;
        }
        return nullptr;
    }
    Entry* FindEntry(const HtmlElementPtr& root)
    {
        return const_cast<Entry*>(std::as_const(*this).FindEntry(root));
    }

    std::vector<Entry> entries_;
    size_t units_ = 0;
    Entry large_;
};

// Moves the pointer out of the inline elements around it (up to its block), splitting them
// there, so that blocks put at it do not land inside a format, a link or a highlight. A part
// the split leaves without text or image goes. With `linksOnly`, only as far as takes it out of
// every link (a link inside a link is one a reparse does not keep).
void LeaveInlineElements(HtmlMarkupPointer& at, bool linksOnly = false)
{
    HtmlElementPtr outer;
    for (HtmlElementPtr scope = at.CurrentScope(); scope && scope->TagName() != u"BODY" &&
                                                   !IsBlockTagName(scope->TagName());
         scope = scope->ParentElement()) {
        if (!linksOnly || scope->TagName() == u"A")
            outer = scope;
    }
    if (!outer)
        return;
    const HtmlElementPtr copy = HtmlMarkupServices::SplitElement(outer, at);
    if (!copy)
        return;
    const auto empty = [](const HtmlElementPtr& part) {
        return !RendersText(*part) && part->GetElementsByTagName(u"IMG").Length() == 0;
    };
    const bool keepCopy = !empty(copy);
    if (empty(outer))
        HtmlMutation::Remove(outer);
    if (keepCopy) {
        at.MoveAdjacentToElement(copy, HtmlAdjacency::BeforeBegin);
    } else {
        const HtmlNodePtr parent = copy->Parent();
        const size_t index = copy->IndexInParent();
        HtmlMutation::Remove(copy);
        at.MoveTo(parent, index);
    }
}

// The units and the images they stand for; with `withText`, their characters and the unit of
// each too.
HtmlRenderedTextPtr RenderedTextOfUnits(std::vector<HtmlRenderedUnit> units, bool withText = true)
{
    auto rendered = std::make_shared<HtmlRenderedText>();
    rendered->units = std::move(units);
    const HtmlRenderedUnit* const first = rendered->units.data();
    const size_t count = rendered->units.size();
    if (!withText) {
        for (size_t i = 0; i < count; ++i) {
            if (first[i].image != nullptr)
                rendered->images.push_back(
                    std::static_pointer_cast<const HtmlElement>(first[i].image->shared_from_this()));
        }
        return rendered;
    }
    size_t characters = 0;
    for (size_t i = 0; i < count; ++i)
        characters += std::max<size_t>(1, first[i].text.size());
    // Sized once and written in place: a long body has a unit for each of its characters.
    rendered->text.resize(characters);
    rendered->unitOf.resize(characters + 1);
    char16_t* const text = rendered->text.data();
    long* const unitOf = rendered->unitOf.data();
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        const HtmlRenderedUnit& unit = first[i];
        if (unit.image != nullptr)
            rendered->images.push_back(std::static_pointer_cast<const HtmlElement>(unit.image->shared_from_this()));
        const size_t size = unit.text.size();
        // An image is U+FFFC; a unit has one character, or two (CR LF, a surrogate pair's halves).
        text[at] = size == 0 ? u'\uFFFC' : unit.text[0];
        unitOf[at++] = static_cast<long>(i);
        if (size == 2) {
            text[at] = unit.text[1];
            unitOf[at++] = static_cast<long>(i);
        }
    }
    unitOf[at] = static_cast<long>(rendered->units.size());
    return rendered;
}

// The element's rendered text, kept by its document; with `withText` false its characters may
// be left unworked (read its units and images only).
HtmlRenderedTextPtr KeptRenderedText(const HtmlElementPtr& root, bool withText)
{
    const HtmlDocumentPtr document = root ? root->OwnerDocument() : nullptr;
    if (!document)
        return RenderedTextOfUnits(WorkOutRenderedUnits(root), withText);
    HtmlDocumentWatch& watch = document->Watch();
    auto* cache = watch.FindCache<RenderedTextCache>();
    HtmlRenderedTextPtr rendered;
    if (cache != nullptr) {
        if (HtmlRenderedTextPtr kept = cache->Find(root, !withText))
            return kept;
        // Units kept without their characters are not walked again.
        if (HtmlRenderedTextPtr units = cache->Find(root))
            rendered = RenderedTextOfUnits(units->units, true);
    }
    if (!rendered)
        rendered = RenderedTextOfUnits(WorkOutRenderedUnits(root), withText);
    if (cache == nullptr) {
        auto made = std::make_unique<RenderedTextCache>();
        cache = made.get();
        watch.KeepCache(std::move(made));
        if (watch.FindCache<RenderedTextCache>() != cache)
            return rendered;   // the document is being rewritten: nothing is kept
    }
    cache->Add(root, rendered, withText);
    return rendered;
}

} // namespace

HtmlRenderedTextPtr RenderedTextOf(const HtmlElementPtr& root)
{
    return KeptRenderedText(root, true);
}

std::shared_ptr<const std::vector<HtmlRenderedUnit>> RenderedUnitsKept(const HtmlElementPtr& root)
{
    HtmlRenderedTextPtr rendered = KeptRenderedText(root, false);
    const std::vector<HtmlRenderedUnit>* const units = &rendered->units;
    return {std::move(rendered), units};
}

namespace {

// Counts the lines and the characters since the last line break among the units that end at or
// before a position, without keeping the units; done at the first unit that ends after it. The
// last unit is counted only when the next one comes (or the walk ends): a CR LF of preformatted
// text may still lengthen it.
class LineAndColumnOut {
public:
    explicit LineAndColumnOut(long position) : position_(position) {}

    size_t Size() const { return size_; }
    bool LastIsLineBreak() const { return last_.lineBreak; }
    long LastEnd() const { return last_.end; }
    void SetLastEnd(long end) { last_.end = end; }
    void Add(UnitKind kind, char16_t, long, long end, const HtmlElement*)
    {
        Count();
        last_ = {kind == UnitKind::LineBreak, end};
        ++size_;
    }
    void AddCharacters(const char16_t*, size_t count, long start)
    {
        Count();
        if (done_)
            return;
        // All but the last at once: characters one position each.
        const long whole = std::clamp(position_ - start, 0L, static_cast<long>(count) - 1);
        column_ += whole;
        if (whole < static_cast<long>(count) - 1)
            done_ = true;
        last_ = {false, start + static_cast<long>(count)};
        size_ += count;
    }
    // A long text is read from the checkpoint before the position.
    size_t SkipTarget(long start, size_t size) const
    {
        return static_cast<size_t>(std::clamp(position_ - start, 0L, static_cast<long>(size)));
    }
    void AddCounted(size_t units, size_t breaks, size_t column, bool lastIsLineBreak, long lastEnd)
    {
        Count();
        if (done_ || units == 0)
            return;
        line_ += static_cast<long>(breaks);
        column_ = (breaks > 0 ? 0 : column_) + static_cast<long>(column);
        last_ = {lastIsLineBreak, lastEnd};
        size_ += units;
        counted_ = size_;
    }
    bool Done() const { return done_; }
    // Counts the last unit; the totals.
    void Finish(std::int32_t& line, std::int32_t& column)
    {
        Count();
        line = static_cast<std::int32_t>(line_);
        column = static_cast<std::int32_t>(column_);
    }

private:
    void Count()
    {
        if (done_ || size_ == 0 || counted_ == size_)
            return;
        counted_ = size_;
        if (last_.end > position_) {
            done_ = true;
        } else if (last_.lineBreak) {
            ++line_;
            column_ = 0;
        } else {
            ++column_;
        }
    }

    struct Last {
        bool lineBreak = false;
        long end = 0;
    };
    long position_;
    Last last_;
    size_t size_ = 0;
    size_t counted_ = 0;
    long line_ = 0;
    long column_ = 0;
    bool done_ = false;
};

} // namespace

void RenderedLineAndColumn(const HtmlElementPtr& root, long position, std::int32_t& line, std::int32_t& column)
{
    line = 0;
    column = 0;
    const HtmlDocumentPtr document = root ? root->OwnerDocument() : nullptr;
    const HtmlDocumentWatch* watch = document ? document->WatchIfAny() : nullptr;
    const auto* cache = watch ? watch->FindCache<RenderedTextCache>() : nullptr;
    if (const HtmlRenderedTextPtr kept = cache ? cache->Find(root) : nullptr) {
        for (const HtmlRenderedUnit& unit : kept->units) {
            if (unit.end > position)
                break;
            if (unit.text.IsLineBreak()) {
                ++line;
                column = 0;
            } else {
                ++column;
            }
        }
        return;
    }
    // Not kept: counted as far as the position, rather than working out (and keeping) every unit
    // of a long line at each key.
    auto first = HtmlMarkupPointer::Create();
    if (!root || !first->MoveToContent(root, true))
        return;
    LineAndColumnOut out(position);
    html_rendering::WalkRenderedContent(root, first->MarkupPosition(), -1, out,
                                        [](const HtmlNode*, const HtmlNode*, size_t, long) {});
    out.Finish(line, column);
}

HtmlRenderedTextPtr RenderedTextAround(const HtmlMarkupPointer& start, const HtmlMarkupPointer& end)
{
    constexpr long kBlockTextLimit = 4096;
    const HtmlDocumentPtr document = start.Container();
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    if (!body)
        return RenderedTextOfUnits({});
    const auto whole = [&body]() { return RenderedTextOf(body); };
    if (HtmlDocumentWatch* watch = document->WatchIfAny()) {
        if (const auto* cache = watch->FindCache<RenderedTextCache>(); cache && cache->Find(body))
            return whole();
    }
    if (!start.IsPositioned() || !end.IsPositioned() || end.Container() != document)
        return whole();
    // The innermost block below the body that holds both places, shown.
    HtmlElementPtr block = start.CurrentScope();
    while (block && block != body && (!IsBlockTagName(block->TagName()) || !IsInclusiveAncestor(block.get(), end.Node().get())))
        block = block->ParentElement();
    if (!block || block == body)
        return whole();
    for (HtmlElementPtr up = block; up != body; up = up->ParentElement()) {
        if (!up || IsHiddenTag(up->TagName()))
            return whole();
    }
    auto at = HtmlMarkupPointer::Create();
    std::vector<HtmlRenderedUnit> units;
    std::pair<long, long> pendingBreak{-1, -1};
    if (!at->MoveToContent(block, true) ||
        !WriteRenderedUnits(block, at->MarkupPosition(), kBlockTextLimit, units, &pendingBreak) || units.empty())
        return whole();
    // The break left pending at the block's end is written by the body's text when anything
    // shown follows the block.
    if (pendingBreak.first >= 0 && MoveAfterLastRenderedUnit(body, *at) &&
        at->MarkupPosition() > pendingBreak.first)
        units.push_back({HtmlUnitText::LineBreak(), pendingBreak.first, pendingBreak.second, nullptr});
    return RenderedTextOfUnits(std::move(units));
}

bool MoveAfterLastRenderedUnit(const HtmlElementPtr& root, HtmlMarkupPointer& pointer)
{
    if (!root)
        return false;
    const int rootPreformatted = PreformattedDepth(root);
    // Backwards through the content, as the units are written forwards: the last character
    // that does not collapse (any in preformatted text), BR or image makes the last unit.
    struct Open {
        const HtmlNode* node;
        size_t left;   // children not yet seen, from the end
        int preformatted;
    };
    std::vector<Open> open{{root.get(), root->ChildNodes().size(), rootPreformatted}};
    while (!open.empty()) {
        if (open.back().left == 0) {
            open.pop_back();
            continue;
        }
        const Open& top = open.back();
        const int preformatted = top.preformatted;
        const HtmlNodePtr& child = top.node->ChildNodes()[--open.back().left];
        if (child->Kind() == HtmlNodeKind::Text) {
            const std::u16string& text = child->Data();
            size_t end = text.size();
            if (preformatted == 0) {
                while (end > 0 && IsCollapsible(text[end - 1]))
                    --end;
            }
            if (end > 0)
                return pointer.MoveTo(child, end);
            continue;
        }
        if (!child->IsElement())
            continue;
        const auto element = std::static_pointer_cast<HtmlElement>(child);
        const std::u16string& tag = element->TagName();
        if (IsHiddenTag(tag))
            continue;
        if (IsNoScope(*child)) {
            if (tag == u"BR" || tag == u"IMG")
                return pointer.MoveAdjacentToElement(element, HtmlAdjacency::AfterEnd);
            continue;
        }
        open.push_back({child.get(), child->ChildNodes().size(), preformatted + (IsPreformattedTag(tag) ? 1 : 0)});
    }
    return false;
}

bool MoveToCharacterInBlock(HtmlMarkupPointer& pointer, const HtmlElementPtr& block, long count)
{
    // A block starts a line: the blanks and the break pending before it do not reach its first
    // character, so its units from there on are those of the body's text.
    constexpr long kBlockTextLimit = 4096;
    const HtmlDocumentPtr document = block ? block->OwnerDocument() : nullptr;
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    if (!body || block == body || !IsBlockTagName(block->TagName()))
        return false;
    for (HtmlElementPtr up = block; up != body; up = up->ParentElement()) {
        if (!up || IsHiddenTag(up->TagName()))
            return false;
    }
    auto start = HtmlMarkupPointer::Create();
    if (!start->MoveToContent(block, true))
        return false;
    std::vector<HtmlRenderedUnit> units;
    if (!WriteRenderedUnits(block, start->MarkupPosition(), kBlockTextLimit, units, nullptr) || units.empty())
        return false;
    const long size = static_cast<long>(units.size());
    long at = 0;
    for (long moved = 0; moved < count; ++moved) {
        long next = std::min(size, at + 1);
        if (SplitsSurrogatePair(units, next))
            ++next;   // a character beyond the BMP is one step
        if (next == at)
            break;
        at = next;
    }
    if (at >= size)
        return false;
    return pointer.MoveToMarkupPosition(document, units[static_cast<size_t>(at)].start);
}

std::vector<HtmlRenderedUnit> RenderedUnits(const HtmlElementPtr& root)
{
    return RenderedTextOf(root)->units;
}

HtmlTextRange::HtmlTextRange(HtmlDocumentPtr document)
    : document_(std::move(document)), start_(HtmlMarkupPointer::Create()), end_(HtmlMarkupPointer::Create())
{
    end_->SetGravity(HtmlGravity::Right);
}

HtmlTextRangePtr HtmlTextRange::Create(const HtmlDocumentPtr& document)
{
    if (!document || !document->Body())
        return nullptr;
    HtmlTextRangePtr range(new HtmlTextRange(document));
    range->MoveToElementText(document->Body());
    return range;
}

HtmlTextRangePtr HtmlTextRange::Duplicate() const
{
    HtmlTextRangePtr copy(new HtmlTextRange(document_));
    copy->start_->MoveToPointer(*start_);
    copy->end_->MoveToPointer(*end_);
    return copy;
}

bool HtmlTextRange::MoveToElementText(const HtmlElementPtr& element)
{
    auto start = HtmlMarkupPointer::Create();
    auto end = HtmlMarkupPointer::Create();
    if (!element || !start->MoveToContent(element, true) || !end->MoveToContent(element, false))
        return false;
    if (element->IsVoid() && (!start->MoveAdjacentToElement(element, HtmlAdjacency::BeforeBegin) ||
                              !end->MoveAdjacentToElement(element, HtmlAdjacency::AfterEnd)))
        return false;
    return MoveToPointers(*start, *end);
}

bool HtmlTextRange::MoveToPointers(const HtmlMarkupPointer& start, const HtmlMarkupPointer& end)
{
    if (!InBody(document_, start) || !InBody(document_, end))
        return false;
    const bool swap = start.IsRightOf(end);
    start_->MoveToPointer(swap ? end : start);
    end_->MoveToPointer(swap ? start : end);
    return true;
}

bool HtmlTextRange::Inside(const HtmlMarkupPointer& pointer) const
{
    return InBody(document_, pointer);
}

void HtmlTextRange::Collapse(bool toStart)
{
    if (toStart)
        end_->MoveToPointer(*start_);
    else
        start_->MoveToPointer(*end_);
}

long HtmlTextRange::OffsetOf(const HtmlMarkupPointer& pointer) const
{
    const auto kept = RenderedUnitsKept(document_->Body());
    const auto& units = *kept;
    const long position = pointer.MarkupPosition();
    // The units that end at or before the pointer.
    const auto after = std::partition_point(units.begin(), units.end(),
                                            [position](const HtmlRenderedUnit& unit) { return unit.end <= position; });
    return static_cast<long>(after - units.begin());
}

long HtmlTextRange::StartOffset() const
{
    return OffsetOf(*start_);
}

long HtmlTextRange::EndOffset() const
{
    return OffsetOf(*end_);
}

bool HtmlTextRange::MoveToOffsets(long start, long end)
{
    if (!document_->Body())
        return false;
    start = std::max(0L, start);
    if (!MoveToOffset(*start_, start, true))
        return false;
    if (end <= start || !MoveToOffset(*end_, end, false) || end_->IsLeftOf(*start_))
        end_->MoveToPointer(*start_);
    return true;
}

namespace {

// A place between the two halves of a character beyond the BMP (in one text node) goes after
// the character; true when it moved.
bool StepOffSurrogatePair(HtmlMarkupPointer& pointer)
{
    const HtmlNodePtr node = pointer.Node();
    if (!node || node->Kind() != HtmlNodeKind::Text)
        return false;
    const size_t at = pointer.Offset();
    return SplitsSurrogatePairAt(node->Data(), at) && pointer.MoveTo(node, at + 1);
}

} // namespace

bool HtmlTextRange::MoveCaretIntoText()
{
    const HtmlElementPtr body = document_->Body();
    if (!body || !IsEmpty())
        return false;
    if (StepOffSurrogatePair(*start_)) {
        end_->MoveToPointer(*start_);
        return true;
    }
    if (start_->CurrentScope() != body)
        return false;
    const long offset = StartOffset();
    const long size = static_cast<long>(RenderedTextOf(body)->units.size());
    if (!MoveToOffset(*start_, offset, offset < size))
        return false;
    end_->MoveToPointer(*start_);
    return true;
}

bool HtmlTextRange::MoveEndsIntoText()
{
    if (IsEmpty())
        return MoveCaretIntoText();
    bool moved = StepOffSurrogatePair(*start_);
    moved = StepOffSurrogatePair(*end_) || moved;
    const HtmlElementPtr body = document_->Body();
    // Only an end in the body itself needs the body's text: ends in the lines stay.
    if (!body || (start_->CurrentScope() != body && end_->CurrentScope() != body))
        return moved;
    const long size = static_cast<long>(RenderedTextOf(body)->units.size());
    if (size == 0)
        return moved;
    if (start_->CurrentScope() == body) {
        // After the last character a start goes after it, as a caret does: else an end that
        // goes back into the last line would leave the range between lines.
        const long offset = StartOffset();
        moved = MoveToOffset(*start_, offset, offset < size) || moved;
    }
    if (end_->CurrentScope() == body) {
        const long offset = EndOffset();
        moved = (offset > 0 && MoveToOffset(*end_, offset, false)) || moved;
    }
    if (end_->IsLeftOf(*start_))
        end_->MoveToPointer(*start_);
    return moved;
}

bool HtmlTextRange::MoveToOffset(HtmlMarkupPointer& pointer, long offset, bool atNext) const
{
    const HtmlRenderedTextPtr rendered = RenderedTextOf(document_->Body());
    const auto& units = rendered->units;
    const long size = static_cast<long>(units.size());
    // A start goes before the next unit (into its element), an end after the previous one.
    if (units.empty()) {
        // No text at all: the start of the first line, down through the blocks that begin it.
        const HtmlElementPtr body = document_->Body();
        HtmlElementPtr at = body;
        const auto isLine = [](const HtmlNodePtr& node) {
            return node->IsElement() && std::static_pointer_cast<HtmlElement>(node)->TagName() == u"DIV";
        };
        for (;;) {
            const auto& children = at->ChildNodes();
            auto first = std::find_if(children.begin(), children.end(),
                                      [](const HtmlNodePtr& node) { return node->IsElement(); });
            if (first == children.end())
                break;
            // An empty inline element left at the body's level is no place for typing while
            // there is a line: the first line is.
            if (at == body && !isLine(*first)) {
                const auto line = std::find_if(first, children.end(), isLine);
                if (line != children.end())
                    first = line;
            }
            const auto element = std::static_pointer_cast<HtmlElement>(*first);
            if (!In(element->TagName(), {u"DIV", u"BLOCKQUOTE", u"P"}))
                break;
            at = element;
        }
        return pointer.MoveToContent(at, true);
    }
    // Never between the halves of a character beyond the BMP: an offset there means the place
    // after the whole character.
    if (SplitsSurrogatePair(units, offset))
        ++offset;
    // At the start both go before the first unit: inside the first line, where typing begins it.
    if ((atNext && offset < size) || offset <= 0)
        return pointer.MoveToMarkupPosition(document_, units[static_cast<size_t>(std::max(0L, offset))].start);
    // At the end both go after the last unit: inside the last line, where typing continues it.
    if (offset >= size)
        return pointer.MoveToMarkupPosition(document_, units.back().end);
    return pointer.MoveToMarkupPosition(document_, units[static_cast<size_t>(offset - 1)].end);
}

namespace {

// A character that renders as itself, one unit at its own position, and that is a character
// (a cluster) of its own beside any other such one: below the combining marks, neither a blank
// nor a control.
bool IsPlainCharacter(char16_t c)
{
    return c > 0x20 && c < 0x300 && !(c >= 0x7F && c <= 0xA0);
}

// One step of a character or a cluster from a place inside a text between plain characters
// (a single space between them is plain too): there the rendered text is the text itself, and
// every character is a cluster of its own, so the step is one character, told from the four
// characters around the place rather than from the body's whole rendered text. False (the
// pointer unmoved) anywhere else.
bool StepBetweenPlainCharacters(HtmlMarkupPointer& pointer, HtmlTextUnit unit, long count)
{
    if ((unit != HtmlTextUnit::Character && unit != HtmlTextUnit::Cluster) || (count != 1 && count != -1))
        return false;
    const HtmlNodePtr node = pointer.Node();
    if (!node || node->Kind() != HtmlNodeKind::Text)
        return false;
    const std::u16string& data = node->Data();
    const size_t at = pointer.Offset();
    if (at < 2 || at + 2 > data.size())
        return false;
    for (size_t i = at - 2; i < at + 2; ++i) {
        const char16_t c = data[i];
        const bool space = c == u' ' && i > at - 2 && i + 1 < at + 2 && data[i - 1] != u' ' && data[i + 1] != u' ';
        if (!IsPlainCharacter(c) && !space)
            return false;
    }
    // Shown text of the body: no hidden element around it.
    const HtmlDocumentPtr document = pointer.Container();
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    HtmlElementPtr up = node->ParentElement();
    for (; up && up != body; up = up->ParentElement()) {
        if (IsHiddenTag(up->TagName()))
            return false;
    }
    return up && up == body && pointer.MoveTo(node, count > 0 ? at + 1 : at - 1);
}

} // namespace

long HtmlTextRange::MoveEndPoint(HtmlMarkupPointer& pointer, HtmlTextUnit unit, long count, bool atNext) const
{
    if (Inside(pointer) && StepBetweenPlainCharacters(pointer, unit, count))
        return count;
    const HtmlRenderedTextPtr rendered = RenderedTextOf(document_->Body());
    const auto& units = rendered->units;
    const long size = static_cast<long>(units.size());
    const long from = OffsetOf(pointer);
    long at = from;
    long moved = 0;
    if (unit == HtmlTextUnit::TextEdit) {
        if (count > 0 && at < size) {
            at = size;
            moved = 1;
        } else if (count < 0 && at > 0) {
            at = 0;
            moved = -1;
        }
    } else {
        while (moved != count) {
            const bool forward = count > 0;
            long next = at;
            if (unit == HtmlTextUnit::Character) {
                next = forward ? std::min(size, at + 1) : std::max(0L, at - 1);
                if (SplitsSurrogatePair(units, next))
                    next += forward ? 1 : -1;   // a character beyond the BMP is one step
            } else if (unit == HtmlTextUnit::Cluster) {
                next = ClusterBoundary(*rendered, at, forward);
            } else if (unit == HtmlTextUnit::Word) {
                next = forward ? NextWordBoundary(units, at) : PreviousWordBoundary(units, at);
                next = OutsideCluster(*rendered, next, forward);
            } else {
                next = forward ? NextSentenceBoundary(units, at) : PreviousSentenceBoundary(units, at);
            }
            if (next == at)
                break;
            at = next;
            moved += forward ? 1 : -1;
        }
    }
    // A move back to the start lands in the first line even from before it (the body's start).
    if ((at != from || (at == 0 && count < 0)) && !MoveToOffset(pointer, at, atNext))
        return 0;
    return moved;
}

long HtmlTextRange::Move(HtmlTextUnit unit, long count)
{
    Collapse(count <= 0);
    const long moved = MoveEndPoint(*start_, unit, count, true);
    end_->MoveToPointer(*start_);
    return moved;
}

long HtmlTextRange::MoveStart(HtmlTextUnit unit, long count)
{
    const long moved = MoveEndPoint(*start_, unit, count, true);
    if (start_->IsRightOf(*end_))
        end_->MoveToPointer(*start_);
    return moved;
}

long HtmlTextRange::MoveEnd(HtmlTextUnit unit, long count)
{
    const long moved = MoveEndPoint(*end_, unit, count, false);
    if (end_->IsLeftOf(*start_))
        start_->MoveToPointer(*end_);
    return moved;
}

namespace {

// The innermost table cell around the pointer, or null.
HtmlElementPtr CellAround(const HtmlMarkupPointer& pointer)
{
    for (HtmlElementPtr at = pointer.CurrentScope(); at && at->TagName() != u"BODY"; at = at->ParentElement()) {
        if (at->TagName() == u"TD" || at->TagName() == u"TH")
            return at;
    }
    return nullptr;
}

} // namespace

bool HtmlTextRange::ExtendOverClusterToDelete(bool forward)
{
    if (!IsEmpty())
        return false;
    if (const HtmlElementPtr cell = CellAround(*start_)) {
        // The cell's own text, without the line breaks that part it from what is around it in
        // the body's text: with none of it on the key's side of the caret, what the body shows
        // there is outside the cell (a cell that shows nothing has the caret offset of the end
        // of the text before the table).
        const auto& units = RenderedTextOf(cell)->units;
        const long position = start_->MarkupPosition();
        const auto after = std::partition_point(
            units.begin(), units.end(), [position](const HtmlRenderedUnit& unit) { return unit.end <= position; });
        if (forward ? after == units.end() : after == units.begin())
            return false;
    }
    return (forward ? MoveEnd(HtmlTextUnit::Cluster, 1) : MoveStart(HtmlTextUnit::Cluster, -1)) != 0;
}

namespace {

bool ParseHow(const std::u16string& how, bool& thisStart, bool& otherStart)
{
    if (EqualsNoCaseW(how, u"StartToStart"))
        thisStart = otherStart = true;
    else if (EqualsNoCaseW(how, u"StartToEnd"))
        thisStart = true, otherStart = false;
    else if (EqualsNoCaseW(how, u"EndToStart"))
        thisStart = false, otherStart = true;
    else if (EqualsNoCaseW(how, u"EndToEnd"))
        thisStart = otherStart = false;
    else
        return false;
    return true;
}

} // namespace

bool HtmlTextRange::SetEndPoint(const std::u16string& how, const HtmlTextRange& other)
{
    bool thisStart = true, otherStart = true;
    if (!ParseHow(how, thisStart, otherStart) || other.document_ != document_)
        return false;
    const HtmlMarkupPointer& source = otherStart ? *other.start_ : *other.end_;
    if (thisStart) {
        start_->MoveToPointer(source);
        if (start_->IsRightOf(*end_))
            end_->MoveToPointer(*start_);
    } else {
        end_->MoveToPointer(source);
        if (end_->IsLeftOf(*start_))
            start_->MoveToPointer(*end_);
    }
    return true;
}

int HtmlTextRange::CompareEndPoints(const std::u16string& how, const HtmlTextRange& other, bool* ok) const
{
    bool thisStart = true, otherStart = true;
    bool valid = ParseHow(how, thisStart, otherStart) && other.document_ == document_;
    int result = 0;
    if (valid)
        result = (thisStart ? *start_ : *end_).Compare(otherStart ? *other.start_ : *other.end_, &valid);
    if (ok)
        *ok = valid;
    return valid ? (result < 0 ? -1 : result > 0 ? 1 : 0) : 0;
}

bool HtmlTextRange::IsEqual(const HtmlTextRange& other) const
{
    return other.document_ == document_ && start_->IsEqualTo(*other.start_) && end_->IsEqualTo(*other.end_);
}

bool HtmlTextRange::InRange(const HtmlTextRange& other) const
{
    return other.document_ == document_ && start_->IsLeftOfOrEqualTo(*other.start_) &&
           end_->IsRightOfOrEqualTo(*other.end_);
}

namespace {

// Positions of a line worked out on its own at most, rather than the whole body's text.
constexpr long kLineTextLimit = 4096;

// The position of the place counted from the start of the root's content, or -1 when the place
// lies outside that content.
long PositionInContent(const HtmlNode& root, const HtmlNodePtr& node, size_t offset)
{
    if (!node)
        return -1;
    long position = 0;
    if (node->Kind() == HtmlNodeKind::Text) {
        position = static_cast<long>(std::min(offset, node->Data().size()));
    } else {
        const auto& children = node->ChildNodes();
        for (size_t i = 0; i < offset && i < children.size(); ++i)
            position += static_cast<long>(MarkupSize(*children[i]));
    }
    for (HtmlNodePtr at = node; at.get() != &root;) {
        HtmlNodePtr parent = at->Parent();
        if (!parent)
            return -1;
        if (at->Kind() != HtmlNodeKind::Text)
            ++position;   // the start of the element the place is in
        const auto& siblings = parent->ChildNodes();
        for (size_t i = 0, index = at->IndexInParent(); i < index && i < siblings.size(); ++i)
            position += static_cast<long>(MarkupSize(*siblings[i]));
        at = std::move(parent);
    }
    return position;
}

// The text between the two places when both lie in one short line (a block below the body),
// read from that line's units worked out on their own: the units of the body's text there, as a
// line's edges reset the blanks and breaks pending before it. False, to read the body's text,
// when that is kept anyway, when the places are not in one short line, or when the end reaches
// a break left pending at the line's end (the body's text writes it only when more follows).
bool ReadTextInOneLine(const HtmlDocumentPtr& document, const HtmlMarkupPointer& start, const HtmlMarkupPointer& end,
                       std::u16string& text)
{
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    if (!body || !start.IsPositioned() || !end.IsPositioned())
        return false;
    if (HtmlDocumentWatch* watch = document->WatchIfAny()) {
        if (const auto* cache = watch->FindCache<RenderedTextCache>(); cache && cache->Find(body))
            return false;
    }
    HtmlElementPtr line = start.CurrentScope();
    while (line && line != body && !IsBlockTagName(line->TagName()))
        line = line->ParentElement();
    if (!line || line == body || !IsInclusiveAncestor(line.get(), end.Node().get()))
        return false;
    for (HtmlElementPtr up = line; up != body; up = up->ParentElement()) {
        if (!up || IsHiddenTag(up->TagName()))
            return false;
    }
    std::vector<HtmlRenderedUnit> units;
    std::pair<long, long> pendingBreak{-1, -1};
    if (!WriteRenderedUnits(line, 0, kLineTextLimit, units, &pendingBreak))
        return false;
    const long first = PositionInContent(*line, start.Node(), start.Offset());
    const long last = PositionInContent(*line, end.Node(), end.Offset());
    if (first < 0 || last < first || (pendingBreak.first >= first && pendingBreak.first < last))
        return false;
    text.clear();
    for (const HtmlRenderedUnit& unit : units) {
        if (unit.start >= first && unit.start < last && unit.end <= last)
            text += unit.text;
    }
    return true;
}

} // namespace

std::u16string HtmlTextRange::Text() const
{
    // A range in one line after a change reads that line alone, not the whole body again.
    if (std::u16string inLine; ReadTextInOneLine(document_, *start_, *end_, inLine))
        return inLine;
    const long first = start_->MarkupPosition();
    const long last = end_->MarkupPosition();
    std::u16string text;
    const HtmlRenderedTextPtr rendered = RenderedTextOf(document_->Body());
    const auto& units = rendered->units;
    // Units before the start are passed over at once.
    auto unit = std::partition_point(units.begin(), units.end(),
                                     [first](const HtmlRenderedUnit& each) { return each.start < first; });
    for (; unit != units.end() && unit->start < last; ++unit) {
        if (unit->end <= last)
            text += unit->text;
    }
    return text;
}

std::u16string HtmlTextRange::HtmlText() const
{
    auto walker = HtmlMarkupPointer::Create();
    walker->MoveToPointer(*start_);
    // Start tags of elements open at the start, innermost first: written out reversed at the end,
    // so that a deep nest is not copied again for each tag put before it.
    std::vector<std::u16string> before;
    const auto withBefore = [&before](const std::u16string& rest) {
        std::u16string out;
        for (auto it = before.rbegin(); it != before.rend(); ++it)
            out += *it;
        return out + rest;
    };
    std::u16string markup;
    bool beforeOpensBlock = false;
    std::vector<HtmlElementPtr> entered;
    // The walker's markup position is counted along from the start rather than asked on every
    // step, up to the end's.
    long at = 0;
    long last = 0;
    if (!MarkupDistance(*start_, *end_, last))
        return {};
    while (at < last) {
        const HtmlMarkupStep step = walker->Right(true, 1);
        at += step.context == HtmlMarkupContext::Text      ? static_cast<long>(step.characters)
              : step.context == HtmlMarkupContext::NoScope ? 2
                                                            : 1;
        switch (step.context) {
        case HtmlMarkupContext::Text:
            markup += EscapeHtmlText(step.text);
            break;
        case HtmlMarkupContext::EnterScope:
            markup += BlockSeparator(markup, *step.element) + StartTag(*step.element);
            entered.push_back(step.element);
            break;
        case HtmlMarkupContext::ExitScope:
            if (!entered.empty() && entered.back() == step.element) {
                entered.pop_back();
            } else {
                before.push_back(StartTag(*step.element) + (beforeOpensBlock ? u"\r\n" : u""));
                beforeOpensBlock = IsBlockTagName(step.element->TagName());
            }
            markup += EndTag(*step.element);
            break;
        case HtmlMarkupContext::NoScope:
            if (step.element)
                markup += SerializeNode(*step.element);
            break;
        case HtmlMarkupContext::None:
            return withBefore(markup);
        }
    }
    // Elements cut by the end close here; inline elements holding the whole range come around it.
    for (auto it = entered.rbegin(); it != entered.rend(); ++it)
        markup += EndTag(**it);
    const HtmlElementPtr body = document_->Body();
    for (HtmlElementPtr scope = ParentElement(); scope && scope != body && !IsBlockTagName(scope->TagName());
         scope = scope->ParentElement()) {
        before.push_back(StartTag(*scope) + (beforeOpensBlock ? u"\r\n" : u""));
        beforeOpensBlock = false;
        markup += EndTag(*scope);
    }
    return withBefore(markup);
}

bool HtmlTextRange::PutText(const std::u16string& text)
{
    std::u16string html;
    for (const auto& node : TextToNodes(text))
        html += SerializeNode(*node);
    return PasteHtml(html);
}

bool HtmlTextRange::PasteHtml(const std::u16string& html)
{
    auto parsedStart = HtmlMarkupPointer::Create();
    HtmlDocumentPtr parsed = HtmlMarkupServices::ParseString(html, parsedStart.get());
    if (!parsed || !parsed->Body())
        return false;
    HtmlChangeBatch batch(document_.get(), u"Paste");
    // A range of tags alone holds no character to replace: the elements it crosses stay, and the
    // markup goes at the end that lies in a line (the start when both do).
    if (HoldsTagsOnly()) {
        if (NearestBlockOf(start_->Node()))
            Collapse(true);
        else if (NearestBlockOf(end_->Node()))
            Collapse(false);
    }
    if (!RemoveJoiningLines(*this, RangeEndPlacement::IntoLines))
        return false;
    end_->MoveToPointer(*start_);
    const std::vector<HtmlNodePtr> nodes = parsed->Body()->ChildNodes();
    if (std::any_of(nodes.begin(), nodes.end(), [](const HtmlNodePtr& node) {
            return node->IsElement() && IsBlockTagName(static_cast<const HtmlElement&>(*node).TagName());
        }))
        LeaveInlineElements(*start_);
    else if (parsed->Body()->GetElementsByTagName(u"A").Length() > 0)
        LeaveInlineElements(*start_, true);   // a link goes beside the link it is pasted in
    HtmlNodePtr parent = start_->Node();
    size_t index = start_->Offset();
    if (parent && parent->Kind() == HtmlNodeKind::Text) {
        HtmlNodePtr text = parent;
        parent = text->Parent();
        index = text->IndexInParent();
        if (start_->Offset() >= text->Data().size()) {
            ++index;
        } else if (start_->Offset() > 0) {
            HtmlMutation::SplitText(text, start_->Offset());
            ++index;
        }
    }
    if (!parent || !parent->IsElement())
        return false;
    for (const auto& node : nodes) {
        if (!HtmlMutation::Insert(parent, index, node))
            return false;
        ++index;
    }
    start_->MoveTo(parent, index);
    end_->MoveTo(parent, index);
    return true;
}

HtmlElementPtr HtmlTextRange::ParentElement() const
{
    HtmlElementPtr scope = start_->CurrentScope();
    // When the range runs forward, a scope of the start that does not hold the end's node ends
    // before the end: the scopes below the nearest that holds it are passed over without setting
    // the end against each (every such comparison walks up the tree again).
    if (scope && start_->IsLeftOfOrEqualTo(*end_)) {
        std::unordered_set<const HtmlNode*> aboveEnd;
        for (HtmlNodePtr node = end_->Node(); node; node = node->Parent())
            aboveEnd.insert(node.get());
        while (scope && !aboveEnd.contains(scope.get()))
            scope = scope->ParentElement();
    }
    while (scope) {
        auto last = HtmlMarkupPointer::Create();
        if (last->MoveToContent(scope, false) && end_->IsLeftOfOrEqualTo(*last))
            return scope;
        scope = scope->ParentElement();
    }
    return document_->Body();
}

bool HtmlTextRange::FindText(const std::u16string& text, long count, int flags)
{
    if (text.empty())
        return false;
    const HtmlRenderedTextPtr rendered = RenderedTextOf(document_->Body());
    const auto& units = rendered->units;
    const std::u16string& flat = rendered->text;
    const std::vector<long>& unitOf = rendered->unitOf;
    const bool matchCase = (flags & FindMatchCase) != 0;
    const bool wholeWord = (flags & FindWholeWord) != 0;
    const long first = StartOffset();
    const long last = IsEmpty() ? static_cast<long>(units.size()) : EndOffset();
    // A no-break space is found as a space (and the other way round), as a reader sees both alike.
    auto fold = [&](char16_t c) { return c == u'\u00A0' ? u' ' : matchCase ? c : LowerAscii(c); };
    auto same = [&](char16_t a, char16_t b) { return fold(a) == fold(b); };
    auto matchesAt = [&](size_t at) {
        if (at + text.size() > flat.size())
            return false;
        for (size_t i = 0; i < text.size(); ++i) {
            if (!same(flat[at + i], text[i]))
                return false;
        }
        if (wholeWord) {
            auto word = [&](size_t i) { return IsWordCharacter(HtmlUnitText::Character(flat[i])); };
            if ((at > 0 && word(at - 1)) || (at + text.size() < flat.size() && word(at + text.size())))
                return false;
        }
        return true;
    };
    std::vector<size_t> candidates;
    for (size_t at = 0; at + text.size() <= flat.size(); ++at) {
        const long unitStart = unitOf[at];
        const long unitEnd = unitOf[at + text.size() - 1] + 1;
        if (count < 0 && IsEmpty()) {
            if (unitEnd > first)
                break;
        } else if (unitStart < (count < 0 ? 0 : first) || unitEnd > last) {
            continue;
        }
        if (count < 0 && !IsEmpty() && (unitStart < first || unitEnd > last))
            continue;
        if (matchesAt(at)) {
            candidates.push_back(at);
            if (count >= 0)
                break;   // forward: the first match is the one
        }
    }
    if (candidates.empty())
        return false;
    const size_t at = count < 0 ? candidates.back() : candidates.front();
    const long unitStart = unitOf[at];
    const long unitEnd = unitOf[at + text.size() - 1] + 1;
    if (!start_->MoveToMarkupPosition(document_, units[static_cast<size_t>(unitStart)].start) ||
        !end_->MoveToMarkupPosition(document_, units[static_cast<size_t>(unitEnd - 1)].end))
        return false;
    return true;
}

void HtmlSelection::Empty()
{
    kind_ = Kind::None;
    text_.reset();
    controls_.clear();
}

void HtmlSelection::SelectText(const HtmlTextRange& range)
{
    Empty();
    kind_ = Kind::Text;
    text_ = range.Duplicate();
}

void HtmlSelection::SelectControls(std::vector<HtmlElementPtr> elements)
{
    Empty();
    std::erase(elements, nullptr);
    if (elements.empty())
        return;
    kind_ = Kind::Control;
    controls_ = std::move(elements);
}

std::u16string HtmlSelection::TypeName() const
{
    switch (kind_) {
    case Kind::Text:
        return u"Text";
    case Kind::Control:
        return u"Control";
    case Kind::None:
        break;
    }
    return u"None";
}

HtmlTextRangePtr HtmlSelection::CreateRange() const
{
    return kind_ == Kind::Text && text_ ? text_->Duplicate() : nullptr;
}

namespace {

enum class Overlap { Yes, No, Unsure };

// The overlap told by markup positions alone, taken from the document's kept index: positions
// keep the order of places, but two places may share one (around an empty text), so a test
// that meets equal positions is left to the pointers.
Overlap OverlapByPositions(const HtmlTextRange& range, const HtmlElementPtr& element, bool empty)
{
    const HtmlDocumentPtr document = range.Start().Container();
    long before = 0, after = 0;
    if (!document || range.End().Container() != document || !MarkupSpanOf(document, *element, before, after))
        return Overlap::Unsure;
    const long first = empty ? before : before + 1;
    const long last = empty ? after : after - 1;
    const long start = range.Start().MarkupPosition();
    const long end = range.End().MarkupPosition();
    if (start < 0 || end < 0 || first > last || start == first || start == last || end == first || end == last)
        return Overlap::Unsure;
    const bool startIn = start > first && start < last;
    const bool endIn = end > first && end < last;
    const bool covers = start < first && end > last;
    return startIn || endIn || covers ? Overlap::Yes : Overlap::No;
}

} // namespace

bool RangeOverlapsElement(const HtmlTextRange& range, const HtmlElementPtr& element)
{
    // An element without content (HR, IMG) is taken by its outer edges.
    const bool empty = element && element->IsVoid();
    if (element && range.Start().IsPositioned() && range.End().IsPositioned()) {
        const Overlap overlap = OverlapByPositions(range, element, empty);
        if (overlap != Overlap::Unsure)
            return overlap == Overlap::Yes;
    }
    const auto first = HtmlMarkupPointer::Create(), last = HtmlMarkupPointer::Create();
    if (!element || !range.Start().IsPositioned() || !range.End().IsPositioned() ||
        !first->MoveAdjacentToElement(element, empty ? HtmlAdjacency::BeforeBegin : HtmlAdjacency::AfterBegin) ||
        !last->MoveAdjacentToElement(element, empty ? HtmlAdjacency::AfterEnd : HtmlAdjacency::BeforeEnd))
        return false;
    const HtmlMarkupPointer& start = range.Start();
    const HtmlMarkupPointer& end = range.End();
    if (start.IsRightOfOrEqualTo(*first) && start.IsLeftOfOrEqualTo(*last))
        return true;
    if (end.IsRightOfOrEqualTo(*first) && end.IsLeftOfOrEqualTo(*last))
        return true;
    return start.IsLeftOfOrEqualTo(*first) && end.IsRightOfOrEqualTo(*last);
}

namespace {

// The places of a range and the elements that may overlap it, all below one root: the range's
// ends lie in the root's children from first to last (or between them), and positions are
// counted from the start of the first of those children, so that nothing before the range is
// added up. Elements outside the root's children from first to last do not overlap the range;
// the root and the elements around it hold the range whole.
class RangeSurroundings {
public:
    // False when the range's ends do not lie in one tree in order.
    bool Find(const HtmlTextRange& range)
    {
        const HtmlMarkupPointer& start = range.Start();
        const HtmlMarkupPointer& end = range.End();
        if (!start.IsPositioned() || !end.IsPositioned())
            return false;
        start_ = {start.Node(), start.Offset()};
        end_ = {end.Node(), end.Offset()};
        std::vector<HtmlNodePtr> startChain;
        for (HtmlNodePtr at = start_.node; at; at = at->Parent())
            startChain.push_back(at);
        HtmlNodePtr common;
        HtmlNodePtr endBranch;   // the common node's child on the way to the end, if any
        for (HtmlNodePtr at = end_.node; at && !common; at = at->Parent()) {
            if (std::find(startChain.begin(), startChain.end(), at) != startChain.end())
                common = at;
            else
                endBranch = at;
        }
        if (!common)
            return false;
        HtmlNodePtr startBranch;
        for (size_t i = 0; i < startChain.size() && startChain[i] != common; ++i)
            startBranch = startChain[i];
        if (common->Kind() == HtmlNodeKind::Text) {
            // Both ends in one text: the text among its parent's children.
            startBranch = endBranch = common;
            common = common->Parent();
            if (!common)
                return false;
        }
        root_ = common;
        const auto& children = root_->ChildNodes();
        const size_t count = children.size();
        const size_t startIndex = startBranch ? startBranch->IndexInParent() : start_.offset;
        const size_t endIndex = endBranch ? endBranch->IndexInParent() : end_.offset;
        if (startIndex > count || endIndex > count || endIndex < startIndex ||
            (startBranch && !endBranch && endIndex == startIndex))
            return false;   // the end before the start
        // The child before the start's and the one after the end's come along: an element
        // without content there touches the range's ends.
        first_ = startIndex > 0 ? startIndex - 1 : 0;
        last_ = endBranch ? endIndex + 1 : endIndex;
        // Empty texts take no position: the child beyond them touches the ends as well.
        while (first_ > 0 && first_ < count && MarkupSize(*children[first_]) == 0)
            --first_;
        while (last_ + 1 < count && MarkupSize(*children[last_]) == 0)
            ++last_;
        if (count == 0 || last_ >= count)
            last_ = count == 0 ? 0 : count - 1;
        startPosition_ = Position(start_);
        endPosition_ = Position(end_);
        return true;
    }

    const HtmlNodePtr& Root() const { return root_; }
    size_t First() const { return first_; }
    size_t Last() const { return last_; }

    // RangeOverlapsElement for an element inside the root's children from first to last, told
    // by the same comparisons of places.
    bool Overlaps(const HtmlElement& element) const
    {
        const HtmlNodePtr parent = element.Parent();
        if (!parent)
            return false;
        const bool empty = element.IsVoid();
        const size_t index = element.IndexInParent();
        const long before = Position({parent, index});
        const long after = before + static_cast<long>(MarkupSize(element));
        const long first = empty ? before : before + 1;
        const long last = empty ? after : after - 1;
        const long start = startPosition_;
        const long end = endPosition_;
        if (first <= last && start != first && start != last && end != first && end != last)
            return (start > first && start < last) || (end > first && end < last) || (start < first && end > last);
        const HtmlNodePtr self = std::const_pointer_cast<HtmlNode>(element.shared_from_this());
        const Place firstPlace = empty ? Place{parent, index} : Place{self, 0};
        const Place lastPlace = empty ? Place{parent, index + 1} : Place{self, element.ChildNodes().size()};
        if (Compare(start_, firstPlace) >= 0 && Compare(start_, lastPlace) <= 0)
            return true;
        if (Compare(end_, firstPlace) >= 0 && Compare(end_, lastPlace) <= 0)
            return true;
        return Compare(start_, firstPlace) <= 0 && Compare(end_, lastPlace) >= 0;
    }

private:
    struct Place {
        HtmlNodePtr node;
        size_t offset;
    };

    // The place's markup position counted from the start of the root's child first_ (the
    // difference of two such positions is that of the places' markup positions).
    long Position(const Place& place) const
    {
        const auto sumBefore = [this](const HtmlNode& parent, size_t index) {
            if (&parent == root_.get())
                return RootSizesBefore(index);
            long sum = 0;
            const auto& siblings = parent.ChildNodes();
            for (size_t i = 0; i < index && i < siblings.size(); ++i)
                sum += static_cast<long>(MarkupSize(*siblings[i]));
            return sum;
        };
        const HtmlNode& node = *place.node;
        long position = node.Kind() == HtmlNodeKind::Text
                            ? static_cast<long>(std::min(place.offset, node.Data().size()))
                            : sumBefore(node, place.offset);
        HtmlNodePtr at = place.node;
        while (at != root_) {
            HtmlNodePtr parent = at->Parent();
            if (!parent)
                return position;
            if (at->Kind() != HtmlNodeKind::Text)
                ++position;   // the start of the element the place is in
            position += sumBefore(*parent, at->IndexInParent());
            at = std::move(parent);
        }
        return position;
    }

    // The sizes of the root's children from first_ up to the index, added up once for all the
    // places asked about (the tree does not change meanwhile): each of many lines is placed
    // without adding up the lines before it again.
    long RootSizesBefore(size_t index) const
    {
        const auto& children = root_->ChildNodes();
        index = std::min(index, children.size());
        if (index <= first_)
            return 0;
        if (rootSums_.empty())
            rootSums_.push_back(0);
        while (rootSums_.size() <= index - first_)
            rootSums_.push_back(rootSums_.back() + static_cast<long>(MarkupSize(*children[first_ + rootSums_.size() - 1])));
        return rootSums_[index - first_];
    }

    // As markup pointers compare: by offset in one node, else by markup position.
    int Compare(const Place& a, const Place& b) const
    {
        if (a.node == b.node)
            return a.offset < b.offset ? -1 : (a.offset > b.offset ? 1 : 0);
        const long first = a.node == start_.node && a.offset == start_.offset ? startPosition_
                           : a.node == end_.node && a.offset == end_.offset   ? endPosition_
                                                                              : Position(a);
        const long second = Position(b);
        return first < second ? -1 : (first > second ? 1 : 0);
    }

    Place start_;
    Place end_;
    HtmlNodePtr root_;
    size_t first_ = 0;
    size_t last_ = 0;
    long startPosition_ = 0;
    long endPosition_ = 0;
    mutable std::vector<long> rootSums_;   // [k]: the sizes of the root's children first_ .. first_ + k - 1
};

} // namespace

std::vector<HtmlElementPtr> ElementsOverlappingRange(const HtmlTextRange& range, const std::u16string& tag)
{
    std::vector<HtmlElementPtr> found;
    const HtmlDocumentPtr& document = range.Document();
    if (!document)
        return found;
    const bool every = tag == u"*";
    const std::u16string name = every ? tag : UpperTagName(tag);
    const auto named = [&](const HtmlNode& node) {
        return node.IsElement() && (every || static_cast<const HtmlElement&>(node).TagName() == name);
    };
    RangeSurroundings around;
    if (range.Start().Container() != document || range.End().Container() != document || !around.Find(range)) {
        // Ends the walk near them cannot place: every element is tested.
        for (const HtmlElementPtr& element : document->GetElementsByTagName(tag)) {
            if (RangeOverlapsElement(range, element))
                found.push_back(element);
        }
        return found;
    }
    // The root and the elements around it hold both ends, outermost first.
    for (HtmlNodePtr at = around.Root(); at; at = at->Parent()) {
        if (named(*at))
            found.push_back(std::static_pointer_cast<HtmlElement>(at));
    }
    std::reverse(found.begin(), found.end());
    // Then the children from first to last and what they hold, in document order.
    const auto& children = around.Root()->ChildNodes();
    for (size_t i = around.First(); i <= around.Last() && i < children.size(); ++i) {
        if (!children[i]->IsElement())
            continue;
        const auto child = std::static_pointer_cast<HtmlElement>(children[i]);
        if (named(*child) && around.Overlaps(*child))
            found.push_back(child);
        for (const HtmlElementPtr& inner : child->GetElementsByTagName(tag)) {
            if (around.Overlaps(*inner))
                found.push_back(inner);
        }
    }
    return found;
}
