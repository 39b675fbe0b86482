// A fixed pseudo-layout of the document layer, so that geometry questions have stable answers
// without fonts or a window: the view is kViewWidth pixels wide, a line kLineHeight pixels
// high and a character kCharWidth pixels wide; nothing wraps. Blocks stack from the top, each
// starting and ending a line, as wide as the view less kIndent pixels for every enclosing
// BLOCKQUOTE, UL, OL, DD, DIR or MENU; an empty block still takes one line. Text takes one
// character per run of white space and per other character; BR ends a line; an IMG is as wide
// as its "width" attribute (else one line high and wide). Elements whose display is "none"
// (HEAD, SCRIPT, STYLE, ...; inline "display: none") take no space.
#pragma once

#include "platform/mshtml/html_node.h"

#include <cstdint>
#include <unordered_map>

struct HtmlLayoutBox {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const HtmlLayoutBox&) const = default;
};

constexpr std::int32_t kViewWidth = 800;
constexpr std::int32_t kLineHeight = 16;
constexpr std::int32_t kCharWidth = 8;
constexpr std::int32_t kIndent = 40;

// The element's box in client pixels; false (and the empty box) for a null element, one that
// is not in a document's BODY, or one that takes no space.
bool LayoutBoxOf(const HtmlElementPtr& element, HtmlLayoutBox& box);
// The height of that box (bottom - top) and whether there is one, as LayoutBoxOf tells them;
// a block's is worked out from its own content, without laying out what comes before it.
bool LayoutHeightOf(const HtmlElementPtr& element, std::int32_t& height);

// Every box of a document from one layout pass, for callers that ask for many elements: each
// answer is LayoutBoxOf's for the document as it stood when the boxes were made.
class HtmlLayoutBoxes {
public:
    explicit HtmlLayoutBoxes(const HtmlDocumentPtr& document);
    bool BoxOf(const HtmlElementPtr& element, HtmlLayoutBox& box) const;

private:
    HtmlDocumentPtr document_;
    std::unordered_map<const HtmlNode*, HtmlLayoutBox> boxes_;
};
