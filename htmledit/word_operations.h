// Word operations of the editor over its document and a range of it: wrapping every
// occurrence of a text in a SPAN, finding the word at a caret, and walking the words from the
// caret (or through a selection) to collect them or to correct them from a table.
#pragma once

#include "htmledit/word_ranges.h"
#include "htmledit/word_scan.h"

#include <map>
#include <string>
#include <vector>

namespace htmledit {

// Wraps every occurrence of the text in new SPANs (with class "highlight" when useClass is
// set), one per text the occurrence touches, first from the place to the end of the body, then
// from the body's start up to the place, and appends an item (text, its first SPAN, pointers
// at the start of the first and the end of the last SPAN's content) per occurrence in that
// order. The text is searched as it is shown, in one reading of the body's rendered text:
// blanks collapsed, a no-break space found as a blank. An occurrence never crosses a line's
// edge (a block's edge or a BR) or an image, and one overlapping an occurrence found before it
// is left alone; one that runs across the place is in neither part. Returns how many were
// wrapped; nothing for an empty text or a place outside the body.
int WrapAllOccurrences(const HtmlDocumentPtr& document, const HtmlMarkupPointer& from, const std::u16string& text,
                       std::vector<STR_WORD_ITEM>& found, const bool& matchCase, const bool& wholeWord,
                       const bool& useClass);

// Narrows the caret range to the word at (or just before) it: true, with the range over the
// word and the item's text, pointers and positions filled, when there is a word of more than
// one letter there; false between two breaks or beside nothing but separators and digits.
bool FindWordAtCaret(HtmlTextRange& range, STR_WORD_ITEM& item);

// Walks the words from the range: through it when it holds text (stopping at its end, never
// past the document's end), else from the word at the caret to the document's end and on from
// the document's start back to that word. Without a table every word of more than one letter
// is appended to words; with a table a word equal to a key (case counts) is replaced by its
// value (count grows by one) and any other is appended to words. The range ends collapsed
// where the walk stopped.
void WalkWords(HtmlTextRange& range, std::vector<STR_WORD_ITEM>& words,
               const std::map<std::u16string, std::u16string>* table = nullptr, int* count = nullptr);
// WalkWords without a table over a reading of the document made before (and not changed since).
void WalkWords(WordScan& scan, HtmlTextRange& range, std::vector<STR_WORD_ITEM>& words);
// WalkWords with the table, with the same outcome (texts, the unknown words with their pointers
// and positions, count, where the range ends), in time that grows with the document rather than
// with the document times the corrections.
void CorrectWords(HtmlTextRange& range, std::vector<STR_WORD_ITEM>& unknown,
                  const std::map<std::u16string, std::u16string>& table, int& count);
// The same over a reading of the document made before, which follows the corrections, giving
// the markup positions of the range's ends afterwards where they are known without counting the
// document anew (else -1).
void CorrectWords(WordScan& scan, HtmlTextRange& range, std::vector<STR_WORD_ITEM>& unknown,
                  const std::map<std::u16string, std::u16string>& table, int& count, long& startPosition,
                  long& endPosition);

} // namespace htmledit
