// What the editor's line operations read from a document made of DIV lines (one DIV per line,
// quoting as BLOCKQUOTE elements inside the line's DIV): character offsets of ranges, the line
// records that overlap a range, the container and the quote depth around a caret, the text and
// markup between a range and the edges of its lines, and the line numbers around a line. Each
// works on a document and on live ranges (html_text_range.h) only; the editor (HtmlEditor) adds
// its selection, its undo units and its modified flag. A null range or element gives the empty
// result.
#pragma once

#include "platform/mshtml/html_records.h"
#include "platform/mshtml/html_text_range.h"

#include <string>
#include <vector>

// Where a range's ends stand, noted as offsets of the body's rendered text: UTF-16 units as the
// document holds them (a character beyond the BMP two, a line break and an image one each).
// It is the one unit in which the editor notes a place as a number and finds it again after a
// change; numbers reach a range only through MoveRangeToTextOffsets, so a place noted in it
// comes back on the same characters, never between the halves of one.
struct TextOffsets {
    long start = 0;
    long end = 0;

    // The same places after units were added (or, negative, removed) before each of them.
    TextOffsets Shifted(long startBy, long endBy) const { return {start + startBy, end + endBy}; }
    bool operator==(const TextOffsets&) const = default;
};
// The offsets of the range's ends; both 0 for a null range.
TextOffsets NoteTextOffsets(const HtmlTextRange* range);
// The range back on noted offsets (an end at or before the start makes a caret at the start).
void MoveRangeToTextOffsets(HtmlTextRange& range, TextOffsets offsets);
// The length of the range's text; 0 for a null range.
int GetTextLength(const HtmlTextRange* range);
// Whether the first thing from the range's start on, past tags alone, is a printable ASCII
// character other than a blank, in shown text of the body: its rendered unit is then that
// character alone, and no rendered unit between the start and it is a blank, told without the
// body's rendered text. The pointer is put after the character.
bool PlainCharacterFirst(const HtmlTextRange& range, HtmlMarkupPointer& after);
// Whether the range holds rendered text (GetTextLength above 0), told from its first character
// where that is plain.
bool HoldsRenderedText(const HtmlTextRange& range);
// Whether the range's text, past any left-to-right marks, starts with a space or a no-break
// space; true also after more marks than are looked at.
bool TextStartsWithBlank(const HtmlTextRange& range);
// A word character (ASCII letters or digits) stands just before the range's start, or the
// range is empty and a blank stands there.
bool HasWordCharacterBefore(const HtmlTextRange* range);
// Ends that lie after the last rendered character (a caret moved to the very end of the body
// lands outside the last line) are moved back to just after it, into the last line.
void KeepRangeInText(HtmlTextRange& range);

// Stores the markup positions before and after the block's DIV and the inner start (before +
// quote depth) and inner end (after - quote depth). Nothing for a record without element.
void SetBlockMarkupPositions(STR_HTML_BLOCK& block);
// Line selection modes of CollectLineBlocks.
enum LineCollectMode : int { LinesOverlapping = 0, LinesAll = 1 };
// Appends a record for every DIV of the document (LinesAll) or for those the range overlaps,
// numbered by its place among the document's DIVs and carrying its overlap flag; with
// positions, also its markup positions. The list's size afterwards.
int CollectLineBlocks(const HtmlDocumentPtr& document, std::vector<STR_HTML_BLOCK>& list, int mode,
                      const HtmlTextRange* range, bool withPositions);

// The records of the lines the range overlaps, numbered and flagged as CollectLineBlocks does,
// holding what rewriting a line's markup reads (element, quotes, inner markup unless left out,
// text, noText) but not its pseudo-layout height, outer markup or outer text. The list's size.
int CollectLinesToRewrite(const HtmlTextRange& range, std::vector<STR_HTML_BLOCK>& list, bool withMarkup = true);
// The same records holding only the element and its quotes (numbered and flagged likewise):
// for a change that rewrites no line's markup and reads no line's text.
int CollectLineElements(const HtmlTextRange& range, std::vector<STR_HTML_BLOCK>& list);

// The innermost container around the range's start, from the element when given: BODY gives
// code 0, a DIV code 1 without element, a container tag (IsContainerTagCode) its code with the
// element and the character offsets of its text in value1 and value2 (without offsets: left
// as they were, so that the document's text is not worked out); other tags are passed.
void FindEnclosingContainer(const HtmlTextRange* range, STR_HTML_ELEMENT& record, HtmlElementPtr element = nullptr,
                            bool withOffsets = true);
// The nearest element with the tag (without case) up to BODY, recorded like the above.
void FindEnclosingTag(const HtmlTextRange* range, STR_HTML_ELEMENT& record, const std::u16string& tag,
                      HtmlElementPtr element = nullptr);
