// Builds the document layer's tree from markup with gumbo. Message HTML is untrusted: the
// markup is bounded before gumbo sees it (size, nesting depth, open formatting elements,
// number of tags), so that parsing stays fast and nothing recurses per nesting level.
#pragma once

#include "platform/mshtml/html_node.h"

#include <cstddef>
#include <string>
#include <vector>

struct HtmlParseLimits {
    static constexpr size_t kMaxInputBytes = 64u << 20;   // UTF-8 bytes of one markup text
    static constexpr size_t kMaxDepth = 512;              // nesting of elements
    static constexpr size_t kMaxOpenFormatting = 24;      // open B, I, FONT, ... at one time
    static constexpr size_t kMaxTags = 1u << 20;          // start tags of one markup text
};

// Replaces the content of the document by the parsed markup; false when the markup is
// larger than the limit or cannot be parsed (the document is then left empty).
bool ParseHtmlDocument(const std::u16string& html, HtmlDocument& document);

// Parses markup as the content of an element with the given tag name; false when the markup
// is larger than the limit or cannot be parsed.
bool ParseHtmlFragment(const std::u16string& html, const std::u16string& contextTagName,
                       std::vector<HtmlNodePtr>& nodes);

// The nesting guard on its own: start tags that would open an element deeper than the
// limits allow are taken out of the UTF-8 markup; their content stays. True when it changed.
bool BoundHtmlNesting(std::string& utf8);
