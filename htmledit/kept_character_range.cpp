#include "htmledit/kept_character_range.h"

#include "platform/mshtml/html_node.h"

#include <algorithm>
#include <vector>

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

KeptCharacterRange::KeptCharacterRange(const HtmlDocumentPtr& document, TextOffsets offsets) : document_(document)
{
    const HtmlElementPtr body = document ? document->Body() : nullptr;
    if (!body)
        return;
    const auto kept = RenderedUnitsKept(body);
    const auto& units = *kept;
    const long size = static_cast<long>(units.size());
    if (size == 0)
        return;
    // As MoveRangeToTextOffsets puts them: the start before the unit at its offset (after the
    // last one at the end), the end after the unit before its offset; never between the halves
    // of a character beyond the BMP.
    const auto whole = [&units](long at) { return SplitsSurrogatePair(units, at) ? at + 1 : at; };
    const long first = whole(std::max(0L, offsets.start));
    start_ = first < size ? EdgeOf(document, units[static_cast<size_t>(first)], false)
                          : EdgeOf(document, units.back(), true);
    if (!start_)
        return;
    if (offsets.end > std::max(0L, offsets.start)) {
        const long last = std::min(whole(offsets.end), size);
        end_ = EdgeOf(document, units[static_cast<size_t>(last - 1)], true);
        if (!end_)
            return;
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
