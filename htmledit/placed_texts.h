// The texts of an element's content with the markup positions of their first characters, for
// operations that find places in the rendered text and then work on the texts holding them.
#pragma once

#include "platform/mshtml/html_markup.h"

#include <vector>

namespace htmledit {

// A text with the markup position of its first character, its parent and its index there, and
// whether an empty text stands right before it (sharing its first position).
struct PlacedText {
    long start = 0;
    HtmlNodePtr node;
    HtmlNodePtr parent;
    size_t index = 0;
    bool afterEmptyText = false;
};

// The texts of the element's content in document order, their positions counted as markup
// pointers count them (an element's start and end one each, a character one) from the position
// of the content's start.
std::vector<PlacedText> PlaceTexts(const HtmlElementPtr& root, long contentStart);

} // namespace htmledit
