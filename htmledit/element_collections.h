// Elements of the editor's document taken as collections: node records of all elements or of
// one tag, the elements a range overlaps, unwrapping every element of a tag, finding an
// element by id or name, switching contentEditable on every element, and class marks: an
// element of a given tag and class put around a stretch of text (and taken away again),
// recognised by its tag name and class name compared without case.
#pragma once

#include "htmledit/word_ranges.h"
#include "platform/mshtml/element_helpers.h"
#include "platform/mshtml/html_text_range.h"

#include <string>
#include <vector>

namespace htmledit {

// Kinds of CollectElementsInRange.
enum HtmlNodeKindFilter : int { NodesAll = 0, NodesLinks = 1, NodesBreaks = 2, NodesRules = 3, NodesImages = 4, NodesSpans = 5 };

// Appends a record (kind 0, code, tag name, outer and inner markup, inner and outer text, the
// element, its ancestry) for every element of the document except BODY and HTML; returns the
// number of records in out. Elements of unknown tags get no ancestry.
int CollectAllElements(const HtmlDocumentPtr& document, std::vector<STR_HTML_NODE>& out);
// The same for the elements of one tag; SPAN and FONT records get no ancestry.
void CollectElementsOfCode(const HtmlDocumentPtr& document, std::vector<STR_HTML_NODE>& out, const HtmlTagCode& code);

// Appends, in document order, a record (its kind, href for links, texts, the element) of each
// element of the kind that overlaps the range (RangeOverlapsElement). Nothing for a null range or an unknown kind.
void CollectElementsInRange(const HtmlTextRange* range, const int& kind, std::vector<STR_HTML_NODE>& out);

// Every element of the code whose class name equals the class (without case), or every one
// when the class is empty, is replaced by its content. Returns how many were.
int UnwrapElementsOfCode(const HtmlDocumentPtr& document, const HtmlTagCode& code, const std::u16string& className);

// The first element whose id, or failing that whose name attribute, equals the name without
// case; null for an empty name or none.
HtmlElementPtr FindElementByIdOrName(const HtmlDocumentPtr& document, const std::u16string& name);

// Attribute choices of SetContentEditableAll.
enum HtmlEditableAttribute : int { EditableAttributeContentEditable = 0 };
// Mode 0: every element (BODY and HTML excepted) gets contentEditable "true" or "false" (set),
// or loses it (not set). Any other mode names no attribute: nothing is changed and the result
// is false.
bool SetContentEditableAll(const HtmlDocumentPtr& document, const bool& set, const bool& editable, const int& mode);

// The element has the tag of the code (or the tag name) and the class, both without case.
bool IsClassMark(const HtmlElementPtr& element, const HtmlTagCode& code, const std::u16string& className);
bool IsClassMark(const HtmlElementPtr& element, const std::u16string& tagName, const std::u16string& className);

// The selection's range, or a caret at the start of the body when nothing is selected; null
// without a body.
HtmlTextRangePtr SelectionRangeOrCaret(const HtmlDocumentPtr& document, const HtmlSelection& selection);

// Marks the stretch between the markup positions with a new element of the code and the class,
// or (unmark) takes away the mark that is the stretch's parent element, keeping its content.
// Unless the mode leaves the selection alone, the selection then covers the mark's text (or
// the caret goes to its start or end). False when nothing changed (an unknown code, places
// outside the body, no such mark).
bool ApplyClassMarkAt(const HtmlDocumentPtr& document, HtmlSelection& selection, const long& start, const long& end,
                      const HtmlTagCode& code, const std::u16string& className, const bool& unmark, const int& mode);
// The same over the selection's two ends.
bool ApplyClassMark(const HtmlDocumentPtr& document, HtmlSelection& selection, const HtmlTagCode& code,
                    const std::u16string& className, const bool& unmark, const int& mode);
// The stretch between the pointers has a class mark of the code as its parent element.
bool HasMarkedParent(const HtmlDocumentPtr& document, const HtmlMarkupPointer& start, const HtmlMarkupPointer& end,
                     const HtmlTagCode& code, const std::u16string& className);
// The selection's parent element is a mark of the tag and class: its outer text goes to text
// and, unless the mode leaves it alone, the selection goes to the mark's text as the mode says.
bool SelectMarkedParent(const HtmlDocumentPtr& document, HtmlSelection& selection, std::u16string& text,
                        const std::u16string& tag, const std::u16string& className, const int& mode);
// The same for the first mark, in document order, among the elements the selection overlaps.
bool SelectMarkedElementInSelection(const HtmlDocumentPtr& document, HtmlSelection& selection, std::u16string& text,
                                    const std::u16string& tag, const std::u16string& className, const int& mode);

} // namespace htmledit
