// The rendered text of a document's body read in one walk over its tree into plain arrays: each
// rendered unit (a character, a line break, an image) with the markup positions it spans, as the
// document's text ranges count them, and the body's texts with their positions. For operations
// that read the whole body once, without keeping a string and an element per unit.
#pragma once

#include "platform/mshtml/html_markup.h"
#include "platform/mshtml/html_rendered_walk.h"

#include <vector>

namespace htmledit {

using UnitKind = html_rendering::UnitKind;

// A text of the body with the markup position of its first character, its parent and its index
// there, and whether an empty text stands right before it (sharing its first position). The
// nodes belong to the body's tree.
struct BodyText {
    long start = 0;
    HtmlNode* node = nullptr;
    HtmlNode* parent = nullptr;
    size_t index = 0;
    bool afterEmptyText = false;
    // Its characters when read, so that questions about places need not visit the node (in a
    // long body a visit to memory far away) until a pointer is put there.
    size_t size = 0;
};

// One rendered unit: the markup positions it spans, what it is, and its character.
struct BodyUnit {
    long start = 0;
    long end = 0;
    char16_t character = 0;   // of a Character unit
    UnitKind kind = UnitKind::Character;
};

struct BodyUnits {
    std::vector<BodyUnit> units;
    // The texts whose characters render (those of hidden elements left out), in order.
    std::vector<BodyText> texts;
    // The position at the end of the body's content.
    long contentEnd = -1;

    long Size() const { return static_cast<long>(units.size()); }
};

// Reads the units of the body's content into units (emptied first, its room kept), the first
// position being that of the content's start. Blanks collapse outside preformatted text, a
// block's edges and BR are line breaks (CR LF), an image is a unit without a character; the
// rules of the document's rendered text.
void ReadBodyUnits(const HtmlElementPtr& body, long contentStart, BodyUnits& units);

} // namespace htmledit
