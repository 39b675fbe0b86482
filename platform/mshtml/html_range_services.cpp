/*
 * Moves markup pointers to and from text ranges, and keeps highlight segments whose ends are
 * pointers of their own. A segment places two pointers it creates itself at the caller's
 * positions, and GetPointers hands those current ends back out. The rendering services hold every
 * segment by shared pointer. They add a segment only for placed ends and remove it by identity.
 */
#include "platform/mshtml/html_range_services.h"

#include <algorithm>

bool HtmlRangeServices::MovePointersToRange(const HtmlTextRange& range, HtmlMarkupPointer& start,
                                            HtmlMarkupPointer& end) const
{
    if (!range.Start().IsPositioned() || !range.End().IsPositioned())
        return false;
    // When start cannot move, end is not tried, though start may already have moved.
    return start.MoveToPointer(range.Start()) && end.MoveToPointer(range.End());
}

bool HtmlRangeServices::MoveRangeToPointers(const HtmlMarkupPointer& start, const HtmlMarkupPointer& end,
                                            HtmlTextRange& range) const
{
    return range.MoveToPointers(start, end);
}

HtmlHighlightSegment::HtmlHighlightSegment(const HtmlMarkupPointer& start, const HtmlMarkupPointer& end)
    : start_(HtmlMarkupPointer::Create()), end_(HtmlMarkupPointer::Create())
{
    // Text typed at either edge stays outside the highlight.
    start_->SetGravity(HtmlGravity::Right);
    start_->MoveToPointer(start);
    end_->MoveToPointer(end);
}

bool HtmlHighlightSegment::GetPointers(HtmlMarkupPointer& start, HtmlMarkupPointer& end) const
{
    if (!start_->IsPositioned() || !end_->IsPositioned())
        return false;
    return start.MoveToPointer(*start_) && end.MoveToPointer(*end_);
}

HtmlHighlightSegmentPtr HtmlHighlightRenderingServices::AddSegment(const HtmlMarkupPointer& start,
                                                                   const HtmlMarkupPointer& end)
{
    // Checked here because the constructor ignores the results of its moves.
    if (!start.IsPositioned() || !end.IsPositioned())
        return nullptr;
    auto segment = std::make_shared<HtmlHighlightSegment>(start, end);
    segments_.push_back(segment);
    return segment;
}

bool HtmlHighlightRenderingServices::RemoveSegment(const HtmlHighlightSegmentPtr& segment)
{
    // Compared by object identity: another segment with the same ends is not found.
    const auto found = std::find(segments_.begin(), segments_.end(), segment);
    if (!segment || found == segments_.end())
        return false;
    segments_.erase(found);
    return true;
}
