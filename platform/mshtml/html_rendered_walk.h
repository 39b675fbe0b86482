// The rules of the rendered text, written once for all who read it: blanks collapse outside
// preformatted text, a block's edges and BR are line breaks (CR LF), an image is a unit without
// a character, hidden elements render nothing. A walk over an element's content hands each unit,
// with the markup positions it spans, to an output of the reader's own (the text ranges keep
// units with their characters and images, whole-body scans plain arrays).
#pragma once

#include "platform/mshtml/html_markup.h"
#include "platform/mshtml/html_tags.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace html_rendering {

// Elements whose content does not render.
bool IsHiddenTag(const std::u16string& tag);
bool IsPreformattedTag(const std::u16string& tag);

inline bool IsCollapsible(char16_t c)
{
    // One test for the five (space, tab, CR, LF, FF): a long text is read character by character.
    constexpr std::uint64_t kBlanks = (std::uint64_t{1} << u' ') | (std::uint64_t{1} << u'\t') |
                                      (std::uint64_t{1} << u'\r') | (std::uint64_t{1} << u'\n') |
                                      (std::uint64_t{1} << u'\f');
    return c <= u' ' && ((std::uint64_t{1} << c) & kBlanks) != 0;
}

// How many preformatted elements hold the element (itself included).
int PreformattedDepth(HtmlElementPtr element);

// What an element's tag tells of its rendering, for the few tag names a body uses, kept as they
// are met during one walk.
class TagKinds {
public:
    struct Kind {
        bool block = false;
        bool hidden = false;   // its content does not render
        bool preformatted = false;
    };

    const Kind& Of(const std::u16string& tag)
    {
        for (const auto& [name, kind] : known_) {
            if (name == tag)
                return kind;
        }
        if (known_.size() == kKept)
            known_.pop_back();
        known_.insert(known_.begin(), {tag, {IsBlockTagName(tag), IsHiddenTag(tag), IsPreformattedTag(tag)}});
        return known_.front().second;
    }

private:
    static constexpr size_t kKept = 16;
    std::vector<std::pair<std::u16string, Kind>> known_;
};

enum class UnitKind : std::uint8_t { Character, LineBreak, Image };

// Writes units to the output, collapsing blanks and keeping at most one line break pending
// between lines. The output offers Size(), LastIsLineBreak(), LastEnd(), SetLastEnd(end),
// Add(kind, character, start, end, image) and AddCharacters(characters, count, start), the
// last for a run of characters one position each. An output may also offer Done(): once it
// says true, nothing more is written (the rest of a long text is not even read).
template <class Out>
constexpr bool kOutputStops = requires(const Out& out) { out.Done(); };

template <class Out>
bool OutputDone(const Out& out)
{
    if constexpr (kOutputStops<Out>)
        return out.Done();
    else
        return false;
}

// An output may also offer SkipTarget(start, size): how far into a text that starts at that
// position the writer may jump (0: not at all); and AddCounted(units, breaks, column,
// lastIsLineBreak, lastEnd) for the units jumped over, told only by their counts: `breaks` line
// breaks among them, `column` units after the last one (all of them when there is none), the
// last unit ending at or before lastEnd. Only an output that compares the units' ends with a
// place at or after every lastEnd it is given may offer it (a blank left pending over a jump is
// taken to start just before the checkpoint).
template <class Out>
constexpr bool kOutputSkips = requires(Out& out) { out.SkipTarget(0L, size_t{0}); };

template <class Out>
class UnitWriter {
public:
    explicit UnitWriter(Out& out) : out_(out) {}

