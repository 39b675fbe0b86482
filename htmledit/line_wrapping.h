// Wrapping the content of the lines a selection overlaps in an element (a BLOCKQUOTE, a list,
// a CODE element) and taking BLOCKQUOTEs out of them again, with the selection put back at
// the same place in the text: the characters, images and emoji images between the edges of
// its lines and its ends are counted before the change and walked again after it.
#pragma once

#include "platform/mshtml/html_text_range.h"

#include <string>

enum LineWrapMode : int { WrapDecideByFirstLine = 0, WrapLines = 1, UnwrapLines = 2 };

struct STR_LINE_WRAP {
    std::u16string wrapper;   // start tag: "<BLOCKQUOTE>", "<UL>", "<OL>", "<DL>", "<CODE>" ...
    int mode = WrapLines;
    std::u16string inner;     // the item start tag of a list ("<LI>"), the term start tag of "<DL>"
    std::u16string middle;    // the term text of "<DL>"
    std::u16string second;    // the definition start tag of "<DL>"
};

// Rewrites the lines the selection overlaps and moves the selection back to its place in the
// text (not when unwrapping handled no line). With a document mode below 8 an empty line
// wrapped in a BLOCKQUOTE gets the left-to-right mark as filler. False when no line overlaps
// the selection: then nothing was changed.
bool WrapSelectedLines(HtmlTextRange& selection, int documentMode, const STR_LINE_WRAP& wrap);

// Takes up to `levels` quote levels away from the selected lines in one rewrite, as that many
// calls of WrapSelectedLines with a BLOCKQUOTE wrapper and UnwrapLines would, reading the lines
// and the selection's place in them once. It stops after a level that took no quote away, or
// that took a line inside another out of the document (a further call would read the lines
// again). The levels done (at least 1; the last may have changed nothing), or -1 when no line
// overlaps the selection.
int UnwrapSelectedQuotes(HtmlTextRange& selection, int documentMode, int levels);
