// The DIV lines a range overlaps, found from the range's own ends: a walk from its start to its
// end meets exactly the lines it overlaps, so an action on a few lines reads only those lines,
// whatever the length of the document. The lines and their numbers are those that testing every
// DIV of the document with RangeOverlapsElement gives.
#pragma once

#include "platform/mshtml/html_records.h"
#include "platform/mshtml/html_text_range.h"

#include <cstddef>
#include <vector>

// Appends the lines the range overlaps, first to last in document order, at most `most` of
// them. False (the list unchanged) when the walk cannot tell: an end not positioned or outside
// the range's document, or the ends out of order.
bool FindOverlappingLines(const HtmlTextRange& range, std::vector<HtmlElementPtr>& lines,
                          size_t most = static_cast<size_t>(-1));

// The first line the range overlaps, or null.
HtmlElementPtr FirstOverlappingLine(const HtmlTextRange& range);

// Appends a record for each line the range overlaps, holding what the paragraph, list and quote
// tools read: the element and the overlap flag, with quotes also the BLOCKQUOTEs inside it (their
// elements; no start tag), with numbers its number among the document's DIVs; no markup, text
// or layout is read. The list's
// size afterwards.
int CollectSelectedLineElements(const HtmlTextRange& range, std::vector<STR_HTML_BLOCK>& list, bool withQuotes,
                                bool withNumbers);

// Whether one of the lines holds a BLOCKQUOTE.
bool LinesHoldQuotes(const std::vector<HtmlElementPtr>& lines);
