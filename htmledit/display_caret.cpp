/*
 * Maps between client points and markup places for caret browsing. Each point-based move adds the
 * view's scroll offset to turn a client y into a document y, clamps the point into the body's
 * layout box, and then asks the view for the text position there. Line-based moves read the
 * current line's box from the view and aim a point at that line's start or end, or at the window's
 * top or bottom edge. The caret copies a display pointer's place, can scroll its line into view,
 * and is drawn by the host window only while it is visible.
 */
#include "htmledit/display_caret.h"

#include <algorithm>

namespace htmledit {

namespace {

// The body's box in document pixels; false without a body.
bool BodyBox(HtmlEditView& view, HtmlLayoutBox& box)
{
    const HtmlDocumentPtr& document = view.Document();
    // A body box with no height is refused, so the y clamp range used by the callers always has
    // bottom - 1 at or above top.
    return document && LayoutBoxOf(document->Body(), box) && box.bottom > box.top;
}

// The place nearest the point of the document (pixels from the document's top), kept inside
// the body's box.
bool PlaceAtDocumentPoint(HtmlEditView& view, std::int32_t x, std::int32_t documentY, HtmlMarkupPointer& place)
{
    HtmlLayoutBox body;
    if (!BodyBox(view, body))
        return false;
    // Clamping sends a point above or below the text to the first or last line; e.g. body top 0
    // and bottom 400 turn documentY 900 into 399.
    x = std::clamp(x, body.left, body.right - 1);
    documentY = std::clamp(documentY, body.top, body.bottom - 1);
    HtmlTextRangePtr range = HtmlTextRange::Create(view.Document());
    // The view's hit test takes client coordinates, so the scroll offset added by the callers is
    // taken off again here.
    if (!range || !view.MoveToPoint(*range, x, documentY - view.ScrollTop()))
        return false;
    return place.MoveToPointer(range->Start());
}

} // namespace

HtmlDisplayPointer::HtmlDisplayPointer(HtmlEditView& view, const HtmlViewGeometry& geometry)
    : view_(view), geometry_(geometry), place_(HtmlMarkupPointer::Create())
{
}

bool HtmlDisplayPointer::MoveToPoint(std::int32_t x, std::int32_t y)
{
    // The client y becomes a document y so that the clamp against the body box, which is in
    // document pixels, compares like with like.
    return PlaceAtDocumentPoint(view_, x, y + view_.ScrollTop(), *place_);
}

bool HtmlDisplayPointer::MoveToMarkupPointer(const HtmlMarkupPointer& place)
{
    return place_->MoveToPointer(place);
}

bool HtmlDisplayPointer::MoveUnit(int unit)
{
    HtmlLayoutBox line;
    if (!view_.LineAt(*place_, line))
        return false;
    // The line box is in client pixels; adding the scroll offset makes top a document y for
    // PlaceAtDocumentPoint.
    const std::int32_t top = line.top + view_.ScrollTop();
    switch (unit) {
    case DisplayMoveLineStart:
        // x 0 and kViewWidth - 1 are clamped to the body's left and right, so they hit the line's
        // first and last column.
        return PlaceAtDocumentPoint(view_, 0, top, *place_);
    case DisplayMoveLineEnd:
        return PlaceAtDocumentPoint(view_, kViewWidth - 1, top, *place_);
    case DisplayMoveTopOfWindow:
        // A document y equal to the scroll offset is client y 0, the window's top row; the line's
        // left keeps the column.
        return PlaceAtDocumentPoint(view_, line.left, view_.ScrollTop(), *place_);
    case DisplayMoveBottomOfWindow:
        // The height is at least one line, and the - 1 keeps the point on the window's last pixel
        // row rather than just below it.
        return PlaceAtDocumentPoint(view_, line.left, view_.ScrollTop() + std::max(geometry_.height, kLineHeight) - 1,
                                    *place_);
    default:
        return false;
    }
}

bool HtmlDisplayPointer::PositionMarkupPointer(HtmlMarkupPointer& place) const
{
    return place_->IsPositioned() && place.MoveToPointer(*place_);
}

bool MovePointerByLine(HtmlEditView& view, HtmlMarkupPointer& pointer, bool forward)
{
    HtmlLayoutBox line;
    HtmlLayoutBox body;
    if (!view.LineAt(pointer, line) || !BodyBox(view, body))
        return false;
    // This aims one line height past the current line's top. An aim outside the body fails instead
    // of being clamped, so the first or last line does not return itself as its own neighbour.
    const std::int32_t y = line.top + view.ScrollTop() + (forward ? kLineHeight : -kLineHeight);
    if (y < body.top || y >= body.bottom)
        return false;
    auto moved = HtmlMarkupPointer::Create();
    // If the hit lands back on the pointer itself (for example inside a line taller than
    // kLineHeight), this reports failure and leaves the pointer unchanged.
    if (!PlaceAtDocumentPoint(view, 0, y, *moved) || moved->IsEqualTo(pointer))
        return false;
    return pointer.MoveToPointer(*moved);
}

HtmlCaret::HtmlCaret(HtmlEditView& view, HtmlHostWindow& host, const HtmlViewGeometry& geometry)
    : view_(view), host_(host), geometry_(geometry), place_(HtmlMarkupPointer::Create())
{
}

bool HtmlCaret::MoveCaretToPointer(const HtmlDisplayPointer& pointer, bool scrollIntoView, int direction)
{
    // A display pointer without a place fails here, before the direction or the visibility is
    // touched.
    if (!pointer.PositionMarkupPointer(*place_))
        return false;
    direction_ = direction;
    if (scrollIntoView)
        ScrollIntoView();
    // The caret is redrawn only when it is already visible, so moving a hidden caret does not show
    // it.
    if (visible_)
        Show(true);
    return true;
}

void HtmlCaret::Show(bool show)
{
    HtmlLayoutBox line;
    const bool placed = view_.LineAt(*place_, line);
    // Without a line box the caret stays hidden even when asked to show, and the host gets an
    // empty box.
    visible_ = show && placed;
    host_.ShowCaret(placed ? line : HtmlLayoutBox(), visible_);
}

void HtmlCaret::ScrollIntoView()
{
    HtmlLayoutBox line;
    if (view_.LineAt(*place_, line))
        ScrollLineIntoView(view_, geometry_, line);
}

void ScrollLineIntoView(HtmlEditView& view, const HtmlViewGeometry& geometry, const HtmlLayoutBox& line)
{
    const std::int32_t height = std::max(geometry.height, kLineHeight);
    // A line above the top scrolls up by its overhang, and a line below the bottom scrolls down
    // until its bottom meets the view's bottom; e.g. height 400 and line bottom 430 scroll by 30.
    // The top test comes first, so a line taller than the view shows its top.
    if (line.top < 0)
        view.ScrollTo(view.ScrollTop() + line.top);
    else if (line.bottom > height)
        view.ScrollTo(view.ScrollTop() + line.bottom - height);
}

} // namespace htmledit
