// Putting a selection back on the characters it covered after a change that leaves the body's
// rendered text as it was, without working that text out again.
#pragma once

#include "htmledit/editor_line_tools.h"
#include "platform/mshtml/html_markup.h"
#include "platform/mshtml/html_text_range.h"

#include <optional>

// The places that putting a range back on noted offsets of the body (MoveRangeToTextOffsets)
// gives, told before a change as the characters they stand at, so that after the change they
// are found from those characters' markup positions rather than from the body's rendered text
// worked out again. This holds for a change that only puts inline elements (not blocks, hidden
// or preformatted ones) around text and splits texts, as sizing the font of lines does: the
// rendered characters stay the same, one after another, and only their markup positions move.
class KeptCharacterRange {
public:
    // Reads the body's rendered text before the change (kept for the document anyway once the
    // offsets were read). Nothing is kept where an end does not stand at a character of a text
    // of one position.
    KeptCharacterRange(const HtmlDocumentPtr& document, TextOffsets offsets);

    // After the change: the range on the places the offsets would give now. False, the range
    // untouched, when nothing was kept or a kept character is no longer where it stood.
    bool MoveRange(HtmlTextRange& range) const;

private:
    // A rendered character of a text: a pointer after it that follows the change, the character,
    // and whether the place wanted is after the character (else before it).
    struct Edge {
        HtmlMarkupPointerPtr at;
        char16_t character = 0;
        bool after = false;
    };
    static std::optional<Edge> EdgeOf(const HtmlDocumentPtr& document, const HtmlRenderedUnit& unit, bool after);
    static bool PositionNow(const Edge& edge, long& position);

    HtmlDocumentPtr document_;
    std::optional<Edge> start_;
    std::optional<Edge> end_;   // none: the end stays at the start
    bool kept_ = false;
};
