// Changes of the sequence of DIV lines of an editor document: a new line's markup, inserting
// a line before or after a line or in its place, removing a line, rewriting the last of some
// lines, rebuilding lines with other quote levels while the caret keeps its place, and the
// black marks of empty lines in a line selection. Each works on the document and a live range
// (the caller's selection range, which it moves where the caret belongs); undo units and the
// modified flag are the caller's (HtmlEditor), except where said.
#pragma once

#include "htmledit/html_format.h"
#include "platform/mshtml/html_records.h"
#include "platform/mshtml/html_text_range.h"

#include <string>
#include <vector>

// How DeleteRangeContent takes the content out.
enum RangeDeleteWay : int { DeleteAsText = 0, DeleteByPaste = 1, DeleteByMarkup = 2 };
// The range's content removed (put as an empty text, pasted over with empty markup, or removed
// between markup pointers); the range collapses where it was.
void DeleteRangeContent(HtmlTextRange& range, RangeDeleteWay way);

// Where InsertAdjacentMarkup puts the markup.
enum MarkupAdjacency : int { MarkupAfterEnd = 0, MarkupBeforeEnd = 1 };
// Inserts the markup after the element or at the end of its content; the first element it
// gave, or null when it gave none or the element cannot take it.
HtmlElementPtr InsertAdjacentMarkup(const HtmlElementPtr& element, int where, const std::u16string& html);

// The content of the second line joins the end of the first (inside the innermost quote of
// each, when they have quotes); the second line goes. Nothing for the same line, a line
// missing or no longer in its document, or lines one inside the other.
void JoinLines(const HtmlElementPtr& first, const HtmlElementPtr& second);

// The outer markup of a new DIV line holding the markup ("&nbsp;" when blank), with the
// format's alignment ("align": 1 left, 2 center, 3 right, other codes empty; none for 0), class
// name and style text.
std::u16string BuildLineMarkup(std::u16string html, const STR_HTML_FORMAT* format);
// Gives the line (a DIV) the format's alignment, class and style, as BuildLineMarkup does; none
// without a format.
void ApplyLineFormat(const HtmlElementPtr& line, const STR_HTML_FORMAT* format);

// Where InsertLineBlock puts the new line relative to the given line.
enum LineInsertPlace : int { LineBefore = 0, LineAfter = 1, LineInPlace = 2, LineRemoved = 3 };
// Inserts a line holding the markup (within the quote levels of the given line with
// copyQuotes) before or after the line or in its place, or removes the line (LineRemoved). The
// caret goes to the start of a new line before or after (then count characters further), to
// the end of one put in place; after a removal the range stays where the line was. False for
// a record without element.
bool InsertLineBlock(HtmlTextRange& caret, int place, const std::u16string& html, const STR_HTML_BLOCK& line,
                     const STR_HTML_FORMAT* format, bool copyQuotes, int count);
// Removes the line with the number (its place among the document's DIVs); false when none.
bool RemoveLineNumbered(const HtmlDocumentPtr& document, int number);

// How ModifyLastLineMarkup changes the line's outer markup.
enum LineMarkupChange : int { MarkupPrepend = 0, MarkupAppend = 1, MarkupReplace = 2 };
// Rewrites the outer markup of the last line of the list, then selects in the range the
// character offsets it had before, each plus shift. False for an empty list.
bool ModifyLastLineMarkup(int change, const std::u16string& html, const std::vector<STR_HTML_BLOCK>& lines,
                          HtmlTextRange& range, int shift);

// Rebuilds the lines around the selection from the records, in order: each becomes a DIV
// holding the start tags of its quote list, its inner markup (the part of the line inside the
// selection) and the matching end tags; the text of the first line before the selection and
// of the last line after it stay in place. The caret ends where the selection ended, marked by
// an element of its own, never by a character of the text. One undo unit. False when the list
// is empty or no line overlaps the selection.
bool RequoteSelectedLines(HtmlTextRange& selection, std::vector<STR_HTML_BLOCK> records);

// A line without text, or with only blanks and fillers (the editor's empty lines hold "&nbsp;").
bool IsEmptyLine(const STR_HTML_BLOCK& line);
// The empty lines among the selected lines (first and last number of the span) get the
// run-time background "black", the other empty lines none; true when a mark is shown.
bool MarkEmptySelectedLines(const std::vector<STR_HTML_BLOCK>& lines);
// Every empty line loses its mark.
void ClearEmptyLineMarks(const std::vector<STR_HTML_BLOCK>& lines);

// Searches the text from the range on (forward: from its end; back: before its start); on a
// match the range covers it. Not found, the search wraps once around the document: forward
// from its start while origin (the offset where the search began) is above 0, back from its
// end while origin is below the text's length; origin then records the wrap.
bool FindTextWrappingOnce(HtmlTextRange& range, const std::u16string& text, int flags, bool forward, int& origin);