    // A block's edge: a line break, written only when something renders after it. It spans one
    // position, or up to `end` (an element without content, a rule: the break takes it whole, so
    // that its end is a place a pointer can take).
    void Break(long at, long end = -1)
    {
        pendingSpace_ = false;
        if (out_.Size() > 0 && !out_.LastIsLineBreak() && !pendingBreak_) {
            pendingBreak_ = true;
            breakAt_ = at;
            breakEnd_ = end < 0 ? at + 1 : end;
        }
    }
    void HardBreak(long start, long end)
    {
        FlushBreak();
        pendingSpace_ = false;
        out_.Add(UnitKind::LineBreak, u'\0', start, end, nullptr);
    }
    void Image(const HtmlElement* image, long start, long end)
    {
        FlushBreak();
        FlushSpace();
        out_.Add(UnitKind::Image, u'\0', start, end, image);
    }
    // A character of preformatted text: each is a unit, CR, LF and CR LF a line break.
    void PreformattedCharacter(char16_t c, long at)
    {
        FlushBreak();
        FlushSpace();
        if (c == u'\n' && lastCr_ && out_.Size() > 0 && out_.LastEnd() == at) {
            out_.SetLastEnd(at + 1);   // CR LF of the source is one break
            lastCr_ = false;
            return;
        }
        lastCr_ = c == u'\r';
        if (c == u'\r' || c == u'\n')
            out_.Add(UnitKind::LineBreak, u'\0', at, at + 1, nullptr);
        else
            out_.Add(UnitKind::Character, c, at, at + 1, nullptr);
    }
    // The characters of preformatted text, from the position on. With an index, the writer
    // jumps from the first checkpoint past the text's first character to the last one at or
    // before the target.
    void PreformattedText(const std::u16string& text, long position, HtmlTextUnitIndex* index = nullptr,
                          size_t target = 0)
    {
        HtmlTextUnitIndex::Checkpoint from;
        HtmlTextUnitIndex::Checkpoint to;
        bool jump = false;
        if (index != nullptr && !text.empty()) {
            to = index->AtOrBefore(text, target);
            const HtmlTextUnitIndex::Checkpoint* first = index->AtOrAfter(1);
            jump = first != nullptr && first->offset < to.offset;
            if (jump)
                from = *first;
        }
        for (size_t i = 0; i < text.size() && !OutputDone(out_); ++i) {
            if (jump && i == from.offset) {
                jump = false;
                JumpPreformatted(text, position, from, to);
                i = to.offset - 1;
                continue;
            }
            PreformattedCharacter(text[i], position + static_cast<long>(i));
        }
    }
    void JumpPreformatted(const std::u16string& text, long position, const HtmlTextUnitIndex::Checkpoint& from,
                          const HtmlTextUnitIndex::Checkpoint& to)
    {
        if constexpr (kOutputSkips<Out>) {
            const size_t breaks = to.preBreaks - from.preBreaks;
            out_.AddCounted(to.preUnits - from.preUnits, breaks,
                            breaks > 0 ? to.preAfterBreak : to.preUnits - from.preUnits,
                            text[to.offset - 1] == u'\n', position + static_cast<long>(to.offset));
        }
        lastCr_ = false;   // no checkpoint stands right after a CR
    }
    // The characters of a text outside preformatted text, from the position on: each run of
    // characters that do not collapse is written at once. With an index, once the text's first
    // run is written the writer jumps from the next checkpoint to the last one at or before the
    // target.
    void Text(const std::u16string& text, long position, HtmlTextUnitIndex* index = nullptr, size_t target = 0)
    {
        if (!text.empty())
            lastCr_ = false;
        HtmlTextUnitIndex::Checkpoint from;
        HtmlTextUnitIndex::Checkpoint to;
        bool jump = false;
        for (size_t i = 0; i < text.size();) {
            if (jump && i == from.offset) {
                jump = false;
                if constexpr (kOutputSkips<Out>) {
                    if (const size_t units = to.units - from.units; units > 0)
                        out_.AddCounted(units, 0, units, false, position + static_cast<long>(to.offset));
                }
                pendingSpace_ = IsCollapsible(text[to.offset - 1]);
                spaceAt_ = position + static_cast<long>(to.offset) - 1;
                i = to.offset;
                continue;
            }
            if (IsCollapsible(text[i])) {
                if (out_.Size() > 0 && !out_.LastIsLineBreak() && !pendingSpace_) {
                    pendingSpace_ = true;
                    spaceAt_ = position + static_cast<long>(i);
                }
                ++i;
                continue;
            }
            FlushBreak();
            FlushSpace();
            const size_t stop = jump ? from.offset : text.size();
            size_t end = i + 1;
            while (end < stop && !IsCollapsible(text[end]))
                ++end;
            out_.AddCharacters(text.data() + i, end - i, position + static_cast<long>(i));
            if (OutputDone(out_))
                return;
            i = end;
            if (index != nullptr) {
                // From here on the text alone tells what it writes, as the checkpoints count.
                to = index->AtOrBefore(text, target);
                const HtmlTextUnitIndex::Checkpoint* next = index->AtOrAfter(i);
                jump = next != nullptr && next->offset < to.offset;
                if (jump)
                    from = *next;
                index = nullptr;
            }
        }
    }

