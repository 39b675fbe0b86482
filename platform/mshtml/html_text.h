// The text of an element as the HTML engine renders it (innerText): blanks collapsed, a line
// break for BR and around blocks, preformatted text kept, scripts and styles left out.
#pragma once

#include "platform/mshtml/html_node.h"

#include <string>

std::u16string RenderText(const HtmlNode& node);
// Whether RenderText(node) is not empty, told at the first character or break it would write.
bool RendersText(const HtmlNode& node);