// The number of elements with the tag from the element (or the range's start) up to the first
// DIV or BODY, neither counted.
int CountEnclosingTags(const HtmlTextRange* range, const std::u16string& tag, HtmlElementPtr element = nullptr);
// Walking up from the element, a DIV met at nesting level 2 or more is replaced by its content.
void FlattenNestedDivs(HtmlElementPtr element, int level);

// The range's markup (trimmed, without U+200E) and text; with stripDiv one outer DIV and with
// stripBlockquote every outer BLOCKQUOTE is taken off the markup.
void ReadRangeContent(const HtmlTextRange& range, bool stripDiv, bool stripBlockquote, std::u16string& html,
                      std::u16string& text);

// The markup and text between the edges of the lines around a range and the range's ends. The
// lengths count as moves from the range do (a line break, an image or a character beyond the BMP
// one character): moving the range's end by afterLength reaches the end of the last line's text,
// moving its start back by beforeLength the start of the first line's text; 0 when a side holds
// no character.
struct STR_LINE_CONTEXT {
    int beforeLength = 0;
    std::u16string beforeHtml;
    std::u16string beforeText;
    int afterLength = 0;
    std::u16string afterHtml;
    std::u16string afterText;
};
// Which sides of the range a context reads; the other side is left empty.
enum class LineContextSides { Both, AfterOnly };
// Reads the context of the lines the range overlaps (their DIVs and BLOCKQUOTEs taken off the
// markup); when given, first and last are left before the first line and after the last one.
// False (and the empty context) when no line overlaps the range.
bool ReadLineContext(const HtmlTextRange& range, STR_LINE_CONTEXT& context, HtmlMarkupPointer* first = nullptr,
                     HtmlMarkupPointer* last = nullptr, LineContextSides sides = LineContextSides::Both);
// The same for the lines from firstLine to lastLine (lastLine alone for a caret).
void ReadLinesContext(const HtmlTextRange& range, const HtmlElementPtr& firstLine, const HtmlElementPtr& lastLine,
                      STR_LINE_CONTEXT& context);
// The same from firstLine's start to lastLine's end for a caret as well: before a caret in a
// line inside another, the outer line's text from its start.
void ReadContextAcross(const HtmlTextRange& range, const HtmlElementPtr& firstLine, const HtmlElementPtr& lastLine,
                       STR_LINE_CONTEXT& context, LineContextSides sides = LineContextSides::Both);
// The same within the element, whose own tag is taken off the markup.
bool ReadElementContext(const HtmlTextRange& range, const HtmlElementPtr& element, STR_LINE_CONTEXT& context);

// Line numbers over a list of every line (LinesAll), -1 for none: the previous unquoted line
// from `from` down when it is empty; the line before the next unquoted one from `from` up (the
// last line when there is none); the line after the previous unquoted one (0 when none).
int FindPreviousEmptyUnquotedLine(const std::vector<STR_HTML_BLOCK>& lines, int from);
int FindNextUnquotedLine(const std::vector<STR_HTML_BLOCK>& lines, int from);
int FindPreviousUnquotedLinePlusOne(const std::vector<STR_HTML_BLOCK>& lines, int from);
// The place in the list of the first (last) record with its overlap flag set; -1 when none.
int FirstSelectedLine(const std::vector<STR_HTML_BLOCK>& lines);
int LastSelectedLine(const std::vector<STR_HTML_BLOCK>& lines);

// Content that stands directly in a table part (a TABLE, a row group or a row, outside any
// cell) is where the HTML parser does not keep it: a rewrite of its line through markup would
// move it in front of the table. Each such node in the tables around the given nodes (their
// TABLE ancestors) goes into the nearest cell before it, or into the first cell after it when
// none comes before, or after the table when the table has no cell after it; the order of the
// text stays as it was. The number of nodes moved.
int MoveContentOutOfTableParts(const std::vector<HtmlNodePtr>& around, HtmlNodePtr* lastMoved = nullptr);
// The same around the range's ends (and the node, when given) after content went in there; a
// caret left in a table part follows the last node moved.
int MoveContentOutOfTableParts(HtmlTextRange& range, const HtmlNodePtr& also = nullptr);

// The stretches from start to end that each stay inside one block (a block's start or end tag,
// or a rule, ends a stretch) and hold a visible character or an object, in document order: an
// inline element put around each holds no line, cell or quote and splits none.
// crossesBlock, when given, tells whether a block's tag lies between start and end.
std::vector<std::pair<HtmlMarkupPointerPtr, HtmlMarkupPointerPtr>> InlineStretches(const HtmlMarkupPointer& start,
                                                                                   const HtmlMarkupPointer& end,
                                                                                   bool* crossesBlock = nullptr);

// An inline element (a format, a link, a mark) that holds a block is split around it: its inline
// content stays in copies of it, and each block's content gets a copy of its own inside the block,
// so that the format keeps to the text and no inline element holds a line. For the given nodes
// and every inline element inside them; the number of elements split.
int SplitInlineElementsAroundBlocks(const std::vector<HtmlNodePtr>& nodes);
