// What an editing host holds over the ranges of a document: the markup services between text
// ranges and markup pointers, the control range of a selection, and the highlight segments
// painted over stretches of the document. All of them sit on live markup pointers, so a
// highlight follows the edits of its document as a range does.
#pragma once

#include "platform/mshtml/html_text_range.h"

#include <memory>
#include <vector>

// The markup services an editing host obtains for its document. A viewer has none; code that
// needs them takes a pointer and does nothing without one.
class HtmlRangeServices {
public:
    // Places start and end at the range's ends; false (nothing moved) for an unplaced end.
    bool MovePointersToRange(const HtmlTextRange& range, HtmlMarkupPointer& start, HtmlMarkupPointer& end) const;
    // Sets the range to the pointers; false (the range unchanged) when either is unplaced or
    // outside the range's document body.
    bool MoveRangeToPointers(const HtmlMarkupPointer& start, const HtmlMarkupPointer& end,
                             HtmlTextRange& range) const;
};

// Whole elements selected (an image, a control).
struct HtmlControlRange {
    std::vector<HtmlElementPtr> elements;
};

// One highlighted stretch of a document; its ends are live pointers.
class HtmlHighlightSegment {
public:
    HtmlHighlightSegment(const HtmlMarkupPointer& start, const HtmlMarkupPointer& end);
    // False when an end lost its place (its document was rewritten).
    bool GetPointers(HtmlMarkupPointer& start, HtmlMarkupPointer& end) const;

private:
    HtmlMarkupPointerPtr start_;
    HtmlMarkupPointerPtr end_;
};
using HtmlHighlightSegmentPtr = std::shared_ptr<HtmlHighlightSegment>;

// The highlights painted over a document.
class HtmlHighlightRenderingServices {
public:
    // Null when either pointer is unplaced.
    HtmlHighlightSegmentPtr AddSegment(const HtmlMarkupPointer& start, const HtmlMarkupPointer& end);
    // False when the segment is not one of these.
    bool RemoveSegment(const HtmlHighlightSegmentPtr& segment);
    const std::vector<HtmlHighlightSegmentPtr>& Segments() const { return segments_; }

private:
    std::vector<HtmlHighlightSegmentPtr> segments_;
};
