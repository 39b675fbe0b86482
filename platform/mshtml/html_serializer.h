// Markup of the document layer's tree in the form the mail client's HTML engine writes:
// upper-case tag names, attribute values quoted only when they need it, void elements
// without end tags, "&nbsp;" for U+00A0, raw text of SCRIPT and STYLE as it stands, and CR LF
// before the start tag of a block element (P, DIV, BLOCKQUOTE, TABLE, TR, TD, LI, ...) unless
// it is the first thing written or follows a line feed.
#pragma once

#include "platform/mshtml/html_node.h"

#include <string>

// The node with its own tags (outer markup); a document gives the markup of its children.
std::u16string SerializeNode(const HtmlNode& node);
// The markup of the node's children (inner markup).
std::u16string SerializeChildren(const HtmlNode& node);
// The element's start tag alone, as SerializeNode begins it (without a line before it).
std::u16string SerializeStartTag(const HtmlElement& element);

// One attribute value as written after "=": bare when it is made only of letters, digits,
// "-", "_", ".", "#"; otherwise in double quotes with "&", "\"" and U+00A0 as entities.
std::u16string FormatAttributeValue(const std::u16string& value);
// Text content with "&", "<", ">" and U+00A0 as entities.
std::u16string EscapeHtmlText(const std::u16string& text);
