// The caret of caret browsing over the edit view's pseudo-layout: a display pointer (a live
// markup pointer that also moves by lines and by the window's edges), and the caret drawn by
// the host window at a display pointer, scrolled into the view when asked.
#pragma once

#include "platform/mshtml/html_events.h"

#include <cstdint>

namespace htmledit {

// Moves of a display pointer.
enum HtmlDisplayMove : int {
    DisplayMoveLineStart = 3,
    DisplayMoveLineEnd = 4,
    DisplayMoveTopOfWindow = 5,
    DisplayMoveBottomOfWindow = 6,
};
// Which line a place between two lines belongs to.
enum HtmlDisplayGravity : int { DisplayGravityPreviousLine = 1, DisplayGravityNextLine = 2 };
// Direction of a caret move.
enum HtmlCaretDirection : int { CaretDirectionIndeterminate = 0, CaretDirectionBackward = 2, CaretDirectionForward = 3 };

// The height of the visible part of the view, in pixels; at least one line.
struct HtmlViewGeometry {
    std::int32_t height = 20 * kLineHeight;
};

class HtmlDisplayPointer {
public:
    HtmlDisplayPointer(HtmlEditView& view, const HtmlViewGeometry& geometry);

    // The character nearest the client point; a point above or below the text goes to the
    // first or last line. False when the document has no body.
    bool MoveToPoint(std::int32_t x, std::int32_t y);
    bool MoveToMarkupPointer(const HtmlMarkupPointer& place);
    // Start or end of the pointer's line, or the line at the top or the bottom of the view
    // (the column kept). False when the pointer has no place.
    bool MoveUnit(int unit);
    // Places the markup pointer where this pointer is.
    bool PositionMarkupPointer(HtmlMarkupPointer& place) const;
    void SetDisplayGravity(int gravity) { gravity_ = gravity; }
    int DisplayGravity() const { return gravity_; }
    const HtmlMarkupPointer& Place() const { return *place_; }
    bool IsPositioned() const { return place_->IsPositioned(); }

private:
    HtmlEditView& view_;
    const HtmlViewGeometry& geometry_;
    HtmlMarkupPointerPtr place_;
    int gravity_ = DisplayGravityPreviousLine;
};

// The next line's start (forward) or the previous line's start; false (the pointer unchanged)
// when there is no such line.
bool MovePointerByLine(HtmlEditView& view, HtmlMarkupPointer& pointer, bool forward);

class HtmlCaret {
public:
    HtmlCaret(HtmlEditView& view, HtmlHostWindow& host, const HtmlViewGeometry& geometry);

    bool MoveCaretToPointer(const HtmlDisplayPointer& pointer, bool scrollIntoView, int direction);
    // Shows (or hides) the caret at its place; a caret without a place stays hidden.
    void Show(bool show);
    void Hide() { Show(false); }
    bool IsVisible() const { return visible_; }
    // Scrolls the view so that the caret's line is inside it.
    void ScrollIntoView();
    const HtmlMarkupPointer& Place() const { return *place_; }
    int Direction() const { return direction_; }

private:
    HtmlEditView& view_;
    HtmlHostWindow& host_;
    const HtmlViewGeometry& geometry_;
    HtmlMarkupPointerPtr place_;
    bool visible_ = false;
    int direction_ = CaretDirectionIndeterminate;
};

// Scrolls the view so that the line (client pixels) is inside it.
void ScrollLineIntoView(HtmlEditView& view, const HtmlViewGeometry& geometry, const HtmlLayoutBox& line);

} // namespace htmledit
