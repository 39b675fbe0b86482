#include "htmledit/kept_character_range.h"

#include "platform/mshtml/html_node.h"

#include <algorithm>
#include <vector>

namespace {

// The offset a range's end reaches by count steps of a character on from the offset, a
// character beyond the BMP being one step.
long StepOn(const std::vector<HtmlRenderedUnit>& units, long at, long count)
{
    const long size = static_cast<long>(units.size());
    // Each step takes at least one unit until the end: enough steps for the units left reach it.
    if (count > 0 && count >= size - at)
        return size;
    for (long moved = 0; moved != count; ++moved) {
        long next = std::min(size, at + 1);
        if (SplitsSurrogatePair(units, next))
            ++next;
        if (next == at)
            break;
        at = next;
    }
    return at;
}

} // namespace

std::optional<KeptCharacterRange::Edge> KeptCharacterRange::EdgeOf(const HtmlDocumentPtr& document,
                                                                   const HtmlRenderedUnit& unit, bool after)
{
    // A character of a text, one position wide (not a line break, an image or a CR LF).
    if (unit.text.size() != 1 || unit.image != nullptr || unit.end != unit.start + 1)
        return std::nullopt;
    Edge edge{HtmlMarkupPointer::Create(), unit.text[0], after};
    if (!edge.at->MoveToMarkupPosition(document, unit.start))
        return std::nullopt;
    // The text the character is in: the place's own, or the first text with characters that
    // starts where the place stands.
    HtmlNodePtr node = edge.at->Node();
    size_t offset = edge.at->Offset();
    if (node && node->Kind() == HtmlNodeKind::Text && offset == node->Data().size() && node->Parent()) {
        offset = node->IndexInParent() + 1;
        node = node->Parent();
    }
    while (node && node->Kind() != HtmlNodeKind::Text && offset < node->ChildNodes().size() &&
           node->ChildNodes()[offset]->Kind() == HtmlNodeKind::Text) {
        if (!node->ChildNodes()[offset]->Data().empty()) {
            node = node->ChildNodes()[offset];
            offset = 0;
            break;
        }
        ++offset;
    }
    // The place after the character is kept: a text cut at the character's start takes it along
    // with the character, one cut at its end leaves it after the character.
    if (!node || node->Kind() != HtmlNodeKind::Text || offset >= node->Data().size() ||
        node->Data()[offset] != edge.character || !edge.at->MoveTo(node, offset + 1))
        return std::nullopt;
    return edge;
}

bool KeptCharacterRange::PositionNow(const Edge& edge, long& position)
{
    const HtmlNodePtr& node = edge.at->Node();
    const size_t offset = edge.at->Offset();
    if (!node || node->Kind() != HtmlNodeKind::Text || offset == 0 || offset > node->Data().size() ||
        node->Data()[offset - 1] != edge.character)
        return false;
    position = edge.at->MarkupPosition();
    if (position <= 0)
        return false;
    if (!edge.after)
        --position;
    return true;
}

KeptCharacterRange::KeptCharacterRange(const HtmlDocumentPtr& document, int first, int last) : document_(document)
{
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    // A move of one character from a place between plain characters is a step inside the text
    // of its own, not a place worked out from the rendered text: those are left to the moves.
    if (!body || first == 1 || last - first == 1)
        return;
    const auto kept = RenderedUnitsKept(body);
    const auto& units = *kept;
    const long size = static_cast<long>(units.size());
    if (size == 0)
        return;
    // The start goes to the document's start (before the first unit), then on by `first`
    // characters: before the unit reached, or after the last one.
    const HtmlRenderedUnit* startUnit = &units.front();
    bool startAfter = false;
    if (first > 0) {
        long at = StepOn(units, 0, first);
        if (SplitsSurrogatePair(units, at))
            ++at;
        if (at < size) {
            startUnit = &units[static_cast<size_t>(at)];
        } else {
            startUnit = &units.back();
            startAfter = true;
        }
    }
    start_ = EdgeOf(document, *startUnit, startAfter);
    if (!start_)
        return;
    if (last > first) {
        // The end goes on from the start's offset: after the unit reached.
        const long position = startAfter ? startUnit->end : startUnit->start;
        const long from = static_cast<long>(
            std::partition_point(units.begin(), units.end(), [position](const HtmlRenderedUnit& unit) {
                return unit.end <= position;
            }) -
            units.begin());
        long at = StepOn(units, from, last - first);
        if (at != from) {
            if (SplitsSurrogatePair(units, at))
                ++at;
            if (at <= 0)
                end_ = EdgeOf(document, units.front(), false);
            else
                end_ = EdgeOf(document, units[static_cast<size_t>(std::min(at, size) - 1)], true);
            if (!end_)
                return;
        }
    }
    kept_ = true;
}

bool KeptCharacterRange::MoveRange(HtmlTextRange& range) const
{
    long start = 0;
    long end = 0;
    if (!kept_ || !PositionNow(*start_, start) || (end_ && !PositionNow(*end_, end)))
        return false;
    if (!range.Start().MoveToMarkupPosition(document_, start))
        return false;
    if (!end_)
        return range.End().MoveToPointer(range.Start());
    return range.End().MoveToMarkupPosition(document_, end);
}
