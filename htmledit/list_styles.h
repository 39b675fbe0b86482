// Lists made of blocks: a block becomes a list item through its inline style (display
// "list-item", an outside marker, a marker type and a left margin). The list kinds are the tag
// codes of the list elements: 11 numbered, 12 bulleted, 14 with a marker of the user's own.
#pragma once

#include "platform/mshtml/html_node.h"

#include <cstdint>
#include <string>

struct STR_LIST_BULLET {
    std::uint16_t indent = 0;
    std::int32_t marker = 0;   // 0 disc, 1 circle, 2 square
    std::int32_t further = 0;
};

struct STR_LIST_NUMBERING {
    std::uint16_t indent = 15;
    // 0 decimal, 1 decimal-leading-zero, 2 upper-roman, 3 lower-roman, 4 upper-alpha,
    // 5 lower-alpha, 6 lower-greek, 7 armenian, 8 georgian
    std::int32_t numbering = 0;
    std::int32_t further = 0;
};

struct STR_LIST_CUSTOM {
    std::uint16_t indent = 15;
    std::int32_t flag = 0;
    std::u16string marker;
    std::u16string className;
    std::int16_t first = 128;
    std::int16_t second = 128;
    std::int32_t third = 0;
    std::int32_t fourth = 0;
    std::uint8_t flagA = 0;
    std::uint8_t flagB = 0;
};

// The list kind of a block (11, 12, 14) with the matching record filled; 0 when the block is
// no list item (nothing written) or the element is null.
int ReadListStyle(const HtmlElementPtr& element, STR_LIST_BULLET& bullet, STR_LIST_NUMBERING& numbering,
                  std::uint16_t& customIndent);
// Makes the block a list item of the first record given (bullet, custom, numbering); false
// when all three are null or the element is null.
bool ApplyListStyle(const HtmlElementPtr& element, const STR_LIST_BULLET* bullet, const STR_LIST_NUMBERING* numbering,
                    const STR_LIST_CUSTOM* custom);
// Removes the list styling and the class name.
bool ClearListStyle(const HtmlElementPtr& element);