    long PendingBreak() const { return pendingBreak_ ? breakAt_ : -1; }
    long PendingBreakEnd() const { return pendingBreak_ ? breakEnd_ : -1; }

private:
    void FlushSpace()
    {
        if (pendingSpace_)
            out_.Add(UnitKind::Character, u' ', spaceAt_, spaceAt_ + 1, nullptr);
        pendingSpace_ = false;
    }
    void FlushBreak()
    {
        if (pendingBreak_) {
            out_.Add(UnitKind::LineBreak, u'\0', breakAt_, breakEnd_, nullptr);
            pendingSpace_ = false;
        }
        pendingBreak_ = false;
    }

    Out& out_;
    bool pendingSpace_ = false;
    bool pendingBreak_ = false;
    bool lastCr_ = false;
    long spaceAt_ = 0;
    long breakAt_ = 0;
    long breakEnd_ = 0;
};

// Where a walk ended: the position after the content, and the position of the line break left
// pending at its end (written only when something rendered follows), or -1.
struct WalkEnd {
    long position = -1;
    long pendingBreak = -1;
    long pendingBreakEnd = -1;   // where that break ends
};

// Walks the root's content in document order, counting markup positions as the markup pointers
// do (html_markup.h), and writes its units to the output; the content's start stands at the
// position given. Each text that renders goes to onText(text, parent, index, position) first.
// With a limit (>= 0), false (the units left unfinished) as soon as the walk passes that many
// positions.
template <class Out, class OnText>
bool WalkRenderedContent(const HtmlElementPtr& root, long position, long limit, Out& out, OnText onText,
                         WalkEnd* end = nullptr)
{
    const long stop = limit < 0 ? -1 : position + limit;
    UnitWriter<Out> writer(out);
    TagKinds tags;
    int preformatted = PreformattedDepth(root);
    struct Open {
        HtmlNode* node;
        size_t next;
        bool block;
        bool preformatted;
    };
    std::vector<Open> open{{root.get(), 0, false, false}};
    while (!open.empty()) {
        if ((stop >= 0 && position > stop) || OutputDone(out))
            return false;
        Open& top = open.back();
        const auto& children = top.node->ChildNodes();
        if (top.next == children.size()) {
            if (open.size() > 1) {   // the end of an element inside the root
                if (top.preformatted)
                    --preformatted;
                if (top.block)
                    writer.Break(position);
                ++position;
            }
            open.pop_back();
            continue;
        }
        const size_t index = top.next++;
        HtmlNode* const child = children[index].get();
        if (child->Kind() == HtmlNodeKind::Text) {
            const std::u16string& text = child->Data();
            onText(child, top.node, index, position);
            HtmlTextUnitIndex* unitIndex = nullptr;
            size_t target = 0;
            if constexpr (kOutputSkips<Out>) {
                target = out.SkipTarget(position, text.size());
                if (target >= 2 * HtmlTextUnitIndex::kSpacing)
                    unitIndex = &child->UnitIndex();
            }
            if (preformatted > 0)
                writer.PreformattedText(text, position, unitIndex, target);
            else
                writer.Text(text, position, unitIndex, target);
            position += static_cast<long>(text.size());
            continue;
        }
        if (IsNoScope(*child)) {
            if (child->IsElement()) {
                const auto& element = static_cast<const HtmlElement&>(*child);
                const std::u16string& tag = element.TagName();
                if (tag == u"BR") {
                    writer.HardBreak(position, position + 2);
                } else if (tag == u"IMG") {
                    writer.Image(&element, position, position + 2);
                } else if (const TagKinds::Kind& kind = tags.Of(tag); kind.block && !kind.hidden) {
                    writer.Break(position, position + 2);
                }
            }
            position += 2;
            continue;
        }
        if (!child->IsElement())
            continue;
        const TagKinds::Kind& kind = tags.Of(static_cast<const HtmlElement&>(*child).TagName());
        if (kind.hidden) {
            position += static_cast<long>(MarkupSize(*child));
            continue;
        }
        if (kind.block)
            writer.Break(position);
        if (kind.preformatted)
            ++preformatted;
        ++position;
        open.push_back({child, 0, kind.block, kind.preformatted});
    }
    if (end != nullptr)
        *end = {position, writer.PendingBreak(), writer.PendingBreakEnd()};
    return true;
}

} // namespace html_rendering
