// Records that the element helpers fill from a document: an element found in a document,
// a node with its texts, a DIV block, an image. An element pointer in a record keeps its
// element alive until a list releaser (or the owner) clears it.
#pragma once

#include "platform/mshtml/html_node.h"
#include "platform/mshtml/html_tags.h"

#include <cstdint>
#include <string>
#include <vector>

struct STR_HTML_ELEMENT {
    HtmlTagCode code = HtmlTagBody;
    HtmlElementPtr element;
    std::u16string startTag;   // outer markup up to and including its first ">"
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;
};

struct STR_HTML_NODE {
    std::int32_t kind = 0;   // 0 any, 1 "A", 2 "BR", 3 "HR", 4 "IMG", 5 "SPAN"
    HtmlTagCode code = HtmlTagOther;
    std::u16string href;
    std::u16string outerHtml;   // trimmed
    std::u16string innerHtml;   // without CR and LF
    std::u16string outerText;
    std::u16string innerText;
    HtmlElementPtr element;
    std::u16string tagName;
    std::vector<STR_HTML_ELEMENT> ancestry;
};

struct STR_HTML_BLOCK {
    std::int32_t index = 0;   // position among the document's DIV elements
    std::u16string outerHtml;
    std::u16string innerHtml;
    std::u16string outerText;
    std::u16string innerText;
    HtmlElementPtr element;
    std::vector<STR_HTML_ELEMENT> quotedBlocks;   // BLOCKQUOTE elements inside, any depth
    std::int32_t quotedBlockCount = 0;
    std::int32_t offsetHeight = 0;
    bool overlaps = false;
    std::int32_t markupPositions[4] = {0, 0, 0, 0};
    bool noText = false;
};

struct STR_HTML_IMAGE {
    HtmlElementPtr element;
    std::u16string source;      // lower case, double quotes removed
    std::u16string contentId;   // the source after "cid:"
    std::u16string filePath;    // the source when not "cid:"; for "file:" the local path
    std::u16string linkHref;    // href of an A element that directly encloses the image
    std::u16string altText;
    std::u16string name;
    std::int32_t border = 0;
    std::int32_t horizontalSpace = 0;
    std::int32_t verticalSpace = 0;
    std::int16_t shortValues[4] = {0, 0, 0, 0};
    std::int32_t longValues[2] = {0, 0};
    std::int32_t alignment = 0;   // 0 none, 1 left, 2 right, 3 textTop, 4 absMiddle, 5 baseline,
                                  // 6 absBottom, 7 bottom, 8 middle, 9 top
};
