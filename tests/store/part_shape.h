/*
 * Renders a part tree as text by recursion: each part's kind as an integer, then, if it has
 * children, their shapes comma-separated inside parentheses.
 */
#pragma once

#include "store/mime_part.h"

#include <string>

// kind(children...) of a part tree, e.g. "3(2(0,1),7)".
inline std::string Shape(const CMimePart& part)
{
    std::string shape = std::to_string(static_cast<int>(part.kind));
    if (!part.children.empty())
    {
        shape += "(";
        for (std::size_t i = 0; i < part.children.size(); ++i)
            shape += (i > 0 ? "," : "") + Shape(part.children[i]);
        shape += ")";
    }
    return shape;
}
