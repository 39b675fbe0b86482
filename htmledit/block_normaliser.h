// The block shape of the editor's documents, one element at a time: blocks come to stand in
// a DIV or a BLOCKQUOTE, table parts in tables, paragraphs become DIVs, line breaks outside
// cells, list items and code are marked OBSOLETE, and active or embedded content (frames,
// scripts, applets, image maps, objects, embeds, forms, input fields) is disarmed: it becomes
// a SPAN that keeps the former tag name in its OriginalTag attribute and loses every event
// handler and script URL, in itself and in its content.
#pragma once

#include "platform/mshtml/html_node.h"

#include <string>
#include <vector>

// Rule groups, named by the tag codes: 1 DIV (nothing), 2 paragraphs, tables, code, centring
// and active content, 3 BLOCKQUOTE, 11, 12, 14 lists, 17 BR.
// The number of rewrites made (0 or 1); 0 for a null element.
int NormalizeElementForEditing(const HtmlElementPtr& element, const int& group);
// The element's inner markup, trimmed, peeled by PeelBlockquoteText.
void PeelBlockquotes(const HtmlElementPtr& element, std::u16string& text, std::vector<std::u16string>& startTags);
// Leading BR tags are dropped; each leading BLOCKQUOTE start tag is taken off (into the list)
// with its trailing end tag, until the text starts with something else.
void PeelBlockquoteText(std::u16string& text, std::vector<std::u16string>& startTags);
// Removes event handler attributes (on...) and attributes holding a script URL from the
// element and its descendants; returns how many were removed.
int RemoveActiveAttributes(const HtmlElementPtr& element);
